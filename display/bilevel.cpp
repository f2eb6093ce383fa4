// The painters that keep scaled black-and-white pages legible: in shades of grey, or in favour of black.

#include <bit>
#include <cmath>

#include "display/bands.h"

namespace truv {
namespace {

constexpr auto kBitCounts = [] {
  std::array<uint8_t, 256> counts = {};
  for (unsigned i = 0; i < 256; ++i) counts[i] = static_cast<uint8_t>(std::popcount(i));
  return counts;
}();

// The set bits in columns `first` to `end` - 1, of which there is at least one.
int CountBits(const uint8_t* row, uint32_t first, uint32_t end) {
  const uint8_t *byte = row + first / 8, *last = row + (end - 1) / 8;
  int count = 0;
  uint32_t bits = *byte & 0xFF >> first % 8;
  for (; byte != last; bits = *++byte) count += kBitCounts[bits];
  return count + kBitCounts[bits >> (7 - (end - 1) % 8)];
}

// Calls `visit(level, weight)` for `count` levels from `first` on. Those beyond the picture repeat its top
// row.
template <class Visit>
void ForEachLevel(const Painter& painter, int first, int count, Visit visit) {
  // `first` must lie within the picture. With a height of 10, `first` 8 and `count` 4, level 8
  // gets weight 1 and level 9 gets 3, so the weights still add up to `count`.
  const int last = first + std::min(count, painter.request.bitmap.Height - first) - 1;
  for (int level = first; level < last; ++level) visit(level, 1);
  visit(last, count - (last - first));
}

bool SetBitsAreBlack(const Painter& painter) {
  return GetGrayPaletteKind(painter.request.bitmap) == GrayKind::kDescending;
}

// ---- Scale to grey ----

uint8_t Share(uint64_t level, uint32_t part, uint32_t whole) {
  return static_cast<uint8_t>(level * part / whole);
}

// Each output pixel is the share of set bits in its cell.
void AverageCells(const Geometry& geometry, const uint8_t* row, uint8_t* out) {
  NearestWalk walk = geometry.across;
  for (int x = 0; x < geometry.width; ++x) {
    const int first = walk.position;
    Advance(walk);
    const int end = std::min(walk.position, geometry.end_column), count = CountBits(row, first, end);
    // The two shortcuts give what Share would, without a division. A cell with 3 of its 8 bits set
    // gives 255 * 3 / 8 = 95.
    out[x] = count == 0 ? 0 : count == end - first ? 255 : Share(255, count, end - first);
  }
}

// Each output pixel lies between two bits.
void BlendColumns(const Geometry& geometry, const uint8_t* row, uint8_t* out) {
  NearestWalk walk = geometry.across;
  for (int x = 0; x < geometry.width; ++x, Advance(walk)) {
    const uint32_t left = GetValue<1>(row, walk.position);
    const uint32_t right = GetValue<1>(row, std::min(walk.position + 1, geometry.end_column - 1));
    // The accumulator is how far the pixel lies towards the right bit, in parts of the modulus. At
    // 1 of 4, a set right bit gives 63 and a set left bit 191. Past the last column the bit is its
    // own neighbour.
    const uint32_t weight = right ? walk.accumulator : walk.modulus - walk.accumulator;
    out[x] = left == right ? static_cast<uint8_t>(left * 255) : Share(255, weight, walk.modulus);
  }
}

// Source rows scaled across to grey levels. The last even and the last odd one are kept.
struct GrayRows {
  Painter& painter;
  Buffer<> pixels = {};
  int levels[2] = {-1, -1};
};

// The result stays valid until another level of the same parity is asked for. When a picture is
// enlarged, successive lines mostly find their rows here and fetch nothing.
const uint8_t* GrayRow(GrayRows& rows, int level) {
  const Geometry& geometry = rows.painter.geometry;
  uint8_t* out = &rows.pixels[level % 2 * geometry.width];
  if (std::exchange(rows.levels[level % 2], level) != level) {
    (Shrinks(geometry.across) ? AverageCells : BlendColumns)(geometry, FetchLevel(rows.painter, level), out);
  }
  return out;
}

// `up` is a copy, so advancing it to find the end of the cell does not disturb PaintBands. The
// height must shrink, or `count` could be 0. Three rows of 255, 255 and 0 give 170.
void AverageRows(GrayRows& rows, NearestWalk up, std::span<int64_t> sums, uint8_t* out) {
  const int first = up.position;
  Advance(up);
  const int count = up.position - first;
  std::ranges::fill(sums, 0);
  ForEachLevel(rows.painter, first, count, [&](int level, int64_t weight) {
    const uint8_t* row = GrayRow(rows, level);
    for (int64_t& sum : sums) sum += *row++ * weight;
  });
  std::ranges::transform(sums, out, [=](int64_t sum) { return sum / count; });
}

// Exactly on a row, that row is taken as it is and the one above is not fetched. Otherwise the two
// weights add up to the modulus, and as both shares round down the sum cannot pass 255.
void BlendRows(GrayRows& rows, const NearestWalk& up, std::span<uint8_t> out) {
  const uint8_t* lower = GrayRow(rows, up.position);
  if (up.accumulator == 0) {
    std::copy_n(lower, out.size(), out.begin());
    return;
  }
  const uint8_t* upper = GrayRow(rows, std::min(up.position + 1, rows.painter.request.bitmap.Height - 1));
  for (uint8_t& level : out) {
    level = Share(*lower++, up.modulus - up.accumulator, up.modulus) +
            Share(*upper++, up.accumulator, up.modulus);
  }
}

// ---- Favour black ----

// The black pixels that make a cell black: a line across it, or in a small cell a little less.
int BlackThreshold(int cell_width, int cell_height) {
  constexpr int kSmallSide = 5;
  const int side = static_cast<int>(std::sqrt(static_cast<double>(cell_width) * cell_height));
  return std::max(side < kSmallSide ? side - 1 : side, 1);
}

// Adds one source row to the counts of all cells. Cells have the fixed width that the threshold
// was worked out for, not the distance to the next position; only at the right edge may one be
// narrower.
void CountBlack(const Geometry& geometry, const uint8_t* row, bool set_is_black, int64_t weight,
                std::span<int64_t> counts) {
  NearestWalk walk = geometry.across;
  const int cell_width = std::max(walk.whole, 1);
  for (int64_t& count : counts) {
    const int first = walk.position, end = std::min(first + cell_width, geometry.end_column);
    const int set = CountBits(row, first, end);
    count += (set_is_black ? set : end - first - set) * weight;
    Advance(walk);
  }
}

}  // namespace

int PaintScaleToGray(Painter& painter) {
  const int width = painter.geometry.width;
  const bool invert = SetBitsAreBlack(painter);
  GrayRows rows = {painter};
  Buffer<int64_t> sums;
  Buffer<> line;
  TRY(rows.pixels.Allocate(2 * int64_t{width}));
  TRY(sums.Allocate(width));
  TRY(line.Allocate(width));
  return PaintBands(painter, 8, kGrayRamp, [&](const NearestWalk& up, int) {
    if (Shrinks(up)) {
      AverageRows(rows, up, sums, line.data());
    } else {
      BlendRows(rows, up, line);
    }
    // So far 255 stands for all bits set. Where set bits are black, that has to become the dark
    // end of the ramp. The line is made afresh on each call, so it is never inverted twice.
    if (invert) InvertBytes(line.data(), width);
    return line.data();
  });
}

int PaintFavorBlack(Painter& painter) {
  const Geometry& geometry = painter.geometry;
  const bool set_is_black = SetBitsAreBlack(painter);
  const int cell_height = std::max(geometry.up.whole, 1);
  const int threshold = BlackThreshold(std::max(geometry.across.whole, 1), cell_height);
  Buffer<int64_t> counts;
  Buffer<> line;
  TRY(counts.Allocate(geometry.width));
  TRY(line.Allocate(PackedRowBytes(geometry.width, 1)));

  int previous = -1;
  return PaintBands(painter, 1, BitmapColors(painter.request.bitmap), [&](const NearestWalk& up, int) {
    // Enlarging repeats a position over several lines, and the finished line is still in the
    // buffer. The initial -1 matches no position, so the first line is always made.
    if (std::exchange(previous, up.position) == up.position) return line.data();
    std::ranges::fill(counts, 0);
    ForEachLevel(painter, up.position, cell_height, [&](int level, int64_t weight) {
      CountBlack(geometry, FetchLevel(painter, level), set_is_black, weight, counts);
    });
    for (int x = 0; x < geometry.width; ++x) {
      // The output uses the source's own colours, so a black cell must get the bit value that is
      // black there: 1 if set bits are black, otherwise 0.
      PutValue<1>(line.data(), x, (counts[x] >= threshold) == set_is_black);
    }
    return line.data();
  });
}

}  // namespace truv
