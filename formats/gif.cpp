// GIF: a screen descriptor, colour tables, extension blocks, and images whose LZW-coded indexes are cut into
// sub-blocks of up to 255 bytes. Only the first image is read.

#include <bit>

#include "formats/format_table.h"
#include "formats/lzw_strings.h"

namespace truv {
namespace {

constexpr char kExtensionIntroducer = '!';
constexpr char kImageSeparator = ',';
constexpr char kTrailer = ';';

// Flags of the screen descriptor and of the image descriptor.
constexpr int kHasTable = 0x80;
constexpr int kInterlaced = 0x40;
constexpr int kTableSizeMask = 0x07;

constexpr int kMaxCodeWidth = 12;
constexpr int kMaxCodes = 1 << kMaxCodeWidth;
constexpr size_t kMaxBlock = 255;

// ---- Parsing ----

int TableSize(int flags) { return 2 << (flags & kTableSizeMask); }

// The table that `flags` announce, if any, replaces the one before.
int ReadColorTable(ByteReader& in, int flags, ImageDescription& image) {
  if (!(flags & kHasTable)) return in.status;
  image.color_count = TableSize(flags);
  image.bpp = DepthForColors(image.color_count);
  return ReadColors(in, std::span(image.colors).first(image.color_count), ORDER_RGB);
}

void SkipSubBlocks(ByteReader& in) {
  while (const int length = ReadByte(in)) Skip(in, length);
}

// Reads up to the coded data.
int ReadHeader(ByteReader& in, ImageDescription& image) {
  if (!ReadMagic(in, "GIF")) return ERR_UNKNOWN_FORMAT;
  Skip(in, 7);  // version, screen size
  const int screen_flags = ReadByte(in);
  if (Skip(in, 2) != SUCCESS) return ERR_UNKNOWN_FORMAT;  // background, aspect ratio
  image = {.format = FMT_GIF, .bpp = DepthForColors(TableSize(screen_flags))};
  TRY(ReadColorTable(in, screen_flags, image));

  int introducer;
  while ((introducer = ReadByte(in)) == kExtensionIntroducer) {
    Skip(in, 1);  // label
    SkipSubBlocks(in);
  }
  if (introducer != kImageSeparator) return ERR_READ;
  Skip(in, 4);  // position on the screen
  image.width = ReadLittle16(in);
  image.height = ReadLittle16(in);
  const int flags = ReadByte(in);
  image.interlaced = flags & kInterlaced;
  return ReadColorTable(in, flags, image);
}

// ---- Decoding ----

struct GifDecoder {
  // The contents of some sub-blocks, joined. Codes are fetched four bytes at a time.
  uint8_t coded[16 * kMaxBlock + 4];
  uint32_t bit_count;
  uint32_t bit;  // where the next code starts
  bool last_block_read;

