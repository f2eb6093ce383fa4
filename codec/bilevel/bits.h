// The 1-bit codec's bit streams, most significant bit first.

#pragma once

#include "kernel/memory.h"

namespace truv::bilevel {

// The result of decoding data that no encoder writes.
inline constexpr int kInvalidCode = 0;

// Gathers whole bytes in memory, where they stay until they are taken.
struct BitWriter {
  Buffer<> bytes;
  size_t size = 0;
  uint32_t bits = 0;  // the low `bit_count` of them wait for a whole byte
  int bit_count = 0;
  int status = SUCCESS;  // the first failure
};

struct BitReader {
  int (*next_byte)(void* source) = nullptr;  // negative when there is none
  void* source = nullptr;
  int byte = 0;
  int bits_left = 0;     // in `byte`
  int status = SUCCESS;  // the first failure
};

template <class Bits>
void Fail(Bits& stream, int result) {
  if (stream.status == SUCCESS) stream.status = result;
}

// Up to 24 bits.
inline void PutCodeBits(BitWriter& out, uint32_t bits, int count) {
  constexpr int kGrowth = 4096;
  if (out.size + sizeof bits > out.bytes.size() && out.status == SUCCESS) {
    out.status = out.bytes.Resize(int64_t{2} * out.size + kGrowth);
  }
  if (out.status != SUCCESS) return;
  out.bits = out.bits << count | bits;
  for (out.bit_count += count; out.bit_count >= 8;) {
    out.bit_count -= 8;
    out.bytes[out.size++] = static_cast<uint8_t>(out.bits >> out.bit_count);
  }
}

// The bytes completed since the last call. They are valid until more bits are put.
inline std::span<const uint8_t> TakeBytes(BitWriter& out) {
  return {out.bytes.data(), std::exchange(out.size, 0)};
}

inline int GetCodeBit(BitReader& in) {
  if (in.bits_left == 0) {
    in.byte = in.next_byte(in.source);
    in.bits_left = 8;
    if (in.byte < 0) Fail(in, ERR_READ);
  }
  return in.byte >> --in.bits_left & 1;
}

}  // namespace truv::bilevel
