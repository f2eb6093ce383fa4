// The library's colour rules, written out the slow and plain way for the tests to compare against.

#pragma once

#include <algorithm>
#include <array>

#include "tests/support/pictures.h"

namespace truv::test {

using Levels = std::array<int, 3>;  // red, green, blue
using Quads = std::vector<RGBQUAD>;

inline Levels LevelsOf(COLORREF color) { return {GetRValue(color), GetGValue(color), GetBValue(color)}; }
inline Levels LevelsOf(RGBQUAD entry) { return {entry.rgbRed, entry.rgbGreen, entry.rgbBlue}; }
inline RGBQUAD Quad(int r, int g, int b, int reserved = 0) {
  return {BYTE(b), BYTE(g), BYTE(r), BYTE(reserved)};
}
inline COLORREF ColorRefOf(RGBQUAD entry) { return RGB(entry.rgbRed, entry.rgbGreen, entry.rgbBlue); }
inline int Luminance(Levels color) { return (2 * color[0] + 5 * color[1] + color[2] + 4) / 8; }

inline Quads FixedQuads(int bpp) {
  Quads colors(bpp == 0 ? 256 : 1 << bpp);
  EXPECT_EQ(TR_GetFixedPalette(colors.data(), bpp), SUCCESS);
  return colors;
}

inline Quads QuadsOf(BitmapHandle& bitmap) {
  Quads colors(bitmap.ColorsUsed);
  EXPECT_EQ(TR_GetBitmapColors(&bitmap, 0, bitmap.ColorsUsed, colors.data()), SUCCESS);
  return colors;
}

inline Quads RandomQuads(int count, unsigned seed = 7) {
  Bitmap bitmap = RandomBitmap(1, 1, {8}, seed);
  Quads colors = QuadsOf(bitmap);
  colors.resize(count);
  return colors;
}

inline std::vector<COLORREF> ColorRefsOf(const Quads& colors) {
  std::vector<COLORREF> result;
  for (const RGBQUAD entry : colors) result.push_back(ColorRefOf(entry));
  return result;
}

// Among entries at the same distance, the last whose channels rank like the colour's, else the first.
inline int NearestEntry(const Quads& colors, Levels color) {
  const auto rank = [](int r, int g, int b) { return 4 * (b > r) + 2 * (r > g && b > g) + (r < g && b < g); };
  const int r = color[0], g = color[1], b = color[2];
  int best = 0, least = 1 << 20, index = 0;
  for (const RGBQUAD entry : colors) {
    const int dr = entry.rgbRed - r, dg = entry.rgbGreen - g, db = entry.rgbBlue - b;
    const int distance = dr * dr + dg * dg + db * db;
    if (distance < least || (distance == least && rank(r + dr, g + dg, b + db) == rank(r, g, b))) {
      best = index;
      least = distance;
    }
    ++index;
  }
  return best;
}

// Bayer's matrix comes from interleaving the coordinates' bits.
inline int DispersedThreshold(int x, int y) {
  int order = 0;
  for (int bit = 0; bit < 3; ++bit) order = order << 2 | ((x ^ y) >> bit & 1) << 1 | (y >> bit & 1);
  return 4 * (order >= 59 ? order - 1 : order);
}

// Pixel `x` of a row: its index, or its bytes as a little-endian number.
inline uint32_t ValueAt(const Bytes& row, int x, int bpp) {
  if (bpp < 8) return row[x * bpp / 8] >> (8 - bpp - x * bpp % 8) & ((1 << bpp) - 1);
  uint32_t value = 0;
  for (int i = 0; i < bpp / 8; ++i) value |= uint32_t{row[x * bpp / 8 + i]} << 8 * i;
  return value;
}

// The values of all pixels, in the order in which they are stored.
inline std::vector<uint32_t> ValuesOf(BitmapHandle& bitmap) {
  std::vector<uint32_t> values;
  for (int y = 0; y < bitmap.Height; ++y) {
    const Bytes row = RowOf(bitmap, y);
    for (int x = 0; x < bitmap.Width; ++x) values.push_back(ValueAt(row, x, bitmap.BitsPerPixel));
  }
  return values;
}

// The picture with stored row 0 on top.
inline Picture StoredPictureOf(BitmapHandle& bitmap) {
  const int view = std::exchange(bitmap.ViewPerspective, VIEW_TOP_DOWN);
  const Picture picture = PictureOf(bitmap);
  bitmap.ViewPerspective = view;
  return picture;
}

}  // namespace truv::test
