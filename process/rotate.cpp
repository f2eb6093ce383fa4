// Rotation by any angle: each target row is a slanted walk across the source, in stored coordinates.

#include "kernel/rows.h"
#include "kernel/sine.h"
#include "process/geometry.h"

namespace truv {
namespace {

// Fixed-point numbers in which kSineOne stands for 1.
struct Rotation {
  int sine, cosine;
};

// The spot in the source that a target pixel shows: on each axis a whole cell and a remainder in
// units of 1 / kSineOne.
struct Place {
  TurnedAxis column, row;
};

// Kept in 64 bits so that RotateInto can test the size before narrowing it to int.
struct Extent {
  int64_t width, height;
};

// Turns the four corner pixels about the centre and measures how far they spread on each axis. A 4
// by 2 bitmap has columns -2..1 and rows 0..1; with a sine of one and a cosine of zero the width
// comes from the rows, 2, and the height from the columns, 4.
Extent TurnedExtent(const BitmapHandle& bitmap, Rotation by) {
  const int64_t left = -DivideRoundingUp(bitmap.Width, 2), right = left + bitmap.Width - 1;
  const int64_t top = DivideRoundingUp(bitmap.Height, 2), bottom = top - (bitmap.Height - 1);
  const auto span_of = [&](int64_t a, int64_t b) {
    const auto at = [&](int64_t x, int64_t y) { return (a * x + b * y) / kSineOne; };
    const auto [low, high] =
        std::minmax({at(left, top), at(right, top), at(left, bottom), at(right, bottom)});
    return high - low + 1;
  };
  return {span_of(by.cosine, -by.sine), span_of(by.sine, by.cosine)};
}

// Where the target's first pixel lies in the source, when their centres meet.
Place FirstPlace(const BitmapHandle& source, const BitmapHandle& target, Rotation by) {
  // Quotient and remainder both truncate towards zero, so together they still make up the exact
  // offset. A cell left of or before the source wraps to a huge unsigned number, as -1 does to
  // 4294967295.
  const auto axis = [](int center, int64_t offset) {
    return TurnedAxis{static_cast<uint32_t>(center + offset / kSineOne), static_cast<int>(offset % kSineOne)};
  };
  const int64_t x = target.Width / 2, y = target.Height / 2;
  return {axis(source.Width / 2, y * by.sine - x * by.cosine),
          axis(source.Height / 2, -x * by.sine - y * by.cosine)};
}

// Sets the pixels of a row that lie on the source to `value_at(column, row)`.
template <int Bpp, class ValueAt>
void SampleRow(const BitmapHandle& source, Place at, Rotation by, uint8_t* out, size_t count,
               ValueAt value_at) {
  const uint32_t width = source.Width, height = source.Height;
  for (size_t x = 0; x < count; ++x) {
    // Being unsigned, one comparison per axis rejects cells on either side of the source. Pixels
    // that fail keep the background already in the row.
    if (at.column.cell < width && at.row.cell < height) {
      PutValue<Bpp>(out, x, value_at(at.column.cell, at.row.cell));
    }
    // One pixel along the target row is a step of (cosine, sine) in the source; SampleRows goes
    // from row to row by the perpendicular, (-sine, cosine).
    Move(at.column, by.cosine);
    Move(at.row, by.sine);
  }
}

// Reads single pixels from disk storage, by way of the few that were read last.
struct DiskSampler {
  // A multiple of 8, so that a block fills whole bytes even at 1 bit per pixel, where it takes 8.
  static constexpr uint32_t kPixels = 64;

