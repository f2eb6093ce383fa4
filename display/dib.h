// Device-independent bitmaps.

#pragma once

#include "kernel/palette.h"

namespace truv {

// For a bottom-up BI_RGB image that passes ImageFits.
BITMAPINFOHEADER MakeDibHeader(int width, int height, int bpp, int color_count);

// A BITMAPINFO with room for its colours.
struct DibInfo {
  BITMAPINFOHEADER header;
  Palette colors;

  const BITMAPINFO* get() const { return reinterpret_cast<const BITMAPINFO*>(this); }
};

// Describes a bitmap's storage, which GDI takes to be bottom-up and in ORDER_BGR.
DibInfo DescribeStorage(const BitmapHandle& bitmap);

// Turn the stored rows upside down, and change their colour order, where they are not as GDI takes them. The
// record is left as it is, so a second call undoes the first. The status callback hears nothing of it.
int ExchangeWithDibLayout(BitmapHandle& bitmap);

// TR_ConvertFromDIB for a packed DIB, which is checked against the size of its block.
int BitmapFromClipboardDib(BitmapHandle& bitmap, HGLOBAL block);

}  // namespace truv
