// Flipping, mirroring and the half turn, all in place.

#include "kernel/rows.h"
#include "process/geometry.h"

namespace truv {
namespace {

// Swaps the outermost `pairs` pairs of rows, calling `edit(uint8_t* row)` on each row that moves. The middle
// row is a pair by itself.
template <class Edit>
int SwapRows(BitmapHandle& bitmap, int pairs, ProgressRange range, Edit edit) {
  BitmapRows low(bitmap), high(bitmap);
  TRY(low.status);
  TRY(high.status);
  return ForEachRow(pairs, range, [&](int y) {
    const int opposite = bitmap.Height - 1 - y;
    uint8_t* row = FetchRow(low, y);
    edit(row);
    if (opposite != y) {
      uint8_t* other = FetchRow(high, opposite);
      edit(other);
      TRY(low.status);
      std::swap_ranges(row, row + bitmap.BytesPerLine, other);
      TRY(StoreRow(high, opposite));
    }
    return StoreRow(low, y);
  });
}

}  // namespace

int RotateBitmap180(BitmapHandle& bitmap, ProgressRange range) {
  return SwapRows(bitmap, (bitmap.Height + 1) / 2, range,
                  [&](uint8_t* row) { MirrorRow(row, bitmap.Width, bitmap.BitsPerPixel); });
}

}  // namespace truv

using namespace truv;

int WINAPI TR_FlipBitmap(BitmapHandle* bitmap) {
  if (!IsAllocated(bitmap)) return ERR_NOT_ALLOCATED;
  return SwapRows(*bitmap, bitmap->Height / 2, {}, [](uint8_t*) {});
}

int WINAPI TR_ReverseBitmap(BitmapHandle* bitmap) {
  if (!IsAllocated(bitmap)) return ERR_NOT_ALLOCATED;
  return EditRows(*bitmap, kFullProgress,
                  [&](uint8_t* row, int) { MirrorRow(row, bitmap->Width, bitmap->BitsPerPixel); });
}
