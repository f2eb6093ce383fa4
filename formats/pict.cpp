// Macintosh PICT, version 2: 512 unused bytes, a frame, and big-endian drawing opcodes. The pictures that
// are read and written here are a clip rectangle and one pixel map, whose rows are in PackBits.

#include "formats/format_table.h"
#include "formats/planes.h"
#include "formats/runs.h"

namespace truv {
namespace {

constexpr int kFrameOffset = 514;  // behind the preamble and a picture size that nobody uses
constexpr int kHeaderDataSize = 24;
constexpr int kRectangularRegionSize = 10;

// Opcodes.
constexpr int kClip = 0x0001;
constexpr int kVersion = 0x0011;
constexpr int kDefaultHighlight = 0x001E;
constexpr int kBitsRect = 0x0090;
constexpr int kBitsRegion = 0x0091;
constexpr int kPackBitsRect = 0x0098;
constexpr int kPackBitsRegion = 0x0099;
constexpr int kDirectBitsRect = 0x009A;
constexpr int kEndOfPicture = 0x00FF;
constexpr int kHeader = 0x0C00;

constexpr int kVersion1 = 0x1101;  // opcode and number, a byte each
constexpr int kVersion2 = 0x02FF;

constexpr int kPixelMapBit = 0x8000;     // in the row bytes; a plain bit map lacks it
constexpr int kDeviceTableBit = 0x8000;  // in a colour table's flags: the entries are in index order
constexpr int kDirectPixels = 16;
constexpr uint32_t k72Dpi = 72 << 16;

// Packing types.
constexpr int kDefaultPacking = 0;
constexpr int kPackedByComponent = 4;

constexpr size_t kShortestPackedRow = 8;      // QuickDraw stores shorter ones as they are
constexpr size_t kLongestByteCountRow = 250;  // the byte count of a longer one takes 16 bits

struct Rect {
  int top, left, bottom, right;
};

int Width(const Rect& rect) { return rect.right - rect.left; }
int Height(const Rect& rect) { return rect.bottom - rect.top; }

struct PictHeader {
  Rect frame;
  int opcode;
  bool is_pixel_map;
  size_t row_bytes;  // as QuickDraw holds a row: padded, and with four bytes to a direct pixel
  Rect bounds;
  int packing;
  int components;
  int bpp;
};

// ---- Parsing ----

Rect ReadRect(ByteReader& in) {
  const auto coordinate = [&] { return static_cast<int16_t>(ReadBig16(in)); };
  return {coordinate(), coordinate(), coordinate(), coordinate()};
}

// Passes over the opcodes that may come before the pixels.
bool SkipPrologue(ByteReader& in) {
  if (const int version = ReadBig16(in); version != kVersion1) {
    if (version != kVersion || ReadBig16(in) != kVersion2 || ReadBig16(in) != kHeader) return false;
    Skip(in, kHeaderDataSize);
  }
  int opcode = ReadBig16(in);
  if (opcode == kDefaultHighlight) opcode = ReadBig16(in);
  if (opcode != kClip || ReadBig16(in) != kRectangularRegionSize) return false;
  ReadRect(in);
  return true;
}

// Stops behind the component size of the pixel map.
int ReadHeader(ByteReader& in, PictHeader& header) {
  Seek(in, kFrameOffset);
  header.frame = ReadRect(in);
  if (!SkipPrologue(in)) return ERR_UNKNOWN_FORMAT;
  header.opcode = ReadBig16(in);
  constexpr int kPixelOpcodes[] = {kBitsRect, kBitsRegion, kPackBitsRect, kPackBitsRegion, kDirectBitsRect};
  if (!std::ranges::count(kPixelOpcodes, header.opcode)) return ERR_UNKNOWN_FORMAT;

  if (header.opcode == kDirectBitsRect) Skip(in, 4);  // base address
  const int row_bytes = ReadBig16(in);
  header.is_pixel_map = row_bytes & kPixelMapBit;
  header.row_bytes = row_bytes & ~kPixelMapBit;
  header.bounds = ReadRect(in);
  Skip(in, 2);  // version
  header.packing = ReadBig16(in);
  Skip(in, 14);  // packed size, resolutions and pixel type
  const int64_t pixel_size = ReadBig16(in);
  header.components = ReadBig16(in);
  const int64_t component_size = ReadBig16(in);
  const int64_t bpp = header.components * (header.opcode == kDirectBitsRect ? component_size : pixel_size);
  header.bpp = static_cast<int>(std::min<int64_t>(bpp, INT32_MAX));
  return in.status == SUCCESS ? SUCCESS : ERR_UNKNOWN_FORMAT;
}

// Bounds of another size than the frame mean a picture that is scaled, or drawn in bands.
bool IsReadable(const PictHeader& header) {
  if (!header.is_pixel_map || Width(header.bounds) != Width(header.frame) ||
      Height(header.bounds) != Height(header.frame)) {
    return false;
  }
  if (header.opcode == kPackBitsRect) return IsIndexedDepth(header.bpp);
  return header.opcode == kDirectBitsRect && (header.bpp == 24 || header.bpp == 32) &&
         header.bpp == 8 * header.components &&
         (header.packing == kPackedByComponent || header.packing == kDefaultPacking);
}

void ReadColorTable(ByteReader& in, ImageDescription& image) {
  const auto level = [&] { return ReadBig16(in) >> 8; };
  Skip(in, 6);  // seed and flags
  const int entries = ReadBig16(in) + 1;
  image.color_count = std::min(entries, 256);
  for (int i = 0; i < entries && in.status == SUCCESS; ++i) {
    Skip(in, 2);  // value
    const int red = level(), green = level(), blue = level();
    if (i < image.color_count) image.colors[i] = ToQuad(MakeRgb(red, green, blue));
  }
}

// ---- Decoding ----

// Some writers pack even the rows that QuickDraw keeps plain. Only trying tells the two apart: a reading
// counts if it ends where the end of the picture follows, and packing wins a tie.
bool HasUnpackedRows(ByteReader& in, const PictHeader& header, std::span<uint8_t> row) {
  if (header.row_bytes >= kShortestPackedRow) return false;
  const auto ends_picture = [&](int64_t position) {
    Rewind(in);
    Seek(in, position);
    return ReadBig16(in) == kEndOfPicture;
  };
  const int64_t start = Position(in);
  bool packed = true;
  for (int y = 0; packed && y < Height(header.frame); ++y) {
    const int count = ReadByte(in);
    const int64_t end = Position(in) + count;
    packed = UnpackBits(in, row, Header128::kRun, end).filled == row.size() && Seek(in, end) == SUCCESS;
  }
  const int64_t packed_end = Position(in);
  packed = packed && (ends_picture(packed_end) || ends_picture(RoundUp(packed_end, 2)));
  const bool unpacked = !packed && ends_picture(start + RoundUp(header.row_bytes * Height(header.frame), 2));
  Rewind(in);
  Seek(in, start);
  return unpacked;
}

// Our own files choose the width of the count by the length of `row`, and QuickDraw by its row bytes. Where
// the two disagree the first byte decides, since no packet is shorter than two.
size_t ReadPackedRow(ByteReader& in, const PictHeader& header, std::span<uint8_t> row) {
  int count = ReadByte(in);
  if (row.size() > kLongestByteCountRow || (header.row_bytes > kLongestByteCountRow && count < 2)) {
    count = count << 8 | ReadByte(in);
  }
  const int64_t end = Position(in) + count;
  const size_t filled = UnpackBits(in, row, Header128::kRun, end).filled;
  Seek(in, end);
  return filled;
}

// A row holds the planes of alpha, if there is any, then red, green and blue.
int ReadDirectRows(ByteReader& in, const PictHeader& header, RowSink& sink) {
  const ptrdiff_t width = sink.image.width;
  Buffer<> planes;
  TRY(planes.Allocate(sink.row.size()));
  const uint8_t* blue = planes.end() - width;
  const auto interleave = header.bpp == 24 ? InterleavePlanes<3> : InterleavePlanes<4>;
  return DecodeRows(sink, [&](std::span<uint8_t> row) {
    const uint8_t* end = planes.data() + ReadPackedRow(in, header, planes);
    const size_t whole_pixels = std::max(end, blue) - blue;
    interleave(blue, -width, row.data(), whole_pixels);
    return whole_pixels * header.components;
  });
}

// ---- Encoding ----

bool IsDirect(const RowSource& source) { return source.description.BitsPerPixel > 8; }

int64_t RowBytesOf(const RowSource& source) {
  return IsDirect(source) ? PackedRowBytes(source.description.Width, 32) : std::ssize(source.row);
}

// QuickDraw reads such rows as they are. A direct pixel map is packed whatever its width.
bool HasPlainRows(const RowSource& source) {
  return !IsDirect(source) && RowBytesOf(source) < static_cast<int64_t>(kShortestPackedRow);
}

void WriteFrame(ByteWriter& out, const RowSource& source) {
  WriteZeros(out, 4);
  WriteBig16(out, source.description.Height);
  WriteBig16(out, source.description.Width);
}

void WritePrologue(ByteWriter& out, const RowSource& source) {
  WriteZeros(out, kFrameOffset);
  WriteFrame(out, source);
  for (const int word : {kVersion, kVersion2, kHeader}) WriteBig16(out, word);
  // The header's data: -1, the frame in 16.16 fixed point, and a reserved field.
  for (const int field : {-1, 0, 0, source.description.Width << 16, source.description.Height << 16, 0}) {
    WriteBig32(out, field);
  }
  for (const int word : {kDefaultHighlight, kClip, kRectangularRegionSize}) WriteBig16(out, word);
  WriteFrame(out, source);
}

void WriteColorTable(ByteWriter& out, ColorSpan colors) {
  WriteZeros(out, 4);  // seed
  WriteBig16(out, kDeviceTableBit);
  WriteBig16(out, static_cast<uint32_t>(colors.size() - 1));
  for (int value = 0; const RGBQUAD color : colors) {
    WriteBig16(out, value++);
    for (const int level : {color.rgbRed, color.rgbGreen, color.rgbBlue}) WriteBig16(out, level << 8 | level);
  }
}

int WritePixelMap(ByteWriter& out, const RowSource& source) {
  const bool direct = IsDirect(source);
  WriteBig16(out, direct ? kDirectBitsRect : kPackBitsRect);
  if (direct) WriteBig32(out, 0xFF);  // the customary base address
  WriteBig16(out, kPixelMapBit | static_cast<uint32_t>(RowBytesOf(source)));
  WriteFrame(out, source);
  WriteZeros(out, 2);  // version
  WriteBig16(out, direct ? kPackedByComponent : kDefaultPacking);
  WriteZeros(out, 4);  // packed size
  WriteBig32(out, k72Dpi);
  WriteBig32(out, k72Dpi);
  WriteBig16(out, direct ? kDirectPixels : 0);
  WriteBig16(out, direct ? 32 : source.description.BitsPerPixel);
  WriteBig16(out, direct ? 3 : 1);  // components
  WriteBig16(out, 8);               // their size, whatever the depth
  WriteZeros(out, 12);              // plane bytes, table handle and a reserved field
  if (!direct) WriteColorTable(out, ColorsOf(source));
  WriteFrame(out, source);    // source
  WriteFrame(out, source);    // destination
  return WriteZeros(out, 2);  // transfer mode: copy
}

int WritePackedRow(ByteWriter& out, std::span<const uint8_t> row, uint8_t* packed) {
  const std::span coded = PackBits(row, packed);
  const auto write_count = row.size() > kLongestByteCountRow ? WriteBig16 : WriteByte;
  write_count(out, static_cast<uint32_t>(coded.size()));
  return WriteBytes(out, coded);
}

}  // namespace

int GetPctFileInfo(ByteReader& in, FileInfoRecord& info) {
  PictHeader header;
  TRY(ReadHeader(in, header));
  SetImageInfo(info, FMT_PCT, Width(header.frame), Height(header.frame), header.bpp);
  SetCompressionName(info, "Run Length");
  info.Order = header.bpp > 8 ? ORDER_BGR : ORDER_RGB;
  return SUCCESS;
}

int ReadPctFile(ByteReader& in, RowSink& sink) {
  PictHeader header;
  TRY(ReadHeader(in, header));
  if (!IsReadable(header)) return ERR_UNKNOWN_FORMAT;
  const bool direct = header.bpp > 8;
  ImageDescription image = {.format = FMT_PCT,
                            .width = Width(header.frame),
                            .height = Height(header.frame),
                            .bpp = header.bpp,
                            .order = direct ? ORDER_BGR : ORDER_RGB};
  Skip(in, 12);  // plane bytes, table handle and a reserved field
  if (!direct) ReadColorTable(in, image);
  TRY(Skip(in, 18));  // source, destination and transfer mode
  TRY(BeginRows(sink, image));

  if (HasUnpackedRows(in, header, sink.row)) {
    if (direct || header.row_bytes < sink.row.size()) return ERR_UNKNOWN_FORMAT;
    return ReadPlainRows(in, sink, static_cast<int>(header.row_bytes));
  }
  if (direct) return ReadDirectRows(in, header, sink);
  return DecodeRows(sink, [&](std::span<uint8_t> row) { return ReadPackedRow(in, header, row); });
}

int SavePctFile(const SaveRequest& request) {
  RowSource source;
  TRY(BeginSaveRows(source, request, {.depths = {1, 4, 8, 24}, .max_size = INT16_MAX}));
  if (RowBytesOf(source) >= kPixelMapBit) return ERR_BAD_SIZE;
  Buffer<> planes, packed;
  TRY(planes.Allocate(source.row.size()));
  TRY(packed.Allocate(MaxPackedSize(source.row.size())));

  ByteWriter out;
  TRY(Create(out, request.name));
  WritePrologue(out, source);
  TRY(WritePixelMap(out, source));
  if (HasPlainRows(source)) {
    TRY(WritePlainRows(out, source, VIEW_TOP_DOWN));
    WriteZeros(out, Position(out) % 2);  // opcodes start on a word
  } else {
    TRY(EncodeRows(source, VIEW_TOP_DOWN, [&, width = source.description.Width](std::span<uint8_t> row) {
      if (!IsDirect(source)) return WritePackedRow(out, row, packed.data());
      SeparatePlanes<3>(row.data(), planes.data(), width, width);
      return WritePackedRow(out, planes, packed.data());
    }));
  }
  WriteBig16(out, kEndOfPicture);
  return Finish(out);
}

}  // namespace truv

using namespace truv;

int WINAPI TR_LoadPCTFile(const char* name, BitmapHandle* bitmap, LoadRowCallback callback, int bpp,
                          void* user) {
  return LoadFormatFile(ReadPctFile, name, bitmap, callback, bpp, user, {.null_name = ERR_OPEN});
}

int WINAPI TR_LoadPCTBitmap(const char* name, BitmapHandle* bitmap) {
  return LoadFormatBitmap(ReadPctFile, name, bitmap);
}

int WINAPI TR_SavePCTBitmap(const char* name, BitmapHandle* bitmap, int bpp) {
  return SaveFormatBitmap(FMT_PCT, name, bitmap, bpp);
}
