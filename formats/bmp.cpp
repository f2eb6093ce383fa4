// BMP: a little-endian file header, an info header in one of three forms, a colour table, and rows padded to
// four bytes, bottom row first, which may be run-length coded.

#include "formats/format_table.h"

namespace truv {
namespace {

constexpr int kFileHeaderSize = 14;  // and that of the OS/2 bitmap-array header that may precede it

// Sizes of the info header. The later forms keep the Windows fields, as far as they reach.
constexpr uint32_t kCoreHeaderSize = 12;
constexpr uint32_t kWindowsHeaderSize = 40;
constexpr uint32_t kOs2HeaderSize = 64;
constexpr uint32_t kSizeWithDepth = 16;
constexpr uint32_t kSizeWithCompression = 20;
constexpr uint32_t kSizeWithResolution = 32;

constexpr uint32_t kLastRunLengthMethod = 2;  // then come bit fields, JPEG and PNG

// What follows a count of 0 in run-length data. Any other value counts literal pixels.
constexpr int kEndOfLine = 0;
constexpr int kEndOfBitmap = 1;
constexpr int kDelta = 2;

struct BmpHeader {
  int format;
  int width;
  int height;
  int bpp;
  uint32_t compression;
  std::optional<Resolution> resolution;
  uint32_t colors_used;  // 0: all
  int64_t info_offset;
  int64_t colors_offset;
  int64_t data_offset;
};

int ToDotsPerInch(int32_t per_metre) {
  return static_cast<int>((std::max(per_metre, 0) * int64_t{254} + 5000) / 10000);
}

uint32_t ToDotsPerMetre(int dpi) {
  return static_cast<uint32_t>(std::clamp<int64_t>((dpi * int64_t{10000} + 127) / 254, 0, INT32_MAX));
}

// Entries of the colour table have a fourth byte, except behind the core header.
int SpareColorBytes(int format) { return format == FMT_BMP_OS2 ? 0 : 1; }

// ---- Parsing ----

void ReadInfoFields(ByteReader& in, uint32_t size, BmpHeader& header) {
  const bool core = size == kCoreHeaderSize, windows = size == kWindowsHeaderSize;
  header.format = core ? FMT_BMP_OS2 : windows ? FMT_BMP : FMT_BMP_OS2_2;
  header.width = core ? ReadLittle16(in) : ReadLittle32(in);
  header.height = core ? ReadLittle16(in) : ReadLittle32(in);
  Skip(in, 2);  // planes
  header.bpp = ReadLittle16(in);
  if (size >= kSizeWithCompression) header.compression = ReadLittle32(in);
  if (size < kSizeWithResolution) return;

  Skip(in, 4);  // image size
  const int32_t across = ReadLittle32(in), down = ReadLittle32(in);
  if (across != 0 || !windows) header.resolution = {ToDotsPerInch(across), ToDotsPerInch(down)};
  if (windows) header.colors_used = ReadLittle32(in);
}

int ReadHeader(ByteReader& in, BmpHeader& header) {
  Seek(in, ReadMagic(in, "BA") ? kFileHeaderSize : 0);
  if (!ReadMagic(in, "BM")) return ERR_UNKNOWN_FORMAT;
  header = {};
  Skip(in, 8);  // file size, reserved
  header.data_offset = ReadLittle32(in);

  header.info_offset = Position(in);
  const uint32_t size = ReadLittle32(in);
  ReadInfoFields(in, size, header);
  header.colors_offset = header.info_offset + size;
  if (in.status != SUCCESS || (size != kCoreHeaderSize && size < kSizeWithDepth)) return ERR_UNKNOWN_FORMAT;

  const bool can_be_coded = header.bpp == 4 || header.bpp == 8;
  const bool decodable = header.width > 0 && header.height > 0 &&
                         (IsIndexedDepth(header.bpp) || header.bpp == 24) &&
                         header.compression <= (can_be_coded ? kLastRunLengthMethod : 0);
  // Pixels that would begin inside the headers, or where the colours begin, are not where the file says.
  const int first_color_bytes = IsIndexedDepth(header.bpp) ? 3 + SpareColorBytes(header.format) : 0;
  const bool placed = header.data_offset >= header.colors_offset + first_color_bytes;
  return decodable && placed ? SUCCESS : ERR_UNKNOWN_FORMAT;
}

int ReadColorTable(ByteReader& in, const BmpHeader& header, ImageDescription& image) {
  const int spare = SpareColorBytes(header.format);
  const int64_t room = (header.data_offset - header.colors_offset) / (3 + spare);
  int64_t count = image.color_count = ColorCount(header.bpp);
  if (header.colors_used > 0) count = std::min<int64_t>(count, header.colors_used);
  if (room > 0) count = std::min(count, room);
  Seek(in, header.colors_offset);
  return ReadColors(in, std::span(image.colors).first(count), ORDER_BGR, spare);
}

// ---- Run-length decoding ----

struct RunDecoder {
  int bpp;
  Buffer<> indexes;    // the row, a byte to the pixel
  size_t x = 0;        // where decoding goes on
  int blank_rows = 0;  // to come before it does
};

// Adds `count` pixels, as far as the row has room, out of the bytes that `next_byte()` gives.
template <class NextByte>
void PutPixels(RunDecoder& runs, int count, NextByte next_byte) {
  uint8_t byte = 0;
  for (int i = 0; i < count; ++i) {
    if (runs.bpp == 8 || i % 2 == 0) byte = next_byte();
    if (runs.x < runs.indexes.size()) {
      runs.indexes[runs.x++] = runs.bpp == 8 ? byte : GetValue<4>(&byte, i % 2);
    }
  }
}

// Follows the codes up to the one that leaves the row. Returns false if the data ends first.
bool DecodeCodes(ByteReader& in, RunDecoder& runs) {
  while (true) {
    const int count = ReadByte(in), value = ReadByte(in);
    if (in.status != SUCCESS) return false;
    if (count > 0) {
      PutPixels(runs, count, [=] { return value; });
    } else if (value == kEndOfLine || value == kEndOfBitmap) {
      runs.x = 0;
      runs.blank_rows = value == kEndOfBitmap ? INT32_MAX : 0;
      return true;
    } else if (value == kDelta) {
      runs.x = std::min(runs.x + ReadByte(in), runs.indexes.size());
      runs.blank_rows = ReadByte(in) - 1;
      if (runs.blank_rows >= 0) return true;
    } else {
      const int present = static_cast<int>(std::min<int64_t>(value, Remaining(in) * 8 / runs.bpp));
      PutPixels(runs, present, [&] { return ReadByte(in); });
      Skip(in, PackedRowBytes(value, runs.bpp) % 2);
    }
  }
}

int ReadCodedRows(ByteReader& in, RowSink& sink, const BmpHeader& header) {
  RunDecoder runs = {header.bpp};
  TRY(runs.indexes.Allocate(header.width));
  return DecodeRows(sink, [&](std::span<uint8_t> row) {
    std::ranges::fill(runs.indexes, 0);
    const bool whole = runs.blank_rows-- > 0 || DecodeCodes(in, runs);
    PackIndexes(runs.indexes.data(), row.data(), header.width, header.bpp);
    return whole ? row.size() : static_cast<size_t>(PackedRowBytes(std::exchange(runs.x, 0), header.bpp));
  });
}

// ---- Writing ----

uint32_t InfoHeaderSize(int format) {
  return format == FMT_BMP ? kWindowsHeaderSize : format == FMT_BMP_OS2 ? kCoreHeaderSize : kOs2HeaderSize;
}

uint32_t DataOffset(int format, int bpp) {
  return kFileHeaderSize + InfoHeaderSize(format) + ColorCount(bpp) * (3 + SpareColorBytes(format));
}

int WriteBmpHeaders(ByteWriter& out, const BitmapHandle& description, int format) {
  const int bpp = description.BitsPerPixel;
  WriteText(out, "BM");
  WriteLittle32(out, DataOffset(format, bpp) + description.Size);
  WriteZeros(out, 4);
  WriteLittle32(out, DataOffset(format, bpp));

  const auto write_size = format == FMT_BMP_OS2 ? WriteLittle16 : WriteLittle32;
  WriteLittle32(out, InfoHeaderSize(format));
  write_size(out, description.Width);
  write_size(out, description.Height);
  WriteLittle16(out, 1);  // planes
  WriteLittle16(out, bpp);
  if (format != FMT_BMP_OS2) {
    WriteLittle32(out, BI_RGB);
    WriteLittle32(out, description.Size);
    WriteLittle32(out, ToDotsPerMetre(description.XResolution));
    WriteLittle32(out, ToDotsPerMetre(description.YResolution));
    WriteZeros(out, InfoHeaderSize(format) - kSizeWithResolution);
  }
  return WriteColors(out, ColorSpan(description.ColorTable, ColorCount(bpp)), ORDER_BGR,
                     SpareColorBytes(format));
}

}  // namespace

int GetBmpFileInfo(ByteReader& in, FileInfoRecord& info) {
  BmpHeader header;
  TRY(ReadHeader(in, header));
  SetImageInfo(info, header.format, header.width, header.height, header.bpp);
  info.ViewPerspective = VIEW_BOTTOM_UP;
  info.Order = header.bpp == 24 ? ORDER_BGR : ORDER_RGB;
  if (header.compression) SetCompressionName(info, "Run Length");
  if (header.format == FMT_BMP) info.HeaderSize = DataOffset(FMT_BMP, header.bpp) - kFileHeaderSize;
  info.XResolution = header.resolution.value_or(Resolution{}).x;
  info.YResolution = header.resolution.value_or(Resolution{}).y;
  return SUCCESS;
}

int ReadBmpFile(ByteReader& in, RowSink& sink) {
  BmpHeader header;
  TRY(ReadHeader(in, header));
  ImageDescription image = {.format = FMT_BMP,
                            .width = header.width,
                            .height = header.height,
                            .bpp = header.bpp,
                            .view = VIEW_BOTTOM_UP,
                            .order = header.bpp == 24 ? ORDER_BGR : ORDER_RGB,
                            .resolution = header.resolution};
  // The file itself goes back to an info header longer than the 12 bytes that come first, and on to the
  // pixels, so that one that cannot seek is found out there.
  if (header.format != FMT_BMP_OS2) TRY(SeekFile(in, header.info_offset));
  TRY(ReadColorTable(in, header, image));
  TRY(SeekFile(in, header.data_offset));
  TRY(BeginRows(sink, image));
  return header.compression ? ReadCodedRows(in, sink, header) : ReadPlainRows(in, sink, 4);
}

int SaveBmpFile(const SaveRequest& request) {
  RowSource source;
  const int max_size = request.format == FMT_BMP_OS2 ? UINT16_MAX : INT32_MAX;
  TRY(BeginSaveRows(source, request, {.depths = {1, 4, 8, 24}, .max_size = max_size, .order = ORDER_BGR}));
  if (source.description.Size > kMaxBytes - DataOffset(request.format, request.bpp)) return ERR_BAD_SIZE;

  ByteWriter out;
  TRY(Create(out, request.name));
  TRY(WriteBmpHeaders(out, source.description, request.format));
  TRY(WritePlainRows(out, source, VIEW_BOTTOM_UP, 4));
  return Finish(out);
}

}  // namespace truv

using namespace truv;

int WINAPI TR_LoadBMPFile(const char* name, BitmapHandle* bitmap, LoadRowCallback callback, int bpp,
                          void* user) {
  return LoadFormatFile(ReadBmpFile, name, bitmap, callback, bpp, user);
}

int WINAPI TR_LoadBMPBitmap(const char* name, BitmapHandle* bitmap) {
  return LoadFormatBitmap(ReadBmpFile, name, bitmap, ORDER_BGR);
}

int WINAPI TR_SaveBMPBitmap(const char* name, BitmapHandle* bitmap, int bpp, int type) {
  return SaveFormatBitmap(type == 1 ? FMT_BMP : type == 2 ? FMT_BMP_OS2 : type, name, bitmap, bpp);
}
