// The turns that rotation, shear and deskew share. Clockwise is as the picture is seen.

#pragma once

#include "kernel/bitmap.h"
#include "kernel/progress.h"

namespace truv {

enum class Turn { kClockwise, kCounterClockwise };

// Makes a turned copy.
int RotateBitmap90(BitmapHandle& source, ScratchBitmap& turned, Turn turn, ProgressRange range);

int RotateBitmap180(BitmapHandle& bitmap, ProgressRange range);

// `angle` is in hundredths of a degree, clockwise.
int RotateBitmapAnyAngle(BitmapHandle& bitmap, int angle, bool resize, COLORREF fill, ProgressRange range);

}  // namespace truv
