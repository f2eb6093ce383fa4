// The colour conversion of pixels.cpp for the vector unit: the chroma terms a register at a time, then
// sixteen pixels at a time straight into the output row, the terms widened in registers to the pixels they
// cover. It gives the same bytes. The files of the kernels include this, each for its own instruction set, so
// everything here has internal linkage.

#pragma once

#include <emmintrin.h>
// A file that builds the code for a processor with SSSE3 says so with TRUV_JPEG_SSSE3, as for the transform.
#if TRUV_JPEG_SSSE3
#include <tmmintrin.h>
#endif

#include <array>

#include "codec/jpeg/pixels.h"

namespace truv::jpeg {
namespace {

using Vector = __m128i;

inline Vector Load(const void* from) { return _mm_loadu_si128(static_cast<const Vector*>(from)); }
inline void Store(void* to, Vector value) { _mm_storeu_si128(static_cast<Vector*>(to), value); }

// ---- Chroma terms ----

// An entry of the tables in pixels.cpp is trunc(a + k c) for the sample's top ten bits c. Here it is
// (A c + B) >> shift in 32 bits, where B is one offset, or another where a + k c is negative, which is just
// where A c plus the first offset is. The constants were searched for, and a test compares every entry.
struct TermFormula {
  int32_t factor;  // A
  int32_t offset, offset_below_zero;
  int shift;
};

constexpr TermFormula kBlueOfCb = {463995, 524422, 532346, 13}, kGreenOfCb = {-5631, 32768, 33277, 9},
                      kGreenOfCr = {-11703, 28, 483, 9}, kRedOfCr = {1470103, 2097186, 2129906, 15};

// The operations of the terms on a register: of SSE2, or of AVX2, each of whose 128-bit halves does what one
// SSE2 register does. A file that builds the code for AVX2 says so with TRUV_JPEG_AVX2_LANES.
struct Lanes128 {
  using V = __m128i;
  static constexpr int kSamples = 8;
  static V Load(const int16_t* from) { return _mm_loadu_si128(reinterpret_cast<const V*>(from)); }
  static void Store(int16_t* to, V value) { _mm_storeu_si128(reinterpret_cast<V*>(to), value); }
  static V Set16(int16_t value) { return _mm_set1_epi16(value); }
  static V Set32(int32_t value) { return _mm_set1_epi32(value); }
  static V And(V a, V b) { return _mm_and_si128(a, b); }
  static V Add16(V a, V b) { return _mm_add_epi16(a, b); }
  static V Add32(V a, V b) { return _mm_add_epi32(a, b); }
  static V ShiftRight16(V a, int bits) { return _mm_srai_epi16(a, bits); }
  static V ShiftRight32(V a, int bits) { return _mm_srai_epi32(a, bits); }
  static V UnpackLow16(V a, V b) { return _mm_unpacklo_epi16(a, b); }
  static V UnpackHigh16(V a, V b) { return _mm_unpackhi_epi16(a, b); }
  static V MultiplyAdd(V a, V b) { return _mm_madd_epi16(a, b); }
  static V Pack32(V a, V b) { return _mm_packs_epi32(a, b); }
};

#if TRUV_JPEG_AVX2_LANES
struct Lanes256 {
  using V = __m256i;
  static constexpr int kSamples = 16;
  static V Load(const int16_t* from) { return _mm256_loadu_si256(reinterpret_cast<const V*>(from)); }
  static void Store(int16_t* to, V value) { _mm256_storeu_si256(reinterpret_cast<V*>(to), value); }
  static V Set16(int16_t value) { return _mm256_set1_epi16(value); }
  static V Set32(int32_t value) { return _mm256_set1_epi32(value); }
  static V And(V a, V b) { return _mm256_and_si256(a, b); }
  static V Add16(V a, V b) { return _mm256_add_epi16(a, b); }
  static V Add32(V a, V b) { return _mm256_add_epi32(a, b); }
  static V ShiftRight16(V a, int bits) { return _mm256_srai_epi16(a, bits); }
  static V ShiftRight32(V a, int bits) { return _mm256_srai_epi32(a, bits); }
  static V UnpackLow16(V a, V b) { return _mm256_unpacklo_epi16(a, b); }
  static V UnpackHigh16(V a, V b) { return _mm256_unpackhi_epi16(a, b); }
  static V MultiplyAdd(V a, V b) { return _mm256_madd_epi16(a, b); }
  static V Pack32(V a, V b) { return _mm256_packs_epi32(a, b); }
};
#endif

// Samples as pairs (64 c, c), which one multiply-add takes by the two parts of A, (A >> 6, A & 63), to A c.
// Each 128-bit half of the pairs has those of its own eight samples, so the pack that ends a term puts them
// back in order.
template <class Lanes>
struct ChromaPairs {
  typename Lanes::V halves[2];
};

template <class Lanes>
inline ChromaPairs<Lanes> Prepare(const int16_t* samples) {
  const auto all = Lanes::Load(samples), c = Lanes::ShiftRight16(all, 6),
             times64 = Lanes::And(all, Lanes::Set16(~63));
  return {{Lanes::UnpackLow16(times64, c), Lanes::UnpackHigh16(times64, c)}};
}

template <TermFormula F, class Lanes>
inline typename Lanes::V Term(const ChromaPairs<Lanes>& pairs) {
  const auto factors = Lanes::Set32((F.factor & 63) << 16 | (F.factor >> 6 & 0xFFFF));
  typename Lanes::V halves[2];
  for (int i = 0; i < 2; ++i) {
    const auto sum = Lanes::Add32(Lanes::MultiplyAdd(pairs.halves[i], factors), Lanes::Set32(F.offset));
    const auto more = Lanes::And(Lanes::ShiftRight32(sum, 31), Lanes::Set32(F.offset_below_zero - F.offset));
    halves[i] = Lanes::ShiftRight32(Lanes::Add32(sum, more), F.shift);
  }
  return Lanes::Pack32(halves[0], halves[1]);
}

// From sample `i` on, as many as whole registers take; returns where they end.
template <class Lanes>
inline int MakeChromaTermsWith(const int16_t* cb, const int16_t* cr, int i, int count, int16_t* red,
                               int16_t* green, int16_t* blue) {
  for (; i + Lanes::kSamples <= count; i += Lanes::kSamples) {
    const auto of_cb = Prepare<Lanes>(cb + i), of_cr = Prepare<Lanes>(cr + i);
    Lanes::Store(red + i, Term<kRedOfCr>(of_cr));
    Lanes::Store(green + i, Lanes::Add16(Term<kGreenOfCb>(of_cb), Term<kGreenOfCr>(of_cr)));
    Lanes::Store(blue + i, Term<kBlueOfCb>(of_cb));
  }
  return i;
}

// ---- Pixels ----

// The terms of sixteen pixels, from those of the chroma samples that cover them, 1 << Spread pixels each.
template <int Spread>
inline void Widen(const int16_t* terms, Vector out[2]) {
  if constexpr (Spread == 0) {
    out[0] = Load(terms), out[1] = Load(terms + 8);
  } else if constexpr (Spread == 1) {
    const Vector eight = Load(terms);
    out[0] = _mm_unpacklo_epi16(eight, eight), out[1] = _mm_unpackhi_epi16(eight, eight);
  } else {
    const Vector four = _mm_loadl_epi64(static_cast<const Vector*>(static_cast<const void*>(terms)));
    const Vector pairs = _mm_unpacklo_epi16(four, four);
    out[0] = _mm_unpacklo_epi32(pairs, pairs), out[1] = _mm_unpackhi_epi32(pairs, pairs);
  }
}

// Bytes of sixteen values from -128 to 127, saturated, and 128 above them.
inline Vector BytesAboveMiddle(Vector low, Vector high) {
  return _mm_xor_si128(_mm_packs_epi16(low, high), _mm_set1_epi8(static_cast<char>(0x80)));
}

// Level of pixels.cpp, for sixteen pixels, with luma counted from the middle, 128 x 128 below its own. The
// saturating sum then keeps whether the true one lies below 0 or from 128 x 256 on, the ends of the levels,
// so that the signed pack gives 0 or 255 there after the bias is taken off again. Where the levels are even,
// half of each is packed, which cannot saturate, and the saturating doubling of the bytes finds the ends.
template <bool EveryLevel>
inline Vector Levels(const Vector luma[2], const Vector terms[2], Vector level_mask) {
  Vector halves[2];
  for (int i = 0; i < 2; ++i) {
    const Vector sum = _mm_adds_epi16(luma[i], terms[i]);
    halves[i] = EveryLevel ? _mm_and_si128(_mm_srai_epi16(sum, 7), level_mask) : _mm_srai_epi16(sum, 8);
  }
  if constexpr (EveryLevel) return BytesAboveMiddle(halves[0], halves[1]);
  const Vector half_levels = _mm_packs_epi16(halves[0], halves[1]);
  return _mm_xor_si128(_mm_adds_epi8(half_levels, half_levels), _mm_set1_epi8(static_cast<char>(0x80)));
}

// The bytes of one channel for sixteen pixels.
template <int Spread, bool EveryLevel>
inline Vector Channel(const Vector luma[2], const int16_t* terms, Vector level_mask) {
  Vector widened[2];
  Widen<Spread>(terms, widened);
  return Levels<EveryLevel>(luma, widened, level_mask);
}

// One step of laying out three planes as one stream of triples, for elements of Bits / 2 bits: the
// element pairs (first[2i], second[2i]), (third[2i], first[2i + 1]) and (second[2i + 1], third[2i + 1]),
// which follow each other in the stream, as three planes of elements twice the size.
template <int Bits>
inline void Triple(Vector& first, Vector& second, Vector& third) {
  const auto up = [](Vector value) {
    return Bits == 16   ? _mm_slli_epi16(value, 8)
           : Bits == 32 ? _mm_slli_epi32(value, 16)
                        : _mm_slli_epi64(value, 32);
  };
  const auto down = [](Vector value) {
    return Bits == 16   ? _mm_srli_epi16(value, 8)
           : Bits == 32 ? _mm_srli_epi32(value, 16)
                        : _mm_srli_epi64(value, 32);
  };
  const Vector low = down(_mm_set1_epi32(-1)), high = up(_mm_set1_epi32(-1));
  const Vector pairs[3] = {_mm_or_si128(_mm_and_si128(first, low), up(second)),
                           _mm_or_si128(_mm_and_si128(third, low), _mm_and_si128(first, high)),
                           _mm_or_si128(down(second), _mm_and_si128(third, high))};
  first = pairs[0], second = pairs[1], third = pairs[2];
}

#if TRUV_JPEG_SSSE3
// For each sixteen bytes of a stream of three-byte pixels and each channel, which of the channel's bytes goes
// where, or a byte with its top bit for none.
using Shuffle = std::array<uint8_t, 16>;
constexpr std::array<std::array<Shuffle, 3>, 3> kTripleShuffles = [] {
  std::array<std::array<Shuffle, 3>, 3> shuffles{};
  for (int k = 0; k < 3; ++k) {
    for (int channel = 0; channel < 3; ++channel) {
      for (int j = 0; j < 16; ++j) {
        const int at = 16 * k + j;
        shuffles[k][channel][j] = at % 3 == channel ? at / 3 : 0x80;
      }
    }
  }
  return shuffles;
}();
#endif

// Sixteen pixels from the bytes of their three channels, as pixels.cpp lays them out.
template <int BytesPerPixel>
inline void Interleave(Vector first, Vector second, Vector third, uint8_t* out) {
  if constexpr (BytesPerPixel == 4) {
    const Vector zero = _mm_setzero_si128();
    const Vector pairs[2] = {_mm_unpacklo_epi8(first, second), _mm_unpackhi_epi8(first, second)};
    const Vector thirds[2] = {_mm_unpacklo_epi8(third, zero), _mm_unpackhi_epi8(third, zero)};
    Store(out, _mm_unpacklo_epi16(pairs[0], thirds[0]));
    Store(out + 16, _mm_unpackhi_epi16(pairs[0], thirds[0]));
    Store(out + 32, _mm_unpacklo_epi16(pairs[1], thirds[1]));
    Store(out + 48, _mm_unpackhi_epi16(pairs[1], thirds[1]));
  } else {
#if TRUV_JPEG_SSSE3
    // Each register of the stream takes its bytes of each channel by one shuffle.
    for (int k = 0; k < 3; ++k) {
      const Vector part = _mm_or_si128(_mm_or_si128(_mm_shuffle_epi8(first, Load(&kTripleShuffles[k][0])),
                                                    _mm_shuffle_epi8(second, Load(&kTripleShuffles[k][1]))),
                                       _mm_shuffle_epi8(third, Load(&kTripleShuffles[k][2])));
      Store(out + 16 * k, part);
    }
    return;
#endif
    Triple<16>(first, second, third);
    Triple<32>(first, second, third);
    Triple<64>(first, second, third);  // now the stream's eight-byte parts 0, 3; 1, 4; 2, 5
    Store(out, _mm_unpacklo_epi64(first, second));
    Store(out + 16, _mm_castpd_si128(_mm_move_sd(_mm_castsi128_pd(first), _mm_castsi128_pd(third))));
    Store(out + 32, _mm_unpackhi_epi64(second, third));
  }
}

constexpr int kStep = 16;

template <int Spread, int BytesPerPixel, bool EveryLevel>
int MakeColors(const ColorLine& line, uint8_t* out) {
  // The levels are signed here, so the mask keeps all their upper bits.
  const Vector level_mask = _mm_set1_epi16(static_cast<int16_t>(line.level_mask | ~0x1FF));
  // Held apart from the record, which the stores could otherwise change as far as the compiler knows.
  const int16_t *luma_line = line.luma, *first = line.first, *second = line.second, *third = line.third;
  const int width = line.width;
  int x = 0;
  for (; x + kStep <= width; x += kStep, out += kStep * BytesPerPixel) {
    const Vector luma[2] = {_mm_srai_epi16(Load(luma_line + x), 1),
                            _mm_srai_epi16(Load(luma_line + x + 8), 1)};
    const int chroma = x >> Spread;
    Interleave<BytesPerPixel>(Channel<Spread, EveryLevel>(luma, first + chroma, level_mask),
                              Channel<Spread, EveryLevel>(luma, second + chroma, level_mask),
                              Channel<Spread, EveryLevel>(luma, third + chroma, level_mask), out);
  }
  return x;
}

template <int Spread, bool EveryLevel>
int MakeColorsSpread(const ColorLine& line, int bytes_per_pixel, uint8_t* out) {
  return bytes_per_pixel == 4 ? MakeColors<Spread, 4, EveryLevel>(line, out)
                              : MakeColors<Spread, 3, EveryLevel>(line, out);
}

// The top byte of each sample with its top bit turned over, for sixteen samples.
inline Vector Grays(const int16_t* luma) {
  return BytesAboveMiddle(_mm_srai_epi16(Load(luma), 8), _mm_srai_epi16(Load(luma + 8), 8));
}

template <int BytesPerPixel>
int MakeGrays(const int16_t* luma, int width, uint8_t* out) {
  int x = 0;
  for (; x + kStep <= width; x += kStep, out += kStep * BytesPerPixel) {
    const Vector grays = Grays(luma + x);
    if constexpr (BytesPerPixel == 1) {
      Store(out, grays);
    } else {
      Interleave<BytesPerPixel>(grays, grays, grays, out);
    }
  }
  return x;
}

template <bool EveryLevel>
int MakeColorsOfLevels(const ColorLine& line, int bytes_per_pixel, uint8_t* out) {
  return line.spread == 0   ? MakeColorsSpread<0, EveryLevel>(line, bytes_per_pixel, out)
         : line.spread == 1 ? MakeColorsSpread<1, EveryLevel>(line, bytes_per_pixel, out)
                            : MakeColorsSpread<2, EveryLevel>(line, bytes_per_pixel, out);
}

inline int MakeChromaTermsVector(const int16_t* cb, const int16_t* cr, int count, int16_t* red,
                                 int16_t* green, int16_t* blue) {
  int i = 0;
#if TRUV_JPEG_AVX2_LANES
  i = MakeChromaTermsWith<Lanes256>(cb, cr, i, count, red, green, blue);
#endif
  return MakeChromaTermsWith<Lanes128>(cb, cr, i, count, red, green, blue);
}

inline int MakeColorsVector(const ColorLine& line, int bytes_per_pixel, uint8_t* out) {
  return line.level_mask & 1 ? MakeColorsOfLevels<true>(line, bytes_per_pixel, out)
                             : MakeColorsOfLevels<false>(line, bytes_per_pixel, out);
}

inline int MakeGraysVector(const int16_t* luma, int width, int bytes_per_pixel, uint8_t* out) {
  return bytes_per_pixel == 1   ? MakeGrays<1>(luma, width, out)
         : bytes_per_pixel == 3 ? MakeGrays<3>(luma, width, out)
                                : MakeGrays<4>(luma, width, out);
}

}  // namespace
}  // namespace truv::jpeg
