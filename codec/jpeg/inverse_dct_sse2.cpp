// The inverse transform with SSE2.

#include "codec/jpeg/dct.h"

#ifdef __SSE2__

#include "codec/jpeg/inverse_dct_vector.h"

namespace truv::jpeg {

void InverseDct8x8Sse2(const Block& coefficients, int16_t* samples, size_t stride) {
  InverseDctVector(coefficients, samples, stride);
}

}  // namespace truv::jpeg

#endif
