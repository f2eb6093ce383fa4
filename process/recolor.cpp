/*
 * Puts new colours into a bitmap's colour table, unless the bitmap is flagged as having an indexed
 * one, and into its GDI palette. The old colours are compared before the table is overwritten,
 * because afterwards no change would show. A fixed palette is turned into an owned one only when a
 * colour really changes.
 */
#include "process/recolor.h"

namespace truv {
namespace {

// Whoever sees BMF_FIXED_PALETTE takes the built-in colours for granted.
void AdoptFixedPalette(BitmapHandle& bitmap) {
  const HPALETTE palette = std::exchange(bitmap.FixedPalette, nullptr);
  DeletePalettes(bitmap);
  bitmap.Palette = palette;
  bitmap.Flags = (bitmap.Flags & ~BMF_FIXED_PALETTE) | BMF_OWN_PALETTE;
}

}  // namespace

void ChangePaletteColors(BitmapHandle& bitmap, const Palette& colors, EntryFlags flags) {
  const int count = UsedColorCount(bitmap);
  const ColorSpan used = std::span(colors).first(count);
  const bool changed = !SameColors(used, std::span(BitmapColors(bitmap).data(), count));
  if (changed && (bitmap.Flags & BMF_FIXED_PALETTE)) AdoptFixedPalette(bitmap);
  if (!IsGrayPalette(used)) bitmap.Flags &= ~BMF_GRAY_PALETTE;
  if (!(bitmap.Flags & BMF_INDEXED_COLORTABLE)) std::ranges::copy(used, bitmap.ColorTable);

  // With kClear the zeroed array gives each entry a peFlags of 0.
  PALETTEENTRY entries[256] = {};
  if (flags == EntryFlags::kKeep) GetPaletteEntries(PaletteInForce(bitmap), 0, count, entries);
  for (int i = 0; i < count; ++i) {
    entries[i] = {used[i].rgbRed, used[i].rgbGreen, used[i].rgbBlue, entries[i].peFlags};
  }
  SetPaletteEntries(PaletteInForce(bitmap), 0, count, entries);
}

}  // namespace truv
