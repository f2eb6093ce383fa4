// Changing every colour of a bitmap by one rule: in its pixels or, if it has one, in its palette.

#pragma once

#include "kernel/palette.h"
#include "kernel/rows.h"

namespace truv {

enum class EntryFlags { kKeep, kClear };

// Gives the palette in force other colours, in the same handle, and brings the bitmap's record into line.
void ChangePaletteColors(BitmapHandle& bitmap, const Palette& colors, EntryFlags flags);

// `change(Rgb)` returns the new colour.
template <class Change>
int RecolorBitmap(BitmapHandle& bitmap, ProgressRange range, EntryFlags flags, Change change) {
  if (bitmap.BitsPerPixel > 8) {
    const size_t width = bitmap.Width;
    return EditRows(bitmap, range, [&](uint8_t* row, int) {
      WithDirectFormat(bitmap.BitsPerPixel, bitmap.Order, [=]<int Bpp, int Order>() {
        for (size_t x = 0; x < width; ++x) PutColor<Bpp, Order>(row, x, change(GetColor<Bpp, Order>(row, x)));
      });
    });
  }
  if (!HasWholePalette(bitmap)) return ERR_NOT_ALLOCATED;
  return ForEachRow(1, range, [&](int) {
    Palette colors = BitmapColors(bitmap);
    for (RGBQUAD& entry : colors) entry = ToQuad(change(ToRgb(entry)));
    ChangePaletteColors(bitmap, colors, flags);
    return SUCCESS;
  });
}

}  // namespace truv
