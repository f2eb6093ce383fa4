// TIFF files and LZW strips, built by hand from TIFF 6.0.

#pragma once

#include <algorithm>
#include <map>
#include <numeric>
#include <random>
#include <span>
#include <string>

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

// One page of SHORT entries: the strips, the arrays, the directory; or with `strips_last` the arrays, the
// directory, and the strips at the end of the file. Unless `tags` say otherwise it is 2 x 2 and 8-bit grey;
// a tag without values is left out.
inline Bytes Tiff(Tags tags, const std::vector<Bytes>& strips, bool big_endian = false,
                  bool strips_last = false) {
  Tags defaults = {{kWidth, {2}}, {kLength, {2}}, {kBits, {8}}, {kPhotometric, {1}}};
  for (const Bytes& strip : strips) defaults[kByteCounts].push_back(static_cast<int>(strip.size()));
  const bool offsets_given = tags.contains(kOffsets);
  defaults[kOffsets].resize(strips.size());
  tags.merge(defaults);
  std::erase_if(tags, [](const auto& entry) { return entry.second.empty(); });

  Bytes data;  // the strips, back to back
  for (const Bytes& strip : strips) data.insert(data.end(), strip.begin(), strip.end());
  size_t array_bytes = 0;
  for (const auto& [tag, values] : tags) array_bytes += values.size() > 2 ? 2 * values.size() : 0;
  const size_t directory_bytes = 2 + 12 * tags.size() + 4;
  const int64_t arrays_at = strips_last ? 8 : 8 + std::ssize(data);
  if (!offsets_given) {
    size_t at = strips_last ? 8 + array_bytes + directory_bytes : 8;
    for (size_t i = 0; i < strips.size(); at += strips[i++].size()) tags[kOffsets][i] = static_cast<int>(at);
  }

  FileBuilder arrays, directory;
  directory.Numbers({std::ssize(tags)}, 2, big_endian);
  for (auto [tag, values] : tags) {
    directory.Numbers({tag, 3}, 2, big_endian).Numbers({std::ssize(values)}, 4, big_endian);
    if (values.size() > 2) directory.Numbers({arrays_at + std::ssize(arrays.bytes)}, 4, big_endian);
    if (values.size() == 1) values.push_back(0);
    for (const int value : values) (values.size() > 2 ? arrays : directory).Numbers({value}, 2, big_endian);
  }
  FileBuilder file;
  file.Text(big_endian ? "MM" : "II")
      .Numbers({42}, 2, big_endian)
      .Numbers({arrays_at + std::ssize(arrays.bytes)}, 4, big_endian);
  if (!strips_last) file.Add(data);
  file.Add(arrays.bytes).Add(directory.bytes).Zeros(4);
  return strips_last ? file.Add(data).bytes : file.bytes;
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
  uint32_t bits = 0;  // the low `count` of them are not yet out
  int count = 0;
  for (size_t k = 0; k < codes.size(); ++k) {
    const auto code = static_cast<uint32_t>(codes[k]);
    bits = older_kind ? bits | code << count : bits << widths[k] | code;
    for (count += widths[k]; count >= 8; count -= 8) {
      bytes.push_back(static_cast<uint8_t>(older_kind ? bits : bits >> (count - 8)));
      if (older_kind) bits >>= 8;
    }
  }
  if (count > 0) bytes.push_back(static_cast<uint8_t>(older_kind ? bits : bits << (8 - count)));
  return bytes;
}

// An LZW strip as a reader of TIFF 6.0 takes it: each code at the width that the next string to be defined
// calls for, counting the string that the code before it adds, up to the end code or until the bits run out
// or a code is no string.
struct LzwStripReading {
  std::vector<int> codes;  // the last is 257 where the strip ends with an end code
  size_t spelled = 0;      // bytes
  size_t size = 0;         // bytes, up to the end of the last code
};

inline LzwStripReading ReadLzwStrip(std::span<const uint8_t> strip) {
  LzwStripReading reading;
  std::vector<size_t> lengths(4096, 1);
  int width = 9, next = 258, previous = -1;
  for (size_t bit = 0; bit + width <= 8 * strip.size();) {
    int code = 0;
    for (int i = 0; i < width; ++i, ++bit) code = code << 1 | (strip[bit / 8] >> (7 - bit % 8) & 1);
    reading.codes.push_back(code);
    reading.size = (bit + 7) / 8;
    if (code == 257) break;
    if (code == 256) {
      width = 9, next = 258, previous = -1;
      continue;
    }
    if (previous >= 0 && next < 4096) lengths[next++] = lengths[previous] + 1;
    if (code >= next) break;
    reading.spelled += lengths[code];
    previous = code;
    width = std::min(width + (next == (1 << width) - 1), 12);
  }
  return reading;
}

