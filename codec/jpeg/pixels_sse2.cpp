// The colour conversion of pixels.cpp with SSE2, sixteen pixels at a time, straight into the output row. It
// gives the same bytes.

#include "codec/jpeg/pixels.h"

#ifdef __SSE2__

#include <emmintrin.h>

namespace truv::jpeg {
namespace {

using Vector = __m128i;

inline Vector Load(const void* from) { return _mm_loadu_si128(static_cast<const Vector*>(from)); }
inline void Store(void* to, Vector value) { _mm_storeu_si128(static_cast<Vector*>(to), value); }

// Level of pixels.cpp, for eight pixels.
inline Vector Levels(Vector luma, Vector term, Vector level_mask) {
  const Vector sum = _mm_add_epi16(luma, term);
  const Vector level = _mm_and_si128(_mm_srli_epi16(sum, 7), level_mask);
  const Vector too_dark = _mm_srai_epi16(_mm_and_si128(sum, term), 15);
  return _mm_andnot_si128(too_dark, _mm_min_epi16(level, _mm_set1_epi16(255)));
}

// The bytes of one channel for sixteen pixels.
inline Vector Channel(const Vector luma[2], const int16_t* terms, Vector level_mask) {
  return _mm_packus_epi16(Levels(luma[0], Load(terms), level_mask),
                          Levels(luma[1], Load(terms + 8), level_mask));
}

// Four pixels of four bytes, each with a zero on top, as twelve bytes at the bottom of the register.
inline Vector DropFourthBytes(Vector pixels) {
  const Vector even = _mm_and_si128(pixels, _mm_set_epi32(0, 0xFFFFFF, 0, 0xFFFFFF));
  const Vector odd =
      _mm_and_si128(_mm_srli_epi64(pixels, 8), _mm_set_epi32(0xFFFF, 0xFF000000, 0xFFFF, 0xFF000000));
  const Vector halves = _mm_or_si128(even, odd);  // six bytes at the bottom of each
  return _mm_or_si128(_mm_move_epi64(halves), _mm_slli_si128(_mm_srli_si128(halves, 8), 6));
}

}  // namespace

int MakeColorsSse2(const ColorLine& line, int bytes_per_pixel, uint8_t* out) {
  constexpr int kStep = 16;
  const Vector level_mask = _mm_set1_epi16(line.level_mask), zero = _mm_setzero_si128();
  int x = 0;
  for (; x + kStep <= line.width; x += kStep) {
    Vector luma[2];
    for (int half = 0; half < 2; ++half) {
      luma[half] =
          _mm_add_epi16(_mm_srai_epi16(Load(line.luma + x + 8 * half), 1), _mm_set1_epi16(128 * 128));
    }
    const Vector first = Channel(luma, line.first + x, level_mask),
                 second = Channel(luma, line.second + x, level_mask),
                 third = Channel(luma, line.third + x, level_mask);
    const Vector pairs[2] = {_mm_unpacklo_epi8(first, second), _mm_unpackhi_epi8(first, second)};
    const Vector thirds[2] = {_mm_unpacklo_epi8(third, zero), _mm_unpackhi_epi8(third, zero)};
    const Vector pixels[4] = {
        _mm_unpacklo_epi16(pairs[0], thirds[0]), _mm_unpackhi_epi16(pairs[0], thirds[0]),
        _mm_unpacklo_epi16(pairs[1], thirds[1]), _mm_unpackhi_epi16(pairs[1], thirds[1])};
    uint8_t* to = out + x * bytes_per_pixel;
    if (bytes_per_pixel == 4) {
      for (int i = 0; i < 4; ++i) Store(to + 16 * i, pixels[i]);
      continue;
    }
    const Vector packed[4] = {DropFourthBytes(pixels[0]), DropFourthBytes(pixels[1]),
                              DropFourthBytes(pixels[2]), DropFourthBytes(pixels[3])};
    Store(to, _mm_or_si128(packed[0], _mm_slli_si128(packed[1], 12)));
    Store(to + 16, _mm_or_si128(_mm_srli_si128(packed[1], 4), _mm_slli_si128(packed[2], 8)));
    Store(to + 32, _mm_or_si128(_mm_srli_si128(packed[2], 8), _mm_slli_si128(packed[3], 4)));
  }
  return x;
}

}  // namespace truv::jpeg

#endif
