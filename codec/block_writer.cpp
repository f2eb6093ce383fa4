/*
 * Gathers output bytes in the caller's block and passes them to a callback each time the block
 * fills. The Put functions all end in PutBytes, and only FlushBlock calls the callback. Its first
 * failure stays in the status and stops further output. Whoever ends the output has to call
 * FlushBlock once more for a partly filled block.
 */
#include "codec/block_writer.h"

#include <algorithm>
#include <utility>

namespace truv {

int PutBytes(BlockWriter& out, std::span<const uint8_t> bytes) {
  // Counts bytes as they are given, including those still waiting in the block, so a caller can
  // note file positions before a flush.
  out.position += bytes.size();
  while (!bytes.empty() && out.status == SUCCESS) {
    // With 1000 of 1024 bytes used, 100 new ones go in as 24, a flush, then 76.
    const size_t count = std::min(bytes.size(), out.block.size() - out.used);
    std::copy_n(bytes.begin(), count, out.block.begin() + out.used);
    bytes = bytes.subspan(count);
    out.used += count;
    if (out.used == out.block.size()) FlushBlock(out);
  }
  return out.status;
}

int FlushBlock(BlockWriter& out) {
  // The block counts as empty even if the callback then fails.
  const UINT count = static_cast<UINT>(std::exchange(out.used, 0));
  if (count > 0 && out.status == SUCCESS) {
    out.status = out.callback(out.bitmap, out.block.data(), count, out.user);
  }
  return out.status;
}

void PutText(BlockWriter& out, std::string_view text) {
  PutBytes(out, {reinterpret_cast<const uint8_t*>(text.data()), text.size()});
}

void PutZeros(BlockWriter& out, int count) {
  while (count-- > 0) PutByte(out, 0);
}

void PutByte(BlockWriter& out, uint32_t value) {
  const uint8_t byte = static_cast<uint8_t>(value);
  PutBytes(out, {&byte, 1});
}

void PutBig16(BlockWriter& out, uint32_t value) {
  PutByte(out, value >> 8);
  PutByte(out, value);
}

void PutLittle16(BlockWriter& out, uint32_t value) {
  PutByte(out, value);
  PutByte(out, value >> 8);
}

void PutLittle32(BlockWriter& out, uint32_t value) {
  PutLittle16(out, value);
  PutLittle16(out, value >> 16);
}

}  // namespace truv