// One row: random colours, then random greys of four levels.
inline Picture NoiseThenLevels(int width, int noisy) {
  std::minstd_rand random(width);
  return Draw(width, 1, [&](int x, int) -> COLORREF {
    if (x < noisy) return random() & 0xFFFFFF;
    const int level = random() % 4 * 85;
    return RGB(level, level, level);
  });
}

// Such rows, found by trying every width, whose last code has a reader add a string that needs wider codes,
// or (the one of noise alone) one that fills the table.
inline constexpr struct {
  int width, noisy, bpp;
} kLzwEdgeRows[] = {{342, 171, 8},  {346, 173, 8},    {1122, 561, 8}, {129, 64, 24},
                    {996, 498, 24}, {2326, 1163, 24}, {4001, 4001, 8}};

// The directories of a little-endian file, from its header on, with the values of their SHORT and LONG
// entries.
inline std::vector<Tags> TiffPages(const Bytes& file) {
  const auto number = [&](size_t at, int size) {
    size_t value = 0;
    for (int i = size; i-- > 0;) value = value << 8 | file.at(at + i);
    return value;
  };
  std::vector<Tags> pages;
  for (size_t at = number(4, 4); at != 0 && pages.size() < 100; at = number(at + 2 + 12 * number(at, 2), 4)) {
    Tags& tags = pages.emplace_back();
    for (size_t i = 0, count = number(at, 2); i < count; ++i) {
      const size_t entry = at + 2 + 12 * i, type = number(entry + 2, 2), values = number(entry + 4, 4);
      if (type != 3 && type != 4) continue;
      const int size = type == 3 ? 2 : 4;
      const size_t from = values * size <= 4 ? entry + 8 : number(entry + 8, 4);
      std::vector<int>& list = tags[static_cast<int>(number(entry, 2))];
      for (size_t k = 0; k < values; ++k) list.push_back(static_cast<int>(number(from + size * k, size)));
    }
  }
  return pages;
}

// A strip of an LZW page of a little-endian file. One without a byte count runs to the end of the file.
struct LzwPageStrip {
  std::span<const uint8_t> bytes;
  bool counted;      // by StripByteCounts
  size_t row_bytes;  // that its codes must spell
};

inline std::vector<LzwPageStrip> LzwStripsOf(const Bytes& file) {
  std::vector<LzwPageStrip> strips;
  for (Tags& page : TiffPages(file)) {
    if (page[kCompression] != std::vector<int>{kLzw}) continue;
    const size_t width = page[kWidth].at(0), height = page[kLength].at(0);
    const size_t rows_per_strip = page.contains(kRowsPerStrip) ? page[kRowsPerStrip].at(0) : height;
    const size_t samples = page.contains(kSamples) ? page[kSamples].at(0) : 1;
    const size_t row_bytes = (width * page[kBits].at(0) * samples + 7) / 8;
    const std::vector<int>& offsets = page[kOffsets];
    const std::vector<int>& counts = page[kByteCounts];
    for (size_t i = 0; i < offsets.size(); ++i) {
      const size_t at = std::min<size_t>(offsets[i], file.size());
      const size_t size = std::min(i < counts.size() ? counts[i] : file.size(), file.size() - at);
      const size_t rows = std::min(rows_per_strip, height - std::min(height, i * rows_per_strip));
      strips.push_back({std::span(file).subspan(at, size), i < counts.size(), row_bytes * rows});
    }
  }
  return strips;
}

// Every LZW strip of a file ends with an end code read as such by TIFF's rule, once its codes have spelled
// the rows that it holds, and takes its byte count whole where it has one.
inline testing::AssertionResult EndsEveryLzwStrip(const Bytes& file) {
  const std::vector<LzwPageStrip> strips = LzwStripsOf(file);
  if (strips.empty()) return testing::AssertionFailure() << "no LZW strip";
  for (size_t i = 0; i < strips.size(); ++i) {
    const auto& [bytes, counted, spelled] = strips[i];
    const LzwStripReading reading = ReadLzwStrip(bytes);
    const int last = reading.codes.empty() ? -1 : reading.codes.back();
    if (last != 257 || reading.spelled != spelled || (counted && reading.size != bytes.size())) {
      return testing::AssertionFailure()
             << "strip " << i << ": " << reading.codes.size() << " codes, the last " << last << ", spell "
             << reading.spelled << " bytes of " << spelled << " and take " << reading.size << " of "
             << bytes.size();
    }
  }
  return testing::AssertionSuccess();
}

