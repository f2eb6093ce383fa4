// The dithering engine: rows of any depth in, palette indexes out, with state carried from row to row.

#pragma once

#include "kernel/convert.h"
#include "kernel/memory.h"
#include "kernel/rows.h"
#include "kernel/screens.h"

namespace truv {

extern int g_default_dither_method;

// Colours are matched at 5 bits a channel. A match table has an entry for each such cell: a palette index
// plus 1, or 0 where none is known.
inline constexpr int kColorCells = 1 << 15;
constexpr int CellOf(Rgb color) { return color.r >> 3 << 10 | color.g >> 3 << 5 | color.b >> 3; }
constexpr Rgb CornerOf(int cell) { return MakeRgb(cell >> 10 << 3, (cell >> 5 & 31) << 3, (cell & 31) << 3); }

// Bits of a palette entry's fourth byte. Either keeps the entry from being chosen.
inline constexpr int kEntryReserved = 1;
inline constexpr int kEntryEmpty = 2;

struct DitherTarget {
  int bpp;
  ColorSpan colors = {};  // none: the fixed palette
  const UINT* match_table = nullptr;
};

struct DitherContext {
  int width = 0;
  int out_bpp = 0;
  uint32_t line = 0;
  RowConverter to_rgb;
  void (*dither)(DitherContext&) = nullptr;  // from `pixels` to `indexes`
  Buffer<Rgb> pixels;
  Buffer<> indexes;
  Palette colors = {};

  // For any but the fixed palettes, which are matched by arithmetic.
  Buffer<uint16_t> cache;  // a match table, filled on demand
  int candidate_count = 0;
  Palette candidates = {};
  std::array<uint8_t, 256> candidate_indexes = {};

  // For ordered dithering; `line` is the row of the screen.
  const Screen* screen = &kDispersedDotMatrix;
  uint32_t first_column = 0;

  // For error diffusion, three channels to the pixel.
  Buffer<int16_t> errors;     // those of the last few rows, in a ring
  Buffer<int32_t> inherited;  // their weighted sum at the current row
};

// The format in which the engine reads a bitmap.
PixelFormat DitherSourceOf(const BitmapHandle& bitmap);

// Starts a fresh context. ERR_INVALID_PARAMETER for an unknown method or source depth.
int StartDither(DitherContext& context, const PixelFormat& source, int width, int method,
                const DitherTarget& target);

// `in` and `out` may overlap. The bits after the last pixel are kept.
void DitherRow(DitherContext& context, const uint8_t* in, uint8_t* out);

// Dithers every row of a bitmap into an allocated one of its size.
int DitherRows(BitmapHandle& source, BitmapHandle& result, int method, const DitherTarget& target,
               RowProgress range);

// Makes a copy of `source` in the fixed palette of `bpp` bits, with progress. The caller frees `result`,
// also after a failure.
int DitherBitmapInto(BitmapHandle& source, BitmapHandle& result, int method, int bpp);

}  // namespace truv
