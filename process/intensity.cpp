// The operations that are a table of 256 levels.

#include <cmath>
#include <numeric>

#include "process/amount.h"
#include "process/histogram.h"
#include "process/recolor.h"

namespace truv {
namespace {

using IntensityTable = std::array<uint8_t, 256>;

// `curve(level)` may overshoot 0..255.
template <class Curve>
constexpr IntensityTable Tabulate(Curve curve) {
  IntensityTable table = {};
  // The cast to int drops the fraction, so a curve that wants rounding adds its own half.
  for (int level = 0; level < 256; ++level) table[level] = ClampToByte(static_cast<int>(curve(level)));
  return table;
}

constexpr IntensityTable kUnchanged = Tabulate([](int level) { return level; });

int ApplyIntensityLut(BitmapHandle& bitmap, const uint8_t* table, UINT channel, ProgressRange range) {
  // With CHANNEL_MASTER all three channels go through `table`; otherwise only the named one does,
  // and the other two pass through kUnchanged.
  const auto table_of = [&](UINT own) {
    return channel == CHANNEL_MASTER || channel == own ? table : kUnchanged.data();
  };
  const uint8_t *red = table_of(CHANNEL_RED), *green = table_of(CHANNEL_GREEN),
                *blue = table_of(CHANNEL_BLUE);
  return RecolorBitmap(bitmap, range, EntryFlags::kKeep, [=](Rgb color) {
    return Rgb{red[color.r], green[color.g], blue[color.b]};
  });
}

template <class Curve>
int ApplyCurve(BitmapHandle* bitmap, Curve curve, ProgressRange range = {}) {
  if (!IsAllocated(bitmap)) return ERR_NOT_ALLOCATED;
  // The temporary table lives until the end of this full expression, which is long enough because
  // ApplyIntensityLut keeps only a pointer to it.
  return ApplyIntensityLut(*bitmap, Tabulate(curve).data(), CHANNEL_MASTER, range);
}

// Pushes levels away from `middle`, or towards it when the shift is negative, but never across it.
// With middle 128 and shift 64, 100 becomes 36 and 200 becomes 264, which Tabulate clamps to 255;
// with shift -64, 100 stops at 128.
auto ContrastCurve(int middle, int change) {
  return [middle, shift = ShareOf(128, change)](int level) {
    return level < middle ? std::min(level - shift, middle) : std::max(level + shift, middle);
  };
}

// ---- Curves that depend on the picture ----

constexpr ProgressRange kCounting = {0, 50}, kApplying = {51, 100};

int CountGrayLevels(BitmapHandle* bitmap, Histogram& histogram) {
  return IsAllocated(bitmap) ? ComputeHistogram(*bitmap, histogram, CHANNEL_MASTER, kCounting)
                             : ERR_NOT_ALLOCATED;
}

struct UsedRange {
  int middle;
  int high;
};

// Finds the lowest and highest levels that occur: for 40 to 201 the middle is 120. The bounds in
// the loops stop them on a histogram that is all zero.
UsedRange UsedRangeOf(const Histogram& histogram) {
  int low = 0, high = 255;
  while (low < 255 && histogram[low] == 0) ++low;
  while (high > 0 && histogram[high] == 0) --high;
  return {(low + high) / 2, high};
}

}  // namespace
}  // namespace truv

using namespace truv;

int WINAPI TR_RemapBitmapIntensity(BitmapHandle* bitmap, const BYTE* table, UINT channel) {
  if (!IsAllocated(bitmap)) return ERR_NOT_ALLOCATED;
  if (!table || channel > CHANNEL_BLUE) return ERR_INVALID_PARAMETER;
  return ApplyIntensityLut(*bitmap, table, channel, {});
}

int WINAPI TR_ChangeBitmapIntensity(BitmapHandle* bitmap, int change) {
  if (!IsAmount(change)) return ERR_INVALID_PARAMETER;
  return ApplyCurve(bitmap, [&](int level) { return level + ShareOf(255, change); });
}

int WINAPI TR_ChangeBitmapContrast(BitmapHandle* bitmap, int change) {
  if (!IsAmount(change)) return ERR_INVALID_PARAMETER;
  return ApplyCurve(bitmap, ContrastCurve(128, change));
}

int WINAPI TR_PosterizeBitmap(BitmapHandle* bitmap, UINT levels) {
  if (levels < 2) return ERR_INVALID_PARAMETER;
  const int64_t steps = levels - 1;
  // Rounds to the nearest of `steps` equal steps, then spreads the steps over 0..255. With 4
  // levels, 100 gives (300 + 128) / 255 = 1 and then 256 / 3 = 85; the four results are 0, 85, 170
  // and 255. The 64-bit `steps` keeps the products from overflowing for a huge `levels`.
  return ApplyCurve(bitmap,
                    [&](int level) { return ((level * steps + 128) / 255 * 255 + steps / 2) / steps; });
}

int WINAPI TR_InvertBitmap(BitmapHandle* bitmap) {
  return ApplyCurve(bitmap, [](int level) { return 255 - level; });
}

int WINAPI TR_IntensityDetectBitmap(BitmapHandle* bitmap, UINT low, UINT high) {
  if (low > 255 || high > 255) return ERR_INVALID_PARAMETER;
  // With `low` above `high` no level matches, and the whole picture becomes 0.
  return ApplyCurve(bitmap, [&](UINT level) { return low <= level && level <= high ? 255 : 0; });
}

int WINAPI TR_GammaCorrectBitmap(BitmapHandle* bitmap, UINT gamma) {
  if (gamma == 0) return ERR_INVALID_PARAMETER;
  // Gamma is in hundredths: 100 changes nothing, and 200 takes the square root, so that 64 becomes
  // 128.
  return ApplyCurve(bitmap, [&](int level) { return 255 * std::pow(level / 255.0, 100.0 / gamma) + 0.5; });
}

int WINAPI TR_HistoEqualizeBitmap(BitmapHandle* bitmap) {
  Histogram histogram;
  TRY(CountGrayLevels(bitmap, histogram));
  Histogram up_to;
  std::partial_sum(histogram.begin(), histogram.end(), up_to.begin());
  // A level becomes the share of pixels at or below it, out of 255: if a quarter of the pixels are
  // no brighter than 30, level 30 becomes 63. The last running sum is the number of pixels
  // counted.
  return ApplyCurve(
      bitmap, [&](int level) { return up_to[level] * 255 / up_to.back(); }, kApplying);
}

int WINAPI TR_StretchBitmapIntensity(BitmapHandle* bitmap) {
  Histogram histogram;
  TRY(CountGrayLevels(bitmap, histogram));
  const UsedRange used = UsedRangeOf(histogram);
  // These are equal only when a single level is in use. There is nothing to stretch then, and the
  // division below would be by zero.
  if (used.middle == used.high) return SUCCESS;
  const auto stretch = [&](int level) {
    // The middle goes to 127 and the highest level to 255. For levels 40 to 200, the middle is 120
    // and 40 gives 127 - 128 = -1, which is clamped to 0.
    return 127 + 128 * (level - used.middle) / (used.high - used.middle);
  };
  return ApplyCurve(bitmap, stretch, kApplying);
}

int WINAPI TR_HistoContrastBitmap(BitmapHandle* bitmap, int change) {
  if (!IsAmount(change)) return ERR_INVALID_PARAMETER;
  Histogram histogram;
  TRY(CountGrayLevels(bitmap, histogram));
  // Unlike TR_ChangeBitmapContrast, this pivots on the middle of the levels in use, not on 128.
  return ApplyCurve(bitmap, ContrastCurve(UsedRangeOf(histogram).middle, change), kApplying);
}
