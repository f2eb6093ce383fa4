/*
 * Keeps the source rows that a square filter needs in a ring, so they outlast the overwriting of
 * the bitmap. OpenWindow must succeed first; SlideWindow then reads just the rows still lacking
 * and points the window at them. Steps must go up from 0, since a new row replaces the one `size`
 * steps earlier.
 */
#include "process/window.h"

namespace truv {
namespace {

int ReachBack(const Window& window) { return (window.size - 1) / 2; }

uint8_t* RingRow(const Window& window, int step) {
  return &window.ring[step % window.size * window.padded_count];
}

int ReadPaddedRow(Window& window, int step) {
  const size_t channels = window.channels, margin = ReachBack(window) * channels;
  uint8_t* row = RingRow(window, step);
  TRY(ReadWorkingRow(window.working, RowOnWalk(window.working.from.bitmap, window.walk, step), row + margin));
  // Runs backwards, so that each byte copies from a pixel that is already filled.
  for (size_t i = margin; i-- > 0;) row[i] = row[i + channels];
  for (size_t i = margin + window.count; i < window.padded_count; ++i) row[i] = row[i - channels];
  return SUCCESS;
}

}  // namespace

int OpenWindow(Window& window, int size, RowWalk walk) {
  if (size < 1 || size > TR_MAX_WINDOW) return ERR_INVALID_PARAMETER;
  TRY(StartWorkingRows(window.working));
  const BitmapHandle& bitmap = window.working.from.bitmap;
  window.size = size;
  window.walk = walk;
  window.channels = window.working.channels;

  const int64_t padded_count = (int64_t{bitmap.Width} + size - 1) * window.channels;
  // In a bitmap lower than the window no step reaches `size`, so its height in rows is enough.
  TRY(window.ring.Allocate(padded_count * std::min(size, bitmap.Height)));
  TRY(window.output.Allocate(int64_t{bitmap.Width} * window.channels));
  window.padded_count = static_cast<size_t>(padded_count);
  window.count = window.output.size();
  return window.rows.Allocate(size);
}

int SlideWindow(Window& window, int step) {
  const int first = step - ReachBack(window), bottom = window.working.from.bitmap.Height - 1;
  while (window.rows_read <= std::min(first + window.size - 1, bottom)) {
    TRY(ReadPaddedRow(window, window.rows_read++));
  }
  // A window of 5 at step 0 starts at -2 and shows rows 0, 0, 0, 1, 2.
  for (int i = 0; i < window.size; ++i) window.rows[i] = RingRow(window, std::clamp(first + i, 0, bottom));
  return SUCCESS;
}

}  // namespace truv
