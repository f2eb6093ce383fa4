// Photoshop: a big-endian header, three sections of stated length, and the merged image channel by channel,
// plain or in PackBits behind a table of each row's byte count.

#include "formats/format_table.h"
#include "formats/planes.h"
#include "formats/runs.h"

namespace truv {
namespace {

constexpr std::string_view kSignature = "8BPS";
constexpr int kVersion = 1;
constexpr int kReservedBytes = 6;
// The fixed fields take 4 + 2 + 6 + 2 + 4 + 4 + 2 + 2 = 26 bytes and the length of the colour data
// another 4, so the palette begins at byte 30.
constexpr int kColorDataOffset = 30;
constexpr int kPaletteSize = 3 * 256;
constexpr int kPackBits = 1;

// Colour modes.
constexpr int kBitmap = 0;
constexpr int kGray = 1;
constexpr int kIndexed = 2;
constexpr int kRgb = 3;

constexpr int kRgbChannels = 3;

struct PsdHeader {
  int channels;
  int height;
  int width;
  int depth;  // bits per channel
  int mode;
  uint32_t color_data_size;
  bool packed;
};

// Further channels of a grey image are masks.
int BitsPerPixel(const PsdHeader& header) {
  return header.mode == kGray ? 8 : header.channels * header.depth;
}
int ColorChannels(int mode) { return mode == kRgb ? kRgbChannels : 1; }
int ChannelDepth(int mode) { return mode == kBitmap ? 1 : 8; }

// ---- Parsing ----

// Leaves the file at the image data.
int ReadHeader(ByteReader& in, PsdHeader& header) {
  if (!ReadMagic(in, kSignature) || ReadBig16(in) != kVersion) return ERR_UNKNOWN_FORMAT;
  Skip(in, kReservedBytes);
  // Braced initializers run from left to right, so the members must stand in the order of the
  // file's fields, with the height before the width.
  header = {.channels = ReadBig16(in),
            .height = static_cast<int>(ReadBig32(in)),
            .width = static_cast<int>(ReadBig32(in)),
            .depth = ReadBig16(in),
            .mode = ReadBig16(in),
            .color_data_size = ReadBig32(in)};
  if (header.mode > kRgb || (header.mode != kGray && header.channels > kRgbChannels)) {
    return ERR_NOT_SUPPORTED;
  }
  Skip(in, header.color_data_size);
  Skip(in, ReadBig32(in));  // image resources
  Skip(in, ReadBig32(in));  // layers and masks
  header.packed = ReadBig16(in) != 0;
  return in.status;
}

// Stricter than ReadHeader, so GetPsdFileInfo can describe images that ReadPsdFile refuses, such
// as RGB with 16 bits a channel. Comparing the bits per pixel rejects surplus channels outside
// grey mode: an indexed image with 2 channels of 8 has 16 bits where 8 are wanted.
bool IsReadable(const PsdHeader& header) {
  const int colors = ColorChannels(header.mode);
  return header.depth == ChannelDepth(header.mode) && header.channels >= colors &&
         BitsPerPixel(header) == colors * header.depth &&
         (header.mode != kIndexed || header.color_data_size >= kPaletteSize);
}

// In bitmap mode entry 0 is white and entry 1 keeps the black it was initialized with. For an
// indexed image this moves `in` back to the header, where IsReadable has made sure that the
// section claims at least 768 bytes.
int ReadPalette(ByteReader& in, int mode, ImageDescription& image) {
  image.color_count = ColorCount(image.bpp);
  if (mode == kBitmap) image.colors[0] = ToQuad(kWhite);
  if (mode == kGray) image.colors = kGrayRamp;
  if (mode != kIndexed) return SUCCESS;
  Seek(in, kColorDataOffset);
  return ReadColorPlanes(in, image.colors, image.color_count);
}

// ---- Decoding ----

// The channels are read side by side, each through buffers of its own.
struct Channel {
  ByteReader counts;
  ByteReader data;
};

// `start` runs ahead to the samples while `in` itself walks through the tables. Tables of channels
// that are not opened count too: a packed grey image with 2 masks and 100 rows has 3 * 200 = 600
// bytes of them before its first sample.
int OpenChannels(ByteReader& in, const PsdHeader& header, std::span<Channel> channels) {
  const int64_t table_size = header.packed ? int64_t{2} * header.height : 0;  // for one channel
  int64_t start = Position(in) + header.channels * table_size;
  for (Channel& channel : channels) {
    TRY(OpenSection(channel.data, in, start, in.size));
    if (header.packed) {
      // Must come before the loop, which reads the same counts through `in` to find the next
      // channel and so leaves `in` at that channel's table.
      TRY(OpenSection(channel.counts, in, Position(in), table_size));
      for (int y = 0; y < header.height && in.status == SUCCESS; ++y) start += ReadBig16(in);
    } else {
      start += header.height * PackedRowBytes(header.width, header.depth);
    }
  }
  return in.status;
}

// A row that is short although all its bytes are in the file counts as overrun, for both are damage.
UnpackedRow ReadChannelRow(Channel& channel, bool packed, std::span<uint8_t> row) {
  if (!packed) return {ReadUpTo(channel.data, row)};
  // Going to the stated end keeps the next row in step, however many bytes the decoder used. If
  // that Seek fails, the row is merely short.
  const int64_t end = Position(channel.data) + ReadBig16(channel.counts);
  UnpackedRow unpacked = UnpackBits(channel.data, row, Header128::kRun, end);
  if (Seek(channel.data, end) == SUCCESS && unpacked.filled < row.size()) unpacked.overran = true;
  return unpacked;
}

int ReadRgbRows(std::span<Channel> channels, bool packed, RowSink& sink) {
  const size_t width = sink.image.width;
  Buffer<> planes;
  TRY(planes.Allocate(sink.row.size()));
  return DecodeExactRows(sink, [&](std::span<uint8_t> row) {
    size_t whole_pixels = width;
    for (int c = 0; c < kRgbChannels; ++c) {
      const UnpackedRow plane = ReadChannelRow(channels[c], packed, {&planes[c * width], width});
      if (plane.overran) return plane;
      // The planes follow one another in the file, so a truncated one may still have its red and
      // green. With 10, 10 and 7 samples, 7 pixels or 21 bytes are whole.
      whole_pixels = std::min(whole_pixels, plane.filled);
    }
    InterleavePlanes<kRgbChannels>(planes.data(), width, row.data(), whole_pixels);
    return UnpackedRow{kRgbChannels * whole_pixels};
  });
}

// ---- Encoding ----

// Grey mode has no palette, so it will do only where each index is its own level.
int ModeFor(const RowSource& source) {
  const int bpp = source.description.BitsPerPixel;
  if (bpp != 8) return bpp == 1 ? kBitmap : kRgb;
  return SameColors(ColorsOf(source), kGrayRamp) ? kGray : kIndexed;
}

int WritePsdHeader(ByteWriter& out, const RowSource& source, int mode) {
  WriteText(out, kSignature);
  WriteBig16(out, kVersion);
  WriteZeros(out, kReservedBytes);
  WriteBig16(out, ColorChannels(mode));
  WriteBig32(out, source.description.Height);
  WriteBig32(out, source.description.Width);
  WriteBig16(out, ChannelDepth(mode));
  WriteBig16(out, mode);
  WriteBig32(out, mode == kIndexed ? kPaletteSize : 0);
  if (mode == kIndexed) WriteColorPlanes(out, ColorsOf(source));
  WriteZeros(out, 8);  // no resources and no layers
  WriteBig16(out, kPackBits);
  return out.status;
}

// `packed` has room for one coded row of a channel, and `counts` for the lengths of all of them.
int WriteChannels(ByteWriter& out, RowSource& source, int channels, uint8_t* packed,
                  std::span<uint16_t> counts) {
  // The lengths are known only after coding, so zeros hold the table's place until then. Each
  // channel takes a pass over the whole source, as its rows lie together in the file. `out` is
  // left behind the table, not at the end of the samples.
  const int64_t table_offset = Position(out);
  WriteZeros(out, counts.size_bytes());
  auto count = counts.begin();
  for (int c = 0; c < channels; ++c) {
    TRY(EncodeRows(source, VIEW_TOP_DOWN, [&](std::span<uint8_t> row) {
      const std::span plane = row.first(row.size() / channels);
      if (channels > 1) {
        // Gathers the channel in the front of the row itself. Sample x comes from 3 * x + c, which
        // is never before x, so nothing is overwritten before it is read; the next pass fetches
        // the row anew.
        for (size_t x = 0; x < plane.size(); ++x) plane[x] = row[kRgbChannels * x + c];
      }
      const std::span coded = PackBits(plane, packed);
      *count++ = static_cast<uint16_t>(coded.size());
      return WriteBytes(out, coded);
    }));
  }
  TRY(Seek(out, table_offset));
  for (const uint16_t length : counts) WriteBig16(out, length);
  return out.status;
}

}  // namespace

int GetPsdFileInfo(ByteReader& in, FileInfoRecord& info) {
  PsdHeader header;
  TRY(ReadHeader(in, header));
  SetImageInfo(info, FMT_PSD, header.width, header.height, BitsPerPixel(header));
  info.Order = ORDER_RGB;
  if (header.packed) SetCompressionName(info, "Run Length");
  return SUCCESS;
}

int ReadPsdFile(ByteReader& in, RowSink& sink) {
  PsdHeader header;
  TRY(ReadHeader(in, header));
  if (!IsReadable(header)) return ERR_UNKNOWN_FORMAT;
  // ReadPalette may move the file, and the samples are found from here.
  const int64_t data_offset = Position(in);
  ImageDescription image = {
      .format = FMT_PSD, .width = header.width, .height = header.height, .bpp = BitsPerPixel(header)};
  TRY(ReadPalette(in, header.mode, image));
  TRY(BeginRows(sink, image));

  Channel channels[kRgbChannels];
  TRY(Seek(in, data_offset));
  TRY(OpenChannels(in, header, std::span(channels).first(ColorChannels(header.mode))));
  if (header.mode == kRgb) return ReadRgbRows(channels, header.packed, sink);
  return DecodeExactRows(
      sink, [&](std::span<uint8_t> row) { return ReadChannelRow(channels[0], header.packed, row); });
}

int SavePsdFile(const SaveRequest& request) {
  RowSource source;
  // Zero bits have to be light, to match the white entry 0 that ReadPalette assumes.
  TRY(BeginSaveRows(source, request,
                    {.depths = {1, 8, 24}, .max_size = INT32_MAX, .zero_bits = ZeroBits::kLight}));
  const int mode = ModeFor(source), channels = ColorChannels(mode);
  // A row's coded length goes into a 16-bit field, which limits the width more than BeginSaveRows
  // does. The check precedes Create, so a refused image touches no file.
  const size_t longest_row = MaxPackedSize(source.row.size() / channels);
  if (longest_row > UINT16_MAX) return ERR_BAD_SIZE;
  Buffer<> packed;
  Buffer<uint16_t> counts;
  TRY(packed.Allocate(longest_row));
  TRY(counts.Allocate(int64_t{channels} * source.description.Height));

  ByteWriter out;
  TRY(Create(out, request.name));
  TRY(WritePsdHeader(out, source, mode));
  TRY(WriteChannels(out, source, channels, packed.data(), counts));
  return Finish(out);
}

}  // namespace truv
