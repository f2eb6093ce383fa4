// What the byte run-length codes have in common. A format supplies only the spelling of its records.

#pragma once

#include <algorithm>

#include "formats/byte_writer.h"
#include "formats/packbits.h"
#include "formats/row_sink.h"

namespace truv {

// ---- Decoding ----

// The result of a load in which the records of a row do not end with the row.
inline constexpr int kRowMismatch = 0;

// A row being put together from records. Nothing is written beyond it, or once the data has ended.
struct RowBuilder {
  ByteReader& in;
  std::span<uint8_t> row;
  UnpackedRow done = {};
};

inline size_t Room(const RowBuilder& builder) { return builder.row.size() - builder.done.filled; }

// The part of the row that a record of `length` bytes is to fill.
inline std::span<uint8_t> Claim(RowBuilder& builder, size_t length) {
  if (builder.in.status != SUCCESS) return {};
  builder.done.overran |= length > Room(builder);
  return builder.row.subspan(builder.done.filled, std::min(length, Room(builder)));
}

inline void AddRun(RowBuilder& builder, size_t length, uint8_t value) {
  const std::span part = Claim(builder, length);
  std::ranges::fill(part, value);
  builder.done.filled += part.size();
}

// Copies the next `length` bytes of the file.
inline void AddLiterals(RowBuilder& builder, size_t length) {
  builder.done.filled += ReadUpTo(builder.in, Claim(builder, length));
}

// Calls `void read_record(RowBuilder&)` until the row is full or the data ends.
template <class ReadRecord>
UnpackedRow BuildRow(ByteReader& in, std::span<uint8_t> row, ReadRecord read_record) {
  RowBuilder builder = {in, row};
  while (Room(builder) > 0 && in.status == SUCCESS) read_record(builder);
  return builder.done;
}

// Like DecodeRows, for `UnpackedRow decode(std::span<uint8_t> row)` in a code that must end with each row.
template <class Decode>
int DecodeExactRows(RowSink& sink, Decode decode) {
  while (sink.rows_taken < sink.image.height) {
    const UnpackedRow unpacked = decode(sink.row);
    TRY(unpacked.overran ? kRowMismatch : DeliverRow(sink, unpacked.filled));
  }
  return SUCCESS;
}

// ---- Encoding ----

struct RunLimits {
  size_t shortest_run;  // 2 or more; fewer equal bytes stay literals
  size_t longest_run;
  size_t most_literals;  // in one record
};

// Literals behind a byte that counts them.
inline void WriteCounted(ByteWriter& out, std::span<const uint8_t> bytes) {
  WriteByte(out, static_cast<uint32_t>(bytes.size()));
  WriteBytes(out, bytes);
}

// Splits a row, from the left, into calls of `put_literals(std::span<const uint8_t>)` and
// `put_run(size_t length, uint8_t value)`.
template <class PutLiterals, class PutRun>
void EncodeRuns(std::span<const uint8_t> row, RunLimits limits, PutLiterals put_literals, PutRun put_run) {
  size_t pending = 0;  // where the literals start that have yet to be put
  const auto put_pending = [&](size_t end) {
    for (; pending < end; pending += limits.most_literals) {
      put_literals(row.subspan(pending, std::min(limits.most_literals, end - pending)));
    }
  };
  for (size_t start = 0, end; start < row.size(); start = end) {
    const size_t limit = std::min(start + limits.longest_run, row.size());
    for (end = start + 1; end < limit && row[end] == row[start];) ++end;
    if (end - start < limits.shortest_run) continue;
    put_pending(start);
    put_run(end - start, row[start]);
    pending = end;
  }
  put_pending(row.size());
}

}  // namespace truv
