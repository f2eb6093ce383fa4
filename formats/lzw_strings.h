// The string table of an LZW decoder, for GIF and TIFF alike. Each string holds its last bytes itself and
// links to the rest in steps of eight, so that it is spelled out a word at a time and needs no stack.

#pragma once

#include <cstdint>
#include <cstring>

namespace truv {

struct LzwString {
  uint8_t tail[8];  // the 1 to 8 bytes after the prefix
  uint16_t prefix;  // the code of the bytes before them, a multiple of 8
  uint16_t length;
  uint8_t first;
  uint8_t padding[3];  // to a size that is quick to index and to copy
};

// Spelling a string may write this many bytes beyond its end.
inline constexpr int kLzwSlack = 7;

constexpr LzwString LzwLiteral(uint8_t byte) { return {{byte}, 0, 1, byte}; }

// Defines `code` as the string of `previous` followed by the first byte of the string of `current`, which may
// be `code` itself.
inline void AddLzwString(LzwString* strings, int code, int previous, int current) {
  LzwString& added = strings[code] = strings[previous];
  const int used = added.length++ % 8;
  if (used == 0) added.prefix = static_cast<uint16_t>(previous);
  added.tail[used] = strings[current].first;
}

// Returns the end of what it wrote.
inline uint8_t* SpellLzwString(const LzwString* strings, int code, uint8_t* out) {
  const LzwString* string = &strings[code];
  const size_t length = string->length;
  for (size_t offset = (length - 1) / 8 * 8;; offset -= 8, string = &strings[string->prefix]) {
    std::memcpy(out + offset, string->tail, 8);
    if (offset == 0) return out + length;
  }
}

}  // namespace truv
