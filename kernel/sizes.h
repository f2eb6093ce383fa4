// Row and image sizes. They are computed in 64 bits, where no width, height and depth can overflow them.

#pragma once

#include <cstdint>

namespace truv {

// The largest block, row, image or file: byte counts travel through the interface as signed 32-bit values.
inline constexpr int64_t kMaxBytes = INT32_MAX;

constexpr bool IsIndexedDepth(int bpp) { return bpp == 1 || bpp == 4 || bpp == 8; }
constexpr bool IsDirectDepth(int bpp) { return bpp == 16 || bpp == 24 || bpp == 32; }
constexpr bool IsBitmapDepth(int bpp) { return IsIndexedDepth(bpp) || IsDirectDepth(bpp); }

// Palette entries at a depth; 0 for direct colour.
constexpr int ColorCount(int bpp) { return bpp <= 8 ? 1 << bpp : 0; }
constexpr int DepthForColors(int count) { return count <= 2 ? 1 : count <= 16 ? 4 : 8; }

constexpr int64_t DivideRoundingUp(int64_t value, int64_t divisor) { return (value + divisor - 1) / divisor; }
constexpr int64_t RoundUp(int64_t value, int64_t unit) { return DivideRoundingUp(value, unit) * unit; }

// The bytes that hold a row's pixels, without padding.
constexpr int64_t PackedRowBytes(int64_t width, int bpp) { return DivideRoundingUp(width * bpp, 8); }

// A row as a bitmap or DIB stores it, padded to four bytes.
constexpr int64_t ComputeBytesPerLine(int64_t width, int bpp) {
  return RoundUp(PackedRowBytes(width, bpp), 4);
}

// Whether an image's rows, and all of them together, stay within kMaxBytes.
constexpr bool ImageFits(int64_t width, int64_t height, int bpp) {
  if (width < 0 || width > INT32_MAX || height < 0 || height > INT32_MAX) return false;
  const int64_t row = ComputeBytesPerLine(width, bpp);
  return row <= kMaxBytes && row * height <= kMaxBytes;
}

}  // namespace truv
