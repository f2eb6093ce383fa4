// The quarter turn. A band of source rows, few enough to stay in the cache, becomes a strip of columns.

#include "kernel/rows.h"
#include "process/geometry.h"

namespace truv {
namespace {

template <int Bpp>
struct Band {
  // A unit is the least number of whole bytes that holds whole pixels.
  static constexpr int kUnitPixels = Bpp < 8 ? 8 / Bpp : 1;
  static constexpr int kUnitBytes = Bpp < 8 ? 1 : Bpp / 8;
  static constexpr int kRows = Bpp < 8 ? 256 : 64;

  // A 24-bit pixel moves as four bytes, so the rows and the tile have one to spare.
  using Tile = uint8_t[kUnitPixels][kRows * Bpp / 8 + 1];
};

// Keeps the rows of a band from all falling into the same cache sets.
constexpr int kCacheLine = 64;

// Transposes 8 x 8 bits, the first row in the highest byte, by swapping ever larger blocks.
constexpr uint64_t TransposeBits(uint64_t bits) {
  const auto swap = [&](uint64_t mask, int distance) {
    const uint64_t differing = (bits ^ bits >> distance) & mask;
    bits ^= differing | differing << distance;
  };
  swap(0x00AA00AA00AA00AA, 7);
  swap(0x0000CCCC0000CCCC, 14);
  swap(0x00000000F0F0F0F0, 28);
  return bits;
}

// Turns a column of units, from `in` down, into rows of `units` units.
template <int Bpp>
void TransposeColumn(const uint8_t* in, size_t stride, int units, typename Band<Bpp>::Tile& tile) {
  for (int i = 0; i < units; ++i, in += Band<Bpp>::kUnitPixels * stride) {
    if constexpr (Bpp == 1) {
      uint64_t bits = 0;
      for (int row = 0; row < 8; ++row) bits = bits << 8 | in[row * stride];
      bits = TransposeBits(bits);
      for (int row = 0; row < 8; ++row) tile[row][i] = static_cast<uint8_t>(bits >> (56 - 8 * row));
    } else if constexpr (Bpp == 4) {
      tile[0][i] = (in[0] & 0xF0) | in[stride] >> 4;
      tile[1][i] = static_cast<uint8_t>(in[0] << 4 | (in[stride] & 0x0F));
    } else {
      std::memcpy(&tile[0][i * (Bpp / 8)], in, Bpp == 24 ? 4 : Bpp / 8);
    }
  }
}

// Writes the `rows` rows of a band as the target's columns from `column` on.
template <int Bpp>
int PutStrip(const uint8_t* band, size_t stride, int rows, BitmapHandle& target, int column, bool downwards) {
  using B = Band<Bpp>;
  const auto units = static_cast<int>(DivideRoundingUp(rows, B::kUnitPixels));
  const int bytes = units * B::kUnitBytes;
  typename B::Tile tile;
  for (int x = 0; x < target.Height; ++x) {
    if (x % B::kUnitPixels == 0) {
      TransposeColumn<Bpp>(band + x / B::kUnitPixels * B::kUnitBytes, stride, units, tile);
    }
    const int y = downwards ? x : target.Height - 1 - x;
    const int written = TR_PutBitmapRowCol(&target, tile[x % B::kUnitPixels], y, column, bytes);
    if (written != bytes) return written < 0 ? written : ERR_WRITE;
  }
  return SUCCESS;
}

// `clockwise` is as the rows are stored.
template <int Bpp>
int TurnRows(BitmapHandle& source, BitmapHandle& target, bool clockwise, ProgressRange range) {
  using B = Band<Bpp>;
  const int64_t stride = RoundUp(source.BytesPerLine + 1, 2 * kCacheLine) + kCacheLine;
  Buffer<> band;
  TRY(band.Allocate(stride * RoundUp(std::min(source.Height, B::kRows), B::kUnitPixels)));
  BitmapRows from(source);
  const BitmapAccess access(target);
  TRY(from.status);
  TRY(access.status());

  return ForEachRow(source.Height, range, [&](int column) {
    const int index = column % B::kRows;
    uint8_t* row = band.data() + index * stride;
    std::memcpy(row, FetchRow(from, clockwise ? source.Height - 1 - column : column), source.BytesPerLine);
    TRY(from.status);
    if (index + 1 < B::kRows && column + 1 < source.Height) return SUCCESS;
    std::fill(row + stride, band.end(), 0);
    return PutStrip<Bpp>(band.data(), stride, index + 1, target, column - index, clockwise);
  });
}

}  // namespace

int RotateBitmap90(BitmapHandle& source, ScratchBitmap& turned, Turn turn, ProgressRange range) {
  TRY(InitBitmapLike(turned.bitmap, source, source.Height, source.Width, source.BitsPerPixel));
  const bool clockwise = (turn == Turn::kClockwise) != IsBottomUp(source);
  return WithDepth(source.BitsPerPixel,
                   [&]<int Bpp>() { return TurnRows<Bpp>(source, turned.bitmap, clockwise, range); });
}

}  // namespace truv
