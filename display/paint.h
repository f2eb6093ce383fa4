// The painting engine, through which everything that shows a bitmap goes.

#pragma once

#include "display/geometry.h"
#include "display/mode.h"

namespace truv {

struct PaintRequest {
  HDC dc;
  BitmapHandle& bitmap;
  Placement placement;
  DWORD rop = SRCCOPY;
  UINT mode = g_display_mode;
  const uint8_t* buffer = nullptr;  // in place of the storage: at least the rows of the source clip,
  int first_row = 0;                // starting with this one
};

int PaintBitmapToDC(const PaintRequest& request);

// Where a bitmap places itself on a device.
RECT DisplayRectOf(const BitmapHandle& bitmap);

}  // namespace truv
