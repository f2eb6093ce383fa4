// Describing, making and replacing bitmaps.

#pragma once

#include "kernel/storage.h"

namespace truv {

// Any value but VIEW_BOTTOM_UP counts as top-down.
inline bool IsBottomUp(const BitmapHandle& bitmap) { return bitmap.ViewPerspective == VIEW_BOTTOM_UP; }

// The stored row of line `y` of the picture, counted from the top; and the reverse.
inline int StoredRow(const BitmapHandle& bitmap, int y) {
  return IsBottomUp(bitmap) ? bitmap.Height - 1 - y : y;
}

// A bitmap that is freed at the end of the scope, unless it has been handed over by then.
struct ScratchBitmap {
  ~ScratchBitmap() { TR_FreeBitmap(&bitmap); }

  BitmapHandle Release() { return std::exchange(bitmap, {}); }

  BitmapHandle bitmap = {};
  [[no_unique_address]] NoCopy no_copy;
};

// Makes an allocated bitmap with the source's row order, colour order, origin, resolution and flags, and
// with copies of its palettes. On failure the target holds nothing.
int InitBitmapLike(BitmapHandle& target, const BitmapHandle& source, int width, int height, int bpp);

enum class KeptResolution { kSource, kDefault };  // the source's, or that of a new bitmap

// Describes the source's picture at another depth: its size, row order, format code, origin, display
// rectangle and the resolution asked for, but nothing of its colours and no storage.
int DescribeAtDepth(BitmapHandle& target, const BitmapHandle& source, int bpp,
                    KeptResolution resolution = KeptResolution::kSource);

// Frees a bitmap and puts the scratch one into its record.
void ReplaceBitmap(BitmapHandle& bitmap, ScratchBitmap& replacement);

// The same for a replacement in the same colours: the palette handles, which the caller may have selected
// into a device context, live on.
void ReplacePixels(BitmapHandle& bitmap, ScratchBitmap& replacement);

}  // namespace truv