  uint8_t pixels[kPixels * 4] = {};
  uint32_t offset = UINT32_MAX;
  // SampleDisk returns a pixel value and can't report an error, so the failure is kept here. Later
  // good reads don't clear it.
  int status = SUCCESS;
};

template <int Bpp>
uint32_t SampleDisk(const BitmapHandle& bitmap, DiskSampler& sampler, uint32_t column, uint32_t row) {
  // At 24 bits a block takes 192 bytes. Column 100 is then pixel 36 of the block that starts at
  // byte 192 of its row.
  constexpr uint32_t kBytes = DiskSampler::kPixels * Bpp / 8;
  const uint32_t start = column / DiskSampler::kPixels * kBytes, offset = row * bitmap.BytesPerLine + start;
  if (offset != sampler.offset) {
    sampler.offset = offset;
    // The last block of a row may be short: with 300 bytes per line, the block at 192 has only 108
    // left.
    const int wanted = std::min(kBytes, bitmap.BytesPerLine - start);
    const int read = ReadStorage(bitmap, offset, sampler.pixels, wanted);
    if (read != wanted) sampler.status = read < 0 ? read : ERR_READ;
  }
  return GetValue<Bpp>(sampler.pixels, column % DiskSampler::kPixels);
}

template <int Bpp>
int SampleRows(BitmapHandle& source, BitmapHandle& target, Rotation by, COLORREF fill, ProgressRange range) {
  Buffer<> background;
  TRY(background.Allocate(target.BytesPerLine));
  FillRowWithColor(target, fill, background.data(), target.Width);
  const BitmapAccess access(source);
  BitmapRows to(target);
  TRY(access.status());
  TRY(to.status);

  DiskSampler disk;
  const auto on_disk = [&](uint32_t column, uint32_t row) {
    return SampleDisk<Bpp>(source, disk, column, row);
  };
  const auto in_memory = [data = source.Data, stride = source.BytesPerLine](uint32_t column, uint32_t row) {
    return GetValue<Bpp>(data + row * stride, column);
  };
  Place start = FirstPlace(source, target, by);
  return ForEachRow(target.Height, range, [&](int y) {
    uint8_t* out = BlankRow(to, y);
    std::ranges::copy(background, out);
    if (source.Flags & BMF_DISK) {
      SampleRow<Bpp>(source, start, by, out, target.Width, on_disk);
    } else {
      SampleRow<Bpp>(source, start, by, out, target.Width, in_memory);
    }
    Move(start.column, -by.sine);
    Move(start.row, by.cosine);
    // Checked before the row is stored, so a row with failed reads is not written.
    TRY(disk.status);
    return StoreRow(to, y);
  });
}

int RotateInto(BitmapHandle& source, BitmapHandle& target, int angle, bool resize, COLORREF fill,
               ProgressRange range) {
  // The walk undoes the turn, and bottom-up rows mirror it.
  const int back = IsBottomUp(source) ? angle : -angle, bpp = source.BitsPerPixel;
  const Rotation by = {SinHundredths(back), CosHundredths(back)};
  // Without a resize the target keeps the source's size, and whatever turns out of it is lost.
  const Extent size = resize ? TurnedExtent(source, by) : Extent{source.Width, source.Height};
  if (!ImageFits(size.width, size.height, bpp)) return ERR_BAD_SIZE;
  TRY(InitBitmapLike(target, source, static_cast<int>(size.width), static_cast<int>(size.height), bpp));
  return WithDepth(bpp, [&]<int Bpp>() { return SampleRows<Bpp>(source, target, by, fill, range); });
}

}  // namespace

// The angle is in hundredths of a degree. Quarter turns take the exact route only if the sides may
// swap or are equal: a 100 by 50 bitmap turned by 90 degrees without a resize must stay 100 by 50,
// so it is sampled. The half turn has to be dealt with first, since it is a multiple of a quarter
// turn too and would be taken for a counter-clockwise one.
int RotateBitmapAnyAngle(BitmapHandle& bitmap, int angle, bool resize, COLORREF fill, ProgressRange range) {
  const int turn = NormalizeAngle(angle);
  if (turn == 0) return ReportNoWork(range);
  if (turn == kHalfTurn) return RotateBitmap180(bitmap, range);

  ScratchBitmap turned;
  if (turn % kQuarterTurn == 0 && (resize || bitmap.Width == bitmap.Height)) {
    TRY(RotateBitmap90(bitmap, turned, turn == kQuarterTurn ? Turn::kClockwise : Turn::kCounterClockwise,
                       range));
  } else {
    TRY(RotateInto(bitmap, turned.bitmap, turn, resize, fill, range));
  }
  ReplacePixels(bitmap, turned);
  return SUCCESS;
}

}  // namespace truv

using namespace truv;

int WINAPI TR_RotateBitmap(BitmapHandle* bitmap, int degrees, UINT resize) {
  // The remainder is taken before the multiplication, which keeps the product within
  // -35900..35900.
  return TR_RotateBitmapFine(bitmap, degrees % 360 * 100, resize, ToColorRef(kBlack));
}

int WINAPI TR_RotateBitmapFine(BitmapHandle* bitmap, int hundredths, UINT resize, COLORREF fill) {
  if (!IsAllocated(bitmap)) return ERR_NOT_ALLOCATED;
  return RotateBitmapAnyAngle(*bitmap, hundredths, resize != 0, fill, {});
}
