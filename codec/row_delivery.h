// From decoded MCU rows to the caller's callback: restoring half-height rows, resizing, dithering, and
// gathering rows into batches.

#pragma once

#include "codec/jpeg/pixels.h"
#include "kernel/dither.h"
#include "kernel/resize.h"

namespace truv {

// The most rows for one call of the callback; 0 for those of one MCU row.
extern int g_callback_lines;

// The rows that a caller wants.
struct RowRequest {
  DecodeRowCallback callback;
  BitmapHandle* bitmap;  // for the callback
  void* user;
  int width;
  int height;
  int bpp;  // 8, 24 or 32
  int order;
  int align;
  std::optional<int> dither;  // the DITHER_ method to the fixed palette
  // Where the rows are to end up, one after another at the stride, if nothing need see them before: they are
  // made there, and the callback is told where they lie. Null for rows of the delivery's own.
  uint8_t* in_place = nullptr;
};

struct RowDelivery {
  RowRequest request = {};
  bool half_height = false;
  jpeg::PixelMaker maker;
  DitherContext dither;

  ResizeSteps down = {};
  int rows_seen = 0;
  int rows_owed = 0;
  Buffer<uint16_t> columns;  // the frame's column for each one wanted; empty if they are the same
  Buffer<> row, next_row, resized_row;

  Buffer<> batch;
  uint8_t* first = nullptr;  // of the rows being gathered: in `batch`, or in place
  size_t stride = 0;
  int capacity = 0;
  int gathered = 0;
  bool batch_per_mcu_row = false;
  bool handed_over = false;  // rows have reached the callback
};

int StartDelivery(RowDelivery& delivery, const jpeg::Frame& frame, bool half_height,
                  const RowRequest& request);

// Takes the `count` lines of one MCU row, from line `first` of the band on.
int DeliverMcuRow(RowDelivery& delivery, const jpeg::Band& band, int first, int count);

// Hands over the rows gathered so far.
int FlushRows(RowDelivery& delivery);

}  // namespace truv
