// The display mode, and what follows from it for a bitmap on a device: the paint method and its palette.

#pragma once

#include "display/gdi.h"

namespace truv {

extern UINT g_display_mode;

enum class PaintMethod {
  kDirect,       // the bitmap's own colours; 16 and 32 bits go as 24
  kDither,       // the fixed palette of the device's depth
  kScaleToGray,  // black-and-white bitmaps only
  kFavorBlack,   // the same
};

int DeviceBits(HDC dc);

PaintMethod ChoosePaintMethod(const BitmapHandle& bitmap, int device_bits, UINT mode);

// Leaves `palette` NULL where none is needed.
int CreatePaintPalette(HDC dc, const BitmapHandle& bitmap, UINT mode, OwnedPalette& palette);

// A copy of the system palette; NULL unless the screen is a palette device.
HPALETTE CreateSystemHPalette();

}  // namespace truv
