// Deskewing: a page's lines slope the way in which its rows best agree with themselves further right.

#include <bit>
#include <cstdlib>
#include <numeric>

#include "kernel/convert.h"
#include "kernel/rows.h"
#include "process/geometry.h"
#include "process/histogram.h"

namespace truv {
namespace {

// A slope is a rise of so many stored rows over kRun pixels.
constexpr int kRun = 128;
constexpr int kMaxRise = 23;
constexpr int kSlopes = 2 * kMaxRise + 1;

// arctan(rise / kRun) in hundredths of a degree.
constexpr int kSkewAngles[kMaxRise + 1] = {0,   45,  90,  134, 179, 224, 268, 313, 358, 402, 447, 491,
                                           536, 580, 624, 668, 713, 757, 800, 844, 888, 932, 975, 1019};

constexpr ProgressRange kMeasuring = {0, 33}, kCounting = {34, 66}, kTurning = {67, 100};

// The last kSlopes rows, as their lightness: a grey level to the byte or, from a 1-bit page, a set bit for
// each light pixel. Zeros follow each row.
struct LightRows {
  bool bits;
  bool zero_is_light;
  RowConverter to_gray;
  size_t stride;
  Buffer<> ring;
};

int StartLightRows(LightRows& rows, const BitmapHandle& bitmap) {
  const PixelFormat format = FormatOf(bitmap);
  rows.bits = format.bpp == 1;
  rows.zero_is_light = GrayLevel(ToRgb(format.colors[1])) < GrayLevel(ToRgb(format.colors[0]));
  rows.to_gray = MakeRowConverter(format, {kGrayDepth});
  const int64_t stride = RoundUp(PackedRowBytes(std::max(bitmap.Width, kRun), rows.bits ? 1 : 8), 4);
  rows.stride = static_cast<size_t>(stride);
  return rows.ring.Allocate(stride * kSlopes);
}

uint8_t* LightRow(const LightRows& rows, int y) { return &rows.ring[y % kSlopes * rows.stride]; }

void PutLightRow(const LightRows& rows, int y, const uint8_t* pixels, int width) {
  uint8_t* row = LightRow(rows, y);
  if (!rows.bits) return ConvertRow(rows.to_gray, pixels, row, width);
  const auto bytes = static_cast<size_t>(PackedRowBytes(width, 1));
  std::memcpy(row, pixels, bytes);
  if (rows.zero_is_light) InvertBytes(row, bytes);
  row[bytes - 1] &= 0xFF << (7 - (width - 1) % 8);
}

// These two give the number of pixels that are light in both rows.
int64_t SharedBits(const uint8_t* a, const uint8_t* b, size_t count) {
  uint32_t shared = 0;
  for (size_t i = 0; i < count / 4; ++i) shared += std::popcount(GetValue<32>(a, i) & GetValue<32>(b, i));
  return shared;
}

int64_t SharedLight(const uint8_t* a, const uint8_t* b, size_t count) {
  constexpr size_t kBatch = INT32_MAX / (255 * 255);  // the products that an int can sum
  int64_t shared = 0;
  for (size_t i = 0; i < count; i += kBatch) {
    shared += std::inner_product(a + i, a + std::min(i + kBatch, count), b + i, 0);
  }
  return shared / (255 * 255);
}

int64_t Agreement(const LightRows& rows, int y, int rise) {
  const size_t run = rows.bits ? kRun / 8 : kRun;
  const auto shared = rows.bits ? SharedBits : SharedLight;
  return shared(LightRow(rows, y), LightRow(rows, y + rise) + run, rows.stride - run);
}

using Scores = std::array<int64_t, kSlopes>;

int ScoreSlopes(BitmapHandle& bitmap, Scores& scores, ProgressRange range) {
  LightRows light;
  TRY(StartLightRows(light, bitmap));
  BitmapRows rows(bitmap);
  TRY(rows.status);

  // A unit of progress is one pair of rows. The limit still lets 45 million rows be measured.
  const int64_t pairs = int64_t{kSlopes} * std::max(bitmap.Height - 2 * kMaxRise, 0);
  const int64_t units = std::min<int64_t>(pairs, INT32_MAX);
  int rows_read = 0;
  return ForEachRow(static_cast<int>(units), range, [&](int pair) {
    const int y = kMaxRise + pair / kSlopes, slope = pair % kSlopes;
    for (; rows_read <= y + kMaxRise; ++rows_read) {
      PutLightRow(light, rows_read, FetchRow(rows, rows_read), bitmap.Width);
    }
    scores[slope] += Agreement(light, y, slope - kMaxRise);
    return rows.status;
  });
}

int DetectSkewAngle(BitmapHandle& bitmap, int& angle, ProgressRange range) {
  if (bitmap.BitsPerPixel <= 8 && !HasWholePalette(bitmap)) return ERR_NOT_ALLOCATED;
  Scores scores = {};
  TRY(ScoreSlopes(bitmap, scores, range));

  // A page without lines scores alike at every slope, and must not be turned for that.
  const auto best = std::ranges::max_element(scores);
  const int rise = *best > scores[kMaxRise] ? static_cast<int>(best - scores.begin()) - kMaxRise : 0;
  angle = (rise > 0) == IsBottomUp(bitmap) ? kSkewAngles[std::abs(rise)] : -kSkewAngles[std::abs(rise)];
  return SUCCESS;
}

}  // namespace
}  // namespace truv

using namespace truv;

int WINAPI TR_DeskewBitmap(BitmapHandle* bitmap) {
  if (!IsAllocated(bitmap)) return ERR_NOT_ALLOCATED;
  int angle = 0;
  TRY(DetectSkewAngle(*bitmap, angle, kMeasuring));
  Histogram histogram = {};
  if (angle != 0) TRY(ComputeHistogram(*bitmap, histogram, CHANNEL_MASTER, kCounting));
  const auto paper = static_cast<int>(std::ranges::max_element(histogram) - histogram.begin());
  return RotateBitmapAnyAngle(*bitmap, angle, false, ToColorRef(MakeRgb(paper, paper, paper)), kTurning);
}
