// The square window that slides over a bitmap's working rows, so that a filter is only its arithmetic.

#pragma once

#include "process/working_rows.h"

namespace truv {

// A filter argument up to here is a built-in code, and above it an address.
inline constexpr UINT_PTR kLastFilterCode = 0xFFFF;

// The rows around one output row, with the edge pixels repeated, so that no filter tests for an edge.
struct Window {
  explicit Window(BitmapHandle& bitmap) : working(bitmap, bitmap) {}

  int size = 0;
  int channels = 0;
  size_t count = 0;         // bytes in the output row
  size_t padded_count = 0;  // bytes in each of the window's rows
  Buffer<uint8_t*> rows;

  WorkingRows working;
  RowWalk walk = RowWalk::kStored;
  Buffer<> ring;
  int rows_read = 0;
  Buffer<> output;
};

// Byte i from here lies in that row and column of the window of output byte i.
inline const uint8_t* CellOf(const Window& window, int row, int column) {
  return window.rows[row] + column * window.channels;
}

// ERR_INVALID_PARAMETER for a size outside 1..TR_MAX_WINDOW.
int OpenWindow(Window& window, int size, RowWalk walk = RowWalk::kStored);

// The way in which a kernel of that size lies on the bitmap.
constexpr RowWalk KernelWalk(int size) { return size == 3 ? RowWalk::kStored : RowWalk::kAsSeen; }

// Brings the window to the next step of its walk.
int SlideWindow(Window& window, int step);

// Calls `filter(uint8_t* out, int step)` to make each row of the walk from the window, with progress.
template <class Filter>
int FilterRows(Window& window, Filter filter) {
  const BitmapHandle& bitmap = window.working.to.bitmap;
  return ForEachRow(bitmap.Height, kFullProgress, [&](int step) {
    TRY(SlideWindow(window, step));
    filter(window.output.data(), step);
    return WriteWorkingRow(window.working, RowOnWalk(bitmap, window.walk, step), window.output.data());
  });
}

}  // namespace truv
