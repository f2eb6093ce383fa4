// Sun raster: a big-endian header, an optional planar colour map, and rows padded to 16 bits, which may be
// run-length coded.

#include "formats/format_table.h"
#include "formats/planes.h"
#include "formats/runs.h"

namespace truv {
namespace {

constexpr std::string_view kMagic = "\x59\xA6\x6A\x95";
constexpr int kRowAlignment = 2;

// Image types. The last two tell what a file was converted from; its rows are plain.
constexpr int kStandard = 1;
constexpr int kByteEncoded = 2;
constexpr int kRedFirst = 3;
constexpr int kFromTiff = 4;
constexpr int kFromIff = 5;

// Colour-map types. What any other map means is not defined.
constexpr int kNoMap = 0;
constexpr int kPlanarMap = 1;

constexpr uint8_t kEscape = 0x80;

struct RasterHeader {
  int width;
  int height;
  int bpp;
  int type;
  int map_type;
};

// Only the low half of a field counts.
int ReadField(ByteReader& in) { return static_cast<uint16_t>(ReadBig32(in)); }

// The width and height take the whole field, as Sun defines it; older files of ours have 0 in its high half.
// A size beyond any image stays too large.
int ReadSize(ByteReader& in) { return static_cast<int>(std::min<uint32_t>(ReadBig32(in), INT32_MAX)); }

// Stops before the length of the map.
int ReadHeader(ByteReader& in, RasterHeader& header) {
  if (!ReadMagic(in, kMagic)) return ERR_UNKNOWN_FORMAT;
  header = {.width = ReadSize(in), .height = ReadSize(in), .bpp = ReadField(in)};
  Skip(in, 4);  // the length of the data, which the size and depth tell; older files of ours hold less
  header.type = ReadField(in);
  header.map_type = ReadField(in);
  return Peek(in, 2).size() >= 2 ? SUCCESS : ERR_UNKNOWN_FORMAT;
}

int ReadColorMap(ByteReader& in, const RasterHeader& header, ImageDescription& image) {
  const int length = ReadField(in);
  if (header.map_type == kNoMap || length == 0) {
    image.color_count = header.bpp == 4 ? 0 : ColorCount(header.bpp);
    image.colors = GrayRamp(image.color_count);
    // Without a map, a set bit is black, as on Sun's monochrome displays.
    if (header.bpp == 1) std::swap(image.colors[0], image.colors[1]);
    return in.status;
  }
  if (header.map_type != kPlanarMap) return header.bpp > 8 ? Skip(in, length) : ERR_UNKNOWN_FORMAT;
  image.deep_palette = header.bpp > 8;  // the pixels are as they are, whatever the map holds
  image.color_count = std::min(length / 3, 256);
  ReadColorPlanes(in, std::span(image.colors).first(image.color_count), length / 3);
  return Skip(in, length % 3);
}

void ReadRecord(RowBuilder& builder) {
  ByteReader& in = builder.in;
  const std::span ahead = Peek(in).first(std::min(Peek(in).size(), Room(builder)));
  const size_t literals = std::ranges::find(ahead, kEscape) - ahead.begin();
  if (literals > 0) return AddLiterals(builder, literals);
  ReadByte(in);  // the escape
  const int repeats = ReadByte(in);
  AddRun(builder, repeats + 1, repeats > 0 ? ReadByte(in) : kEscape);
}

int WriteHeader(ByteWriter& out, const RowSource& source) {
  const BitmapHandle& image = source.description;
  const ColorSpan colors = ColorsOf(source);
  WriteText(out, kMagic);
  WriteBig32(out, image.Width);
  WriteBig32(out, image.Height);
  WriteBig32(out, image.BitsPerPixel);
  // The length of the rows that follow the map, padding included; some readers take no more than that.
  WriteBig32(out, RoundUp(PackedRowBytes(image.Width, image.BitsPerPixel), kRowAlignment) * image.Height);
  WriteBig32(out, kStandard);
  WriteBig32(out, colors.empty() ? kNoMap : kPlanarMap);
  WriteBig32(out, 3 * image.ColorsUsed);
  return WriteColorPlanes(out, colors);
}

}  // namespace

int GetRasFileInfo(ByteReader& in, FileInfoRecord& info) {
  RasterHeader header;
  TRY(ReadHeader(in, header));
  SetImageInfo(info, FMT_RAS, header.width, header.height, header.bpp);
  info.Order = header.bpp > 8 ? ORDER_BGR : ORDER_RGB;
  if (header.type == kByteEncoded) SetCompressionName(info, "Run Length");
  if (header.type == kFromTiff) SetCompressionName(info, "Embedded TIFF");
  if (header.type == kFromIff) SetCompressionName(info, "Embedded IFF");
  return SUCCESS;
}

int ReadRasFile(ByteReader& in, RowSink& sink) {
  RasterHeader header;
  TRY(ReadHeader(in, header));
  if (!IsBitmapDepth(header.bpp) || header.bpp == 16) return ERR_UNKNOWN_FORMAT;
  ImageDescription image = {.format = FMT_RAS,
                            .width = header.width,
                            .height = header.height,
                            .bpp = header.bpp,
                            .order = header.type == kRedFirst ? ORDER_RGB : ORDER_BGR};
  TRY(ReadColorMap(in, header, image));
  TRY(BeginRows(sink, image));
  if (header.type != kByteEncoded) return ReadPlainRows(in, sink, kRowAlignment);

  // The padding is coded too, and lands in the row's slack.
  const std::span padded(sink.row.data(), RoundUp(sink.row.size(), kRowAlignment));
  return DecodeExactRows(sink, [&](std::span<uint8_t>) { return BuildRow(in, padded, ReadRecord); });
}

int SaveRasFile(const SaveRequest& request) {
  RowSource source;
  TRY(BeginSaveRows(source, request, {.depths = {1, 4, 8, 24, 32}, .order = ORDER_BGR}));
  ByteWriter out;
  TRY(Create(out, request.name));
  TRY(WriteHeader(out, source));
  TRY(WritePlainRows(out, source, VIEW_TOP_DOWN, kRowAlignment));
  return Finish(out);
}

}  // namespace truv

using namespace truv;

int WINAPI TR_LoadRASFile(const char* name, BitmapHandle* bitmap, LoadRowCallback callback, int bpp,
                          void* user) {
  return LoadFormatFile(ReadRasFile, name, bitmap, callback, bpp, user, {.null_name = ERR_OPEN});
}

int WINAPI TR_LoadRASBitmap(const char* name, BitmapHandle* bitmap) {
  return LoadFormatBitmap(ReadRasFile, name, bitmap);
}

int WINAPI TR_SaveRASBitmap(const char* name, BitmapHandle* bitmap, int bpp) {
  return SaveFormatBitmap(FMT_RAS, name, bitmap, bpp);
}
