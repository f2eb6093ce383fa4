// A run of pixels that need not start or end on a byte, worked on in whole bytes all the same.

#pragma once

#include "kernel/rows.h"

namespace truv {

struct BitRun {
  size_t first_byte;
  size_t bytes;
  int lead;  // bits of the first byte before the run
  int64_t bits;
};

constexpr BitRun RunOfPixels(int column, int width, int bpp) {
  const int64_t first = int64_t{column} * bpp, bits = int64_t{width} * bpp;
  const int lead = first % 8;
  return {static_cast<size_t>(first / 8), static_cast<size_t>(DivideRoundingUp(lead + bits, 8)), lead, bits};
}

// What LineUpRun needs in its buffer beyond the bytes of the run.
inline constexpr int kLineUpSlack = 1;

// Copies a run out of `row`, shifted so that it starts `lead` bits into `out`.
inline void LineUpRun(const uint8_t* row, const BitRun& run, int lead, uint8_t* out) {
  std::memcpy(out + kLineUpSlack, row + run.first_byte, run.bytes);
  CopyBits(out, 8 * kLineUpSlack + run.lead - lead, lead + run.bits, out);
}

// Calls `edit(uint8_t* bytes)` to change the bytes of a run, and puts back the bits that lie outside it.
template <class Edit>
void EditRun(uint8_t* row, const BitRun& run, Edit edit) {
  uint8_t& first = row[run.first_byte];
  uint8_t& last = row[run.first_byte + run.bytes - 1];
  const int before = 0xFF00 >> run.lead, after = 0x7F >> (run.lead + run.bits - 1) % 8;
  const int kept_before = first & before, kept_after = last & after;
  edit(&first);
  first = static_cast<uint8_t>((first & ~before) | kept_before);
  last = static_cast<uint8_t>((last & ~after) | kept_after);
}

}  // namespace truv
