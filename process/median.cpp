// The median filter, and the removal of specks.

#include "kernel/bit_run.h"
#include "process/window.h"

namespace truv {
namespace {

// ---- 3 x 3, by a network of minima and maxima that vectorises ----

constexpr uint8_t Min(uint8_t a, uint8_t b) { return a < b ? a : b; }
constexpr uint8_t Max(uint8_t a, uint8_t b) { return a > b ? a : b; }

struct Sorted {
  uint8_t low, middle, high;
};

constexpr Sorted Sort(uint8_t a, uint8_t b, uint8_t c) {
  const uint8_t low = Min(a, b), high = Max(a, b);
  return {Min(low, c), Max(low, Min(high, c)), Max(high, c)};
}

// Of three sorted columns, only the highest low, the middle middle and the lowest high can be the median.
void MedianOfNine(const Window& window, uint8_t* __restrict out) {
  const uint8_t *above = window.rows[0], *level = window.rows[1], *below = window.rows[2];
  const auto column = [=](size_t i) { return Sort(above[i], level[i], below[i]); };
  for (size_t i = 0, count = window.count, step = window.channels; i < count; ++i) {
    const Sorted a = column(i), b = column(i + step), c = column(i + 2 * step);
    out[i] = Sort(Sort(a.low, b.low, c.low).high, Sort(a.middle, b.middle, c.middle).middle,
                  Sort(a.high, b.high, c.high).low)
                 .middle;
  }
}

// ---- Any size, by a sliding histogram (Huang, Yang and Tang, 1979) ----

void SlideMedian(const Window& window, int channel, uint8_t* out) {
  const std::span<uint8_t* const> rows(window.rows);
  const size_t step = window.channels, reach = window.padded_count - window.count;
  const int rank = (window.size * window.size + 1) / 2;
  int counts[256] = {};
  int median = 0, below = 0;  // `below` values are less than `median`
  const auto count_column = [&](size_t i, int change) {
    for (const uint8_t* row : rows) {
      const int value = row[i];
      counts[value] += change;
      below += change * (value < median);
    }
  };

  for (size_t i = channel; i < reach; i += step) count_column(i, 1);
  for (size_t i = channel, count = window.count; i < count; i += step) {
    count_column(i + reach, 1);
    while (below >= rank) below -= counts[--median];
    while (below + counts[median] < rank) below += counts[median++];
    out[i] = static_cast<uint8_t>(median);
    count_column(i, -1);
  }
}

// ---- Specks ----

constexpr int kSpeckContrast = 128;  // a channel further than this from its median is a speck

void RestoreAllButSpecks(const uint8_t* original, uint8_t* __restrict medians, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    const uint8_t own = original[i], median = medians[i], distance = Max(own, median) - Min(own, median);
    medians[i] = distance > kSpeckContrast ? median : own;
  }
}

int DespeckleColorRows(BitmapHandle& bitmap) {
  Window window(bitmap);
  TRY(OpenWindow(window, 3));
  return FilterRows(window, [&](uint8_t* out, int) {
    MedianOfNine(window, out);
    RestoreAllButSpecks(CellOf(window, 1, 1), out, window.count);
  });
}

// Copies a 1-bit row to the second byte of `padded`, and repeats its first and last pixel outside it.
void PadBitRow(const uint8_t* row, size_t width, uint8_t* padded) {
  std::memcpy(padded + 1, row, static_cast<size_t>(PackedRowBytes(width, 1)));
  PutValue<1>(padded, 7, GetValue<1>(row, 0));
  PutValue<1>(padded + 1, width, GetValue<1>(row, width - 1));
}

// Eight pixels at a time: a pixel changes unless two of its neighbours are like it.
void DespeckleBits(const uint8_t* above, const uint8_t* level, const uint8_t* below, uint8_t* __restrict out,
                   size_t count) {
  for (size_t i = 0; i < count; ++i) {
    const uint8_t own = level[i + 1];
    uint8_t one_alike = 0, two_alike = 0;
    const auto compare = [&](int neighbors) {
      const auto alike = static_cast<uint8_t>(~(neighbors ^ own));
      two_alike |= one_alike & alike;
      one_alike |= alike;
    };
    for (const uint8_t* row : {above, level, below}) {
      compare(row[i] << 7 | row[i + 1] >> 1);
      compare(row[i + 1] << 1 | row[i + 2] >> 7);
    }
    compare(above[i + 1]);
    compare(below[i + 1]);
    out[i] = own ^ ~two_alike;
  }
}

int DespeckleBitRows(BitmapHandle& bitmap) {
  const BitRun run = RunOfPixels(0, bitmap.Width, 1);
  const size_t stride = run.bytes + 2;
  Buffer<> ring;
  TRY(ring.Allocate(3 * stride));
  BitmapRows rows(bitmap);
  TRY(rows.status);

  const auto padded = [&](int y) { return &ring[std::clamp(y, 0, bitmap.Height - 1) % 3 * stride]; };
  PadBitRow(FetchRow(rows, 0), bitmap.Width, padded(0));
  return ForEachRow(bitmap.Height, kFullProgress, [&](int y) {
    if (y + 1 < bitmap.Height) PadBitRow(FetchRow(rows, y + 1), bitmap.Width, padded(y + 1));
    EditRun(FetchRow(rows, y), run,
            [&](uint8_t* out) { DespeckleBits(padded(y - 1), padded(y), padded(y + 1), out, run.bytes); });
    return StoreRow(rows, y);
  });
}

}  // namespace
}  // namespace truv

using namespace truv;

int WINAPI TR_MedianFilterBitmap(BitmapHandle* bitmap, UINT size) {
  if (!IsAllocated(bitmap)) return ERR_NOT_ALLOCATED;
  Window window(*bitmap);
  TRY(OpenWindow(window, static_cast<int>(size)));
  return FilterRows(window, [&](uint8_t* out, int) {
    if (size == 3) return MedianOfNine(window, out);
    for (int channel = 0; channel < window.channels; ++channel) SlideMedian(window, channel, out);
  });
}

int WINAPI TR_DespeckleBitmap(BitmapHandle* bitmap) {
  if (!IsAllocated(bitmap)) return ERR_NOT_ALLOCATED;
  return bitmap->BitsPerPixel == 1 ? DespeckleBitRows(*bitmap) : DespeckleColorRows(*bitmap);
}
