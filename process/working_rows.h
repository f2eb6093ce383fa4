// Working rows: a bitmap's rows as one byte per channel, whatever its depth, and the way back.

#pragma once

#include "kernel/bitmap.h"
#include "kernel/dither.h"

namespace truv {

enum class WorkingForm {
  kChannelsAlike,  // for arithmetic that need not tell them apart: any order, and one channel for grey
  kBgr,
  kBgrDithered,  // even the grey ramp counts as a palette
};

// Reads `source` and writes `target`, which is the same bitmap or one in the same format.
struct WorkingRows {
  WorkingRows(BitmapHandle& source, BitmapHandle& target) : from(source), to(target) {}

  BitmapRows from, to;
  int channels = 3;
  bool dithered = false;
  RowConverter to_working, from_working;
  DitherContext dither;
};

int StartWorkingRows(WorkingRows& rows, WorkingForm form = WorkingForm::kChannelsAlike);

// `y` is a stored row. Dithering carries its error on in the order in which the rows are written.
int ReadWorkingRow(WorkingRows& rows, int y, uint8_t* pixels);
int WriteWorkingRow(WorkingRows& rows, int y, const uint8_t* pixels);

// Calls `[&]<int Channels>() {...}`.
template <class Action>
decltype(auto) WithChannels(int channels, Action&& action) {
  return channels == 1 ? action.template operator()<1>() : action.template operator()<3>();
}

enum class RowWalk { kStored, kAsSeen };

inline int RowOnWalk(const BitmapHandle& bitmap, RowWalk walk, int step) {
  return walk == RowWalk::kAsSeen ? StoredRow(bitmap, step) : step;
}

// Calls `edit(uint8_t* pixels, int step)` to change each row of the walk by itself.
template <class Edit>
int EditWorkingRows(BitmapHandle& bitmap, WorkingForm form, RowWalk walk, RowProgress range, Edit edit) {
  WorkingRows rows(bitmap, bitmap);
  TRY(StartWorkingRows(rows, form));
  Buffer<> pixels;
  TRY(pixels.Allocate(int64_t{bitmap.Width} * rows.channels));
  return ForEachRow(bitmap.Height, range, [&](int step) {
    const int y = RowOnWalk(bitmap, walk, step);
    TRY(ReadWorkingRow(rows, y, pixels.data()));
    edit(pixels.data(), step);
    return WriteWorkingRow(rows, y, pixels.data());
  });
}

}  // namespace truv
