// Targa: an 18-byte little-endian header without a signature, an identification field, a colour map, and
// unpadded rows, which may be run-length coded.

#include "formats/format_table.h"

namespace truv {
namespace {

constexpr int kHeaderSize = 18;

// Image types.
constexpr int kColorMapped = 1;
constexpr int kTrueColor = 2;
constexpr int kGray = 3;
// Added to an image type, this marks its run-length form: 2 is plain true colour, 10 the same with
// coded rows.
constexpr int kRunLengthBit = 8;

// The corner at which the rows start, in the image descriptor.
constexpr int kCornerMask = 0x30;
constexpr int kTopLeft = 0x20;

constexpr int kRunPacketBit = 0x80;

// The fields stand in file order, which ReadHeader depends on.
struct TgaHeader {
  int id_length;
  int map_type;
  int type;
  int map_first;
  int map_length;
  int map_bits;
  int origin_x;
  int origin_y;
  int width;
  int height;
  int bpp;
  int descriptor;
};

int KindOf(const TgaHeader& header) { return header.type & ~kRunLengthBit; }
// A map may also come with a true-colour image, where the pixels do not refer to it. Only 8-bit
// pixels can be indexes here.
bool HasPalette(const TgaHeader& header) {
  return header.map_type == 1 && header.map_length > 0 && header.bpp == 8;
}
int OrderOf(const TgaHeader& header) { return HasPalette(header) ? ORDER_RGB : ORDER_BGR; }
// Both corner bits are compared, so 0x20 alone means top-down and a descriptor of 0 means
// bottom-up.
int ViewOf(const TgaHeader& header) {
  return (header.descriptor & kCornerMask) == kTopLeft ? VIEW_TOP_DOWN : VIEW_BOTTOM_UP;
}

// ---- Parsing ----

int ReadHeader(ByteReader& in, TgaHeader& header) {
  // Initializers in braces are evaluated from left to right, so each read takes the next bytes of
  // the file. Together they take 2 * 6 + 6 = 18 bytes, which is kHeaderSize.
  header = {.id_length = ReadByte(in),
            .map_type = ReadByte(in),
            .type = ReadByte(in),
            .map_first = ReadLittle16(in),
            .map_length = ReadLittle16(in),
            .map_bits = ReadByte(in),
            .origin_x = ReadLittle16(in),
            .origin_y = ReadLittle16(in),
            .width = ReadLittle16(in),
            .height = ReadLittle16(in),
            .bpp = ReadByte(in),
            .descriptor = ReadByte(in)};
  TRY(in.status);
  const int kind = KindOf(header);
  // With no signature in the file, these checks are what tells a Targa from other data. An indexed
  // image must have a map and 8-bit pixels; the other kinds may have a map or not.
  const bool known = kind == kColorMapped ? header.map_type == 1 && header.bpp == 8
                                          : (kind == kTrueColor || kind == kGray) && header.map_type <= 1;
  // GetTgaFileInfo and ReadCodedRows index tables with bpp / 8 - 1 and count on the depth having
  // been checked here.
  const bool usable = header.width > 0 && header.height > 0 && (header.bpp == 8 || IsDirectDepth(header.bpp));
  return known && usable ? SUCCESS : ERR_UNKNOWN_FORMAT;
}

// Entries that no 8-bit index can reach are passed over.
int ReadColorMap(ByteReader& in, const TgaHeader& header, ImageDescription& image) {
  const int entry_size = static_cast<int>(PackedRowBytes(1, header.map_bits));
  if (!HasPalette(header) || entry_size < 2 || entry_size > 4 || header.map_first > 255) {
    return ERR_UNKNOWN_FORMAT;
  }
  // A map of 300 entries that starts at 16 gives min(316, 256) = 256 colours, of which entries 16
  // to 255 are read. What is left of the map stays unread, and ReadTgaFile seeks past it.
  image.color_count = std::min(header.map_first + header.map_length, 256);
  const auto entries = std::span(image.colors).first(image.color_count).subspan(header.map_first);
  // The last argument is the number of surplus bytes behind each colour: 0 for entries of 3 bytes,
  // 1 for entries of 4.
  if (entry_size > 2) return ReadColors(in, entries, ORDER_BGR, entry_size - 3);
  for (RGBQUAD& entry : entries) entry = ToQuad(UnpackColor<16, ORDER_BGR>(ReadLittle16(in)));
  return in.status;
}

// ---- Run-length decoding ----

// A packet may go on into the next row.
struct Packet {
  // Counts the pixels of the packet that no row has taken yet. Starting at 0 makes the first row
  // read a packet header.
  size_t pixels_left = 0;
  bool is_run = false;
  uint8_t pixel[4] = {};
};

// Fills one row and returns the number of bytes filled, which is less than the row only when the
// data ends. The row must be a whole number of pixels, since a run is copied pixel by pixel.
template <size_t PixelSize>
size_t DecodeTgaRleRow(ByteReader& in, Packet& packet, std::span<uint8_t> row) {
  size_t filled = 0;
  while (filled < row.size()) {
    if (packet.pixels_left == 0) {
      const int header = ReadByte(in);
      packet.is_run = header & kRunPacketBit;
      // The low seven bits hold the count less one: 0x83 is a run of 4 pixels, 0x02 announces 3
      // literal ones.
      packet.pixels_left = (header & ~kRunPacketBit) + 1;
      // A run stores its pixel once, and it is kept in the packet because the next row may need it
      // too. Literal pixels stay in the file until a row takes them.
      for (size_t i = 0; packet.is_run && i < PixelSize; ++i) packet.pixel[i] = ReadByte(in);
      if (in.status != SUCCESS) break;
    }
    // The packet or the row sets the limit, whichever is shorter. With 100 pixels of 3 bytes left
    // and 60 bytes of room, the row takes 20 pixels and 80 remain for the rows after it.
    const auto part = row.subspan(filled, std::min(packet.pixels_left * PixelSize, row.size() - filled));
    if (packet.is_run) {
      for (size_t i = 0; i < part.size(); i += PixelSize) std::memcpy(&part[i], packet.pixel, PixelSize);
    } else if (const size_t count = ReadUpTo(in, part); count < part.size()) {
      return filled + count;
    }
    filled += part.size();
    packet.pixels_left -= part.size() / PixelSize;
  }
  return filled;
}

int ReadCodedRows(ByteReader& in, RowSink& sink, int bpp) {
  constexpr std::array kDecoders = {DecodeTgaRleRow<1>, DecodeTgaRleRow<2>, DecodeTgaRleRow<3>,
                                    DecodeTgaRleRow<4>};
  // Lives outside the lambda so that a packet cut off by the end of one row goes on in the next.
  Packet packet;
  return DecodeRows(sink, [&](std::span<uint8_t> row) { return kDecoders[bpp / 8 - 1](in, packet, row); });
}

int WriteTgaHeader(ByteWriter& out, const BitmapHandle& description) {
  // A count of 0 means that the depth has no palette; the map type, image type, map length and
  // entry size below all follow from it.
  const int colors = ColorCount(description.BitsPerPixel);
  WriteByte(out, 0);  // no identification field
  WriteByte(out, colors > 0);
  WriteByte(out, colors > 0 ? kColorMapped : kTrueColor);
  WriteLittle16(out, 0);  // first entry of the map
  WriteLittle16(out, colors);
  WriteByte(out, colors > 0 ? 24 : 0);
  WriteZeros(out, 4);  // origin
  WriteLittle16(out, description.Width);
  WriteLittle16(out, description.Height);
  WriteByte(out, description.BitsPerPixel);
  // Must agree with the VIEW_BOTTOM_UP that SaveTgaFile passes for the rows, or the image would
  // load upside down.
  WriteByte(out, 0);  // bottom row first
  return WriteColors(out, ColorSpan(description.ColorTable, colors), ORDER_BGR);
}

}  // namespace

int GetTgaFileInfo(ByteReader& in, FileInfoRecord& info) {
  // With no signature to go by, an unlikely width counts against the file.
  constexpr int kMaxWidths[] = {64000, 32000, 20000, 16000};
  TgaHeader header;
  TRY(ReadHeader(in, header));
  // The table goes by bytes per pixel: a 24-bit image has index 2 and may be up to 20000 wide.
  if (header.width > kMaxWidths[header.bpp / 8 - 1]) return ERR_UNKNOWN_FORMAT;

  SetImageInfo(info, FMT_TGA, header.width, header.height, header.bpp);
  info.HeaderSize = kHeaderSize + (header.bpp == 8 && header.map_length > 0 ? 3 * 256 : 0);
  info.Order = OrderOf(header);
  info.ViewPerspective = ViewOf(header);
  if (header.type & kRunLengthBit) SetCompressionName(info, "Run Length");
  return SUCCESS;
}

int ReadTgaFile(ByteReader& in, RowSink& sink) {
  TgaHeader header;
  TRY(ReadHeader(in, header));
  // ReadHeader lets such a file pass, so GetTgaFileInfo can still describe it although its pixels
  // are not loaded.
  if (KindOf(header) == kGray && header.bpp != 8) return ERR_UNSUPPORTED_TYPE;
  ImageDescription image = {.format = FMT_TGA,
                            .width = header.width,
                            .height = header.height,
                            .bpp = header.bpp,
                            .view = ViewOf(header),
                            .order = OrderOf(header),
                            .origin_x = header.origin_x,
                            .origin_y = header.origin_y};
  TRY(Skip(in, header.id_length));
  // Worked out before the map is read, because the map may be read in part or, with a true-colour
  // image, not at all. The seek below then finds the rows in each case.
  const int64_t data_offset = Position(in) + header.map_length * PackedRowBytes(1, header.map_bits);
  if (KindOf(header) == kColorMapped && header.map_length > 0) {
    TRY(ReadColorMap(in, header, image));
  } else if (header.bpp == 8) {  // grey, or indexes that have no map to go by
    image.color_count = 256;
    image.colors = kGrayRamp;
  }
  TRY(Seek(in, data_offset));
  TRY(BeginRows(sink, image));
  return header.type & kRunLengthBit ? ReadCodedRows(in, sink, header.bpp) : ReadPlainRows(in, sink);
}

int SaveTgaFile(const SaveRequest& request) {
  RowSource source;
  // The rows are asked for in BGR order, the same order in which WriteTgaHeader writes the map.
  TRY(BeginSaveRows(source, request, {.depths = {8, 16, 24, 32}, .order = ORDER_BGR}));
  ByteWriter out;
  TRY(Create(out, request.name));
  TRY(WriteTgaHeader(out, source.description));
  TRY(WritePlainRows(out, source, VIEW_BOTTOM_UP));
  return Finish(out);
}

}  // namespace truv

using namespace truv;

int WINAPI TR_LoadTGAFile(const char* name, BitmapHandle* bitmap, LoadRowCallback callback, int bpp,
                          void* user) {
  return LoadFormatFile(ReadTgaFile, name, bitmap, callback, bpp, user);
}

int WINAPI TR_LoadTGABitmap(const char* name, BitmapHandle* bitmap) {
  return LoadFormatBitmap(ReadTgaFile, name, bitmap, ORDER_BGR);
}

int WINAPI TR_SaveTGABitmap(const char* name, BitmapHandle* bitmap, int bpp) {
  // Asks for an optimized palette whatever the depth, where SaveFormatBitmap would choose the
  // fixed one below 2 bits.
  return TR_SaveFile(name, bitmap, FMT_TGA, bpp, 0, SVF_OPTIMIZED_PALETTE, nullptr, nullptr);
}
