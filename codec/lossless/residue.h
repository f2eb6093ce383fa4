// The second stage of the lossless stream: blocks of bytes become Rice codes of their differences.

#pragma once

#include <span>

#include "codec/lossless/lz.h"

namespace truv::lossless {

inline constexpr int kBlockSize = 64;
inline constexpr int kMaxOrder = 3;  // of differences

using Block = std::array<uint8_t, kBlockSize>;

// What one block leaves to the next.
struct BlockHistory {
  int shift = 0;                             // the low bits that were zero in all of its bytes
  std::array<uint8_t, kMaxOrder> last = {};  // its last byte, first difference and second difference
};

struct ResidueEncoder {
  LzEncoder lz;
  BlockHistory history;
  Block block;
  size_t fill = 0;
  uint32_t bits = 0;  // the low `bit_count` of them wait for a whole byte
  int bit_count = 0;
};

void StreamCompressBytes(ResidueEncoder& coder, std::span<const uint8_t> bytes);
void EndStreamCompress(ResidueEncoder& coder);

struct ResidueDecoder {
  LzDecoder lz;
  BlockHistory history;
  Block block;
  std::span<const uint8_t> ready;  // the part of `block` that has not been handed out
  int64_t bytes_left = 0;          // in the blocks still to come; set it before the first call
  uint32_t bits = 0;               // the low `bit_count` of them have not been used
  int bit_count = 0;
  bool damaged = false;
};

// ERR_READ from the first code on that no encoder writes.
int StreamDecompressBytes(ResidueDecoder& coder, std::span<uint8_t> bytes);

}  // namespace truv::lossless
