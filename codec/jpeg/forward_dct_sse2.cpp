// The forward transform and quantiser with SSE2: a vector holds one line of the block, so that each
// instruction does the work of the plain code for all eight columns.

#if defined(__SSE2__)

#include <emmintrin.h>

#include <bit>

#include "codec/jpeg/encode_kernels.h"

namespace truv::jpeg {
namespace {

// In 1/32768, as in the plain code.
constexpr int16_t kCos8th = 30274, kCos4th = 23170, kSin8th = 12540;
constexpr int kHalf = 16384;

using Lines = __m128i[kBlockSide];

// (value x factor + Round) >> 15 from the two halves of the product, which also wraps as the plain one does.
template <int Round>
inline __m128i Times(__m128i value, __m128i factor) {
  constexpr int kSpare = std::countr_zero(unsigned{Round});
  const __m128i high = _mm_mulhi_epi16(value, factor), low = _mm_mullo_epi16(value, factor);
  const __m128i rounded = _mm_add_epi16(_mm_srli_epi16(low, kSpare), _mm_set1_epi16(1));
  return _mm_add_epi16(_mm_slli_epi16(high, 1), _mm_srli_epi16(rounded, 15 - kSpare));
}

template <int Round>
inline __m128i Times(__m128i value, int16_t factor) {
  return Times<Round>(value, _mm_set1_epi16(factor));
}

inline __m128i HalfDifference(__m128i a, __m128i b) { return _mm_srai_epi16(_mm_sub_epi16(a, b), 1); }

inline void Transpose(Lines& x) {
  __m128i a[kBlockSide], b[kBlockSide];
  for (int i = 0; i < kBlockSide; i += 2) {
    a[i] = _mm_unpacklo_epi16(x[i], x[i + 1]);
    a[i + 1] = _mm_unpackhi_epi16(x[i], x[i + 1]);
  }
  for (int i = 0; i < kBlockSide; i += 4) {
    b[i] = _mm_unpacklo_epi32(a[i], a[i + 2]);
    b[i + 1] = _mm_unpackhi_epi32(a[i], a[i + 2]);
    b[i + 2] = _mm_unpacklo_epi32(a[i + 1], a[i + 3]);
    b[i + 3] = _mm_unpackhi_epi32(a[i + 1], a[i + 3]);
  }
  for (int i = 0; i < kBlockSide / 2; ++i) {
    x[2 * i] = _mm_unpacklo_epi64(b[i], b[i + 4]);
    x[2 * i + 1] = _mm_unpackhi_epi64(b[i], b[i + 4]);
  }
}

// One pass of the plain code, over the lines of `x`, in place.
template <int FirstRound, int LastRound>
inline void ForwardPass(Lines& x) {
  const auto sum = _mm_add_epi16, difference = _mm_sub_epi16;
  const __m128i a = sum(x[0], x[7]), b = sum(x[3], x[4]), c = sum(x[1], x[6]), d = sum(x[2], x[5]);
  const __m128i t7 = difference(x[0], x[7]), t6 = difference(x[1], x[6]);
  const __m128i t5 = difference(x[2], x[5]), t4 = difference(x[3], x[4]);

  x[0] = sum(sum(a, b), sum(c, d));
  x[4] = difference(sum(a, b), sum(c, d));
  const __m128i even_middle = HalfDifference(difference(a, b), difference(c, d));
  const __m128i even_offset = Times<kHalf>(difference(c, d), kCos4th);
  x[2] = sum(even_middle, even_offset);
  x[6] = difference(even_middle, even_offset);

  const __m128i p = HalfDifference(t6, t5), q = HalfDifference(t7, t4);
  const __m128i m5 = Times<FirstRound>(t5, kCos4th), m4 = Times<FirstRound>(t4, kCos4th);
  const __m128i middle35 = HalfDifference(difference(q, m5), difference(p, m4));
  const __m128i offset35 = Times<kHalf>(difference(p, m4), kSin8th);
  x[3] = sum(middle35, offset35);
  x[5] = difference(middle35, offset35);
  const __m128i middle17 = HalfDifference(sum(q, m5), sum(p, m4));
  const __m128i offset17 = Times<LastRound>(sum(p, m4), kCos8th);
  x[1] = sum(middle17, offset17);
  x[7] = difference(middle17, offset17);
}

}  // namespace

void ForwardDct8x8Sse2(const int16_t* samples, size_t stride, const Block& reciprocals, Block& coefficients) {
  Lines x;
  for (int row = 0; row < kBlockSide; ++row) {
    x[row] = _mm_srai_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(samples + row * stride)), 5);
  }
  Transpose(x);
  ForwardPass<kHalf / 2, kHalf / 8>(x);
  Transpose(x);
  ForwardPass<kHalf / 16, kHalf>(x);
  for (int row = 0; row < kBlockSide; ++row) {
    const __m128i by = _mm_loadu_si128(reinterpret_cast<const __m128i*>(&reciprocals[row * kBlockSide]));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(&coefficients[row * kBlockSide]), Times<kHalf>(x[row], by));
  }
}

}  // namespace truv::jpeg

#endif