  int clear_code;  // the end code is the next
  int next_code;
  int code_width;
  int previous;  // -1 after a clear code
  bool ended;
  LzwString strings[kMaxCodes];
};

void ClearStrings(GifDecoder& lzw) {
  lzw.next_code = lzw.clear_code + 2;
  lzw.code_width = std::bit_width(static_cast<unsigned>(lzw.clear_code));
  lzw.previous = -1;
}

// Returns whether there is another code.
bool ReadSubBlocks(ByteReader& in, GifDecoder& lzw) {
  size_t size = lzw.bit_count / 8 - lzw.bit / 8;
  std::memmove(lzw.coded, &lzw.coded[lzw.bit / 8], size);
  lzw.bit %= 8;
  while (!lzw.last_block_read && size + kMaxBlock + 4 <= sizeof lzw.coded) {
    const size_t length = ReadByte(in);
    size += ReadUpTo(in, std::span(&lzw.coded[size], length));
    lzw.last_block_read = length == 0;
  }
  lzw.bit_count = static_cast<uint32_t>(8 * size);
  return lzw.bit + lzw.code_width <= lzw.bit_count;
}

// Spells out strings up to `goal`, a clear or end code, or the end of `coded`. Returns how far it got.
uint8_t* DecodeCodes(GifDecoder& lzw, uint8_t* out, const uint8_t* goal) {
  // The state is kept in locals, which the stores through `out` cannot alias.
  const uint32_t bit_count = lzw.bit_count;
  const int clear_code = lzw.clear_code;
  uint32_t bit = lzw.bit;
  int next_code = lzw.next_code, width = lzw.code_width, previous = lzw.previous, code = 0;

  while (out < goal && bit + width <= bit_count) {
    code = GetValue<32>(&lzw.coded[bit / 8], 0) >> bit % 8 & ((1 << width) - 1);
    bit += width;
    if ((code & ~1) == clear_code) break;
    if (previous < 0) {
      if (code > clear_code) break;
    } else if (next_code < kMaxCodes) {
      code = std::min(code, next_code);
      AddLzwString(lzw.strings, next_code, previous, code);
      if (++next_code == 1 << width && width < kMaxCodeWidth) ++width;
    }
    out = SpellLzwString(lzw.strings, code, out);
    previous = std::exchange(code, 0);
  }

  lzw.bit = bit;
  lzw.next_code = next_code;
  lzw.code_width = width;
  lzw.previous = previous;
  if (code == clear_code) ClearStrings(lzw);
  lzw.ended = code > clear_code;  // the end code, or a string that cannot exist yet
  return out;
}

int ReadRows(ByteReader& in, RowSink& sink, GifDecoder& lzw, const ImageDescription& image) {
  const ptrdiff_t width = image.width;
  Buffer<> pixels;  // the last string of a row may reach far into the next ones
  TRY(pixels.Allocate(width + kMaxCodes + kLzwSlack));
  uint8_t *start = pixels.data(), *end = start;

  return DecodeRows(sink, [&](std::span<uint8_t> row) {
    if (end - start < width) {
      std::memmove(pixels.data(), start, end - start);
      end -= std::exchange(start, pixels.data()) - pixels.data();
    }
    while (end - start < width && !lzw.ended) {
      if (lzw.bit + lzw.code_width > lzw.bit_count && !ReadSubBlocks(in, lzw)) break;
      end = DecodeCodes(lzw, end, start + width);
    }
    const int count = static_cast<int>(std::min(end - start, width));
    if (count < width) std::ranges::fill(row, 0);
    PackIndexes(std::exchange(start, start + count), row.data(), count, image.bpp);
    return static_cast<size_t>(PackedRowBytes(count, image.bpp));
  });
}

// ---- Encoding ----

constexpr int kPixelBits = 8;
constexpr int kClearCode = 1 << kPixelBits;
constexpr int kEndCode = kClearCode + 1;
constexpr int kHashSize = 5003;  // a prime that the full table fills to 80 %
constexpr size_t kPacketSize = 254;

struct GifEncoder {
  int32_t keys[kHashSize];  // pixel << 12 | code of the string before it; -1 in a free slot
  uint16_t codes[kHashSize];
  int next_code;
  int code_width = kPixelBits + 1;
  int current = -1;  // the code of the pixels not yet put out

