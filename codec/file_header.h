// The header and the trailer that the own JPEG-based file and the 1-bit file share. See docs/formats.md.

#pragma once

#include <array>
#include <optional>

#include "formats/format.h"

namespace truv {

inline constexpr std::array<char, 4> kCodecFileMagic = {'T', 'R', 'U', 'V'};
inline constexpr std::string_view kCodecMagicText(kCodecFileMagic.data(), kCodecFileMagic.size());

// CodecFileHeader.extra_block
inline constexpr uint8_t kExtraPalette = 1;
inline constexpr uint8_t kExtraStamp = 16;

// CodecFileHeader.coding_flags; without a sampling bit, the sampling is 2x1.
inline constexpr uint8_t kCodedHalfHeight = 0x80;
inline constexpr uint8_t kCodedGray = 0x40;
inline constexpr uint8_t kCoded1x1 = 0x20;
inline constexpr uint8_t kCoded2x2 = 0x10;

// CodecFileHeader.orientation
inline constexpr uint8_t kFirstRowTop = 0x20;

// As it lies in the file.
struct CodecFileHeader {
  std::array<char, 4> magic = kCodecFileMagic;
  uint8_t reserved4 = 0;
  uint8_t extra_block = 0;
  uint8_t coding_flags = 0;
  std::array<uint8_t, 9> reserved7 = {};
  uint16_t width = 0;
  uint16_t height = 0;  // the rows that are coded
  uint8_t bpp = 0;      // 1 marks the 1-bit file
  uint8_t orientation = 0;
  uint16_t quality = 0;  // in the 1-bit file, the coding mode
};

inline constexpr int kCodecTrailerSize = 12;

struct CodecFileTrailer {
  Resolution resolution;
  int extra1, extra2;
};

inline int ViewOf(const CodecFileHeader& header) {
  return header.orientation & kFirstRowTop ? VIEW_TOP_DOWN : VIEW_BOTTOM_UP;
}

inline std::span<const uint8_t> BytesOf(const CodecFileHeader& header) {
  return {reinterpret_cast<const uint8_t*>(&header), sizeof header};
}

// ERR_READ for a short file, ERR_UNKNOWN_FORMAT for another magic.
int ReadCodecFileHeader(ByteReader& in, CodecFileHeader& header);

// Looks at the end of a file whose header has been read, and stays there.
std::optional<CodecFileTrailer> ReadCodecFileTrailer(ByteReader& in);

}  // namespace truv
