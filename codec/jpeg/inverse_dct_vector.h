// The inverse transform of dct.cpp for the vector unit: a register holds one row of the block, so that a pass
// works on the eight columns at once. Every step gives the bits that the plain code gives. The files of the
// kernels include this, each for its own instruction set, so everything here has internal linkage.

#pragma once

#include <emmintrin.h>
// A file that builds the code for a processor with SSSE3 says so with TRUV_JPEG_SSSE3: GCC's C++ reads the
// file before it takes in a `#pragma GCC target`, so the instruction set's own macro is not defined there.
#if TRUV_JPEG_SSSE3
#include <tmmintrin.h>
#endif

#include "codec/jpeg/dct.h"

namespace truv::jpeg {
namespace {

using Vector = __m128i;
using Rows = Vector[kBlockSide];

// In 1/32768, as in dct.cpp.
constexpr int16_t kCos8th = 30274, kCos4th = 23170, kSin8th = 12540;

inline Vector Add(Vector a, Vector b) { return _mm_add_epi16(a, b); }
inline Vector Sub(Vector a, Vector b) { return _mm_sub_epi16(a, b); }

// 2 x (a - b) x factor / 32768, rounded, with the difference in all of its 17 bits: the product comes out of
// the pairs (a, b) x (factor, -factor) in 32 bits, and the result is its 16 bits from bit 14 up.
inline Vector TwiceTimesDifference(Vector a, Vector b, int16_t factor) {
  const Vector factors = _mm_set1_epi32(static_cast<uint16_t>(factor) | static_cast<uint16_t>(-factor) << 16);
  const Vector round = _mm_set1_epi32(1 << 13);
  const auto half = [&](Vector pairs) {
    const Vector product = _mm_add_epi32(_mm_madd_epi16(pairs, factors), round);
    return _mm_srai_epi32(_mm_slli_epi32(product, 2), 16);  // the low 16 bits of product >> 14, widened again
  };
  return _mm_packs_epi32(half(_mm_unpacklo_epi16(a, b)), half(_mm_unpackhi_epi16(a, b)));
}

// value x factor / 2^Shift, rounded, for a 16-bit value; Shift is 14 or 15. The low half of the product
// gives the rounding: an unsigned average adds half of 2^Shift to it without losing the carry. SSSE3's
// rounded high product is (value x factor + 2^14) / 2^15 in one step. For Shift 14 a factor is 1 and (2 x
// factor - 2^15) / 2^15, which fits in 16 bits; the value times 1 needs no rounding, so only the rest is
// rounded.
template <int Shift>
inline Vector Times(Vector value, Vector factors) {
#if TRUV_JPEG_SSSE3
  if constexpr (Shift == 15) return _mm_mulhrs_epi16(value, factors);
  const Vector beyond_one = _mm_add_epi16(_mm_add_epi16(factors, factors), _mm_set1_epi16(INT16_MIN));
  return _mm_add_epi16(value, _mm_mulhrs_epi16(value, beyond_one));
#else
  const Vector high = _mm_mulhi_epi16(value, factors);
  const Vector low = _mm_mullo_epi16(value, factors);
  const Vector rounded =
      _mm_srli_epi16(_mm_avg_epu16(low, _mm_set1_epi16((1 << (Shift - 1)) - 1)), Shift - 1);
  return _mm_add_epi16(_mm_slli_epi16(high, 16 - Shift), rounded);
#endif
}

// value x factor / 2^14, rounded, for factors below 2^14 in magnitude.
inline Vector TimesBelowOne(Vector value, Vector factors) {
#if TRUV_JPEG_SSSE3
  return _mm_mulhrs_epi16(value, _mm_add_epi16(factors, factors));
#else
  return Times<14>(value, factors);
#endif
}

template <int Shift>
inline Vector Times(Vector value, int16_t factor) {
#if TRUV_JPEG_SSSE3
  // A factor below 2^14 doubled is a factor in 1/2^15.
  if (Shift == 14 && factor < 1 << 14)
    return _mm_mulhrs_epi16(value, _mm_set1_epi16(static_cast<int16_t>(2 * factor)));
#endif
  return Times<Shift>(value, _mm_set1_epi16(factor));
}

// A product step less the value it multiplies is one product with the factor less 1 (2^14), exactly and with
// the same wrap.
constexpr int16_t Beyond(int16_t factor) { return static_cast<int16_t>(factor - (1 << 14)); }

// With `HalfZero`, x4 to x7 are known to be 0, and the terms they would bring are left out; a difference
// with 0 needs no 17th bit, so its product is the plain one, and the sum taken off it is the same value. Each
// half is done before the other starts and leaves four terms, so that fewer values are live at once than a
// 32-bit build has registers.
template <bool ColumnPass, bool HalfZero>
inline void InversePass(Rows& x) {
  if constexpr (HalfZero) x[4] = x[5] = x[6] = x[7] = _mm_setzero_si128();
  // 2 x (x[a] - x[b]) x factor / 32768, less `sum`.
  const auto product_less = [&](int a, int b, int16_t factor, Vector sum) {
    if constexpr (HalfZero) {
#if !TRUV_JPEG_SSSE3
      // GCC makes the low product by the sine's beyond, -3844, a longer row of shifts and sums.
      if (factor == kSin8th) return Sub(Times<14>(x[a], factor), sum);
#endif
      return Times<14>(x[a], Beyond(factor));
    }
    const bool cut = ColumnPass && a == 3;  // to 16 bits, as stored pictures were decoded
    return Sub(cut ? Times<14>(Sub(x[a], x[b]), factor) : TwiceTimesDifference(x[a], x[b], factor), sum);
  };
  const Vector a0 = Add(x[0], x[4]), a4 = Sub(x[0], x[4]), a2 = Add(x[2], x[6]);
  const Vector e = product_less(2, 6, kCos4th, a2);
  const Vector even[4] = {Add(a0, a2), Add(a4, e), Sub(a4, e), Sub(a0, a2)};
  const Vector a1 = Add(x[1], x[7]), g = product_less(1, 7, kCos8th, a1);
  const Vector a3 = Add(x[3], x[5]), f = product_less(3, 5, kSin8th, a3);
  const Vector b1 = Add(a1, a3), b7 = Add(g, f);
  const Vector b3 = Times<15>(Add(Sub(a1, a3), Sub(a1, a3)), kCos4th);
  const Vector b5 = Times<15>(Add(Sub(g, f), Sub(g, f)), kCos4th);
  const Vector odd[4] = {b1, b7, Sub(b3, b7), Sub(b5, b1)};
  for (int row = 0; row < 4; ++row) {
    x[row] = Add(even[row], odd[row]);
    x[7 - row] = Sub(even[row], odd[row]);
  }
}

// With `LeftHalf`, only columns 0 to 3 can be nonzero, and only rows 0 to 3 of the result are made.
template <bool LeftHalf = false>
inline void Transpose(Rows& r) {
  const Vector t0 = _mm_unpacklo_epi16(r[0], r[1]), t2 = _mm_unpacklo_epi16(r[2], r[3]),
               t4 = _mm_unpacklo_epi16(r[4], r[5]), t6 = _mm_unpacklo_epi16(r[6], r[7]);
  const Vector u0 = _mm_unpacklo_epi32(t0, t2), u1 = _mm_unpackhi_epi32(t0, t2),
               u4 = _mm_unpacklo_epi32(t4, t6), u5 = _mm_unpackhi_epi32(t4, t6);
  if constexpr (!LeftHalf) {
    const Vector t1 = _mm_unpackhi_epi16(r[0], r[1]), t3 = _mm_unpackhi_epi16(r[2], r[3]),
                 t5 = _mm_unpackhi_epi16(r[4], r[5]), t7 = _mm_unpackhi_epi16(r[6], r[7]);
    const Vector u2 = _mm_unpacklo_epi32(t1, t3), u3 = _mm_unpackhi_epi32(t1, t3),
                 u6 = _mm_unpacklo_epi32(t5, t7), u7 = _mm_unpackhi_epi32(t5, t7);
    r[4] = _mm_unpacklo_epi64(u2, u6), r[5] = _mm_unpackhi_epi64(u2, u6);
    r[6] = _mm_unpacklo_epi64(u3, u7), r[7] = _mm_unpackhi_epi64(u3, u7);
  }
  r[0] = _mm_unpacklo_epi64(u0, u4), r[1] = _mm_unpackhi_epi64(u0, u4);
  r[2] = _mm_unpacklo_epi64(u1, u5), r[3] = _mm_unpackhi_epi64(u1, u5);
}

// 8 x value, saturated: three saturating doublings.
inline Vector ToSamples(Vector value) {
  value = _mm_adds_epi16(value, value);
  value = _mm_adds_epi16(value, value);
  return _mm_adds_epi16(value, value);
}

// Transposes the rows and stores them in the order that the lanes of the passes held them. The last step of
// the transpose is left to the stores: each register of the one before holds the halves of two rows.
template <int... Order>
inline void StoreTransposed(const Rows& r, int16_t* samples, size_t stride) {
  const Vector t0 = _mm_unpacklo_epi16(r[0], r[1]), t1 = _mm_unpackhi_epi16(r[0], r[1]),
               t2 = _mm_unpacklo_epi16(r[2], r[3]), t3 = _mm_unpackhi_epi16(r[2], r[3]),
               t4 = _mm_unpacklo_epi16(r[4], r[5]), t5 = _mm_unpackhi_epi16(r[4], r[5]),
               t6 = _mm_unpacklo_epi16(r[6], r[7]), t7 = _mm_unpackhi_epi16(r[6], r[7]);
  const Vector halves[kBlockSide] = {
      ToSamples(_mm_unpacklo_epi32(t0, t2)), ToSamples(_mm_unpackhi_epi32(t0, t2)),
      ToSamples(_mm_unpacklo_epi32(t1, t3)), ToSamples(_mm_unpackhi_epi32(t1, t3)),
      ToSamples(_mm_unpacklo_epi32(t4, t6)), ToSamples(_mm_unpackhi_epi32(t4, t6)),
      ToSamples(_mm_unpacklo_epi32(t5, t7)), ToSamples(_mm_unpackhi_epi32(t5, t7))};
  constexpr int kOrder[] = {Order...};
  for (int k = 0; k < kBlockSide; ++k) {
    int16_t* row = samples + kOrder[k] * stride;
    const Vector left = halves[k / 2], right = halves[kBlockSide / 2 + k / 2];
    if (k % 2 == 0) {
      _mm_storel_epi64(reinterpret_cast<Vector*>(row), left);
      _mm_storel_epi64(reinterpret_cast<Vector*>(row + 4), right);
    } else {
      _mm_storeh_pi(reinterpret_cast<__m64*>(row), _mm_castsi128_ps(left));
      _mm_storeh_pi(reinterpret_cast<__m64*>(row + 4), _mm_castsi128_ps(right));
    }
  }
}

// Most coded blocks of a photograph have nothing in their lower rows, their right columns or both, and each
// pass is then half as long.
template <bool TopHalf, bool LeftHalf>
inline void Transform(Rows& rows, int16_t* samples, size_t stride) {
  InversePass<true, TopHalf>(rows);
  Transpose<LeftHalf>(rows);
  InversePass<false, LeftHalf>(rows);
  StoreTransposed<0, 1, 2, 3, 4, 5, 6, 7>(rows, samples, stride);
}

inline Vector SwapHalves(Vector value) { return _mm_shuffle_epi32(value, _MM_SHUFFLE(1, 0, 3, 2)); }
inline Vector LowHalves(Vector low, Vector high) { return _mm_unpacklo_epi64(low, high); }
inline Vector HighHalves(Vector low, Vector high) { return _mm_unpackhi_epi64(low, high); }

// With only the top left quarter nonzero, the column pass has four columns of four, and pairs of its terms
// share a register: the products are those of InversePass<true, true>, with the results of rows 0 and 1,
// 7 and 6, 3 and 2, 4 and 5 side by side. Turning those into columns leaves the rows out of order. Only
// rows 0 to 3 are read.
template <>
inline void Transform<true, true>(Rows& x, int16_t* samples, size_t stride) {
  const Vector odd = LowHalves(x[1], x[3]);  // x1 | x3
  const Vector g_f =
      TimesBelowOne(odd, _mm_setr_epi16(Beyond(kCos8th), Beyond(kCos8th), Beyond(kCos8th), Beyond(kCos8th),
                                        Beyond(kSin8th), Beyond(kSin8th), Beyond(kSin8th), Beyond(kSin8th)));
  const Vector x1_g = LowHalves(odd, g_f), x3_f = HighHalves(odd, g_f);
  const Vector b1_b7 = Add(x1_g, x3_f), differences = Sub(x1_g, x3_f);
  const Vector b3_b5 = Times<15>(Add(differences, differences), kCos4th);
  const Vector x2_e = LowHalves(x[2], Times<14>(x[2], Beyond(kCos4th))), x0_x0 = LowHalves(x[0], x[0]);
  const Vector b0_b4 = Add(x0_x0, x2_e), b2_b6 = Sub(x0_x0, x2_e);
  const Vector rest = Sub(SwapHalves(b3_b5), b1_b7);
  const Vector rows01 = Add(b0_b4, b1_b7), rows76 = Sub(b0_b4, b1_b7), rows32 = Add(b2_b6, rest),
               rows45 = Sub(b2_b6, rest);

  const Vector t0 = _mm_unpacklo_epi16(rows01, rows76), t1 = _mm_unpackhi_epi16(rows01, rows76),
               t2 = _mm_unpacklo_epi16(rows32, rows45), t3 = _mm_unpackhi_epi16(rows32, rows45);
  const Vector u0 = _mm_unpacklo_epi32(t0, t1), u1 = _mm_unpackhi_epi32(t0, t1),
               u2 = _mm_unpacklo_epi32(t2, t3), u3 = _mm_unpackhi_epi32(t2, t3);
  x[0] = _mm_unpacklo_epi64(u0, u2), x[1] = _mm_unpackhi_epi64(u0, u2);
  x[2] = _mm_unpacklo_epi64(u1, u3), x[3] = _mm_unpackhi_epi64(u1, u3);
  InversePass<false, true>(x);
  StoreTransposed<0, 7, 1, 6, 3, 4, 2, 5>(x, samples, stride);
}

inline Vector Load(const int16_t* from) { return _mm_loadu_si128(reinterpret_cast<const Vector*>(from)); }
inline bool IsZero(Vector value) {
  return _mm_movemask_epi8(_mm_cmpeq_epi16(value, _mm_setzero_si128())) == 0xFFFF;
}

// Rows 4 to 7 are loaded for the test alone and rows 0 to 3 as the quarter needs them, so that the common
// path starts with four rows in registers and none on the stack.
inline void InverseDctVector(const Block& coefficients, int16_t* samples, size_t stride) {
  const int16_t* in = coefficients.data();
  const Vector lower =
      _mm_or_si128(_mm_or_si128(Load(in + 32), Load(in + 40)), _mm_or_si128(Load(in + 48), Load(in + 56)));
  Rows rows;
  for (int v = 0; v < 4; ++v) rows[v] = Load(in + v * kBlockSide);
  const Vector upper = _mm_or_si128(_mm_or_si128(rows[0], rows[1]), _mm_or_si128(rows[2], rows[3]));
  if (IsZero(_mm_or_si128(lower, HighHalves(upper, upper)))) [[likely]] {
    return Transform<true, true>(rows, samples, stride);
  }
  for (int v = 4; v < kBlockSide; ++v) rows[v] = Load(in + v * kBlockSide);
  const Vector all = _mm_or_si128(upper, lower);
  const bool top_half = IsZero(lower), left_half = IsZero(HighHalves(all, all));
  if (top_half) {
    Transform<true, false>(rows, samples, stride);
  } else {
    left_half ? Transform<false, true>(rows, samples, stride)
              : Transform<false, false>(rows, samples, stride);
  }
}

}  // namespace
}  // namespace truv::jpeg
