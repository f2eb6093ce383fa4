// The encoder's vector kernels with SSE2, the instruction set that every build for x86 but the oldest has.

#if defined(__SSE2__)

#include <emmintrin.h>

// Scheduled before registers are allocated, and with an eye on how many are live, the kernels spill fewer of
// the eight registers that a 32-bit build has. GCC's choice; Clang has none like it.
#ifndef __clang__
#pragma GCC optimize("schedule-insns", "sched-pressure")
#endif

#include "codec/jpeg/encode_vector_kernels.h"

namespace truv::jpeg {
namespace {

// The lane operations of the kernels, on one register of eight 16-bit lanes.
struct Sse2 {
  using V = __m128i;
  static constexpr int kPixelsPerStep = 16;

  static V Zero() { return _mm_setzero_si128(); }
  static V Set(int16_t value) { return _mm_set1_epi16(value); }
  static V Load(const int16_t* at) { return _mm_loadu_si128(reinterpret_cast<const V*>(at)); }
  static void Store(int16_t* at, V value) { _mm_storeu_si128(reinterpret_cast<V*>(at), value); }
  static V Add(V a, V b) { return _mm_add_epi16(a, b); }
  static V Sub(V a, V b) { return _mm_sub_epi16(a, b); }
  static V MulHigh(V a, V b) { return _mm_mulhi_epi16(a, b); }
  static V MulLow(V a, V b) { return _mm_mullo_epi16(a, b); }
  static constexpr bool kHasRoundedProduct = false;  // from SSSE3 on
  static V RoundedProduct(V a, V) { return a; }
  static V AverageUnsigned(V a, V b) { return _mm_avg_epu16(a, b); }  // rounded up
  template <int Bits>
  static V ShiftLeft(V a) {
    return _mm_slli_epi16(a, Bits);
  }
  template <int Bits>
  static V ShiftRight(V a) {
    return _mm_srai_epi16(a, Bits);
  }
  template <int Bits>
  static V ShiftRightLogical(V a) {
    return _mm_srli_epi16(a, Bits);
  }
  template <int Bytes>
  static V BytesDown(V a) {
    return _mm_srli_si128(a, Bytes);
  }
  template <int Bytes>
  static V BytesUp(V a) {
    return _mm_slli_si128(a, Bytes);
  }
  static V UnpackLow8(V a, V b) { return _mm_unpacklo_epi8(a, b); }
  static V UnpackHigh8(V a, V b) { return _mm_unpackhi_epi8(a, b); }
  static V UnpackLow16(V a, V b) { return _mm_unpacklo_epi16(a, b); }
  static V UnpackHigh16(V a, V b) { return _mm_unpackhi_epi16(a, b); }
  static V UnpackLow32(V a, V b) { return _mm_unpacklo_epi32(a, b); }
  static V UnpackHigh32(V a, V b) { return _mm_unpackhi_epi32(a, b); }
  static V UnpackLow64(V a, V b) { return _mm_unpacklo_epi64(a, b); }
  static V UnpackHigh64(V a, V b) { return _mm_unpackhi_epi64(a, b); }

  static void StoreInOrder(int16_t* at, V first, V second) {
    Store(at, first);
    Store(at + 8, second);
  }

  template <size_t Count>
  static void LoadPixels(const uint8_t* pixels, V (&x)[Count]) {
    for (size_t i = 0; i < Count; ++i) x[i] = _mm_loadu_si128(reinterpret_cast<const V*>(pixels) + i);
  }
};

}  // namespace

ColorSampler ColorSamplerSse2(int bpp, int order, int pixels) {
  return ChooseColorSampler<Sse2>(bpp, order, pixels);
}

void ForwardDctSse2(std::span<const BlockToTransform> blocks) {
  for (const BlockToTransform& block : blocks) {
    ForwardDct<Sse2>(
        [&](int row) { return Sse2::Load(block.samples + row * block.stride); },
        [&](int row) { return Sse2::Load(&(*block.reciprocals)[row * kBlockSide]); },
        [&](int row, __m128i line) { Sse2::Store(&(*block.coefficients)[row * kBlockSide], line); });
  }
}

}  // namespace truv::jpeg

#endif
