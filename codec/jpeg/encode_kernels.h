// The encoder's arithmetic that its vector kernels share with the plain code, and those kernels. Each kernel
// gives the same numbers as the plain code that it stands in for.

#pragma once

#include <cstdint>

#include "codec/jpeg/dct.h"

namespace truv::jpeg {

// What the three colour channels weigh in Y, Cb and Cr, in 1/10000.
struct ColorWeights {
  int y, cb, cr;
};

inline constexpr ColorWeights kRedWeights = {2990, -1690, 5000}, kGreenWeights = {5870, -3316, -4186},
                              kBlueWeights = {1140, 5000, -813};

// What one channel value adds to a component of which `pixels` pixels make one sample: the weighted distance
// from 128, times 128 / `pixels` and truncated toward zero, so that the sum over the pixels of one sample
// comes to 128 times their mean.
constexpr int Share(int weight, int value, int pixels) {
  return weight * (value - 128) * (128 / pixels) / 10000;
}

// The place of each coefficient that is not zero, as a bit of a word for each half of the zig-zag sequence:
// bit k of the first has coefficient k, bit k of the second coefficient 32 + k. The DC coefficient is left
// out.
struct CoefficientBits {
  uint32_t first, second;
};

#if defined(__SSE2__)
inline constexpr bool kHasVectorKernels = true;

void ForwardDct8x8Sse2(const int16_t* samples, size_t stride, const Block& reciprocals, Block& coefficients);

CoefficientBits FindCoefficientsSse2(const Block& block);

// Samples the first `count` / 16 x 16 pixels of a row of 24- or 32-bit pixels in the colour order ORDER_,
// of which `PixelsPerChroma` (1, 2 or 4, the last over two rows) make one chroma sample. A row that does not
// begin a chroma row adds to its samples. Returns the number of pixels done.
template <int Bpp, int Order, int PixelsPerChroma>
int SampleColorSse2(const uint8_t* pixels, int count, int16_t* luma, int16_t* cb, int16_t* cr,
                    bool begins_chroma);
#else
inline constexpr bool kHasVectorKernels = false;
#endif

}  // namespace truv::jpeg
