// For the tests of the formats that no other program reads.

#pragma once

#include <algorithm>
#include <random>

#include "tests/support/harness.h"

namespace truv::test {

// FNV-1a. The values pinned with it come from the models of the formats in tests/codec/models, which were
// written apart from the library.
inline uint32_t Fingerprint(const Bytes& bytes) {
  uint32_t hash = 2166136261;
  for (const uint8_t byte : bytes) hash = (hash ^ byte) * 16777619;
  return hash;
}

// Rows of 1-bit pixels, one to a byte.
using BitRows = std::vector<Bytes>;

inline Bytes PackBitRow(const Bytes& pixels) {
  Bytes packed((pixels.size() + 7) / 8);
  for (size_t x = 0; x < pixels.size(); ++x) packed[x / 8] |= pixels[x] << (7 - x % 8);
  return packed;
}

// Each row is the one before with fewer than `max_blots` short runs painted over it, and now and then a long
// one.
inline BitRows Blots(int width, int height, unsigned max_blots, unsigned seed) {
  std::minstd_rand random(seed);
  BitRows rows;
  Bytes row(width, 1);
  for (int y = 0; y < height; ++y) {
    for (int n = random() % max_blots; n > 0; --n) {
      const int x = random() % width, length = 1 + random() % 6;
      std::fill_n(&row[x], std::min(length, width - x), random() % 2);
    }
    if (random() % 8 == 0) {
      const int x = random() % width;
      std::fill_n(&row[x], width - x, random() % 2);
    }
    rows.push_back(row);
  }
  return rows;
}

inline BitRows BitNoise(int width, int height, unsigned seed) {
  std::minstd_rand random(seed);
  BitRows rows(height, Bytes(width));
  for (Bytes& row : rows) std::ranges::generate(row, [&] { return random() % 2; });
  return rows;
}

}  // namespace truv::test
