#include "codec/lossless/residue.h"

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <utility>

namespace truv::lossless {
namespace {

constexpr int kHeaderLowBits = 2;            // of the Rice codes of a block's order and shift
constexpr int kShiftEscape = kMaxOrder + 1;  // in place of the order: a new shift comes first
constexpr int kByteBits = 8;                 // the largest shift, and the most low bits of a residue

// Small differences of either sign become small numbers: 0, -1, 1, -2, ...
uint8_t Fold(uint8_t residue) { return static_cast<uint8_t>(residue < 0x80 ? 2 * residue : ~(2 * residue)); }
uint8_t Unfold(int folded) { return static_cast<uint8_t>(folded % 2 ? ~(folded / 2) : folded / 2); }

// `last` is the byte before the block, and becomes the block's last.
void TakeDifferences(std::span<uint8_t> block, uint8_t& last) {
  uint8_t previous = last;
  for (uint8_t& byte : block) byte -= std::exchange(previous, byte);
  last = previous;
}

void SumDifferences(std::span<uint8_t> block, uint8_t& last) {
  uint8_t sum = last;
  for (uint8_t& byte : block) byte = sum += byte;
  last = sum;
}

// ---- Encoding ----

void PutBits(ResidueEncoder& coder, uint32_t bits, int count) {
  coder.bits = coder.bits << count | bits;
  for (coder.bit_count += count; coder.bit_count >= 8;) {
    coder.bit_count -= 8;
    LzArithEncodeByte(coder.lz, static_cast<uint8_t>(coder.bits >> coder.bit_count));
  }
}

// As many zeros as the high part counts, a one, and the low bits.
void PutRice(ResidueEncoder& coder, uint32_t value, int low_bits) {
  int zeros = value >> low_bits;
  for (; zeros > 8; zeros -= 8) PutBits(coder, 0, 8);
  const uint32_t one = 1 << low_bits;
  PutBits(coder, one | (value & (one - 1)), zeros + 1 + low_bits);
}

int RemoveCommonZeroBits(std::span<uint8_t> block) {
  uint8_t all = 0;
  for (const uint8_t byte : block) all |= byte;
  const int shift = std::countr_zero(all);
  for (uint8_t& byte : block) byte >>= shift;
  return shift;
}

unsigned Cost(std::span<const uint8_t> residues) {
  unsigned cost = 0;
  for (const uint8_t residue : residues) cost += std::abs(static_cast<int8_t>(residue));
  return cost;
}

void EncodeResidueBlock(ResidueEncoder& coder) {
  const std::span block(coder.block.data(), std::exchange(coder.fill, 0));
  if (const int shift = RemoveCommonZeroBits(block); shift != coder.history.shift) {
    PutRice(coder, kShiftEscape, kHeaderLowBits);
    PutRice(coder, shift, kHeaderLowBits);
    coder.history.shift = shift;
  }

  Block best = coder.block;
  int best_order = 0;
  unsigned best_cost = Cost(block);
  for (int order = 1; order <= kMaxOrder; ++order) {
    TakeDifferences(block, coder.history.last[order - 1]);
    if (const unsigned cost = Cost(block); cost < best_cost) {
      best = coder.block;
      best_order = order;
      best_cost = cost;
    }
  }

  const int low_bits = std::bit_width(best_cost / block.size());
  PutRice(coder, best_order, kHeaderLowBits);
  PutRice(coder, low_bits, 0);
  for (size_t i = 0; i < block.size(); ++i) PutRice(coder, Fold(best[i]), low_bits);
}

// ---- Decoding ----

int GetBits(ResidueDecoder& coder, int count) {
  if (coder.bit_count < count) {
    coder.bits = coder.bits << 8 | LzArithDecodeByte(coder.lz);
    coder.bit_count += 8;
  }
  coder.bit_count -= count;
  return coder.bits >> coder.bit_count & ((1 << count) - 1);
}

// A value above `limit` marks the stream as damaged, and gives 0.
int GetRice(ResidueDecoder& coder, int low_bits, int limit) {
  int value = 0;
  while (value <= limit && !GetBits(coder, 1)) value += 1 << low_bits;
  value += GetBits(coder, low_bits);
  if (value <= limit) return value;
  coder.damaged = true;
  return 0;
}

void DecodeResidueBlock(ResidueDecoder& coder) {
  BlockHistory& history = coder.history;
  const std::span block(coder.block.data(), std::min<int64_t>(coder.bytes_left, kBlockSize));
  int order = GetRice(coder, kHeaderLowBits, kShiftEscape);
  if (order == kShiftEscape) {
    history.shift = GetRice(coder, kHeaderLowBits, kByteBits);
    order = GetRice(coder, kHeaderLowBits, kMaxOrder);
  }
  const int low_bits = GetRice(coder, 0, kByteBits);
  for (uint8_t& byte : block) byte = Unfold(GetRice(coder, low_bits, UINT8_MAX));

  // The encoder took the higher differences too, and the next block may build on them. Only the last few
  // bytes bear on those; after a short block nothing follows.
  std::array<uint8_t, kMaxOrder> tail;
  std::copy(coder.block.end() - tail.size(), coder.block.end(), tail.begin());
  for (int pass = order; pass < kMaxOrder; ++pass) TakeDifferences(tail, history.last[pass]);

  for (int pass = order - 1; pass >= 0; --pass) SumDifferences(block, history.last[pass]);
  for (uint8_t& byte : block) byte = static_cast<uint8_t>(byte << history.shift);
  coder.bytes_left -= block.size();
  coder.ready = block;
}

}  // namespace

void StreamCompressBytes(ResidueEncoder& coder, std::span<const uint8_t> bytes) {
  while (!bytes.empty()) {
    if (coder.fill == kBlockSize) EncodeResidueBlock(coder);
    const size_t count = std::min(bytes.size(), kBlockSize - coder.fill);
    std::copy_n(bytes.begin(), count, coder.block.begin() + coder.fill);
    coder.fill += count;
    bytes = bytes.subspan(count);
  }
}

void EndStreamCompress(ResidueEncoder& coder) {
  EncodeResidueBlock(coder);
  if (coder.bit_count > 0) PutBits(coder, 0, 8 - coder.bit_count);
  EndLzArithEncoder(coder.lz);
}

int StreamDecompressBytes(ResidueDecoder& coder, std::span<uint8_t> bytes) {
  while (!bytes.empty()) {
    if (coder.ready.empty()) DecodeResidueBlock(coder);
    if (coder.damaged) return ERR_READ;
    const size_t count = std::min(bytes.size(), coder.ready.size());
    std::copy_n(coder.ready.begin(), count, bytes.begin());
    coder.ready = coder.ready.subspan(count);
    bytes = bytes.subspan(count);
  }
  return SUCCESS;
}

}  // namespace truv::lossless
