// Microsoft Paint: a 32-byte little-endian header and 1-bit rows, 0 for black. Version 1 stores them as they
// are, and version 2 run-length coded behind a table of their lengths.

#include "formats/format_table.h"
#include "formats/runs.h"

namespace truv {
namespace {

constexpr int kHeaderSize = 32;
constexpr int kChecksum = 0x3AB2;  // the same in every file that we write

// The key is two words, which are accepted in any pairing.
constexpr std::string_view kVersion1 = "DanM";
constexpr std::string_view kVersion2 = "LinS";

// A record that opens with this byte is a run, followed by its length and its value. Any other
// first byte is the number of literal bytes that follow.
constexpr int kRunMark = 0;
// Each maximum fits the single byte that holds a count. A literal stretch must hold at least one
// byte, since a count of 0 would read back as the run mark.
constexpr RunLimits kLimits = {.shortest_run = 2, .longest_run = 127, .most_literals = 126};

struct MspHeader {
  int width;
  int height;
  bool coded;
};

int ReadHeader(ByteReader& in, MspHeader& header) {
  header.coded = false;
  // Each half of the key is checked by itself. "Da" followed by "nS" passes and counts as coded,
  // since one word of version 2 is enough to set the flag.
  for (const size_t offset : {0, 2}) {
    const char letters[] = {static_cast<char>(ReadByte(in)), static_cast<char>(ReadByte(in))};
    const std::string_view word(letters, 2);
    if (word == std::string_view(&kVersion1[offset], 2)) continue;
    if (word != std::string_view(&kVersion2[offset], 2)) return ERR_UNKNOWN_FORMAT;
    header.coded = true;
  }
  header.width = ReadLittle16(in);
  header.height = ReadLittle16(in);
  return Seek(in, kHeaderSize) == SUCCESS ? SUCCESS : ERR_UNKNOWN_FORMAT;
}

// Bytes 0, 5, 255 add five bytes of 255, while a 3 adds the next three bytes as they are.
void ReadRecord(RowBuilder& builder) {
  if (const int count = ReadByte(builder.in); count != kRunMark) return AddLiterals(builder, count);
  // Read in a statement of its own, because the order in which function arguments are evaluated is
  // not fixed.
  const int length = ReadByte(builder.in);
  AddRun(builder, length, ReadByte(builder.in));
}

void WriteHeader(ByteWriter& out, const BitmapHandle& image) {
  WriteText(out, kVersion2);
  // The size, and again as the aspect of the screen, that of the printer and the size on the printer.
  for (int i = 0; i < 4; ++i) {
    WriteLittle16(out, image.Width);
    WriteLittle16(out, image.Height);
  }
  // Twelve bytes that bring the header to 32, after 4 of key and 16 of sizes.
  for (const int word : {0, 0, kChecksum, 0, 0, 0}) WriteLittle16(out, word);
}

void WriteRow(ByteWriter& out, std::span<const uint8_t> row) {
  const auto put_literals = [&](std::span<const uint8_t> bytes) { WriteCounted(out, bytes); };
  EncodeRuns(row, kLimits, put_literals, [&](size_t length, uint8_t value) {
    WriteByte(out, kRunMark);
    WriteByte(out, length);
    WriteByte(out, value);
  });
}

}  // namespace

int GetMspFileInfo(ByteReader& in, FileInfoRecord& info) {
  MspHeader header;
  TRY(ReadHeader(in, header));
  SetImageInfo(info, FMT_MSP, header.width, header.height, 1);
  SetCompressionName(info, "Run Length");
  return SUCCESS;
}

int ReadMspFile(ByteReader& in, RowSink& sink) {
  MspHeader header;
  TRY(ReadHeader(in, header));
  TRY(BeginRows(sink, {.format = FMT_MSP,
                       .width = header.width,
                       .height = header.height,
                       .bpp = 1,
                       .order = ORDER_BGR,
                       .color_count = 2,
                       .colors = GrayRamp(2)}));
  if (!header.coded) return ReadPlainRows(in, sink);
  // The table has two bytes for each row. Its lengths are not used, as the rows are decoded one
  // after another.
  TRY(Skip(in, 2 * header.height));
  return DecodeExactRows(sink, [&](std::span<uint8_t> row) { return BuildRow(in, row, ReadRecord); });
}

int SaveMspFile(const SaveRequest& request) {
  RowSource source;
  TRY(BeginSaveRows(source, request, {.depths = {1}, .zero_bits = ZeroBits::kDark}));
  Buffer<uint16_t> lengths;
  // Allocated before the file is created, so that a lack of memory leaves no file begun.
  TRY(lengths.Allocate(source.description.Height));

  ByteWriter out;
  TRY(Create(out, request.name));
  WriteHeader(out, source.description);
  // Holds the place of the table, whose lengths are known only after the rows have been coded.
  WriteZeros(out, 2 * lengths.size());
  uint16_t* next_length = lengths.begin();
  TRY(EncodeRows(source, VIEW_TOP_DOWN, [&](std::span<uint8_t> row) {
    const int64_t start = Position(out);
    WriteRow(out, row);
    *next_length++ = static_cast<uint16_t>(Position(out) - start);
    return out.status;
  }));
  // Back to the table right behind the header, to write the true lengths over the zeros, in the
  // top-down order of the rows.
  TRY(Seek(out, kHeaderSize));
  for (const uint16_t length : lengths) WriteLittle16(out, length);
  return Finish(out);
}

}  // namespace truv

using namespace truv;

int WINAPI TR_LoadMSPFile(const char* name, BitmapHandle* bitmap, LoadRowCallback callback, int bpp,
                          void* user) {
  return LoadFormatFile(ReadMspFile, name, bitmap, callback, bpp, user, {.null_name = ERR_OPEN});
}

int WINAPI TR_LoadMSPBitmap(const char* name, BitmapHandle* bitmap) {
  return LoadFormatBitmap(ReadMspFile, name, bitmap);
}

int WINAPI TR_SaveMSPBitmap(const char* name, BitmapHandle* bitmap) {
  return SaveFormatBitmap(FMT_MSP, name, bitmap, 1);
}
