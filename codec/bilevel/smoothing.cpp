#include "codec/bilevel/smoothing.h"

namespace truv::bilevel {
namespace {

constexpr int kMargin = 19;        // columns at either side that the encoder's rules do not look at
constexpr int kThinLineStep = 4;   // the length of a line that counts, and the distance between tests
constexpr int kRebuildMargin = 3;  // how far to either side rebuilding looks

bool IsRun(Row row, int from, int count, bool color) {
  for (int x = from; x < from + count; ++x) {
    if (row[x] != color) return false;
  }
  return true;
}

// Along a horizontal edge, carries the colour on the left over the pixels `x` and `x + 1`.
void CleanEdge(const RowWindow& rows, int x) {
  const bool color = rows.current[x - 1];
  const auto is_edge = [=](Row same, Row other) {
    return IsRun(same, x, 2, color) && IsRun(other, x - 1, 3, !color);
  };
  if (IsRun(rows.current, x + 2, 2, !color)) return;
  if (is_edge(rows.above, rows.below) || is_edge(rows.below, rows.above)) {
    FillRun(rows.current, x, x + 2, color);
  }
}

// Removes a pixel that juts out sideways between two of the other colour.
void CleanSpur(const RowWindow& rows, int x) {
  const Row row = rows.current;
  const bool color = row[x];
  const auto is_enclosed = [&](int at) { return rows.above[at] != color && rows.below[at] != color; };
  const auto juts_from = [&](int side) {
    return row[x + side] == color && !is_enclosed(x + side) &&
           (row[x - side] != color || row[x - 2 * side] != color);
  };
  if (is_enclosed(x) && (juts_from(-1) || juts_from(1))) InvertPixel(row, x);
}

// At `x` the row `zeros` has a 0 and the row `ones` a 1.
void SmoothInterpolatedPixel(Row zeros, Row ones, int x, Row out) {
  if (zeros[x - 1] || zeros[x + 1]) return;
  const bool is_slope = (!ones[x - 2] && !zeros[x + 2]) || (!ones[x + 2] && !zeros[x - 2]);
  if (!ones[x - 1] || !ones[x + 1] || is_slope) SetPixel(out, x, false);
  if (!ones[x - 3]) SetPixel(out, x - 1, false);
  if (!ones[x + 3]) SetPixel(out, x + 1, false);
}

}  // namespace

void CleanRow(const RowWindow& rows) {
  for (int x = kMargin; x < rows.current.width - kMargin; x += 2) {
    const uint8_t byte = rows.current.bytes[x / 8];
    if (byte == rows.above.bytes[x / 8] && byte == rows.below.bytes[x / 8]) {
      x |= 7;  // neither rule applies where the three rows agree
      continue;
    }
    CleanEdge(rows, x);
    CleanSpur(rows, x);
  }
}

bool CanRebuildRow(const RowWindow& rows) {
  if (rows.current.width <= kMargin) return false;
  for (int x = kMargin; x < rows.current.width - kMargin; x += kThinLineStep) {
    const auto is_all = [=](Row row, bool color) { return IsRun(row, x - 1, kThinLineStep, color); };
    if (is_all(rows.current, false) && (is_all(rows.above, true) || is_all(rows.below, true))) return false;
  }
  return true;
}

void RebuildRow(const RowWindow& rows) {
  const Row above = rows.above, below = rows.below, out = rows.current;
  for (size_t i = 0; i < StoredBytes(out); ++i) out.bytes[i] = above.bytes[i] | below.bytes[i];
  ClearPadding(out);
  for (int x = kRebuildMargin; x < out.width - kRebuildMargin; ++x) {
    if (above.bytes[x / 8] == below.bytes[x / 8]) {
      x |= 7;
    } else if (above[x] != below[x]) {
      SmoothInterpolatedPixel(above[x] ? below : above, above[x] ? above : below, x, out);
    }
  }
}

}  // namespace truv::bilevel
