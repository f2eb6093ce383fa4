// The bits of a scan. Stuffing and markers are dealt with a buffer at a time, ahead of the Huffman decoder,
// which then reads a whole MCU without a test.

#pragma once

#include <cstring>
#include <type_traits>

#include "codec/jpeg/frame.h"

namespace truv::jpeg {

// Fills a buffer as far as the data goes. Returns the number of bytes, or a negative result code.
struct ScanSource {
  int (*read)(void* context, std::span<uint8_t> buffer);
  void* context;
};

// A code and its value have 31 bits at most, and PeekBits reads 8 bytes.
inline constexpr int kMaxMcuBytes = kMaxMcuBlocks * kBlockSize * 4 + 16;

// A segment is the data between two markers.
enum class SegmentEnd { kNotSeen, kMarker, kEndOfData };

struct ScanReader {
  ScanSource source = {};
  std::array<uint8_t, 32768> raw;
  int raw_next = 0;
  int raw_end = 0;
  bool after_prefix = false;  // the last raw byte taken was an FF, whose meaning the next one decides

  // The segment without its stuffing, and after its end zeros.
  static constexpr int kCapacity = 16384;
  std::array<uint8_t, kCapacity + kMaxMcuBytes> bytes;
  int size = 0;
  uint32_t position = 0;  // in bits
  SegmentEnd end = SegmentEnd::kNotSeen;
};

// These two pass over any markers and begin with the data that follows. The second drops what is left of a
// segment that ended with a marker.
int StartScan(ScanReader& reader, ScanSource source);
int SkipMarkers(ScanReader& reader);

// Makes sure that one MCU can be read from `position` on.
int PrepareMcu(ScanReader& reader);

// Negative once more has been read than the segment had.
inline int BitsLeft(const ScanReader& reader) { return reader.size * 8 - static_cast<int>(reader.position); }

// Bits of the data from the top down, a register's width of them: a 32-bit build would need two registers
// for 64.
using BitWord = std::conditional_t<sizeof(void*) >= sizeof(uint64_t), uint64_t, uint32_t>;

// The bits from a whole byte on.
inline BitWord WordAt(const ScanReader& reader, uint32_t byte) {
  BitWord word;
  std::memcpy(&word, &reader.bytes[byte], sizeof word);
  if constexpr (sizeof word == sizeof(uint64_t)) {
    return __builtin_bswap64(word);
  } else {
    return __builtin_bswap32(word);
  }
}

// The bits from a position on; all but the last 7 are valid.
inline BitWord PeekBits(const ScanReader& reader, uint32_t position) {
  return WordAt(reader, position / 8) << position % 8;
}

}  // namespace truv::jpeg
