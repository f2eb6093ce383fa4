// The colour spaces that other areas use too.

#pragma once

#include "kernel/pixel.h"

namespace truv {

struct Hsv {
  uint8_t h, s, v;  // the hue has 256 steps to the turn
};

// The hue is the share that the second of the two larger channels has in their sum, within a 120-degree
// sector: red to green, green to blue, or blue to red.
constexpr Hsv ToHsv(Rgb color) {
  const uint8_t low = std::min({color.r, color.g, color.b}), high = std::max({color.r, color.g, color.b});
  if (low == high) return {0, 0, high};

  constexpr int kSector = 120 * 256;
  const int r = color.r - low, g = color.g - low, b = color.b - low;
  const int hue = b == 0   ? g * kSector / (r + g)
                  : r == 0 ? b * kSector / (g + b) + kSector
                           : r * kSector / (b + r) + 2 * kSector;
  return {static_cast<uint8_t>((hue + 180) / 360), static_cast<uint8_t>((high - low) * 255 / high), high};
}

constexpr Rgb ToRgb(Hsv color) {
  const int degrees = color.h * 360 >> 8;
  const int sector = degrees == 0 ? 0 : (degrees - 1) / 120, angle = degrees - 120 * sector;
  const int low = (255 - color.s) * color.v / 255, range = color.v - low;
  const int first = angle <= 60 ? color.v : low + range * (120 - angle) / angle;
  const int second = angle <= 60 ? low + range * angle / (120 - angle) : color.v;
  return sector == 0   ? MakeRgb(first, second, low)
         : sector == 1 ? MakeRgb(low, first, second)
                       : MakeRgb(second, low, first);
}

struct Cmyk {
  uint8_t c, m, y, k;
};

constexpr Cmyk ToCmyk(Rgb color) {
  const uint8_t high = std::max({color.r, color.g, color.b});
  const Rgb inks = MakeRgb(high - color.r, high - color.g, high - color.b);
  return {inks.r, inks.g, inks.b, static_cast<uint8_t>(255 - high)};
}

constexpr Rgb ToRgb(Cmyk color) {
  const int paper = 255 - color.k;
  return {ClampToByte(paper - color.c), ClampToByte(paper - color.m), ClampToByte(paper - color.y)};
}

}  // namespace truv
