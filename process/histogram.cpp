/*
 * Counts how many pixels of a bitmap have each of 256 values, in one colour channel or in grey
 * level. Up to 8 bits per pixel it counts palette indexes and takes the totals through the palette
 * once; deeper pixels are each turned into a colour first. The exported function works on a 64-bit
 * copy of the caller's 32-bit counts and narrows it again at the end.
 */
#include "process/histogram.h"

#include <bit>

#include "kernel/palette.h"
#include "kernel/rows.h"

namespace truv {
namespace {

// Calls `action(value_of)` with the function that takes a channel's value from a colour.
template <class Action>
int WithChannel(UINT channel, Action action) {
  // Each lambda has its own type, so `action` and the pixel loops inside it are compiled once per
  // channel, with no indirect call for each pixel.
  switch (channel) {
    case CHANNEL_RED: return action([](Rgb color) { return color.r; });
    case CHANNEL_GREEN: return action([](Rgb color) { return color.g; });
    case CHANNEL_BLUE: return action([](Rgb color) { return color.b; });
    default: return action([](Rgb color) { return GrayLevel(color); });
  }
}

template <int Bpp>
void CountIndexes(const uint8_t* row, size_t width, Histogram& counts) {
  size_t x = 0;
  if constexpr (Bpp == 1) {
    UINT ones = 0;
    // Counts 32 pixels at a time, and the loop below takes the rest: with a width of 70, two steps
    // cover 64 pixels and 6 are left.
    for (; x + 32 <= width; x += 32) ones += std::popcount(GetValue<32>(row, x / 32));
    counts[0] += static_cast<UINT>(x) - ones;
    counts[1] += ones;
  }
  for (; x < width; ++x) ++counts[GetValue<Bpp>(row, x)];
}

template <class ValueOf>
int CountThroughPalette(BitmapRows& rows, Histogram& histogram, ProgressRange range, ValueOf value_of) {
  const BitmapHandle& bitmap = rows.bitmap;
  Histogram counts = {};
  const auto count = WithIndexedDepth(bitmap.BitsPerPixel, []<int Bpp>() { return &CountIndexes<Bpp>; });
  const int result =
      VisitRows(rows, range, [&](const uint8_t* row, int) { count(row, bitmap.Width, counts); });
  const Palette colors = BitmapColors(bitmap);
  // Adds rather than assigns, because palette entries can share a value: if entries 3 and 7 both
  // have red 200, their counts meet in histogram[200]. This also runs when the visit ended early,
  // so the rows counted by then are included.
  for (size_t i = 0; i < colors.size(); ++i) histogram[value_of(ToRgb(colors[i]))] += counts[i];
  return result;
}

template <class ValueOf>
int CountColors(BitmapRows& rows, Histogram& histogram, ProgressRange range, ValueOf value_of) {
  const BitmapHandle& bitmap = rows.bitmap;
  const size_t width = bitmap.Width;
  return VisitRows(rows, range, [&](const uint8_t* row, int) {
    WithDirectFormat(bitmap.BitsPerPixel, bitmap.Order, [&]<int Bpp, int Order>() {
      for (size_t x = 0; x < width; ++x) ++histogram[value_of(GetColor<Bpp, Order>(row, x))];
    });
  });
}

}  // namespace

int ComputeHistogram(BitmapHandle& bitmap, Histogram& histogram, UINT channel, ProgressRange range) {
  const bool indexed = bitmap.BitsPerPixel <= 8;
  if (indexed && !HasWholePalette(bitmap)) return ERR_NOT_ALLOCATED;
  BitmapRows rows(bitmap);
  TRY(rows.status);
  // Cleared only once the palette and the rows have proved usable, which keeps the promise that an
  // early failure leaves the counts alone.
  histogram = {};
  return WithChannel(channel, [&](auto value_of) {
    return indexed ? CountThroughPalette(rows, histogram, range, value_of)
                   : CountColors(rows, histogram, range, value_of);
  });
}

}  // namespace truv

using namespace truv;

int WINAPI TR_GetBitmapHistogram(BitmapHandle* bitmap, UINT* histogram, UINT channel) {
  if (!IsAllocated(bitmap)) return ERR_NOT_ALLOCATED;
  if (!histogram || channel > CHANNEL_BLUE) return ERR_INVALID_PARAMETER;
  Histogram counts;
  // Starts from the caller's 256 values, so that after such an early failure the copy back returns
  // them unchanged.
  std::copy_n(histogram, counts.size(), counts.begin());
  const int result = ComputeHistogram(*bitmap, counts, channel, {});
  // A count too large for 32 bits becomes UINT32_MAX instead of wrapping to a small number.
  std::ranges::transform(counts, histogram,
                         [](int64_t count) { return std::min<int64_t>(count, UINT32_MAX); });
  return result;
}