// What codes spell, by TIFF 6.0: each code after the first since a clear code adds a string, the one before
// it and the first byte of its own, while there is room below 2^`widest` strings. A full table of 12-bit
// codes gains none until the next clear code.
inline Bytes SpellLzw(const std::vector<int>& codes, int widest = 12) {
  struct String {
    int prefix;  // -1 for none
    uint8_t last, first;
  };
  std::vector<String> table;
  const auto clear = [&] {
    table.resize(258);
    for (int i = 0; i < 256; ++i) table[i] = {-1, static_cast<uint8_t>(i), static_cast<uint8_t>(i)};
  };
  const auto spell = [&](int code, Bytes& row) {
    const size_t end = row.size();
    for (; code >= 0; code = table[code].prefix) row.push_back(table[code].last);
    std::reverse(row.begin() + static_cast<ptrdiff_t>(end), row.end());
  };
  clear();
  Bytes row;
  int previous = -1;
  for (const int code : codes) {
    if (code == 257) break;
    if (code == 256) {
      clear();
      previous = -1;
      continue;
    }
    const bool next = code == std::ssize(table);  // the string before it and its own first byte
    const uint8_t first = table.at(next ? previous : code).first;
    if (previous >= 0 && table.size() < size_t{1} << widest)
      table.push_back({previous, first, table[previous].first});
    spell(code, row);
    previous = code;
  }
  return row;
}

// The codes of earlier versions of this library, which went on to 13 bits and cleared the table when the
// next string would have been 8,190.
inline std::vector<int> ThirteenBitCodes(const Bytes& bytes) {
  std::map<std::pair<int, int>, int> table;
  std::vector<int> codes = {256};
  int prefix = bytes.at(0), next = 258;
  for (size_t i = 1; i < bytes.size(); ++i) {
    if (const auto found = table.find({prefix, bytes[i]}); found != table.end()) {
      prefix = found->second;
      continue;
    }
    codes.push_back(prefix);
    table[{prefix, bytes[i]}] = next++;
    prefix = bytes[i];
    if (next == 8190) {
      codes.push_back(256);
      table.clear();
      next = 258;
    }
  }
  codes.insert(codes.end(), {prefix, 257});
  return codes;
}

// A clear code and the literals that fill a table of 12-bit codes: 3,838 in TIFF's kind of stream, whose
// codes would widen when the next string is 4,095, and 3,839 in the older kind, where that is 4,096.
inline std::vector<int> FillingCodes(bool older_kind) {
  std::vector<int> codes = {256};
  for (int i = 0; i < (older_kind ? 3839 : 3838); ++i) codes.push_back(i * 7 % 251);
  return codes;
}

// `count` codes of strings that a full table of 12-bit codes holds, drawn with `seed`.
inline std::vector<int> FullTableCodes(int count, uint32_t seed) {
  std::vector<int> codes;
  for (int i = 0; i < count; ++i) {
    seed = seed * 1103515245 + 12345;
    const int code = seed >> 16 & 4095;
    codes.push_back(code == 256 || code == 257 ? code - 200 : code);
  }
  return codes;
}

inline std::vector<int> Joined(std::vector<int> codes, const std::vector<int>& more) {
  codes.insert(codes.end(), more.begin(), more.end());
  return codes;
}

// Strips of one row each whose tables of 12-bit codes fill up. Those that go on keep to 12 bits, or widen to
// `widest` 13.
struct FullTableCase {
  std::string name;
  bool older_kind;
  std::vector<std::vector<int>> strips;
  Bytes after = {};   // data that follows the last strip, beyond its size
  bool sized = true;  // by StripByteCounts
  int widest = 12;
  int short_by = 0;          // bytes by which each byte count falls short of its strip
  bool strips_last = false;  // after the directory, at the end of the file
};

