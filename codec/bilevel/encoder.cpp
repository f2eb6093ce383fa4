#include "codec/bilevel/encoder.h"

#include <cstdlib>

#include "codec/bilevel/smoothing.h"

namespace truv::bilevel {
namespace {

// The exact mode passes only when a1 is at most this many changes of the row above beyond b2.
constexpr int kPassReach = 3;

// Where coding stands in a row.
struct Cursor {
  Row above, row, below;
  bool lossy;
  int a0 = 0;
  int a1 = FindColor(row, 0, false);
  int b1 = FindColor(above, 0, false);
  bool at_start = true;  // no event has been written for this row
};

// ---- Simplifying, in the lossy modes ----

bool IsSinglePixel(Row row, int x) { return row[x] != row[x + 1]; }

// Whether a1 is just short of the row's end while b1 is at it. The lossy modes have no vertical event for
// that: they use those to end rows.
bool IsShortTail(const Cursor& at) {
  return at.lossy && at.b1 == at.row.width && at.a1 < at.b1 && at.b1 - at.a1 <= kMaxOffset;
}

void DropShortTail(Cursor& at) {
  if (!IsShortTail(at)) return;
  FillRun(at.row, at.a1, at.row.width, at.row[at.a1 - 1]);
  at.a1 = at.row.width;
}

// Joins the runs on both sides of the single pixel at a1, unless the first run would then all but fill the
// row.
bool DropPixelAtA1(Cursor& at) {
  const int end = NextChange(at.row, at.a1 + 1);
  if (at.at_start && end >= at.row.width - kMaxOffset) return false;
  InvertPixel(at.row, at.a1);
  at.a1 = end;
  return true;
}

// Draws the widest offsets in by a pixel, and drops single pixels that are not within one of b1.
void SimplifyVertical(Cursor& at) {
  for (;;) {
    const int distance = std::abs(at.a1 - at.b1);
    if (distance <= 1 || distance > kMaxOffset) return;
    if (!IsSinglePixel(at.row, at.a1)) {
      if (distance == kMaxOffset) InvertPixel(at.row, at.a1 > at.b1 ? --at.a1 : at.a1++);
      return;
    }
    if (!DropPixelAtA1(at)) return;
  }
}

// A single 0-bit stays when the row below continues it.
bool IsNoise(const Cursor& at, int x) { return at.row[x] || at.below[x]; }

// ---- Choosing events ----

bool IsVertical(const Cursor& at) { return std::abs(at.a1 - at.b1) <= kMaxOffset && !IsShortTail(at); }

bool IsPass(const Cursor& at, int b2) {
  if (b2 >= at.a1) return false;
  if (at.lossy) return true;
  int change = b2;
  for (int i = 0; i < kPassReach; ++i) change = NextChange(at.above, change);
  return change >= at.a1;
}

Event TakeHorizontal(Cursor& at) {
  int a2 = NextChange(at.row, at.a1);
  if (at.lossy && at.a1 + 1 == a2 && IsNoise(at, at.a1) && DropPixelAtA1(at)) {
    DropShortTail(at);
    return {};
  }
  if (at.lossy && IsSinglePixel(at.row, a2) && IsNoise(at, a2)) {
    InvertPixel(at.row, a2);
    a2 = NextChange(at.row, a2);
  }
  const int a0 = std::exchange(at.a0, a2);
  return {.kind = kHorizontal,
          .color = at.at_start || at.row[a0],
          .runs = {at.a1 - a0, a2 == at.row.width ? 0 : a2 - at.a1}};
}

// Chooses the next event and moves a0 past it. Gives kNoEvent when it changed the row instead.
Event TakeEvent(Cursor& at) {
  if (at.lossy && IsVertical(at)) SimplifyVertical(at);
  if (IsVertical(at)) {
    at.a0 = at.a1;
    return {kV0 + at.b1 - at.a1};
  }
  const int b2 = NextChange(at.above, at.b1);
  if (!IsPass(at, b2)) return TakeHorizontal(at);
  at.a0 = b2;
  return {kPass};
}

void WriteRowEvents(EventWriter& writer, const RowWindow& rows) {
  Cursor at = {rows.above, rows.current, rows.below, writer.mode != kExactMode};
  const int width = at.row.width;
  while (at.at_start || at.a1 < width || at.b1 < width) {
    const Event event = TakeEvent(at);
    if (event.kind == kNoEvent) continue;
    WriteEvent(writer, event);
    if (at.a0 == width) return;
    at.at_start = false;
    at.a1 = NextChange(at.row, at.a0);
    at.b1 = NextChangeFrom(at.above, at.a0, at.row[at.a0]);
    DropShortTail(at);
  }
  writer.row_is_open = true;
}

// Codes row `y`, which is the current one, or leaves it out.
void CodeRow(BilevelEncoder& encoder, int y) {
  RowWindow& rows = encoder.rows;
  if (HasPairFlag(encoder.image, y)) {
    const bool left_out = CanRebuildRow(rows);
    WritePairFlag(encoder.events, left_out);
    if (left_out) return;
  }
  if (encoder.image.mode != kExactMode && y + 1 < encoder.image.height) CleanRow(rows);
  WriteRowEvents(encoder.events, rows);
  std::swap(rows.above, rows.current);
}

// Makes the row below the current one, and one of 1-bits the new row below.
void MoveDown(RowWindow& rows) {
  std::swap(rows.current, rows.below);
  // The lossy rules look up to two pixels beyond the row, and may have changed one.
  std::fill_n(rows.below.bytes, StoredBytes(rows.below) + 1, 0xFF);
}

}  // namespace

int StartBilevelEncoder(BilevelEncoder& encoder, const BilevelImage& image) {
  encoder.image = image;
  encoder.events.mode = image.mode;
  return StartRowWindow(encoder.rows, image.width);
}

int EncodeBilevelRow(BilevelEncoder& encoder, const uint8_t* pixels) {
  RowWindow& rows = encoder.rows;
  const int y = encoder.next_row++;
  std::copy_n(pixels, PackedRowBytes(encoder.image.width, 1), rows.below.bytes);
  ClearPadding(rows.below);
  if (y > 0) CodeRow(encoder, y - 1);
  MoveDown(rows);
  if (y + 1 == encoder.image.height) {
    CodeRow(encoder, y);
    EndEvents(encoder.events);
  }
  return encoder.events.out.status;
}

}  // namespace truv::bilevel
