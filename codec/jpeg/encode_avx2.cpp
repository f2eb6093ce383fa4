// The encoder's vector kernels with AVX2, for the processors that have it: each instruction does the work of
// two SSE2 ones, one in each 128-bit half.

#include "codec/jpeg/encode_kernels.h"

#if TRUV_JPEG_AVX2

#include <immintrin.h>
#include <truv.h>

#include <bit>
#include <utility>

// What is included before this line keeps the instruction set of the rest of the library, so that none of
// its inline functions comes out in a form that needs AVX2. Clang takes the same as an attribute of each
// function that follows, up to its pop at the end of the file.
#ifdef __clang__
#pragma clang attribute push(__attribute__((target("avx2"))), apply_to = function)
#else
#pragma GCC target("avx2")
// As for SSE2: fewer spills.
#pragma GCC optimize("schedule-insns", "sched-pressure")
#endif

#include "codec/jpeg/encode_vector_kernels.h"

namespace truv::jpeg {
namespace {

struct Avx2 {
  using V = __m256i;
  static constexpr int kPixelsPerStep = 32;

  static V Zero() { return _mm256_setzero_si256(); }
  static V Set(int16_t value) { return _mm256_set1_epi16(value); }
  static V Load(const int16_t* at) { return _mm256_loadu_si256(reinterpret_cast<const V*>(at)); }
  static void Store(int16_t* at, V value) { _mm256_storeu_si256(reinterpret_cast<V*>(at), value); }
  static V Add(V a, V b) { return _mm256_add_epi16(a, b); }
  static V Sub(V a, V b) { return _mm256_sub_epi16(a, b); }
  static V MulHigh(V a, V b) { return _mm256_mulhi_epi16(a, b); }
  static V MulLow(V a, V b) { return _mm256_mullo_epi16(a, b); }
  // (a x b + 16384) >> 15, kept to 16 bits.
  static constexpr bool kHasRoundedProduct = true;
  static V RoundedProduct(V a, V b) { return _mm256_mulhrs_epi16(a, b); }
  static V AverageUnsigned(V a, V b) { return _mm256_avg_epu16(a, b); }  // rounded up
  template <int Bits>
  static V ShiftLeft(V a) {
    return _mm256_slli_epi16(a, Bits);
  }
  template <int Bits>
  static V ShiftRight(V a) {
    return _mm256_srai_epi16(a, Bits);
  }
  template <int Bits>
  static V ShiftRightLogical(V a) {
    return _mm256_srli_epi16(a, Bits);
  }
  template <int Bytes>
  static V BytesDown(V a) {
    return _mm256_srli_si256(a, Bytes);
  }
  template <int Bytes>
  static V BytesUp(V a) {
    return _mm256_slli_si256(a, Bytes);
  }
  static V UnpackLow8(V a, V b) { return _mm256_unpacklo_epi8(a, b); }
  static V UnpackHigh8(V a, V b) { return _mm256_unpackhi_epi8(a, b); }
  static V UnpackLow16(V a, V b) { return _mm256_unpacklo_epi16(a, b); }
  static V UnpackHigh16(V a, V b) { return _mm256_unpackhi_epi16(a, b); }
  static V UnpackLow32(V a, V b) { return _mm256_unpacklo_epi32(a, b); }
  static V UnpackHigh32(V a, V b) { return _mm256_unpackhi_epi32(a, b); }
  static V UnpackLow64(V a, V b) { return _mm256_unpacklo_epi64(a, b); }
  static V UnpackHigh64(V a, V b) { return _mm256_unpackhi_epi64(a, b); }

  static V Join(const void* low, const void* high) {
    const auto half = [](const void* at) { return _mm_loadu_si128(static_cast<const __m128i*>(at)); };
    return _mm256_inserti128_si256(_mm256_castsi128_si256(half(low)), half(high), 1);
  }

  // The first half gets the first 16 pixels, the second half the next.
  template <size_t Count>
  static void LoadPixels(const uint8_t* pixels, V (&x)[Count]) {
    for (size_t i = 0; i < Count; ++i) x[i] = Join(pixels + 16 * i, pixels + 16 * (Count + i));
  }
  // `first` holds pixels 0-7 and 16-23, `second` 8-15 and 24-31.
  static void StoreInOrder(int16_t* at, V first, V second) {
    Store(at, _mm256_permute2x128_si256(first, second, 0x20));
    Store(at + 16, _mm256_permute2x128_si256(first, second, 0x31));
  }
};

}  // namespace

ColorSampler ColorSamplerAvx2(int bpp, int order, int pixels) {
  return ChooseColorSampler<Avx2>(bpp, order, pixels);
}

void ForwardDct8x8PairAvx2(const BlockToTransform& first, const BlockToTransform& second) {
  ForwardDct<Avx2>(
      [&](int row) {
        return Avx2::Join(first.samples + row * first.stride, second.samples + row * second.stride);
      },
      [&](int row) {
        return Avx2::Join(&(*first.reciprocals)[row * kBlockSide], &(*second.reciprocals)[row * kBlockSide]);
      },
      [&](int row, __m256i line) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(&(*first.coefficients)[row * kBlockSide]),
                         _mm256_castsi256_si128(line));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(&(*second.coefficients)[row * kBlockSide]),
                         _mm256_extracti128_si256(line, 1));
      });
}

}  // namespace truv::jpeg

#ifdef __clang__
#pragma clang attribute pop
#endif

#endif