inline std::vector<FullTableCase> FullTableCases() {
  std::vector<FullTableCase> cases;
  for (const bool older_kind : {false, true}) {
    const std::vector<int> filling = FillingCodes(older_kind);
    const auto add = [&](const std::string& name, const std::vector<int>& more, Bytes after = {},
                         bool sized = true) {
      cases.push_back({name, older_kind, {Joined(filling, more)}, std::move(after), sized});
    };
    for (int count = 0; count <= 500; ++count) {
      add("a clear code " + std::to_string(count) + " codes on",
          Joined(FullTableCodes(count, 2 * count + older_kind), {256, 7, 258, 257}));
    }
    for (int count = 0; count <= 40; ++count) {
      add("the end " + std::to_string(count) + " codes on", Joined(FullTableCodes(count, 3 * count), {257}));
    }
    add("no end code", {});
    for (const int count : {1, 5, 30}) {
      const std::vector<int> codes = Joined(FullTableCodes(count, count), {257});
      add("zeros after the end " + std::to_string(count) + " codes on", codes, Bytes(64, 0));
      add("no size, zeros after the end " + std::to_string(count) + " codes on", codes, Bytes(64, 0), false);
      for (const bool sized : {false, true}) {
        cases.push_back({"at the end of the file, the end " + std::to_string(count) + " codes on",
                         older_kind,
                         {Joined(filling, codes)},
                         {},
                         sized,
                         12,
                         0,
                         true});
      }
    }
    cases.push_back({"no end code, at the end of the file", older_kind, {filling}, {}, false, 12, 0, true});

    // The decoder reads 8 KB of a strip at a time. With this lead the table fills up in the last bits of
    // them.
    const std::vector<int> widths = LzwWidths(filling, older_kind, 12);
    std::vector<int> lead((8192 * 8 - 2 - std::reduce(widths.begin(), widths.end())) / 9, 5);
    for (size_t i = 0; i < lead.size(); i += 200) lead[i] = 256;
    cases.push_back(
        {"a fill at the end of 8 KB",
         older_kind,
         {Joined(Joined(lead, filling), {4095, 258, 3000, 4094, 1000, 4095, 4095, 200, 256, 7, 258, 257})}});
  }
  // Read 13 bits at a time, the first codes after the fill give a clear code at once: 128 then 7 in TIFF's
  // kind of stream, a clear code then an even literal in the older kind.
  cases.push_back({"128 after the fill", false, {Joined(FillingCodes(false), {128, 7, 7, 7, 257})}});
  cases.push_back({"a clear code after the fill", true, {Joined(FillingCodes(true), {256, 6, 6, 6, 257})}});
  const std::vector<int> short_strip = Joined(FillingCodes(false), {2000, 257});
  cases.push_back({"two strips that end soon after the fill", false, {short_strip, short_strip}});
  return cases;
}

// A file of such strips, of 8-bit grey. The rows that they stand for are added to `rows`.
inline Bytes FullTableFile(const FullTableCase& test, std::vector<Bytes>& rows) {
  std::vector<Bytes> strips;
  std::vector<int> sizes;
  for (const std::vector<int>& codes : test.strips) {
    rows.push_back(SpellLzw(codes, test.widest));
    strips.push_back(LzwCodes(codes, test.older_kind, test.widest));
    sizes.push_back(static_cast<int>(strips.back().size()) - test.short_by);
  }
  strips.back().insert(strips.back().end(), test.after.begin(), test.after.end());
  const Tags tags = {{kWidth, {static_cast<int>(rows.back().size())}},
                     {kLength, {static_cast<int>(strips.size())}},
                     {kCompression, {kLzw}},
                     {kRowsPerStrip, {1}},
                     {kByteCounts, test.sized ? sizes : std::vector<int>{}}};
  return Tiff(tags, strips, false, test.strips_last);
}

// Single strips of codes from earlier versions of this library, which first widen to 13 bits from 0 to 40
// codes before their end code, or 1,000, in each layout that a reader may meet: with a byte count that is
// right or short by up to 3 bytes or without one, followed by the directory, by other data, or by the end of
// the file.
inline std::vector<FullTableCase> ThirteenBitCases() {
  uint32_t seed = 7;
  Bytes noise(7000);
  for (uint8_t& byte : noise) byte = static_cast<uint8_t>((seed = seed * 1103515245 + 12345) >> 23);
  const std::vector<int> all = ThirteenBitCodes(noise);
  std::vector<FullTableCase> cases;
  for (const bool older_kind : {false, true}) {
    const std::vector<int> widths = LzwWidths(all, older_kind, 13);
    const auto widened = std::ranges::find(widths, 13) - widths.begin();
    std::vector<int> leads(41);
    std::iota(leads.begin(), leads.end(), 0);
    leads.push_back(1000);
    for (const int lead : leads) {
      const std::vector<int> codes = Joined({all.begin(), all.begin() + widened + lead}, {257});
      const std::string name = "13 bits " + std::to_string(lead) + " codes before the end";
      for (const bool last : {false, true}) {
        const std::string where = last ? ", at the end of the file" : "";
        cases.push_back({name + ", no size" + where, older_kind, {codes}, {}, false, 13, 0, last});
        for (int short_by = 0; short_by <= 3; ++short_by) {
          cases.push_back({name + ", size " + std::to_string(short_by) + " short" + where,
                           older_kind,
                           {codes},
                           {},
                           true,
                           13,
                           short_by,
                           last});
        }
      }
      cases.push_back({name + ", zeros after", older_kind, {codes}, Bytes(64, 0), true, 13});
    }
  }
  return cases;
}

}  // namespace truv::test
