/*
 * Checks whether a frame can be coded and supplies the standard tables to code it with. The AC
 * Huffman tables are completed at compile time from their shorter codes, and SetStandardTables
 * copies them into the frame beside quantiser steps scaled by a factor. CheckFrame and
 * CheckDecodableFrame share one routine and differ only in whether a step of zero is refused.
 * StartEncoder runs CheckFrame before it derives anything from the tables.
 */
#include "codec/jpeg/frame.h"

#include <truv.h>

#include <algorithm>

namespace truv::jpeg {
namespace {

using BaseTable = uint8_t[kBlockSide][kBlockSide];

// Tables K.1 and K.2.
constexpr BaseTable kLuminanceSteps = {
    {16, 11, 10, 16, 24, 40, 51, 61},     {12, 12, 14, 19, 26, 58, 60, 55},
    {14, 13, 16, 24, 40, 57, 69, 56},     {14, 17, 22, 29, 51, 87, 80, 62},
    {18, 22, 37, 56, 68, 109, 103, 77},   {24, 35, 55, 64, 81, 104, 113, 92},
    {49, 64, 78, 87, 103, 121, 120, 101}, {72, 92, 95, 98, 112, 100, 103, 99},
};
constexpr BaseTable kChrominanceSteps = {
    {17, 18, 24, 47, 99, 99, 99, 99}, {18, 21, 26, 66, 99, 99, 99, 99}, {24, 26, 56, 99, 99, 99, 99, 99},
    {47, 66, 99, 99, 99, 99, 99, 99}, {99, 99, 99, 99, 99, 99, 99, 99}, {99, 99, 99, 99, 99, 99, 99, 99},
    {99, 99, 99, 99, 99, 99, 99, 99}, {99, 99, 99, 99, 99, 99, 99, 99},
};

// Tables K.3 and K.4.
constexpr HuffmanSpec kLuminanceDc = {{0, 1, 5, 1, 1, 1, 1, 1, 1}, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}};
// Both DC tables list sizes 0 to 11 in the same order, so only the code lengths differ.
constexpr HuffmanSpec kChrominanceDc = {{0, 3, 1, 1, 1, 1, 1, 1, 1, 1, 1}, kLuminanceDc.symbols};

// In the two AC tables, every symbol without a shorter code has one of 16 bits, in ascending order.
constexpr HuffmanSpec WithLongestCodes(HuffmanSpec spec) {
  constexpr int kMaxRun = 15, kMaxSize = 10;
  const auto listed = spec.symbols.begin() + std::accumulate(spec.counts.begin(), spec.counts.end(), 0);
  for (int run = 0; run <= kMaxRun; ++run) {
    for (int size = 1; size <= kMaxSize; ++size) {
      const uint8_t symbol = run << 4 | size;
      // The last count is also the write index, so the lists above must leave it at 0. The search
      // stops at `listed`, which covers the shorter codes alone. For luminance 37 symbols are
      // listed and 125 are appended: 16 runs x 10 sizes, plus 0x00 and 0xF0, makes 162.
      if (std::find(spec.symbols.begin(), listed, symbol) == listed) listed[spec.counts.back()++] = symbol;
    }
  }
  return spec;
}

// Tables K.5 and K.6.
constexpr HuffmanSpec kLuminanceAc =
    WithLongestCodes({{0, 2, 1, 3, 3, 2, 4, 3, 5, 5, 4, 4, 0, 0, 1},
                      {0x01, 0x02, 0x03, 0x00, 0x04, 0x11, 0x05, 0x12, 0x21, 0x31, 0x41, 0x06, 0x13,
                       0x51, 0x61, 0x07, 0x22, 0x71, 0x14, 0x32, 0x81, 0x91, 0xA1, 0x08, 0x23, 0x42,
                       0xB1, 0xC1, 0x15, 0x52, 0xD1, 0xF0, 0x24, 0x33, 0x62, 0x72, 0x82}});
constexpr HuffmanSpec kChrominanceAc = WithLongestCodes(
    {{0, 2, 1, 2, 4, 4, 3, 4, 7, 5, 4, 4, 0, 1, 2},
     {0x00, 0x01, 0x02, 0x03, 0x11, 0x04, 0x05, 0x21, 0x31, 0x06, 0x12, 0x41, 0x51, 0x07, 0x61,
      0x71, 0x13, 0x22, 0x32, 0x81, 0x08, 0x14, 0x42, 0x91, 0xA1, 0xB1, 0xC1, 0x09, 0x23, 0x33,
      0x52, 0xF0, 0x15, 0x62, 0x72, 0xD1, 0x0A, 0x16, 0x24, 0x34, 0xE1, 0x25, 0xF1}});

QuantTable ScaleQuantTable(const BaseTable& base, int factor) {
  QuantTable table;
  // The result is in zig-zag order, the base in rows. A factor of 50 keeps the base, and a larger
  // one quantises more coarsely: 16 becomes 8 at 25, while 10 at 5 gives 1 and is raised to 2.
  std::ranges::transform(kZigZag, table.begin(), [&](int place) {
    return std::clamp(base[place / kBlockSide][place % kBlockSide] * factor / 50, 2, 255);
  });
  return table;
}

int CheckFrameFor(const Frame& frame, bool compressing) {
  constexpr Sampling kSamplings[] = {k1x1, k2x1, k2x2, k4x1, k1x2};
  if (std::ranges::count(kSamplings, frame.sampling) == 0) return ERR_CODEC_SAMPLING;
  if (frame.width < 1 || frame.height < 1) return ERR_CODEC_NO_SIZE;
  for (const Component& component : std::span(frame.components).first(ComponentCount(frame))) {
    const bool has_zero_step = std::ranges::count(component.quant, 0) > 0;
    // A step of zero has no reciprocal to quantise with.
    if (!component.has_quant || (compressing && has_zero_step)) return ERR_CODEC_QUANT_TABLE;
    if (!IsUsable(component.dc)) return ERR_CODEC_DC_TABLE;
    if (!IsUsable(component.ac)) return ERR_CODEC_AC_TABLE;
  }
  return SUCCESS;
}

}  // namespace

bool IsUsable(const HuffmanSpec& spec) {
  // Codes still free at the current length; each one left over gives two at the next. Luminance DC
  // goes 2, 3, 1, 1 and so on. Below zero, the lengths ask for more codes than exist; leftovers
  // are accepted.
  int unused_codes = 1;
  for (const int count : spec.counts) {
    unused_codes = 2 * unused_codes - count;
    if (unused_codes < 0) return false;
  }
  return SymbolCount(spec) > 0 && SymbolCount(spec) <= std::ssize(spec.symbols);
}

// `custom` serves all three components unscaled and must be in zig-zag order, yet `factor` still
// has to be in range. On an error the frame is left untouched.
int SetStandardTables(Frame& frame, int factor, const QuantTable* custom) {
  if (factor < 1 || factor > 255) return ERR_CODEC_QFACTOR;
  auto& [y, cb, cr] = frame.components;
  y = {custom ? *custom : ScaleQuantTable(kLuminanceSteps, factor), kLuminanceDc, kLuminanceAc};
  cb = cr = {custom ? *custom : ScaleQuantTable(kChrominanceSteps, factor), kChrominanceDc, kChrominanceAc};
  return SUCCESS;
}

int CheckDecodableFrame(const Frame& frame) { return CheckFrameFor(frame, false); }
int CheckFrame(const Frame& frame) { return CheckFrameFor(frame, true); }

}  // namespace truv::jpeg
