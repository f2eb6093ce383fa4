// The forward and inverse 8 x 8 transforms in 16-bit fixed point. Both are scaled: they leave out a factor
// for each coefficient, which the quantiser tables made here take up.

#pragma once

#include <cstddef>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "codec/jpeg/frame.h"
#include "codec/jpeg/kernels.h"

namespace truv::jpeg {

using Block = std::array<int16_t, kBlockSize>;  // row by row

// For each coefficient, what to multiply it by, in 1/32768.
Block MakeReciprocals(const QuantTable& steps);

// Transforms and quantises the block at `samples`, each of which is 128 x (level - 128).
void ForwardDct8x8(const int16_t* samples, size_t stride, const Block& reciprocals, Block& coefficients);

// Turns one coded value into an input of the inverse transform.
struct Dequantizer {
  int16_t multiplier;  // in 1/32768
  uint8_t shift;       // applied first; it lets every multiplier keep 15 significant bits
  uint8_t place;       // in the block
};

using Dequantizers = std::array<Dequantizer, kBlockSize>;  // in zig-zag order

Dequantizers MakeDequantizers(const QuantTable& steps);

// value x 2^shift, cut to 16 bits, times the multiplier and rounded. With 2^shift given as `factor`, which
// has the same low 16 bits to give, a 32-bit build's Huffman decoding needs no count register for it.
inline int16_t DequantizeBy(int value, int32_t factor, int32_t multiplier) {
  return static_cast<int16_t>((static_cast<int16_t>(value * factor) * multiplier + 0x4000) >> 15);
}

inline int16_t Dequantize(int value, Dequantizer by) {
  return DequantizeBy(value, 1 << by.shift, by.multiplier);
}

// Writes a block of samples, each 256 x (level - 128), saturated. The plain code is the reference; the SSE2
// and AVX2 code gives the same samples.
void InverseDct8x8Plain(const Block& coefficients, int16_t* samples, size_t stride);
#ifdef __SSE2__
void InverseDct8x8Sse2(const Block& coefficients, int16_t* samples, size_t stride);
#endif
#if TRUV_JPEG_AVX2
void InverseDct8x8Avx2(const Block& coefficients, int16_t* samples, size_t stride);
#endif

template <Kernels kKind>
inline void InverseDct8x8Of(const Block& coefficients, int16_t* samples, size_t stride) {
  if constexpr (kKind == Kernels::kPlain) {
    InverseDct8x8Plain(coefficients, samples, stride);
#ifdef __SSE2__
  } else if constexpr (kKind == Kernels::kSse2) {
    InverseDct8x8Sse2(coefficients, samples, stride);
#endif
#if TRUV_JPEG_AVX2
  } else if constexpr (kKind == Kernels::kAvx2) {
    InverseDct8x8Avx2(coefficients, samples, stride);
#endif
  }
}

inline void InverseDct8x8(const Block& coefficients, int16_t* samples, size_t stride) {
  WithKernels([&](auto kind) { InverseDct8x8Of<kind()>(coefficients, samples, stride); });
}

// A block of zeros, to decode coefficients into. Written out as eight stores of a vector, since a compiler
// makes a fill of 128 bytes a string instruction, which takes longer to start than the stores to finish.
inline void ClearBlock(Block& block) {
#ifdef __SSE2__
  auto* lines = reinterpret_cast<__m128i*>(block.data());
  const __m128i zero = _mm_setzero_si128();
  _mm_storeu_si128(lines, zero), _mm_storeu_si128(lines + 1, zero), _mm_storeu_si128(lines + 2, zero);
  _mm_storeu_si128(lines + 3, zero), _mm_storeu_si128(lines + 4, zero), _mm_storeu_si128(lines + 5, zero);
  _mm_storeu_si128(lines + 6, zero), _mm_storeu_si128(lines + 7, zero);
#else
  block.fill(0);
#endif
}

// The same for a block whose AC coefficients are all zero, as a good third of a photograph's blocks are. The
// vector code is inline, since it is shorter than a call: a sample is 8 x dc, saturated.
void InverseDctFlatPlain(int16_t dc, int16_t* samples, size_t stride);

template <Kernels kKind>
inline void InverseDctFlatOf(int16_t dc, int16_t* samples, size_t stride) {
#ifdef __SSE2__
  if constexpr (kKind != Kernels::kPlain) {
    __m128i value = _mm_set1_epi16(dc);
    value = _mm_adds_epi16(value, value), value = _mm_adds_epi16(value, value);
    value = _mm_adds_epi16(value, value);
    for (int row = 0; row < kBlockSide; ++row) {
      _mm_storeu_si128(reinterpret_cast<__m128i*>(samples + row * stride), value);
    }
    return;
  }
#endif
  InverseDctFlatPlain(dc, samples, stride);
}

inline void InverseDctFlat(int16_t dc, int16_t* samples, size_t stride) {
  WithKernels([&](auto kind) { InverseDctFlatOf<kind()>(dc, samples, stride); });
}

}  // namespace truv::jpeg
