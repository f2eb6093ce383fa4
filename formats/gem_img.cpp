// GEM IMG: a header of big-endian words and run-length coded lines, each with its bit planes in turn.

#include "formats/format_table.h"
#include "formats/planes.h"
#include "formats/runs.h"

namespace truv {
namespace {

constexpr int kVersion = 1;
constexpr int kHeaderWords = 8;    // or one more
constexpr int kPixelSize = 85;     // micrometres: 300 dots per inch
constexpr int kShortestFile = 20;  // the longer header and a two-byte record

// Records. Any other byte is a run of 0x00 or, with the solid bit, of 0xFF.
constexpr int kPatternMark = 0x00;
constexpr int kLiteralMark = 0x80;
constexpr int kSolidBit = 0x80;
constexpr int kLineCountMark = 0xFF;  // behind a pattern that is used no times

constexpr RunLimits kLimits = {.shortest_run = 2, .longest_run = 127, .most_literals = 126};

constexpr Rgb kFourPlaneColors[] = {{85, 170, 0}, {255, 0, 0},   {0, 255, 0},   {255, 255, 0},
                                    {0, 0, 255},  {255, 0, 255}, {0, 255, 255}, {170, 170, 170},
                                    {85, 85, 85}, {170, 0, 0},   {0, 170, 0},   {170, 170, 0},
                                    {0, 0, 170},  {170, 0, 170}, {0, 170, 170}, {0, 0, 0}};

struct ImgHeader {
  int planes;
  size_t pattern_size;
  int width;
  int height;
};

// Leaves the file at the first record.
int ReadHeader(ByteReader& in, ImgHeader& header) {
  if (in.size < kShortestFile) return ERR_UNKNOWN_FORMAT;
  const int version = ReadBig16(in), words = ReadBig16(in);
  header.planes = ReadBig16(in);
  header.pattern_size = ReadBig16(in);
  Skip(in, 4);  // the size of a pixel
  header.width = ReadBig16(in);
  header.height = ReadBig16(in);
  const bool known = version == kVersion && (words == kHeaderWords || words == kHeaderWords + 1) &&
                     (header.planes == 1 || header.planes == 4);
  Seek(in, 2 * words);
  return known ? SUCCESS : ERR_UNKNOWN_FORMAT;
}

// ---- Decoding ----

void AddPattern(RowBuilder& builder, size_t size, int times) {
  const std::span part = Claim(builder, size * times);
  const size_t got = ReadUpTo(builder.in, part.first(std::min(size, part.size())));
  if (got == size) {
    for (size_t i = size; i < part.size(); ++i) part[i] = part[i - size];
  }
  builder.done.filled += got == size ? part.size() : got;
}

// `repeats` receives the number of further lines that are the same as this one.
void ReadRecord(RowBuilder& builder, size_t pattern_size, int& repeats) {
  ByteReader& in = builder.in;
  const int code = ReadByte(in);
  if (code == kLiteralMark) return AddLiterals(builder, ReadByte(in));
  if (code != kPatternMark) return AddRun(builder, code & ~kSolidBit, code & kSolidBit ? 0xFF : 0x00);
  if (const int times = ReadByte(in); times > 0) return AddPattern(builder, pattern_size, times);
  const int mark = ReadByte(in), lines = ReadByte(in);
  if (mark == kLineCountMark) repeats = lines - 1;
}

int ReadRows(ByteReader& in, const ImgHeader& header, RowSink& sink) {
  const auto plane_size = static_cast<ptrdiff_t>(PackedRowBytes(header.width, 1));
  Buffer<> line;
  TRY(line.Allocate(header.planes * plane_size));
  int repeats = 0;
  UnpackedRow unpacked;
  return DecodeExactRows(sink, [&](std::span<uint8_t> row) {
    if (repeats-- <= 0) {
      repeats = 0;
      std::ranges::fill(line, 0);
      unpacked =
          BuildRow(in, line, [&](RowBuilder& builder) { ReadRecord(builder, header.pattern_size, repeats); });
    }
    if (header.planes == 1) {
      std::ranges::copy(line, row.begin());
      return unpacked;
    }
    // The first plane is the highest bit, and only the last one makes pixels whole.
    const uint8_t* last_plane = line.end() - plane_size;
    MergeBitPlanes(last_plane, -plane_size, row.data(), header.width);
    const size_t whole_bytes =
        std::max<const uint8_t*>(line.data() + unpacked.filled, last_plane) - last_plane;
    return UnpackedRow{header.planes * whole_bytes, unpacked.overran};
  });
}

// ---- Encoding ----

int WriteRow(ByteWriter& out, std::span<const uint8_t> row) {
  const auto put_literals = [&](std::span<const uint8_t> bytes) {
    WriteByte(out, kLiteralMark);
    WriteCounted(out, bytes);
  };
  EncodeRuns(row, kLimits, put_literals, [&](size_t length, uint8_t value) {
    if (value == 0x00 || value == 0xFF) return WriteByte(out, (value & kSolidBit) | length);
    WriteByte(out, kPatternMark);
    WriteByte(out, length);
    WriteByte(out, value);
  });
  return out.status;
}

}  // namespace

int GetImgFileInfo(ByteReader& in, FileInfoRecord& info) {
  ImgHeader header;
  TRY(ReadHeader(in, header));
  SetImageInfo(info, FMT_IMG, header.width, header.height, header.planes);
  SetCompressionName(info, "Run Length");
  return SUCCESS;
}

int ReadImgFile(ByteReader& in, RowSink& sink) {
  ImgHeader header;
  TRY(ReadHeader(in, header));
  ImageDescription image = {.format = FMT_IMG,
                            .width = header.width,
                            .height = header.height,
                            .bpp = header.planes,
                            .order = ORDER_BGR,
                            .color_count = ColorCount(header.planes),
                            .colors = GrayRamp(2)};
  if (header.planes == 4) std::ranges::transform(kFourPlaneColors, image.colors.begin(), ToQuad);
  TRY(BeginRows(sink, image));
  return ReadRows(in, header, sink);
}

int SaveImgFile(const SaveRequest& request) {
  constexpr int kPlanes = 1, kPatternSize = 1;
  RowSource source;
  TRY(BeginSaveRows(source, request, {.depths = {1}, .zero_bits = ZeroBits::kDark}));
  ByteWriter out;
  TRY(Create(out, request.name));
  const BitmapHandle& image = source.description;
  for (const int word :
       {kVersion, kHeaderWords, kPlanes, kPatternSize, kPixelSize, kPixelSize, image.Width, image.Height}) {
    WriteBig16(out, word);
  }
  // Each line takes a byte at least, so only a picture of fewer than four lines can make a file shorter than
  // the shortest that the probe takes. Such a picture starts with a record, known to every reader of the
  // format, that shows its first line once.
  if (2 * kHeaderWords + image.Height < kShortestFile) {
    for (const int byte : {kPatternMark, 0, kLineCountMark, 1}) WriteByte(out, byte);
  }
  TRY(EncodeRows(source, VIEW_TOP_DOWN, [&](std::span<uint8_t> row) { return WriteRow(out, row); }));
  return Finish(out);
}

}  // namespace truv

using namespace truv;

int WINAPI TR_LoadIMGFile(const char* name, BitmapHandle* bitmap, LoadRowCallback callback, int bpp,
                          void* user) {
  return LoadFormatFile(ReadImgFile, name, bitmap, callback, bpp, user, {.null_name = ERR_OPEN});
}

int WINAPI TR_LoadIMGBitmap(const char* name, BitmapHandle* bitmap) {
  return LoadFormatBitmap(ReadImgFile, name, bitmap);
}

int WINAPI TR_SaveIMGBitmap(const char* name, BitmapHandle* bitmap) {
  return SaveFormatBitmap(FMT_IMG, name, bitmap, 1);
}
