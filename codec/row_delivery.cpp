/*
 * Turns decoded MCU rows into the rows a caller asked for and passes them to its callback in
 * batches. StartDelivery must succeed first: it works out the scaling and allocates the buffers.
 * DeliverMcuRow then settles how often each row appears and makes its pixels, either straight into
 * the batch or by way of column mapping and dithering. A full batch goes out through FlushRows.
 * Unless batches follow the MCU rows, some rows can still be waiting after the last DeliverMcuRow,
 * and a final FlushRows hands them over.
 */
#include "codec/row_delivery.h"

namespace truv {

int g_callback_lines = 0;

namespace {

constexpr int kMaxMcuRows = 4 * jpeg::kBlockSide;  // of a half-height file sampled 2x2

// How often a row or column appears, when `owed` are still wanted; the last one makes up any shortfall.
int TakeRepeats(const ResizeSteps& steps, int index, int& owed) {
  constexpr int kPeriod = 255;
  // The counts start over at index 255. None exceeds what is owed, so the total comes out exact:
  // if 2 are still owed at the last index it appears twice, and once nothing is owed the rest get
  // 0.
  const int count =
      index == steps.source_size - 1 ? owed : std::min(RepeatCount(steps, index % kPeriod), owed);
  owed -= count;
  return count;
}

int MapColumns(RowDelivery& delivery, int source_width, int width) {
  TRY(delivery.columns.Allocate(width));
  TRY(delivery.resized_row.Allocate(PackedRowBytes(width, delivery.maker.bpp)));
  const ResizeSteps across = ComputeResizeSteps(source_width, width);
  uint16_t* next = delivery.columns.data();
  // Each source column is written as often as it repeats, so two columns that each appear twice
  // give 0, 0, 1, 1. The repeats add up to `width`, which fills the buffer exactly.
  for (int x = 0, owed = width; x < source_width; ++x) {
    next = std::fill_n(next, TakeRepeats(across, x, owed), x);
  }
  return SUCCESS;
}

bool IsEnlarging(const RowDelivery& delivery) {
  return delivery.down.target_size > delivery.down.source_size;
}

int AllocateBatch(RowDelivery& delivery) {
  const RowRequest& request = delivery.request;
  delivery.batch_per_mcu_row = !IsEnlarging(delivery) && (g_callback_lines == 0 || delivery.half_height);
  // When enlarging with g_callback_lines at 0, the clamp makes this 1, so each row goes out by
  // itself. At least one row must be owed, or the clamp's bounds would cross.
  delivery.capacity =
      std::clamp(delivery.batch_per_mcu_row ? kMaxMcuRows : g_callback_lines, 1, delivery.rows_owed);
  // An alignment of 0 counts as 1. A 24-bit row of 5 pixels takes 15 bytes, and 16 when aligned to
  // 4.
  const int64_t stride = RoundUp(PackedRowBytes(request.width, request.bpp), std::max(request.align, 1));
  if (stride > kMaxBytes) return ERR_NO_MEMORY;
  delivery.stride = static_cast<size_t>(stride);
  if (request.in_place) {
    delivery.first = request.in_place;
    return SUCCESS;
  }
  TRY(delivery.batch.Allocate(stride * delivery.capacity));
  delivery.first = delivery.batch.data();
  return SUCCESS;
}

// Makes row `y` of an MCU row. At half height the odd rows lie halfway between two lines, but for the last.
void MakeRow(RowDelivery& delivery, const jpeg::Band& band, int first, int count, int y, uint8_t* out) {
  const int line = delivery.half_height ? y / 2 : y;
  jpeg::MakePixels(delivery.maker, band, first + line, out);
  if (!delivery.half_height || y % 2 == 0 || line + 1 == count) return;
  jpeg::MakePixels(delivery.maker, band, first + line + 1, delivery.next_row.data());
  std::transform(delivery.next_row.begin(), delivery.next_row.end(), out, out,
                 [](int a, int b) { return (a + b) / 2; });
}

std::span<const uint8_t> ResizeColumns(RowDelivery& delivery) {
  if (delivery.columns.size() == 0) return delivery.row;
  WithDepth(delivery.maker.bpp, [in = delivery.row.data(), out = delivery.resized_row.data(),
                                 columns = std::span(delivery.columns)]<int Bpp>() {
    for (size_t x = 0; x < columns.size(); ++x) PutValue<Bpp>(out, x, GetValue<Bpp>(in, columns[x]));
  });
  return delivery.resized_row;
}

uint8_t* NextInBatch(RowDelivery& delivery) { return delivery.first + delivery.gathered * delivery.stride; }

int CountRow(RowDelivery& delivery) {
  return ++delivery.gathered == delivery.capacity ? FlushRows(delivery) : SUCCESS;
}

int GatherRow(RowDelivery& delivery, int repeats) {
  const std::span<const uint8_t> row = ResizeColumns(delivery);
  for (int i = 0; i < repeats; ++i) {
    if (delivery.request.dither) {
      DitherRow(delivery.dither, row.data(), NextInBatch(delivery));
    } else {
      std::ranges::copy(row, NextInBatch(delivery));
    }
    TRY(CountRow(delivery));
  }
  return SUCCESS;
}

}  // namespace

int StartDelivery(RowDelivery& delivery, const jpeg::Frame& frame, bool half_height,
                  const RowRequest& request) {
  // Dithering works from 24-bit pixels, whatever depth was asked for; the stride of the batch
  // still follows the requested depth.
  const int width = request.width, bpp = request.dither ? 24 : request.bpp;
  delivery.request = request;
  delivery.half_height = half_height;
  delivery.rows_owed = request.height;
  delivery.down = ComputeResizeSteps(half_height ? 2 * frame.height : frame.height, delivery.rows_owed);

  TRY(jpeg::StartPixelMaker(delivery.maker, frame, bpp, request.order));
  TRY(delivery.row.Allocate(PackedRowBytes(frame.width, bpp)));
  if (half_height) TRY(delivery.next_row.Allocate(delivery.row.size()));
  if (width != frame.width) TRY(MapColumns(delivery, frame.width, width));
  if (request.dither) TRY(StartDither(delivery.dither, {bpp, request.order}, width, *request.dither, {8}));
  return AllocateBatch(delivery);
}

int DeliverMcuRow(RowDelivery& delivery, const jpeg::Band& band, int first, int count) {
  const int rows = delivery.half_height ? 2 * count : count, owed_before = delivery.rows_owed;
  std::array<int, kMaxMcuRows> repeats;
  for (int y = 0; y < rows; ++y) {
    // All repeats are settled before any pixel is made, because the test below needs to know how
    // many rows this MCU row will add.
    repeats[y] = TakeRepeats(delivery.down, delivery.rows_seen++, delivery.rows_owed);
  }
  const bool fits = owed_before - delivery.rows_owed <= delivery.capacity - delivery.gathered;
  // This keeps an MCU row's rows together where the batch can hold them: with room for 20, 16
  // gathered and 8 to come, the 16 go out first.
  if (!fits && !IsEnlarging(delivery)) TRY(FlushRows(delivery));

  jpeg::ForgetChroma(delivery.maker);
  for (int y = 0; y < rows; ++y) {
    if (repeats[y] == 0) continue;
    // Such a row is made right in its batch slot, without a copy. Others go to delivery.row first,
    // which GatherRow reads anew for each repeat.
    const bool as_decoded = repeats[y] == 1 && delivery.columns.size() == 0 && !delivery.request.dither;
    MakeRow(delivery, band, first, count, y, as_decoded ? NextInBatch(delivery) : delivery.row.data());
    TRY(as_decoded ? CountRow(delivery) : GatherRow(delivery, repeats[y]));
  }
  return delivery.batch_per_mcu_row ? FlushRows(delivery) : SUCCESS;
}

int FlushRows(RowDelivery& delivery) {
  const RowRequest& request = delivery.request;
  // The count is cleared before the callback runs, so the batch is empty even if the callback
  // fails.
  const int count = std::exchange(delivery.gathered, 0);
  uint8_t* rows = delivery.first;
  // In place, the next batch continues where this one ends. `rows` was taken beforehand and still
  // points to this batch for the callback.
  if (request.in_place) delivery.first += count * delivery.stride;
  delivery.handed_over |= count > 0;
  return count ? request.callback(request.bitmap, rows, count, request.user) : SUCCESS;
}

}  // namespace truv
