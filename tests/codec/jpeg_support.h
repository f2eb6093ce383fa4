// Compressing to memory and recording a decompression, for the tests of the JPEG codec.

#pragma once

#include "tests/support/pictures.h"

namespace truv::test {

inline Bytes Slice(const Bytes& bytes, size_t first, size_t count) {
  first = std::min(first, bytes.size());
  return {bytes.begin() + first, bytes.begin() + std::min(first + count, bytes.size())};
}

inline Bytes Join(std::initializer_list<Bytes> parts) {
  Bytes all;
  for (const Bytes& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

inline Bytes Text(std::string_view text) { return {text.begin(), text.end()}; }

// Where a JFIF file has the segment with this marker.
inline size_t FindSegment(const Bytes& file, int marker) {
  size_t at = 2;
  while (file.at(at + 1) != marker) at += 2 + file.at(at + 2) * 256 + file.at(at + 3);
  return at;
}

// ---- Streams made by hand ----

inline Bytes Segment(uint8_t marker, const Bytes& data) {
  return Join(
      {{0xFF, marker, static_cast<uint8_t>((data.size() + 2) >> 8), static_cast<uint8_t>(data.size() + 2)},
       data});
}

inline Bytes QuantTable(uint8_t slot, uint8_t step) { return Join({{slot}, Bytes(64, step)}); }

// A Huffman table of class and slot `id` whose codes have 8 bits: 0, 1, 2 ... for the symbols in turn.
inline Bytes EightBitCodes(uint8_t id, const Bytes& symbols) {
  return Join({{id}, Bytes(7), {static_cast<uint8_t>(symbols.size())}, Bytes(8), symbols});
}

// A DC value has size 8 (code 1) or is absent (code 0), and code 0 ends a block.
inline const Bytes kHuffmanTables =
    Segment(0xC4, Join({EightBitCodes(0x00, {0, 8}), EightBitCodes(0x10, {0})}));

// Bits written as '0' and '1', with spaces between them as wished, filled up with ones to a whole byte.
inline Bytes PackedBits(std::string_view bits) {
  Bytes bytes;
  int count = 0;
  for (const char bit : bits) {
    if (bit == ' ') continue;
    if (count++ % 8 == 0) bytes.push_back(0xFF);
    if (bit == '0') bytes.back() &= ~(0x80 >> (count - 1) % 8);
  }
  return bytes;
}

// A flat block, 128..254 steps above or below the one before, or like it.
inline Bytes Flat(int step) {
  return step == 0 ? Bytes{0, 0} : Bytes{1, static_cast<uint8_t>(step < 0 ? step - 1 : step), 0};
}

struct Stream {
  uint8_t width = 8;
  uint8_t height = 8;
  Bytes samplings = {0x11};
  Bytes tables = Segment(0xDB, QuantTable(0, 2));  // a step is a quarter of a level
  Bytes scan = Flat(0);
  Bytes huffman = kHuffmanTables;

  Bytes Build() const {
    const auto count = static_cast<uint8_t>(samplings.size());
    Bytes frame = {8, 0, height, 0, width, count}, header = {count};
    for (uint8_t i = 0; i < count; ++i) {
      frame = Join({frame, {i, samplings[i], i > 0}});
      header = Join({header, {i, static_cast<uint8_t>(i > 0 ? 0x11 : 0)}});
    }
    return Join({{0xFF, 0xD8},
                 tables,
                 huffman,
                 Segment(0xC0, frame),
                 Segment(0xDA, Join({header, {0, 63, 0}})),
                 scan,
                 {0xFF, 0xD9}});
  }
};

// ---- Our own streams ----

inline Bitmap GrayBitmap(const Picture& picture) {
  Bitmap bitmap = MakeBitmap(picture, {24, VIEW_TOP_DOWN});
  EXPECT_EQ(TR_GrayScaleBitmap(&bitmap), SUCCESS);
  return bitmap;
}

// Colours that change slowly enough to survive any sampling, and differ from top to bottom.
inline Picture Gradient(int width, int height) {
  return Draw(width, height, [](int x, int y) { return RGB(20 + 2 * x, 230 - 3 * y, 60 + x + y); });
}

struct Output {
  Bytes bytes;
  std::vector<UINT> blocks;
  Bytes buffer = Bytes(100);
  int answer = SUCCESS;
};

inline int WINAPI Collect(BitmapHandle*, void* buffer, UINT count, void* user) {
  Output& output = *static_cast<Output*>(user);
  output.bytes.insert(output.bytes.end(), static_cast<BYTE*>(buffer), static_cast<BYTE*>(buffer) + count);
  output.blocks.push_back(count);
  return output.answer;
}

inline int Start(BitmapHandle& bitmap, Output& output, int type, int quality, int rows_per_call = 16) {
  return TR_StartCompressBuffer(&bitmap, Collect, rows_per_call * bitmap.Width * (bitmap.BitsPerPixel / 8),
                                static_cast<UINT>(output.buffer.size()), output.buffer.data(), type, quality,
                                &output);
}

// Hands every stored row to the run that was started, `rows_per_call` at a time.
inline void GiveAllRows(Bitmap& bitmap, int rows_per_call = 16) {
  for (int first = 0; first < bitmap.Height; first += rows_per_call) {
    Bytes rows;
    for (int y = first; y < std::min(first + rows_per_call, bitmap.Height); ++y) {
      rows = Join({rows, RowOf(bitmap, y)});
    }
    EXPECT_EQ(TR_CompressBuffer(rows.data()), SUCCESS);
  }
}

// The stored rows, through the three buffer calls.
inline Output Compress(Bitmap&& bitmap, int type, int quality, int rows_per_call = 16) {
  Output output;
  EXPECT_EQ(Start(bitmap, output, type, quality, rows_per_call), SUCCESS);
  GiveAllRows(bitmap, rows_per_call);
  EXPECT_EQ(TR_EndCompressBuffer(), SUCCESS);
  return output;
}

inline Bytes Compress(const Picture& picture, int type, int quality) {
  return Compress(MakeBitmap(picture, {24, VIEW_TOP_DOWN}), type, quality).bytes;
}

inline int Load(const Bytes& file, Bitmap& bitmap, int bpp = 0) {
  return TR_LoadBitmapMemory(file.data(), &bitmap, bpp, ORDER_ANY, static_cast<LONG>(file.size()));
}

inline Picture Shown(const Bytes& file) {
  Bitmap bitmap;
  EXPECT_EQ(Load(file, bitmap), SUCCESS);
  return bitmap.Flags & BMF_ALLOCATED ? PictureOf(bitmap) : Picture{};
}

struct Decoded {
  Bitmap bitmap;
  size_t stride = 0;
  std::vector<Bytes> rows;
  std::vector<int> batches;
  int result = 0;
};

struct DecodeOptions {
  int bpp = 24;
  int order = ORDER_RGB;
  int align = 0;
};

inline int WINAPI RecordRows(BitmapHandle*, void* rows, int count, void* user) {
  Decoded& decoded = *static_cast<Decoded*>(user);
  decoded.batches.push_back(count);
  for (auto* row = static_cast<BYTE*>(rows); count-- > 0; row += decoded.stride) {
    decoded.rows.emplace_back(row, row + decoded.stride);
  }
  return SUCCESS;
}

inline Decoded Decompress(const Bytes& file, int width, int height, DecodeOptions options = {}) {
  Decoded decoded;
  TR_InitBitmap(&decoded.bitmap, width, height, options.bpp);
  decoded.bitmap.Order = options.order;
  const int unit = std::max(options.align, 1);
  decoded.stride = (width * (options.bpp <= 8 ? 1 : options.bpp == 32 ? 4 : 3) + unit - 1) / unit * unit;
  decoded.result = TR_DecompressMemory(file.data(), &decoded.bitmap, RecordRows, options.bpp, &decoded,
                                       options.align, static_cast<LONG>(file.size()));
  return decoded;
}

}  // namespace truv::test
