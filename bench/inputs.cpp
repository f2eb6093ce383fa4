/*
 * Computes the benchmark's pictures from pixel coordinates and fixed seeds, with no stored random
 * state. A hash feeds smooth noise and letter shapes, which the two makers turn into 24-bit and
 * 1-bit rows. The digest condenses the bytes, so that separate programs can compare their
 * pictures.
 */
#include "bench/inputs.h"

#include <algorithm>
#include <cmath>

namespace truv::bench {
namespace {

uint32_t Hash(uint32_t x, uint32_t y, uint32_t seed) {
  uint32_t value = x * 0x9E3779B1 ^ y * 0x85EBCA77 ^ seed * 0xC2B2AE3D;
  value = (value ^ value >> 15) * 0x2C1B3C6D;
  return value ^ value >> 13;
}

// -1..1, varying smoothly over `scale` pixels.
float Noise(int x, int y, int scale, uint32_t seed) {
  const auto corner = [&](int dx, int dy) {
    // Maps 0..511 to -1 up to just under 1: 384 gives 0.5. Adjoining cells hash the same corners,
    // so the noise has no seams.
    return Hash(x / scale + dx, y / scale + dy, seed) % 512 / 256.0f - 1;
  };
  const float across = 1.0f * (x % scale) / scale, down = 1.0f * (y % scale) / scale;
  return std::lerp(std::lerp(corner(0, 0), corner(1, 0), across),
                   std::lerp(corner(0, 1), corner(1, 1), across), down);
}

// Whether a point of a letter's 40 x 56 cell is inked. The bits of `letter` choose a bowl, stems and bars.
bool IsInk(uint32_t letter, int x, int y) {
  const float ring = std::hypot((x - 18) / 15.0f, (y - 36) / 18.0f);
  // Without bit 1 only the upper half stays, an arch instead of a closed bowl.
  const bool bowl = ring > 0.65f && ring < 1 && (letter & 1 || y < 36);
  const bool left = letter & 2 && x >= 3 && x < 9 && y >= (letter & 4 ? 0 : 18);
  const bool right = letter & 8 && x >= 27 && x < 33 && y >= 18;
  const bool bar = letter & 16 && x >= 3 && x < 33 && y >= 33 && y < 37;
  return bowl || left || right || bar;
}

}  // namespace

Image MakePhotograph(int width, int height) {
  Image image = {width, height, 24, std::vector<uint8_t>(size_t{3} * width * height)};
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const float texture = 30 * Noise(x, y, 64, 1) + 16 * Noise(x, y, 16, 2) + 10 * Noise(x, y, 4, 3);
      const uint32_t region = Noise(x, y, 256, 4) + texture / 200 > 0 ? 10 : 20;
      for (int c = 0; c < 3; ++c) {
        // The sum can fall to about -6 (120 - 56 - 70), and converting a negative float to a byte
        // is undefined, hence the clamp.
        const float level = 120 + texture + 70 * Noise(x, y, 512, region + c) + Hash(x, y, c) % 5;
        image.row(y)[3 * x + c] = static_cast<uint8_t>(std::clamp(level, 0.0f, 255.0f));
      }
    }
  }
  return image;
}

Image MakeTextPage(int width, int height) {
  constexpr int kPitch = 40, kLeading = 100, kLetterHeight = 56;
  Image page = {width, height, 1, std::vector<uint8_t>((width + 7) / 8 * size_t{1} * height)};
  for (int y = height / 12; y < height - height / 12; ++y) {
    if (y % kLeading >= kLetterHeight) continue;
    for (int x = width / 10; x < width - width / 10; ++x) {
      // Cells count from the picture's edge, not the margin: at width 4960 the text starts at x =
      // 496, 16 pixels into a letter.
      const uint32_t letter = Hash(x / kPitch, y / kLeading, 5);
      const int wobble = Hash(x / kPitch, y, 6) % 4 == 0;
      if ((letter >> 8) % 6 != 0 && IsInk(letter, x % kPitch + wobble, y % kLeading)) {
        // The leftmost pixel is the top bit: x = 10 sets 0x20 in byte 1.
        page.row(y)[x / 8] |= 0x80 >> x % 8;
      }
    }
  }
  return page;
}

uint64_t Digest(const Image& image) {
  uint64_t digest = 0xCBF29CE484222325;  // FNV-1a
  for (const uint8_t byte : image.bytes) digest = (digest ^ byte) * 0x100000001B3;
  return digest;
}

}  // namespace truv::bench
