// The inverse transform with the instructions of SSE2 in AVX2's form, whose three operands spare the copies
// of registers that SSE2 needs to keep a value, and with SSSE3's rounded products, which every processor with
// AVX2 has.

#include "codec/jpeg/dct.h"

#if TRUV_JPEG_AVX2

#include <emmintrin.h>

// What is included before this line keeps the instruction set of the rest of the library, so that none of
// its inline functions comes out in a form that needs AVX2. Clang takes the same as an attribute of each
// function that follows, up to its pop at the end of the file.
#ifdef __clang__
#pragma clang attribute push(__attribute__((target("avx2"))), apply_to = function)
#else
#pragma GCC target("avx2")
#endif
#define TRUV_JPEG_SSSE3 1

#include "codec/jpeg/inverse_dct_vector.h"

namespace truv::jpeg {

void InverseDct8x8Avx2(const Block& coefficients, int16_t* samples, size_t stride) {
  InverseDctVector(coefficients, samples, stride);
}

}  // namespace truv::jpeg

#ifdef __clang__
#pragma clang attribute pop
#endif

#endif
