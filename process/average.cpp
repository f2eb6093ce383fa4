// The mean filter and the mosaic.

#include "process/mean.h"
#include "process/window.h"

namespace truv {
namespace {

// SlideMean divides by the window's area, so the largest window must stay within this count.
static_assert(TR_MAX_WINDOW * TR_MAX_WINDOW <= kMaxQuickCount);

// Takes out a row that AddRow put in earlier, so the unsigned sums cannot drop below zero.
void SubtractRow(uint32_t* __restrict sums, const uint8_t* row, size_t count) {
  for (size_t i = 0; i < count; ++i) sums[i] -= row[i];
}

// Runs along the sums of the window's columns, taking one in and one out for each pixel.
template <int Channels>
void SlideMean(const uint32_t* columns, int size, size_t count, uint8_t* __restrict out) {
  const MeanDivisor area(size * size);
  // The values of all but the last column of a window. With size 3 and three channels it is 6: the
  // first loop loads two columns, then each pixel adds the third, writes the mean and drops the
  // first. `columns` must therefore hold count + reach values.
  const size_t reach = (size - 1) * Channels;
  uint32_t sums[Channels] = {};
  for (size_t i = 0; i < reach; i += Channels) {
    for (int c = 0; c < Channels; ++c) sums[c] += columns[i + c];
  }
  for (size_t i = 0; i < count; i += Channels) {
    for (int c = 0; c < Channels; ++c) {
      sums[c] += columns[i + reach + c];
      out[i + c] = MeanOf(sums[c], area);
      sums[c] -= columns[i + c];
    }
  }
}

// Turns the column sums of a band of `rows` rows into one row of its tiles.
void PaintTiles(std::span<const uint64_t> columns, int channels, size_t tile, int rows, uint8_t* out) {
  const size_t width = columns.size() / channels;
  for (size_t left = 0; left < width; left += tile) {
    const size_t right = std::min(left + tile, width);
    // The last tile may be narrower and is divided by its true area. Width 10 and tile 4 give
    // tiles of 4, 4 and 2 pixels.
    const MeanDivisor area(uint64_t{right - left} * rows);
    for (int c = 0; c < channels; ++c) {
      uint64_t sum = 0;
      for (size_t x = left; x < right; ++x) sum += columns[x * channels + c];
      const uint8_t mean = MeanOf(sum, area);
      for (size_t x = left; x < right; ++x) out[x * channels + c] = mean;
    }
  }
}

// Works in place: a whole band is read before its first row is written. `pixels` first receives
// the rows read, then holds the painted row, which is written unchanged for the rest of the band.
int Mosaic(BitmapHandle& bitmap, int tile) {
  WorkingRows rows(bitmap, bitmap);
  TRY(StartWorkingRows(rows));
  Buffer<> pixels;
  Buffer<uint64_t> columns;
  TRY(pixels.Allocate(int64_t{bitmap.Width} * rows.channels));
  TRY(columns.Allocate(pixels.size()));

  return ForEachRow(bitmap.Height, kFullProgress, [&](int line) {
    if (line % tile == 0) {
      const int band = std::min(tile, bitmap.Height - line);
      std::ranges::fill(columns, 0);
      for (int i = 0; i < band; ++i) {
        TRY(ReadWorkingRow(rows, StoredRow(bitmap, line + i), pixels.data()));
        AddRow(columns.data(), pixels.data(), pixels.size());
      }
      PaintTiles(columns, rows.channels, tile, band, pixels.data());
    }
    return WriteWorkingRow(rows, StoredRow(bitmap, line), pixels.data());
  });
}

}  // namespace
}  // namespace truv

using namespace truv;

int WINAPI TR_AverageFilterBitmap(BitmapHandle* bitmap, int size) {
  if (!IsAllocated(bitmap)) return ERR_NOT_ALLOCATED;
  Window window(*bitmap);
  TRY(OpenWindow(window, size));
  Buffer<uint32_t> columns;
  TRY(columns.Allocate(window.padded_count));

  const auto slide = WithChannels(window.channels, []<int Channels>() { return &SlideMean<Channels>; });
  return FilterRows(window, [&](uint8_t* out, int y) {
    // `columns` carries over from row to row. The first row adds the whole window; later ones add
    // only its newest row, since the oldest was subtracted after the previous row. This needs the
    // rows visited in order from 0.
    for (int i = y == 0 ? 0 : size - 1; i < size; ++i) AddRow(columns.data(), window.rows[i], columns.size());
    slide(columns.data(), size, window.count, out);
    SubtractRow(columns.data(), window.rows[0], columns.size());
  });
}

int WINAPI TR_MosaicBitmap(BitmapHandle* bitmap, UINT tile) {
  if (!IsAllocated(bitmap)) return ERR_NOT_ALLOCATED;
  // Mosaic takes the line number modulo the tile, so zero must stop here.
  if (tile == 0) return ERR_INVALID_PARAMETER;
  // No bitmap is that wide or that high, so a larger tile covers it just the same.
  return Mosaic(*bitmap, static_cast<int>(std::min<UINT>(tile, INT32_MAX)));
}
