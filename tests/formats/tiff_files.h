// TIFF files and LZW strips, built by hand from TIFF 6.0.

#pragma once

#include <algorithm>
#include <map>

#include "tests/support/files.h"

namespace truv::test {

enum Tag {
  kWidth = 256,
  kLength,
  kBits,
  kCompression,
  kPhotometric = 262,
  kFillOrder = 266,
  kOffsets = 273,
  kOrientation,
  kSamples = 277,
  kRowsPerStrip,
  kByteCounts,
  kPlanar = 284,
  kPageName,
  kGrayUnit = 290,
  kPredictor = 317,
  kColorMap = 320,
  kTileWidth = 322,
};
inline constexpr int kLzw = 5, kPackBits = 32773;

using Tags = std::map<int, std::vector<int>>;

// One page of SHORT entries: the strips, the arrays, the directory. Unless `tags` say otherwise it is 2 x 2
// and 8-bit grey; a tag without values is left out.
inline Bytes Tiff(Tags tags, const std::vector<Bytes>& strips, bool big_endian = false) {
  FileBuilder body, directory;
  Tags defaults = {{kWidth, {2}}, {kLength, {2}}, {kBits, {8}}, {kPhotometric, {1}}};
  for (const Bytes& strip : strips) {
    defaults[kOffsets].push_back(static_cast<int>(8 + body.bytes.size()));
    defaults[kByteCounts].push_back(static_cast<int>(strip.size()));
    body.Add(strip);
  }
  tags.merge(defaults);
  std::erase_if(tags, [](const auto& entry) { return entry.second.empty(); });

  directory.Numbers({std::ssize(tags)}, 2, big_endian);
  for (auto [tag, values] : tags) {
    directory.Numbers({tag, 3}, 2, big_endian).Numbers({std::ssize(values)}, 4, big_endian);
    if (values.size() > 2) directory.Numbers({8 + std::ssize(body.bytes)}, 4, big_endian);
    if (values.size() == 1) values.push_back(0);
    for (const int value : values) (values.size() > 2 ? body : directory).Numbers({value}, 2, big_endian);
  }
  FileBuilder file;
  file.Text(big_endian ? "MM" : "II")
      .Numbers({42}, 2, big_endian)
      .Numbers({8 + std::ssize(body.bytes)}, 4, big_endian);
  return file.Add(body.bytes).Add(directory.bytes).Zeros(4).bytes;
}

// The width at which a decoder reads each code: TIFF's codes widen one code early, those of the older kind
// of stream when the table has run out of codes. `widest` is where they stop widening.
inline std::vector<int> LzwWidths(const std::vector<int>& codes, bool older_kind, int widest) {
  std::vector<int> widths;
  int width = 9, next = 257;
  for (const int code : codes) {
    widths.push_back(width);
    next = code == 256 ? 257 : next + 1;
    width = code == 256 ? 9 : std::min(width + (next == (1 << width) - !older_kind), widest);
  }
  return widths;
}

// Packs codes from the top bit of each byte down, or those of the older kind from the bottom bit up.
inline Bytes LzwCodes(const std::vector<int>& codes, bool older_kind = false, int widest = 13) {
  Bytes bytes;
  const std::vector<int> widths = LzwWidths(codes, older_kind, widest);
  for (size_t k = 0, used = 0; k < codes.size(); ++k) {
    for (int i = 0, width = widths[k]; i < width; ++i, ++used) {
      if (used % 8 == 0) bytes.push_back(0);
      bytes.back() |=
          older_kind ? (codes[k] >> i & 1) << used % 8 : (codes[k] >> (width - 1 - i) & 1) << (7 - used % 8);
    }
  }
  return bytes;
}

// A strip of one row whose table fills up at 12-bit codes, which then go on without a clear code, and the
// row that they stand for. `lead` codes of 9 bits come first.
struct LzwStrip {
  std::vector<int> codes;
  Bytes row;
  int full_at;  // the index of the code before which the table is full
};

inline LzwStrip FullTwelveBitTable(bool older_kind, int lead = 0) {
  LzwStrip strip;
  const auto literal = [&](int byte) {
    strip.codes.push_back(byte);
    strip.row.push_back(static_cast<uint8_t>(byte));
  };
  for (int i = 0; i < lead; ++i) i % 200 == 0 ? strip.codes.push_back(256) : literal(5);

  // Of 3,839 literals each but the first adds a string of two bytes: itself after the one before it. Then
  // the table holds codes 0 to 4,095. Codes of 13 bits would follow once the next code is 4,095, or 4,096
  // in the older kind.
  strip.codes.push_back(256);
  const size_t first = strip.row.size();
  strip.full_at = static_cast<int>(strip.codes.size()) + (older_kind ? 3839 : 3838);
  for (int i = 0; i < 3839; ++i) literal(i * 7 % 251);
  for (const int code : {4095, 258, 3000, 4094, 1000, 4095, 4095}) {
    strip.codes.push_back(code);
    strip.row.insert(strip.row.end(), {strip.row[first + code - 258], strip.row[first + code - 257]});
  }
  literal(200);
  strip.codes.insert(strip.codes.end(), {256, 7, 258, 257});  // and at 9 bits again
  strip.row.insert(strip.row.end(), {7, 7, 7});
  return strip;
}

}  // namespace truv::test
