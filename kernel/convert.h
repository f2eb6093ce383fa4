// Conversion of rows between pixel formats, without dithering.

#pragma once

#include "kernel/palette.h"

namespace truv {

// In place of a depth: a byte per pixel that is the grey level itself.
inline constexpr int kGrayDepth = 0;

struct PixelFormat {
  int bpp = 24;
  int order = ORDER_RGB;  // counts above 8 bits
  Palette colors = {};    // count at 1, 4 and 8 bits
};

PixelFormat FormatOf(const BitmapHandle& bitmap);

// A conversion, with its palette work done once.
struct RowConverter {
  void (*convert)(const RowConverter&, const uint8_t* in, uint8_t* out, size_t width) = nullptr;
  std::array<uint32_t, 256> values = {};  // from indexes or greys: the target value of each
  Palette colors = {};                    // from direct colour to indexes: the colours to match
};

RowConverter MakeRowConverter(const PixelFormat& from, const PixelFormat& to);

// `in` and `out` are the same buffer, long enough for both forms, or do not overlap. The bits after the
// last pixel of a 1- or 4-bit row are kept.
inline void ConvertRow(const RowConverter& converter, const uint8_t* in, uint8_t* out, int width) {
  converter.convert(converter, in, out, width);
}

// Changes the colour order of 16-, 24- or 32-bit pixels in place.
void SwapRedBlue(uint8_t* row, int width, int bpp);

// Packs one index per byte into a row of 1, 4 or 8 bits, by the rules of ConvertRow.
void PackIndexes(const uint8_t* indexes, uint8_t* out, int width, int bpp);

}  // namespace truv
