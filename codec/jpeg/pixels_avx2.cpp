// The colour conversion with the instructions of SSE2 in AVX2's form, whose three operands spare the copies
// of registers that SSE2 needs to keep a value, and with SSSE3's byte shuffles, which lay out three-byte
// pixels. The chroma terms take AVX2's whole registers, sixteen samples at a time.

#include "codec/jpeg/pixels.h"

#if TRUV_JPEG_AVX2

#include <immintrin.h>

// What is included before this line keeps the instruction set of the rest of the library, so that none of
// its inline functions comes out in a form that needs AVX2. Clang takes the same as an attribute of each
// function that follows, up to its pop at the end of the file.
#ifdef __clang__
#pragma clang attribute push(__attribute__((target("avx2"))), apply_to = function)
#else
#pragma GCC target("avx2")
#endif
#define TRUV_JPEG_SSSE3 1
#define TRUV_JPEG_AVX2_LANES 1

#include "codec/jpeg/pixels_vector.h"

namespace truv::jpeg {

int MakeChromaTermsAvx2(const int16_t* cb, const int16_t* cr, int count, int16_t* red, int16_t* green,
                        int16_t* blue) {
  return MakeChromaTermsVector(cb, cr, count, red, green, blue);
}

int MakeColorsAvx2(const ColorLine& line, int bytes_per_pixel, uint8_t* out) {
  return MakeColorsVector(line, bytes_per_pixel, out);
}

int MakeGraysAvx2(const int16_t* luma, int width, int bytes_per_pixel, uint8_t* out) {
  return MakeGraysVector(luma, width, bytes_per_pixel, out);
}

}  // namespace truv::jpeg

#ifdef __clang__
#pragma clang attribute pop
#endif

#endif
