// The string table of an LZW decoder, for GIF and TIFF alike. Each string holds its last bytes itself and
// links to the rest in steps of a machine word, so that it is spelled out a word at a time and needs no
// stack.

#pragma once

#include <bit>
#include <cstdint>
#include <cstring>

namespace truv {

// A word of a string's bytes in memory order, as loaded and stored whole.
using LzwChunk = uintptr_t;
inline constexpr int kLzwChunkBytes = sizeof(LzwChunk);
static_assert(std::endian::native == std::endian::little);

struct LzwString {
  LzwChunk tail;    // the 1 to kLzwChunkBytes bytes after the prefix, the rest zero
  uint16_t prefix;  // the code of the bytes before them, a multiple of kLzwChunkBytes
  uint16_t length;
  uint8_t first;
  uint8_t padding[3];  // to a size that is quick to index and to copy
};

// Spelling a string may write this many bytes beyond its end.
inline constexpr int kLzwSlack = kLzwChunkBytes - 1;

constexpr LzwString LzwLiteral(uint8_t byte) { return {byte, 0, 1, byte}; }

// Defines `code` as the string of `previous` followed by the first byte of the string of `current`, which may
// be `code` itself. It reads and writes a string by words, the prefix and length as one, so that no load
// waits on several smaller stores.
inline void AddLzwString(LzwString* strings, int code, int previous, int current) {
  const LzwString& before = strings[previous];
  LzwString& added = strings[code];
  const LzwChunk byte = current == code ? before.first : strings[current].first;
  const unsigned used = before.length % kLzwChunkBytes;
  uint32_t prefix_and_length;
  std::memcpy(&prefix_and_length, &before.prefix, 4);
  if (used == 0) prefix_and_length = (prefix_and_length & 0xFFFF0000) | static_cast<uint16_t>(previous);
  prefix_and_length += 1 << 16;
  added.tail = used != 0 ? before.tail | byte << 8 * used : byte;
  std::memcpy(&added.prefix, &prefix_and_length, 4);
  added.first = before.first;
}

// Returns the end of what it wrote.
inline uint8_t* SpellLzwString(const LzwString* strings, int code, uint8_t* out) {
  const LzwString* string = &strings[code];
  const size_t length = string->length;
  for (size_t offset = (length - 1) / kLzwChunkBytes * kLzwChunkBytes;;
       offset -= kLzwChunkBytes, string = &strings[string->prefix]) {
    std::memcpy(out + offset, &string->tail, kLzwChunkBytes);
    if (offset == 0) return out + length;
  }
}

}  // namespace truv
