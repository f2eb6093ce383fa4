// Palettes: the built-in ones, a bitmap's palette handles, and colour matching.

#pragma once

#include <array>
#include <span>

#include "kernel/pixel.h"
#include "kernel/sizes.h"

namespace truv {

// Always 256 entries, so that no pixel can index outside it.
using Palette = std::array<RGBQUAD, 256>;
using ColorSpan = std::span<const RGBQUAD>;

// `count` greys from black to white.
constexpr Palette GrayRamp(int count) {
  Palette ramp = {};
  for (int i = 1; i < count; ++i) {
    const int level = i * 255 / (count - 1);
    ramp[i] = ToQuad(MakeRgb(level, level, level));
  }
  return ramp;
}
inline constexpr Palette kGrayRamp = GrayRamp(256);

// The greys 0, 16, ..., 240, over and over: the low four bits of an index, taken as the high ones of a level.
inline constexpr Palette kGraySteps = [] {
  Palette steps;
  for (int i = 0; i < 256; ++i) steps[i] = kGrayRamp[i % 16 * 16];
  return steps;
}();

// The built-in palette of 1, 4 or 8 bits; for 0, the 256 greys.
const Palette& FixedColors(int bpp);

bool SameColors(ColorSpan a, ColorSpan b);  // red, green and blue only
bool IsGrayPalette(ColorSpan colors);       // any greys, in any order

enum class GrayKind { kNone, kAscending, kDescending };

// Whether the colours are an even ramp from black to white, or from white to black.
GrayKind GrayRampKind(ColorSpan colors);

// ---- Matching ----

// The entry at the least squared distance; among equals, the last whose channels rank like the colour's.
int NearestPaletteIndex(ColorSpan colors, Rgb color);

// The entry of `to` that stands in for each entry of `from`.
std::array<uint8_t, 256> BuildPaletteMap(ColorSpan from, ColorSpan to);

// ---- Palette handles ----

HPALETTE CreatePaletteFromRGBQuads(ColorSpan colors);

// Returns the number of entries read.
int GetPaletteRGBQuads(HPALETTE palette, std::span<RGBQUAD> colors);

// ---- A bitmap's palette ----

inline HPALETTE PaletteInForce(const BitmapHandle& bitmap) {
  return bitmap.Flags & BMF_FIXED_PALETTE ? bitmap.FixedPalette : bitmap.Palette;
}

// ColorsUsed, which the caller can write to, made safe.
inline int UsedColorCount(const BitmapHandle& bitmap) { return std::clamp(bitmap.ColorsUsed, 0, 256); }

// Whether there is a palette in force, with all ColorsUsed entries.
bool HasWholePalette(const BitmapHandle& bitmap);

// The colours of the palette in force, and `missing` beyond them. A bitmap without a palette handle has
// those of its colour table.
Palette BitmapColors(const BitmapHandle& bitmap, Rgb missing = kBlack);

// The colours that ColorTable holds or, when it is indexed, stands for.
Palette ResolveColorTable(const BitmapHandle& bitmap);

GrayKind GetGrayPaletteKind(const BitmapHandle& bitmap);

// These replace both palette handles with one of ColorsUsed entries, set BMF_FIXED_PALETTE to match and
// index the colour table. A failure changes nothing.
int SetPalette(BitmapHandle& bitmap, const RGBQUAD* colors);
int SetFixedPalette(BitmapHandle& bitmap);

void DeletePalettes(BitmapHandle& bitmap);

// Switch ColorTable to the indexes 0..255, and to the colours themselves.
void SetIndexedColorTable(BitmapHandle& bitmap);
void RefreshColorTable(BitmapHandle& bitmap);

}  // namespace truv
