// Grey scale and halftones: bitmaps made from the grey level of each pixel.

#include "kernel/bitmap.h"
#include "kernel/convert.h"
#include "kernel/rows.h"
#include "kernel/screens.h"
#include "kernel/sine.h"

namespace truv {
namespace {

// Replaces a bitmap with one of evenly spaced greys. `quantize(levels)` turns each row's grey levels into
// indexes.
template <class Quantize>
int ReplaceWithGrays(BitmapHandle& bitmap, int bpp, Quantize quantize) {
  if (bitmap.BitsPerPixel <= 8 && !HasWholePalette(bitmap)) return ERR_NOT_ALLOCATED;
  ScratchBitmap gray;
  if (DescribeAtDepth(gray.bitmap, bitmap, bpp) != SUCCESS ||
      TR_AllocateBitmap(&gray.bitmap, STORAGE_AUTO) != SUCCESS) {
    return ERR_NO_MEMORY;
  }
  TRY(SetPalette(gray.bitmap, GrayRamp(ColorCount(bpp)).data()));
  RefreshColorTable(gray.bitmap);
  if (bpp == 8) gray.bitmap.Flags |= BMF_GRAY_PALETTE;

  Buffer<> levels;
  TRY(levels.Allocate(bitmap.Width));
  const RowConverter to_gray = MakeRowConverter(FormatOf(bitmap), {kGrayDepth});
  TRY(TransformRows(bitmap, gray.bitmap, kFullProgress, [&](const uint8_t* in, uint8_t* out, int) {
    ConvertRow(to_gray, in, levels.data(), bitmap.Width);
    quantize(std::span(levels));
    PackIndexes(levels.data(), out, bitmap.Width, bpp);
  }));
  ReplaceBitmap(bitmap, gray);
  return SUCCESS;
}

}  // namespace
}  // namespace truv

using namespace truv;

int WINAPI TR_GrayScaleBitmap(BitmapHandle* bitmap) {
  if (!IsAllocated(bitmap)) return ERR_NOT_ALLOCATED;
  return ReplaceWithGrays(*bitmap, 8, [](std::span<uint8_t>) {});
}

int WINAPI TR_HalfToneBitmap(BitmapHandle* bitmap, int type) { return TR_HalfToneBitmapExt(bitmap, type, 0); }

int WINAPI TR_HalfToneBitmapExt(BitmapHandle* bitmap, int type, int angle) {
  if (!IsAllocated(bitmap)) return ERR_NOT_ALLOCATED;
  if (type != HALFTONE_CLUSTERED && type != HALFTONE_DISPERSED) return ERR_INVALID_PARAMETER;

  const Screen& screen = type == HALFTONE_CLUSTERED ? kClusteredDotMatrix : kDispersedDotMatrix;
  const int cosine = CosHundredths(angle), sine = -SinHundredths(angle);
  TurnedAxis start_column, start_row;
  return ReplaceWithGrays(*bitmap, 1, [&](std::span<uint8_t> levels) {
    TurnedAxis column = start_column, row = start_row;
    for (uint8_t& level : levels) {
      level = level > screen[row.cell % 8][column.cell % 8];
      Move(column, cosine);
      Move(row, sine);
    }
    Move(start_column, -sine);
    Move(start_row, cosine);
  });
}
