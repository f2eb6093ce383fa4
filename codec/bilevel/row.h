// A row of 1-bit pixels, as the encoder and the decoder search and change it.

#pragma once

#include <algorithm>
#include <bit>
#include <cstring>

#include "kernel/memory.h"
#include "kernel/pixel.h"

namespace truv::bilevel {

struct Row {
  uint8_t* bytes = nullptr;  // a word more than a bitmap's row, so that a search may read ahead
  int width = 0;

  bool operator[](int x) const { return GetValue<1>(bytes, x); }
};

inline size_t StoredBytes(Row row) { return static_cast<size_t>(ComputeBytesPerLine(row.width, 1)); }

inline void SetPixel(Row row, int x, bool color) { PutValue<1>(row.bytes, x, color); }
inline void InvertPixel(Row row, int x) { SetPixel(row, x, !row[x]); }

// Sets the pixels from `from` up to but without `to`.
inline void FillRun(Row row, int from, int to, bool color) {
  if (from >= to) return;
  const auto fill = [=](uint8_t& byte, int mask) { byte = color ? byte | mask : byte & ~mask; };
  const int first = from / 8, last = (to - 1) / 8;
  const int head = 0xFF >> from % 8, tail = 0xFF << (7 - (to - 1) % 8);
  if (first == last) return fill(row.bytes[first], head & tail);
  fill(row.bytes[first], head);
  std::fill(row.bytes + first + 1, row.bytes + last, color ? 0xFF : 0);
  fill(row.bytes[last], tail);
}

// The first pixel of a colour from `x` on, or the width.
inline int FindColor(Row row, int x, bool color) {
  const uint64_t invert = color ? 0 : ~uint64_t{0};
  for (; x < row.width; x += 64 - x % 8) {
    uint64_t word;
    std::memcpy(&word, row.bytes + x / 8, sizeof word);
    word = (__builtin_bswap64(word) ^ invert) << x % 8;
    if (word) return std::min(x + std::countl_zero(word), row.width);
  }
  return row.width;
}

// The first change of colour after `x`, or the width.
inline int NextChange(Row row, int x) { return FindColor(row, x, !row[x]); }

// The first change after `x` that ends a run of `color`, or the width.
inline int NextChangeFrom(Row row, int x, bool color) {
  return FindColor(row, FindColor(row, x, color), !color);
}

// The three rows that a coder works in. They start as 1-bits, like the imaginary row above an image.
struct RowWindow {
  Buffer<> storage;
  Row above, current, below;
};

inline int StartRowWindow(RowWindow& rows, int width) {
  const int64_t stride = ComputeBytesPerLine(width, 1) + sizeof(uint64_t);
  TRY(rows.storage.Allocate(3 * stride));
  std::ranges::fill(rows.storage, 0xFF);
  rows.above = {rows.storage.data(), width};
  rows.current = {rows.above.bytes + stride, width};
  rows.below = {rows.current.bytes + stride, width};
  return SUCCESS;
}

inline void ClearPadding(Row row) { FillRun(row, row.width, 8 * static_cast<int>(StoredBytes(row)), false); }

}  // namespace truv::bilevel
