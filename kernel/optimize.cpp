#include "kernel/optimize.h"

#include <numeric>

#include "kernel/dither.h"

namespace truv {
namespace {

// Red, green or blue (0, 1, 2) of a colour cell, 0..31.
constexpr int Channel(int cell, int channel) { return cell >> (10 - 5 * channel) & 31; }

// A stretch of the list of the picture's distinct colour cells.
struct Box {
  std::span<uint16_t> cells;
  std::array<int, 3> mean;
  std::array<int, 3> variance;
};

int Spread(const Box& box) { return box.variance[0] + box.variance[1] + box.variance[2]; }

// Only 1- and 4-bit images can have 2^32 pixels; their counts saturate.
int CountColors(BitmapHandle& bitmap, UINT* histogram) {
  const size_t width = bitmap.Width;
  if (bitmap.BitsPerPixel > 8) {
    return WithDirectFormat(bitmap.BitsPerPixel, bitmap.Order, [&]<int Bpp, int Order>() {
      return VisitRows(bitmap, kNoProgress, [=](const uint8_t* row, int) {
        for (size_t x = 0; x < width; ++x) ++histogram[CellOf(GetColor<Bpp, Order>(row, x))];
      });
    });
  }
  std::array<uint64_t, 256> uses = {};
  TRY(WithIndexedDepth(bitmap.BitsPerPixel, [&]<int Bpp>() {
    return VisitRows(bitmap, kNoProgress, [&](const uint8_t* row, int) {
      for (size_t x = 0; x < width; ++x) ++uses[GetValue<Bpp>(row, x)];
    });
  }));
  const Palette colors = BitmapColors(bitmap);
  for (int i = 0; i < 256; ++i) {
    UINT& count = histogram[CellOf(ToRgb(colors[i]))];
    count = static_cast<UINT>(std::min<uint64_t>(count + uses[i], UINT32_MAX));
  }
  return SUCCESS;
}

Box MakeBox(std::span<uint16_t> cells, const UINT* histogram) {
  int64_t total = 0, sums[3] = {}, squares[3] = {};
  for (const int cell : cells) {
    const int64_t count = histogram[cell];
    total += count;
    for (int c = 0; c < 3; ++c) {
      sums[c] += count * Channel(cell, c);
      squares[c] += count * Channel(cell, c) * Channel(cell, c);
    }
  }
  Box box = {cells, {}, {}};
  for (int c = 0; c < 3; ++c) {
    const int64_t mean = sums[c] / total;
    box.mean[c] = static_cast<int>(mean);
    box.variance[c] = static_cast<int>((squares[c] - 2 * mean * sums[c] + mean * mean * total) / total);
  }
  return box;
}

// Splits the first box until all are in use or none varies, and returns those in use. A channel that
// varies has cells on both sides of its mean, so no box is ever empty.
std::span<Box> SplitBoxes(std::span<Box> boxes, const UINT* histogram) {
  size_t count = 1;
  while (count < boxes.size()) {
    Box& box = *std::ranges::max_element(boxes.first(count), {}, Spread);
    if (Spread(box) == 0) break;
    const int c = static_cast<int>(std::ranges::max_element(box.variance) - box.variance.begin());
    const auto is_lower = [&](int cell) { return Channel(cell, c) <= box.mean[c]; };
    const auto upper = std::partition(box.cells.begin(), box.cells.end(), is_lower);
    boxes[count++] = MakeBox({upper, box.cells.end()}, histogram);
    box = MakeBox({box.cells.begin(), upper}, histogram);
  }
  return boxes.first(count);
}

RGBQUAD MeanColor(const Box& box) {
  return ToQuad({Widen5(box.mean[0]), Widen5(box.mean[1]), Widen5(box.mean[2])});
}

int SortKey(RGBQUAD color) { return color.rgbRed << 16 | color.rgbGreen << 8 | color.rgbBlue; }

}  // namespace

int OptimizePalette(BitmapHandle& bitmap, std::span<RGBQUAD> colors, Buffer<UINT>& match_table) {
  std::ranges::fill(colors, RGBQUAD{});
  if (const size_t used = UsedColorCount(bitmap); bitmap.BitsPerPixel <= 8 && used <= colors.size()) {
    std::copy_n(BitmapColors(bitmap).begin(), used, colors.begin());
    std::ranges::sort(colors.first(used), {}, SortKey);
    return SUCCESS;
  }

  Buffer<UINT>& histogram = match_table;  // the counts are replaced cell by cell at the end
  Buffer<uint16_t> cells;
  Buffer<Box> storage;
  TRY(histogram.Allocate(kColorCells));
  TRY(cells.Allocate(kColorCells));
  TRY(storage.Allocate(colors.size()));
  TRY(CountColors(bitmap, histogram.data()));

  std::iota(cells.begin(), cells.end(), 0);
  uint16_t* end = std::remove_if(cells.begin(), cells.end(), [&](int cell) { return histogram[cell] == 0; });
  storage[0] = MakeBox({cells.begin(), end}, histogram.data());
  const std::span<Box> boxes = SplitBoxes(storage, histogram.data());

  // Planes part the boxes, so no two share a mean and the order is certain.
  std::ranges::sort(boxes, {}, [](const Box& box) { return SortKey(MeanColor(box)); });
  for (size_t i = 0; i < boxes.size(); ++i) {
    colors[i] = MeanColor(boxes[i]);
    for (const int cell : boxes[i].cells) match_table[cell] = static_cast<UINT>(i + 1);
  }
  return SUCCESS;
}

}  // namespace truv
