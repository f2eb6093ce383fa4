// Rows and palettes that a file stores plane by plane. The planes of a row lie `stride` bytes apart,
// which is negative where the last comes first.

#pragma once

#include "formats/byte_writer.h"
#include "kernel/pixel.h"

namespace truv {

// Byte k of each pixel comes from plane k.
template <int Count>
void InterleavePlanes(const uint8_t* planes, ptrdiff_t stride, uint8_t* pixels, size_t width) {
  for (size_t x = 0; x < width; ++x) {
    for (int k = 0; k < Count; ++k) pixels[Count * x + k] = (planes + k * stride)[x];
  }
}

template <int Count>
void SeparatePlanes(const uint8_t* pixels, uint8_t* planes, ptrdiff_t stride, size_t width) {
  for (size_t x = 0; x < width; ++x) {
    for (int k = 0; k < Count; ++k) (planes + k * stride)[x] = pixels[Count * x + k];
  }
}

// Bit k of each 4-bit pixel comes from 1-bit plane k. Writes eight pixels at a time, so up to three bytes
// more than the row has.
inline void MergeBitPlanes(const uint8_t* planes, ptrdiff_t stride, uint8_t* pixels, size_t width) {
  // Moves bit n of a byte to bit 4n.
  const auto spread = [](uint32_t bits) {
    bits = (bits | bits << 12) & 0x000F000F;
    bits = (bits | bits << 6) & 0x03030303;
    return (bits | bits << 3) & 0x11111111;
  };
  for (size_t i = 0; i < (width + 7) / 8; ++i) {
    uint32_t eight = 0;
    for (int k = 0; k < 4; ++k) eight |= spread((planes + k * stride)[i]) << k;
    for (int n = 0; n < 4; ++n) pixels[4 * i + n] = static_cast<uint8_t>(eight >> (24 - 8 * n));
  }
}

inline constexpr BYTE RGBQUAD::*kColorPlanes[] = {&RGBQUAD::rgbRed, &RGBQUAD::rgbGreen, &RGBQUAD::rgbBlue};

// Reads the first of `count` colours that are stored as all their reds, then greens, then blues.
inline int ReadColorPlanes(ByteReader& in, std::span<RGBQUAD> colors, int count) {
  for (const auto plane : kColorPlanes) {
    for (RGBQUAD& color : colors) color.*plane = ReadByte(in);
    Skip(in, count - std::ssize(colors));
  }
  return in.status;
}

inline int WriteColorPlanes(ByteWriter& out, std::span<const RGBQUAD> colors) {
  for (const auto plane : kColorPlanes) {
    for (const RGBQUAD& color : colors) WriteByte(out, color.*plane);
  }
  return out.status;
}

}  // namespace truv