  uint32_t bits;
  int bit_count;
  uint8_t packet[kPacketSize];
  size_t packet_size;
};

void WritePacket(ByteWriter& out, GifEncoder& lzw) {
  if (lzw.packet_size == 0) return;
  WriteByte(out, static_cast<uint32_t>(lzw.packet_size));
  WriteBytes(out, std::span(lzw.packet, std::exchange(lzw.packet_size, 0)));
}

void PutBits(ByteWriter& out, GifEncoder& lzw, uint32_t value, int count) {
  lzw.bits |= value << lzw.bit_count;
  for (lzw.bit_count += count; lzw.bit_count >= 8; lzw.bit_count -= 8, lzw.bits >>= 8) {
    lzw.packet[lzw.packet_size++] = static_cast<uint8_t>(lzw.bits);
    if (lzw.packet_size == kPacketSize) WritePacket(out, lzw);
  }
}

void PutCode(ByteWriter& out, GifEncoder& lzw, int code) {
  PutBits(out, lzw, code, lzw.code_width);
  if (lzw.next_code >= 1 << lzw.code_width && lzw.code_width < kMaxCodeWidth) ++lzw.code_width;
}

void PutClearCode(ByteWriter& out, GifEncoder& lzw) {
  PutCode(out, lzw, kClearCode);
  std::ranges::fill(lzw.keys, -1);
  lzw.next_code = kEndCode + 1;
  lzw.code_width = kPixelBits + 1;
}

// The slot that holds the key, or else the one to put it in.
int FindSlot(const GifEncoder& lzw, int32_t key, int slot) {
  if (lzw.keys[slot] == key || lzw.keys[slot] < 0) return slot;
  const int step = slot == 0 ? 1 : kHashSize - slot;
  do {
    slot += slot < step ? kHashSize - step : -step;
  } while (lzw.keys[slot] != key && lzw.keys[slot] > 0);
  return slot;
}

void EncodePixels(ByteWriter& out, GifEncoder& lzw, std::span<const uint8_t> pixels) {
  const bool first = lzw.current < 0;
  int current = first ? pixels[0] : lzw.current;
  for (const int pixel : pixels.subspan(first)) {
    const int32_t key = pixel << kMaxCodeWidth | current;
    const int slot = FindSlot(lzw, key, pixel << 4 ^ current);
    if (lzw.keys[slot] == key) {
      current = lzw.codes[slot];
      continue;
    }
    PutCode(out, lzw, std::exchange(current, pixel));
    if (lzw.next_code < kMaxCodes) {
      lzw.keys[slot] = key;
      lzw.codes[slot] = static_cast<uint16_t>(lzw.next_code++);
    } else {
      PutClearCode(out, lzw);
    }
  }
  lzw.current = current;
}

void EndCodes(ByteWriter& out, GifEncoder& lzw) {
  if (lzw.current >= 0) PutCode(out, lzw, lzw.current);
  PutCode(out, lzw, kEndCode);
  PutBits(out, lzw, 0, 7);  // completes the last byte
  WritePacket(out, lzw);
  WriteByte(out, 0);
}

void WriteHeader(ByteWriter& out, const RowSource& source) {
  constexpr int kSevenBitColors = 0x60;
  const int width = source.description.Width, height = source.description.Height;
  WriteText(out, "GIF89a");
  // The logical screen (GIF89a, section 18) is the picture's own, since viewers show the image on a canvas
  // of the screen's size.
  WriteLittle16(out, width);
  WriteLittle16(out, height);
  WriteByte(out, kHasTable | kSevenBitColors | kTableSizeMask);
  WriteZeros(out, 2);  // background, aspect ratio
  WriteColors(out, ColorsOf(source), ORDER_RGB);

  WriteByte(out, kImageSeparator);
  for (const int field : {0, 0, width, height}) WriteLittle16(out, field);
  WriteByte(out, kTableSizeMask);
  WriteByte(out, kPixelBits);
}

}  // namespace

int GetGifFileInfo(ByteReader& in, FileInfoRecord& info) {
  ImageDescription image;
  TRY(ReadHeader(in, image));
  SetImageInfo(info, FMT_GIF, image.width, image.height, image.bpp);
  info.Order = ORDER_RGB;
  SetCompressionName(info, "LZW");
  return SUCCESS;
}

int ReadGifFile(ByteReader& in, RowSink& sink) {
  ImageDescription image;
  TRY(ReadHeader(in, image));
  const int pixel_bits = ReadByte(in);
  TRY(in.status);
  if (pixel_bits < 2 || pixel_bits >= kMaxCodeWidth) return ERR_UNKNOWN_FORMAT;

  Record<GifDecoder> lzw;
  TRY(lzw.Allocate());
  lzw->clear_code = 1 << pixel_bits;
  for (int i = 0; i < lzw->clear_code; ++i) lzw->strings[i] = LzwLiteral(i % ColorCount(image.bpp));
  ClearStrings(*lzw);
  if (sink.request.bpp <= 8) sink.request.order = ORDER_RGB;  // indexes have no order to choose
  TRY(BeginRows(sink, image));
  return ReadRows(in, sink, *lzw, image);
}

int SaveGifFile(const SaveRequest& request) {
  RowSource source;
  TRY(BeginSaveRows(source, request, {.depths = {8}}));
  Record<GifEncoder> lzw;
  TRY(lzw.Allocate());
  ByteWriter out;
  TRY(Create(out, request.name));
  WriteHeader(out, source);

  PutClearCode(out, *lzw);
  const int encoded = EncodeRows(source, VIEW_TOP_DOWN, [&](std::span<uint8_t> row) {
    EncodePixels(out, *lzw, row);
    return out.status;
  });
  // Even a save that was stopped leaves a well-formed file, of the rows that it got, wherever it leaves a
  // file at all: through the library's own file functions, the file that was there stays as it was.
  EndCodes(out, *lzw);
  WriteByte(out, kTrailer);
  if (encoded == SUCCESS) return Finish(out);
  Flush(out);
  return encoded;
}

}  // namespace truv

using namespace truv;

int WINAPI TR_LoadGIFFile(const char* name, BitmapHandle* bitmap, LoadRowCallback callback, int bpp,
                          void* user) {
  return LoadFormatFile(ReadGifFile, name, bitmap, callback, bpp, user);
}

int WINAPI TR_LoadGIFBitmap(const char* name, BitmapHandle* bitmap) {
  return LoadFormatBitmap(ReadGifFile, name, bitmap);
}

int WINAPI TR_SaveGIFBitmap(const char* name, BitmapHandle* bitmap, int bpp) {
  return TR_SaveFile(name, bitmap, FMT_GIF, bpp, 0, SVF_OPTIMIZED_PALETTE, nullptr, nullptr);
}
