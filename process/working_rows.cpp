/*
 * Converts stored rows to bytes per channel and back. StartWorkingRows chooses both formats and
 * must succeed before a row is read or written. Indexed targets have no converter back: their rows
 * are dithered to the bitmap's own colours.
 */
#include "process/working_rows.h"

namespace truv {
namespace {

bool IndexesAreGrayLevels(const BitmapHandle& bitmap) {
  return bitmap.BitsPerPixel == 8 && bitmap.ColorsUsed == 256 &&
         GetGrayPaletteKind(bitmap) == GrayKind::kAscending;
}

}  // namespace

int StartWorkingRows(WorkingRows& rows, WorkingForm form) {
  TRY(rows.from.status);
  TRY(rows.to.status);
  const BitmapHandle& source = rows.from.bitmap;
  PixelFormat stored = FormatOf(source), working = {24, ORDER_BGR};
  // On a full ascending ramp the index is itself the gray level, so the pixels can be treated as
  // gray instead of as palette indexes.
  if (form != WorkingForm::kBgrDithered && IndexesAreGrayLevels(source)) stored.bpp = kGrayDepth;
  if (form == WorkingForm::kChannelsAlike) {
    working.order = stored.order;
    if (stored.bpp == kGrayDepth) working.bpp = kGrayDepth;
  }
  rows.channels = working.bpp == kGrayDepth ? 1 : 3;
  rows.dithered = IsIndexedDepth(stored.bpp);
  rows.to_working = MakeRowConverter(stored, working);
  if (!rows.dithered) {
    rows.from_working = MakeRowConverter(working, stored);
    return SUCCESS;
  }

  // Takes no more colours than the depth can index.
  const ColorSpan colors =
      std::span(stored.colors).first(std::min(UsedColorCount(source), ColorCount(stored.bpp)));
  // With no colours there is nothing to dither to.
  if (colors.empty()) return ERR_INVALID_PARAMETER;
  return StartDither(rows.dither, working, rows.to.bitmap.Width, DITHER_FLOYD_STEINBERG,
                     {stored.bpp, colors});
}

int ReadWorkingRow(WorkingRows& rows, int y, uint8_t* pixels) {
  ConvertRow(rows.to_working, FetchRow(rows.from, y), pixels, rows.from.bitmap.Width);
  return rows.from.status;
}

int WriteWorkingRow(WorkingRows& rows, int y, const uint8_t* pixels) {
  uint8_t* row = BlankRow(rows.to, y);
  // The dither carries state from row to row, so each row should be written once, in walk order.
  if (rows.dithered) {
    DitherRow(rows.dither, pixels, row);
  } else {
    ConvertRow(rows.from_working, pixels, row, rows.to.bitmap.Width);
  }
  return StoreRow(rows.to, y);
}

}  // namespace truv
