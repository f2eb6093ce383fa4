/*
 * Unpacks and packs rows of PackBits. UnpackBits moves the reader past each packet it takes, so a
 * later call goes on where the last one ended. PackBits lets EncodeRuns choose the stretches, and
 * two lambdas write them through one shared output pointer without checking the room, which the
 * caller must provide.
 */
#include "formats/packbits.h"

#include <algorithm>

#include "formats/runs.h"

namespace truv {

UnpackedRow UnpackBits(ByteReader& in, std::span<uint8_t> row, Header128 header128, int64_t limit) {
  constexpr size_t kLongestPacket = 1 + 128;
  UnpackedRow result;
  while (result.filled < row.size()) {
    const auto available =
        static_cast<size_t>(std::clamp<int64_t>(limit - Position(in), 0, Peek(in, kLongestPacket).size()));
    if (available < 2) break;
    const int header = *in.next++;
    if (header == 128 && header128 == Header128::kSkipped) continue;

    const bool literal = header < 128;
    // A header of 254 repeats a byte 3 times. Literals are cut to the data that is left.
    const size_t length = literal ? std::min<size_t>(header + 1, available - 1) : 257 - header;
    const size_t count = std::min(length, row.size() - result.filled);
    if (literal) {
      std::copy_n(in.next, count, &row[result.filled]);
    } else {
      std::fill_n(&row[result.filled], count, *in.next);
    }
    // A literal packet is passed over whole even if the row took only part of it, so the next call
    // starts at a header.
    in.next += literal ? length : 1;
    result = {result.filled + count, count < length};
  }
  return result;
}

std::span<const uint8_t> PackBits(std::span<const uint8_t> row, uint8_t* packed, size_t shortest_run) {
  uint8_t* out = packed;
  const auto put_literals = [&](std::span<const uint8_t> bytes) {
    *out++ = static_cast<uint8_t>(bytes.size() - 1);
    out = std::ranges::copy(bytes, out).out;
  };
  EncodeRuns(row, {shortest_run, kLongestPackedRecord, kLongestPackedRecord}, put_literals,
             [&](size_t length, uint8_t value) {
               *out++ = static_cast<uint8_t>(257 - length);
               *out++ = value;
             });
  return {packed, out};
}

}  // namespace truv
