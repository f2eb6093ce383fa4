// A baseline JPEG frame (T.81: sequential, 8-bit samples, Huffman coding): its geometry and its tables.

#pragma once

#include <array>
#include <cstdint>
#include <numeric>
#include <span>

#include "kernel/sizes.h"

namespace truv::jpeg {

inline constexpr int kMaxSide = 65535;  // a frame header has 16 bits for each
inline constexpr int kBlockSide = 8;
inline constexpr int kBlockSize = kBlockSide * kBlockSide;
inline constexpr int kMaxCodeLength = 16;
inline constexpr int kMaxMcuBlocks = 6;

inline constexpr uint8_t kMarkerPrefix = 0xFF;
inline constexpr uint8_t kEndOfImage = 0xD9;

// The two AC symbols that carry no coefficient.
inline constexpr int kEndOfBlock = 0x00;
inline constexpr int kSixteenZeros = 0xF0;

// The place in the block, row by row, of each coefficient of the coded sequence (T.81 figure A.6).
inline constexpr auto kZigZag = [] {
  std::array<uint8_t, kBlockSize> places = {};
  int next = 0;
  for (int diagonal = 0; diagonal < 2 * kBlockSide - 1; ++diagonal) {
    for (int step = 0; step <= diagonal; ++step) {
      const int row = diagonal % 2 ? step : diagonal - step, column = diagonal - row;
      if (row < kBlockSide && column < kBlockSide) places[next++] = row * kBlockSide + column;
    }
  }
  return places;
}();

using QuantTable = std::array<uint8_t, kBlockSize>;  // in zig-zag order

struct HuffmanSpec {
  std::array<uint8_t, kMaxCodeLength> counts;  // of the codes of 1 to 16 bits
  std::array<uint8_t, 256> symbols;
};

inline int SymbolCount(const HuffmanSpec& spec) {
  return std::accumulate(spec.counts.begin(), spec.counts.end(), 0);
}

// Whether the table has codes, and no more than its lengths and its symbols have room for.
bool IsUsable(const HuffmanSpec& spec);

// Calls `visit(symbol, code, length)` for the codes of a usable table, shortest first (T.81 annex C).
template <class Visit>
void GenerateHuffmanCodes(const HuffmanSpec& spec, Visit visit) {
  int next = 0, code = 0;
  for (int length = 1; length <= kMaxCodeLength; ++length, code *= 2) {
    for (int i = 0; i < spec.counts[length - 1]; ++i) visit(spec.symbols[next++], code++, length);
  }
}

struct Component {
  QuantTable quant;
  HuffmanSpec dc, ac;
  bool has_quant = true;  // false where a file names a table that it never gives
};

// The luminance blocks of an MCU. Each chrominance component has one.
struct Sampling {
  int across = 1;
  int down = 1;

  friend constexpr bool operator==(Sampling, Sampling) = default;
};

inline constexpr Sampling k1x1 = {1, 1}, k2x1 = {2, 1}, k2x2 = {2, 2}, k4x1 = {4, 1}, k1x2 = {1, 2};

struct Frame {
  int width = 0;
  int height = 0;
  bool gray = false;  // one component, sampled 1x1; otherwise Y, Cb and Cr
  Sampling sampling;
  int restart_interval = 0;  // in MCUs
  std::array<Component, 3> components = {};
};

inline int ComponentCount(const Frame& frame) { return frame.gray ? 1 : 3; }
inline int McuWidth(const Frame& frame) { return frame.sampling.across * kBlockSide; }
inline int McuHeight(const Frame& frame) { return frame.sampling.down * kBlockSide; }
inline int McusAcross(const Frame& frame) {
  return static_cast<int>(DivideRoundingUp(frame.width, McuWidth(frame)));
}

// Gives the components the tables of T.81 annex K, with the quantiser steps scaled by `factor` / 50, or
// with those of `custom`. ERR_CODEC_QFACTOR unless the factor is 1..255.
int SetStandardTables(Frame& frame, int factor, const QuantTable* custom);

// Whether the frame has a size, one of the five samplings and usable tables; else the ERR_CODEC_ code.
// A quantiser step of 0 leaves its coefficient out, as decoders of other makers do.
int CheckDecodableFrame(const Frame& frame);

// The same, and no quantiser step of 0, which a compression would divide by.
int CheckFrame(const Frame& frame);

}  // namespace truv::jpeg
