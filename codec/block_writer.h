// The output of a compression: bytes gather in a block, which is handed over whenever it is full.

#pragma once

#include <truv.h>

#include <cstdint>
#include <span>
#include <string_view>

namespace truv {

struct BlockWriter {
  BitmapHandle* bitmap = nullptr;  // for the callback
  CompressOutputCallback callback = nullptr;
  void* user = nullptr;
  std::span<uint8_t> block;
  size_t used = 0;
  int64_t position = 0;
  int status = SUCCESS;  // after a failure nothing more is written
};

// Both return `status`.
int PutBytes(BlockWriter& out, std::span<const uint8_t> bytes);
int FlushBlock(BlockWriter& out);

void PutText(BlockWriter& out, std::string_view text);
void PutZeros(BlockWriter& out, int count);

// These keep the low bits of the value.
void PutByte(BlockWriter& out, uint32_t value);
void PutBig16(BlockWriter& out, uint32_t value);
void PutLittle16(BlockWriter& out, uint32_t value);
void PutLittle32(BlockWriter& out, uint32_t value);

}  // namespace truv
