// Shear: rows slide sideways. Columns slide as the rows of a turned copy.

#include <cstdlib>

#include "kernel/bit_run.h"
#include "kernel/palette.h"
#include "kernel/sine.h"
#include "process/geometry.h"

namespace truv {
namespace {

// 45 degrees, where the sine no more than equals the cosine: a line slides at most one pixel
// further than the line below it.
constexpr int kMaxShear = kQuarterTurn / 2;
constexpr int kMaxShearedRowBytes = 32768;

// Shares of the progress: of each turn, and at either end of a shear to the left.
constexpr int kTurnPercent = 20, kLeftwardPercent = 5;

struct Slant {
  int sine, cosine;  // of the angle's magnitude
  bool leftward;
};

// How far the line at `height` above the bottom slides. The fraction carries only once it exceeds a pixel.
int OffsetAt(Slant slant, int64_t height) {
  // With a sine of 1 and a cosine of 2, heights 0 to 5 slide by 0, 0, 0, 1, 1, 2. At height 0 the
  // rest is -1 after the subtraction, which truncates to 0, so the bottom line stays put.
  const int64_t whole = height * (slant.sine / slant.cosine), rest = height * (slant.sine % slant.cosine);
  return static_cast<int>(whole + (rest - 1) / slant.cosine);
}

int SlideRows(BitmapHandle& source, BitmapHandle& target, Slant slant, COLORREF fill, ProgressRange range) {
  const int bpp = source.BitsPerPixel;
  Buffer<> background, shifted;
  TRY(background.Allocate(target.BytesPerLine));
  TRY(shifted.Allocate(target.BytesPerLine + kLineUpSlack));
  FillRowWithColor(target, fill, background.data(), target.Width);
  BitmapRows from(source), to(target);
  TRY(from.status);
  TRY(to.status);

  return ForEachRow(source.Height, range, [&](int height) {
    const int y = StoredRow(source, source.Height - 1 - height), offset = OffsetAt(slant, height);
    // A slide to the left starts the bottom line at the far right of the target and moves the
    // higher lines back towards column 0.
    const BitRun run =
        RunOfPixels(slant.leftward ? target.Width - source.Width - offset : offset, source.Width, bpp);
    // Below 8 bits per pixel the run may start inside a byte. The pixels are shifted to the run's
    // own lead first, so that EditRun's callback can copy whole bytes.
    LineUpRun(FetchRow(from, y), RunOfPixels(0, source.Width, bpp), run.lead, shifted.data());
    TRY(from.status);
    uint8_t* out = BlankRow(to, y);
    std::ranges::copy(background, out);
    EditRun(out, run, [&](uint8_t* bytes) { std::memcpy(bytes, shifted.data(), run.bytes); });
    return StoreRow(to, y);
  });
}

int ShearRows(BitmapHandle& source, ScratchBitmap& sheared, int angle, COLORREF fill, ProgressRange range) {
  const Slant slant = {SinHundredths(std::abs(angle)), CosHundredths(angle), angle < 0};
  // No line's offset exceeds the width added here, so each run stays inside the target row. The
  // product is formed in 64 bits.
  const int64_t width = source.Width + int64_t{slant.sine} * source.Height / slant.cosine;
  if (width * source.BitsPerPixel / 8 > kMaxShearedRowBytes) return ERR_BAD_SIZE;
  TRY(TR_CreateBitmap(&sheared.bitmap, STORAGE_AUTO, static_cast<int>(width), source.Height,
                      source.BitsPerPixel, source.Order, ResolveColorTable(source).data(),
                      source.ViewPerspective));
  if (!slant.leftward) return SlideRows(source, sheared.bitmap, slant, fill, range);

  // A range of 20 to 80 leaves 25 to 75 for the rows.
  const ProgressRange rows = {range.first + kLeftwardPercent, range.last - kLeftwardPercent};
  TRY(ReportNoWork({range.first, rows.first}));
  TRY(SlideRows(source, sheared.bitmap, slant, fill, rows));
  return ReportNoWork({rows.last, range.last});
}

// The clockwise turn makes the right column the bottom row, so that column is the one that doesn't
// slide.
int ShearColumns(BitmapHandle& source, ScratchBitmap& result, int angle, COLORREF fill) {
  ScratchBitmap turned, sheared;
  TRY(RotateBitmap90(source, turned, Turn::kClockwise, {0, kTurnPercent}));
  TRY(ShearRows(turned.bitmap, sheared, angle, fill, {kTurnPercent, 100 - kTurnPercent}));
  // Freed early, so that the turned copy doesn't take up memory during the turn back.
  TR_FreeBitmap(&turned.bitmap);
  return RotateBitmap90(sheared.bitmap, result, Turn::kCounterClockwise, {100 - kTurnPercent, 100});
}

}  // namespace
}  // namespace truv

using namespace truv;

int WINAPI TR_ShearBitmap(BitmapHandle* bitmap, int angle, UINT horizontal, COLORREF fill) {
  if (!IsAllocated(bitmap)) return ERR_NOT_ALLOCATED;
  // This also keeps std::abs away from INT_MIN, and the cosine away from zero.
  if (angle < -kMaxShear || angle > kMaxShear) return ERR_INVALID_PARAMETER;
  ScratchBitmap sheared;
  TRY(horizontal ? ShearRows(*bitmap, sheared, angle, fill, {})
                 : ShearColumns(*bitmap, sheared, angle, fill));
  ReplaceBitmap(*bitmap, sheared);
  return SUCCESS;
}
