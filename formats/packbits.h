// PackBits, the byte run-length code of TIFF, Photoshop, PICT and MacPaint: a header of 0..127 is followed
// by that many literal bytes and one more, and a header of 129..255 by one byte to repeat 257 - header times.

#pragma once

#include "formats/byte_reader.h"

namespace truv {

// What a header of 128 means.
enum class Header128 { kSkipped, kRun };

struct UnpackedRow {
  size_t filled = 0;     // short of the row only where the data ended
  bool overran = false;  // the last packet was cut off at the end of the row
};

// Decodes packets until the row is full, or the data ends or reaches position `limit`.
UnpackedRow UnpackBits(ByteReader& in, std::span<uint8_t> row, Header128 header128,
                       int64_t limit = kMaxBytes);

inline constexpr size_t kLongestPackedRecord = 127;  // of those that PackBits makes, in bytes of the row

// Codes a row into `packed`, and returns the part of that which it used. Fewer equal bytes than
// `shortest_run` stay literals.
std::span<const uint8_t> PackBits(std::span<const uint8_t> row, uint8_t* packed, size_t shortest_run = 3);

// The room that a row may need, unless runs of two are coded.
constexpr size_t MaxPackedSize(size_t row_size) { return row_size + row_size / kLongestPackedRecord + 1; }

}  // namespace truv
