// The encoder's arithmetic that its vector kernels share with the plain code, and those kernels. Each kernel
// gives the same numbers as the plain code that it stands in for.

#pragma once

#include <cstdint>
#include <span>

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

// A block of samples on its way to becoming coefficients.
struct BlockToTransform {
  const int16_t* samples;
  size_t stride;
  const Block* reciprocals;
  Block* coefficients;
};

// Samples the first `count` / N x N pixels of a row, N being 16 for SSE2 and 32 for AVX2, and returns the
// number of pixels done. A row that does not begin a row of chroma samples adds to them.
using ColorSampler = int (*)(const uint8_t* pixels, int count, int16_t* luma, int16_t* cb, int16_t* cr,
                             bool begins_chroma);

#if defined(__SSE2__)
// The blocks in turn, in one call.
void ForwardDctSse2(std::span<const BlockToTransform> blocks);

// For pixels of 24 or 32 bits in an ORDER_, of which `pixels` (1, 2 or 4, the last over two rows) make one
// chroma sample. Null for other pixels.
ColorSampler ColorSamplerSse2(int bpp, int order, int pixels);
#endif

#if TRUV_JPEG_AVX2
ColorSampler ColorSamplerAvx2(int bpp, int order, int pixels);

// Two blocks at once.
void ForwardDct8x8PairAvx2(const BlockToTransform& first, const BlockToTransform& second);
#endif

}  // namespace truv::jpeg
