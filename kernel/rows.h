// A bitmap's stored rows, whatever its storage, and the operations on one row of pixels.

#pragma once

#include <array>
#include <optional>

#include "kernel/memory.h"
#include "kernel/pixel.h"
#include "kernel/progress.h"
#include "kernel/storage.h"

namespace truv {

// Reaches one stored row at a time: in memory the row itself, on disk a copy. Check `status` after making
// it. The first disk failure stays there too, so a fetch needs no test of its own.
struct BitmapRows {
  explicit BitmapRows(BitmapHandle& allocated);

  BitmapHandle& bitmap;
  BitmapAccess access;
  Buffer<> disk_row;
  int status;
};

// Row `y`, to read or to change. It is valid until the next row is asked of the same guard.
uint8_t* FetchRow(BitmapRows& rows, int y);

// The same, to read, when only the columns from `first` to before `end` need be valid.
uint8_t* FetchColumns(BitmapRows& rows, int y, int first, int end);

// Row `y` of a new bitmap, all zero, to be filled.
uint8_t* BlankRow(BitmapRows& rows, int y);

// Makes the changes to the row last asked for last. Returns `status`.
int StoreRow(BitmapRows& rows, int y);

// Copies BytesPerLine bytes into row `y`. Returns `status`.
int StoreRow(BitmapRows& rows, int y, const uint8_t* pixels);

// Whether and over what range a row loop reports progress, one unit to the row.
using RowProgress = std::optional<ProgressRange>;
inline constexpr RowProgress kNoProgress = std::nullopt;
inline constexpr RowProgress kFullProgress = ProgressRange{};

// Calls `step(y)`, which returns a result code, for `count` rows.
template <class Step>
int ForEachRow(int count, RowProgress range, Step step) {
  Progress progress;
  if (range) TRY(BeginProgress(progress, count, *range));
  for (int y = 0; y < count; ++y) {
    TRY(step(y));
    TRY(AdvanceProgress(progress));
  }
  return SUCCESS;
}

// Calls `visit(const uint8_t* row, int y)` for every stored row.
template <class Visit>
int VisitRows(BitmapRows& rows, RowProgress range, Visit visit) {
  return ForEachRow(rows.bitmap.Height, range, [&](int y) {
    visit(static_cast<const uint8_t*>(FetchRow(rows, y)), y);
    return rows.status;
  });
}

template <class Visit>
int VisitRows(BitmapHandle& bitmap, RowProgress range, Visit visit) {
  BitmapRows rows(bitmap);
  TRY(rows.status);
  return VisitRows(rows, range, visit);
}

// Calls `edit(uint8_t* row, int y)` to change every stored row in place.
template <class Edit>
int EditRows(BitmapHandle& bitmap, RowProgress range, Edit edit) {
  BitmapRows rows(bitmap);
  TRY(rows.status);
  return ForEachRow(bitmap.Height, range, [&](int y) {
    edit(FetchRow(rows, y), y);
    return StoreRow(rows, y);
  });
}

// Calls `make(const uint8_t* in, uint8_t* out, int y)` to fill each row of a new bitmap from the source's.
template <class Make>
int TransformRows(BitmapHandle& source, BitmapHandle& target, RowProgress range, Make make) {
  BitmapRows from(source), to(target);
  TRY(from.status);
  TRY(to.status);
  return ForEachRow(source.Height, range, [&](int y) {
    make(static_cast<const uint8_t*>(FetchRow(from, y)), BlankRow(to, y), y);
    TRY(from.status);
    return StoreRow(to, y);
  });
}

// Sets `width` pixels to a colour, or to the nearest one in the bitmap's palette, in whole bytes.
void FillRowWithColor(const BitmapHandle& bitmap, COLORREF color, uint8_t* row, int width);

void MirrorRow(uint8_t* row, int width, int bpp);

// Copies `count` bits, from bit `first` of `in` on, to the start of `out`, which may be `in`. The rest of
// the last byte is unspecified.
void CopyBits(const uint8_t* in, int64_t first, int64_t count, uint8_t* out);

void InvertBytes(uint8_t* bytes, size_t count);

// Each byte with its bits in the opposite order.
inline constexpr auto kReversedBits = [] {
  std::array<uint8_t, 256> table = {};
  for (int i = 1; i < 256; ++i) table[i] = static_cast<uint8_t>(table[i / 2] >> 1 | (i & 1) << 7);
  return table;
}();

inline void ReverseBits(std::span<uint8_t> bytes) {
  for (uint8_t& byte : bytes) byte = kReversedBits[byte];
}

}  // namespace truv
