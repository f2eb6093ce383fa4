// WordPerfect Graphics, version 1: a 16-byte header and little-endian records, of which only the colour maps
// and the first bitmap count here. Its rows are run-length coded.

#include "formats/format_table.h"
#include "formats/runs.h"

namespace truv {
namespace {

// Reads and writes run-length coded WPG pictures and exports the load and save entry points.
// ReadWpgHeader walks the records, gathers colours and stops where the bitmap's rows begin, so
// ReadRows must follow it directly. Saving runs the other way: WritePrologue puts out everything
// before the bitmap, then WriteImage adds the rows and goes back to fill in their length. The
// dimensions and palette travel in an ImageDescription when loading and in the RowSource's
// description when saving.
constexpr std::string_view kMagic = "\xFFWPC";
constexpr int kHeaderSize = 16;
constexpr int kVersionOffset = 10;
constexpr int kProductType = 1;
constexpr int kGraphicsFile = 22;
constexpr int kVersion = 1;
constexpr int kResolution = 75;  // dots per inch

// Record types.
constexpr int kBitmap = 11;
constexpr int kColorMap = 14;
constexpr int kStart = 15;
constexpr int kEnd = 16;
constexpr int kPlacedBitmap = 20;

constexpr int kPlacementSize = 10;

// A record's length is a byte; or the escape and a word; or, if that has the long bit, two words.
constexpr int kLengthEscape = 0xFF;
constexpr uint32_t kLongLengthBit = 0x8000;

constexpr int kRunBit = 0x80;
// These limits keep the run codes written within 0x82..0xFE and the literal counts within 1..125,
// clear of 0 and 0x80, which ReadRecord treats as special codes.
constexpr RunLimits kLimits = {.shortest_run = 2, .longest_run = 126, .most_literals = 125};

// ---- Parsing ----

uint32_t ReadLength(ByteReader& in) {
  if (const int length = ReadByte(in); length != kLengthEscape) return length;
  const uint32_t word = ReadLittle16(in);
  // The first word holds the high half: FF 01 80 02 00 gives 0x8001, then 2, so 1 << 16 | 2 =
  // 65538.
  return word & kLongLengthBit ? (word & ~kLongLengthBit) << 16 | ReadLittle16(in) : word;
}

void ReadColorMap(ByteReader& in, ImageDescription& image) {
  // Both ends are clamped to the 256-entry table: a start of 250 with 10 colours reads six, and a
  // start of 300 reads none. Colours left unread do no harm, because the caller seeks to the next
  // record by its length.
  const int first = std::min<int>(ReadLittle16(in), 256);
  const int end = std::min(first + ReadLittle16(in), 256);
  ReadColors(in, std::span(image.colors).subspan(first, end - first), ORDER_RGB);
  // A map may fill only part of the table, so the count is the highest end reached by any map so
  // far.
  image.color_count = std::max(image.color_count, end);
}

// Leaves the file at the first row.
int ReadWpgHeader(ByteReader& in, ImageDescription& image) {
  if (!ReadMagic(in, kMagic)) return ERR_UNKNOWN_FORMAT;
  Seek(in, kVersionOffset);
  if (ReadByte(in) != kVersion) return ERR_UNKNOWN_FORMAT;

  for (int64_t next = kHeaderSize; Seek(in, next) == SUCCESS;) {
    const int type = ReadByte(in);
    const uint32_t length = ReadLength(in);
    // Measured from the end of the length field, whose own size varies. The seek at the top of the
    // loop thus skips whatever a record leaves unread.
    next = Position(in) + length;
    if (type == kEnd) break;
    if (type == kColorMap) ReadColorMap(in, image);
    if (type != kBitmap && type != kPlacedBitmap) continue;

    // The placement comes ahead of the same five words that a plain bitmap has. As the function
    // returns at the first bitmap, colour maps that follow it are not seen.
    if (type == kPlacedBitmap) Skip(in, kPlacementSize);
    image.width = ReadLittle16(in);
    image.height = ReadLittle16(in);
    image.bpp = ReadLittle16(in);
    if (Skip(in, 4) == SUCCESS) return SUCCESS;  // resolutions
  }
  return ERR_UNKNOWN_FORMAT;
}

// ---- Decoding ----

// The row still holds the one before it. `repeats` receives the number of further rows that are the same.
void ReadRecord(RowBuilder& builder, int& repeats) {
  ByteReader& in = builder.in;
  const int code = ReadByte(in);
  if (code == 0) {
    repeats = ReadByte(in);
    // Claims the rest of the row without writing to it, so the bytes left there by the previous
    // row stand and count as filled.
    builder.done.filled += Claim(builder, Room(builder)).size();
  } else if (code == kRunBit) {
    // The count follows and the value is implied: 80 05 is five bytes of 0xFF, whereas 85 00 is
    // five zeros.
    AddRun(builder, ReadByte(in), 0xFF);
  } else if (code & kRunBit) {
    AddRun(builder, code & ~kRunBit, ReadByte(in));
  } else {
    AddLiterals(builder, code);
  }
}

int ReadRows(ByteReader& in, RowSink& sink) {
  // Outlives the single row, because repeat records and pending repeats both take their bytes from
  // the row decoded last.
  Buffer<> line;
  TRY(line.Allocate(sink.row.size()));
  int repeats = 0;
  return DecodeExactRows(sink, [&](std::span<uint8_t> row) {
    UnpackedRow unpacked = {row.size()};
    if (repeats > 0) {
      // A pending repeat consumes no input; `line` is simply copied out again.
      --repeats;
    } else {
      unpacked = BuildRow(in, line, [&](RowBuilder& builder) { ReadRecord(builder, repeats); });
    }
    std::ranges::copy(line, row.begin());
    if (sink.rows_taken == sink.image.height - 1) unpacked.overran = false;
    return unpacked;
  });
}

// ---- Encoding ----

void WriteRecordHead(ByteWriter& out, int type, int length) {
  WriteByte(out, type);
  // From 255 up, the byte becomes the escape and a word follows: a map of 256 colours has 4 + 768
  // = 772 bytes, written FF 04 03. There is no two-word form here, so lengths must stay below
  // 0x8000.
  WriteByte(out, std::min(length, kLengthEscape));
  if (length >= kLengthEscape) WriteLittle16(out, length);
}

void WritePrologue(ByteWriter& out, const RowSource& source) {
  WriteText(out, kMagic);
  WriteLittle32(out, kHeaderSize);
  for (const int byte : {kProductType, kGraphicsFile, kVersion}) WriteByte(out, byte);
  // Pads from the current position, so the prologue must start at offset 0. The version byte
  // written last lands at kVersionOffset, where the reader checks it.
  WriteZeros(out, kHeaderSize - Position(out));

  const BitmapHandle& image = source.description;
  WriteRecordHead(out, kStart, 6);
  for (const int word : {kVersion, image.Width, image.Height}) WriteLittle16(out, word);

  WriteRecordHead(out, kColorMap, 4 + 3 * image.ColorsUsed);
  for (const int word : {0, image.ColorsUsed}) WriteLittle16(out, word);
  WriteColors(out, ColorsOf(source), ORDER_RGB);
}

// Codes each row on its own, without the repeat code for identical rows.
int WriteRow(ByteWriter& out, std::span<const uint8_t> row) {
  const auto put_literals = [&](std::span<const uint8_t> bytes) { WriteCounted(out, bytes); };
  EncodeRuns(row, kLimits, put_literals, [&](size_t length, uint8_t value) {
    WriteByte(out, kRunBit | length);
    WriteByte(out, value);
  });
  return out.status;
}

// The bitmap record, whose length is known only afterwards, and the end record.
int WriteImage(ByteWriter& out, RowSource& source) {
  const BitmapHandle& image = source.description;
  WriteByte(out, kBitmap);
  // The long form is used whatever the size, so that the four bytes reserved here fit any length
  // patched in later.
  WriteByte(out, kLengthEscape);
  const int64_t length_offset = Position(out);
  WriteZeros(out, 4);
  const int64_t start = Position(out);
  for (const int word : {image.Width, image.Height, image.BitsPerPixel, kResolution, kResolution}) {
    WriteLittle16(out, word);
  }
  TRY(EncodeRows(source, VIEW_TOP_DOWN, [&](std::span<uint8_t> row) { return WriteRow(out, row); }));
  // Taken before the end record is written, so it covers just the five words and the rows.
  const auto length = static_cast<uint32_t>(Position(out) - start);
  WriteRecordHead(out, kEnd, 0);

  TRY(Seek(out, length_offset));
  // High word first, with the long bit: 70000 is 0x11170, stored as the words 0x8001 and 0x1170,
  // which ReadLength joins again.
  WriteLittle16(out, kLongLengthBit | length >> 16);
  WriteLittle16(out, length);
  return out.status;
}

}  // namespace

// Parses the header only and passes the depth on as found; ReadWpgFile is the one that refuses
// depths that are not indexed.
int GetWpgFileInfo(ByteReader& in, FileInfoRecord& info) {
  ImageDescription image;
  TRY(ReadWpgHeader(in, image));
  SetImageInfo(info, FMT_WPG, image.width, image.height, image.bpp);
  SetCompressionName(info, "Run Length");
  return SUCCESS;
}

int ReadWpgFile(ByteReader& in, RowSink& sink) {
  ImageDescription image = {.format = FMT_WPG, .order = ORDER_BGR};
  TRY(ReadWpgHeader(in, image));
  if (!IsIndexedDepth(image.bpp)) return ERR_UNKNOWN_FORMAT;
  if (image.bpp == 1) {
    // A 1-bit picture is shown in pure black and white. Only the red of entry 0 decides which is
    // which, and it must be read before the ramp replaces the map.
    const bool zero_is_white = image.colors[0].rgbRed != 0;
    image.colors = GrayRamp(image.color_count = 2);
    if (zero_is_white) std::swap(image.colors[0], image.colors[1]);
  }
  TRY(BeginRows(sink, image));
  return ReadRows(in, sink);
}

int SaveWpgFile(const SaveRequest& request) {
  RowSource source;
  TRY(BeginSaveRows(source, request, {.depths = {1, 4, 8}, .zero_bits = ZeroBits::kDark}));
  // Any red in the dark colour of a 1-bit map would be read back as white.
  RGBQUAD& first_color = source.description.ColorTable[0];
  // Has to happen before WritePrologue, which writes the colour map.
  if (request.bpp == 1 && first_color.rgbRed != 0) first_color = ToQuad(kBlack);

  ByteWriter out;
  TRY(Create(out, request.name));
  WritePrologue(out, source);
  TRY(WriteImage(out, source));
  return Finish(out);
}

}  // namespace truv

using namespace truv;

// A NULL name is given ERR_OPEN here, not the interface's usual ERR_INVALID_PARAMETER.
int WINAPI TR_LoadWPGFile(const char* name, BitmapHandle* bitmap, LoadRowCallback callback, int bpp,
                          void* user) {
  return LoadFormatFile(ReadWpgFile, name, bitmap, callback, bpp, user, {.null_name = ERR_OPEN});
}

int WINAPI TR_LoadWPGBitmap(const char* name, BitmapHandle* bitmap) {
  return LoadFormatBitmap(ReadWpgFile, name, bitmap);
}

int WINAPI TR_SaveWPGBitmap(const char* name, BitmapHandle* bitmap, int bpp) {
  return SaveFormatBitmap(FMT_WPG, name, bitmap, bpp);
}
