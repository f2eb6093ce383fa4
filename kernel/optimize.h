// The palette optimiser: it splits the picture's colours into boxes, always the box that varies most.

#pragma once

#include <span>

#include "kernel/memory.h"

namespace truv {

// Chooses 1 to 256 colours for a bitmap, sorted by red, green and blue; entries that it does not need are
// black. `match_table` receives the entry for each colour of the picture, or stays empty when the bitmap's
// own palette fits and is kept.
int OptimizePalette(BitmapHandle& bitmap, std::span<RGBQUAD> colors, Buffer<UINT>& match_table);

}  // namespace truv
