// Encapsulated PostScript: a program whose image operator is followed by the rows in hexadecimal, top row
// first; or, behind the binary header of a DOS EPS file, a TIFF preview.

#include <cstdio>

#include "formats/format_table.h"
#include "formats/postscript.h"

namespace truv {
namespace {

// Compared with a little-endian read, so the file itself begins with the bytes C5 D0 D3 C6.
constexpr uint32_t kDosMagic = 0xC6D3D0C5;
constexpr int kDosHeaderSize = 30;
constexpr int kTiffSectionField = 20;  // its offset, then its length

// A format for snprintf: each doubled percent sign comes out single, and WritePrologue supplies
// the eight numbers in this order. `width` and `height` count samples, while `pixwidth` and
// `pixheight` give the printed size. The negative height in the matrix puts the first row at the
// top.
constexpr char kPrologue[] =
    "%%!PS-Adobe-3.0 EPSF-3.0\r\n"
    "%%%%TemplateBox:0 0 %u %u\r\n"
    "%%%%BoundingBox: 0 0 %u %u\r\n"
    "%%%%PageOrigin:0 0\r\n"
    "/width %u def\r\n"
    "/height %u def\r\n"
    "/pixwidth %u def\r\n"
    "/pixheight %u def\r\n"
    "/picstr width string def\r\n"
    "/dopic {\r\n"
    "gsave\r\n"
    "width height 8\r\n"
    "[width 0 0 height neg 0 height]\r\n"
    "{currentfile picstr readhexstring pop}\r\n"
    "image\r\n"
    "grestore\r\n"
    "} def\r\n"
    "pixwidth pixheight scale\r\n"
    "dopic\r\n";
// This goes out through WriteText without formatting, so both percent signs reach the file.
constexpr char kEpilogue[] = "%%Trailer\r\nshowpage\r\n";
constexpr size_t kPixelsPerLine = 60;

constexpr char kHexDigits[] = "0123456789ABCDEF";
constexpr uint8_t kWhiteSpace = 16;
constexpr uint8_t kNotData = 17;
constexpr auto kHexValues = [] {
  std::array<uint8_t, 256> values;
  values.fill(kNotData);
  // Setting bit 5 turns 'A' into 'a' and leaves '0' to '9' as they are, so both cases of a digit
  // are entered.
  for (uint8_t i = 0; i < 16; ++i) values[kHexDigits[i]] = values[kHexDigits[i] | ' '] = i;
  for (const char c : {' ', '\t', '\f', '\r', '\n'}) values[c] = kWhiteSpace;
  return values;
}();

// ---- Parsing ----

// A file of either kind is at least as long as the binary header.
int FindKind(ByteReader& in, bool& dos_binary) {
  if (in.size < kDosHeaderSize) return ERR_UNKNOWN_FORMAT;
  dos_binary = ReadLittle32(in) == kDosMagic;
  // Both kinds are parsed from the first byte again, and a failed read leaves no trace in
  // `status`.
  Rewind(in);
  return SUCCESS;
}

int OpenPreview(ByteReader& in, ByteReader& preview) {
  Seek(in, kTiffSectionField);
  const uint32_t offset = ReadLittle32(in), length = ReadLittle32(in);
  // An offset of 0 means that there is no preview. The length needs no check, since OpenSection
  // cuts it to what the file holds.
  if (in.status != SUCCESS || offset == 0) return ERR_UNKNOWN_FORMAT;
  return OpenSection(preview, in, offset, length);
}

int ReadPrologue(ByteReader& in, PsImage& image) {
  if (!ReadMagic(in, "%!PS")) return ERR_UNKNOWN_FORMAT;
  Rewind(in);
  return FindPsImage(in, image);
}

// ---- Hexadecimal ----

// Returns the number of bytes filled. The data ends at the first character that has no place in it.
size_t DecodeHex(ByteReader& in, std::span<uint8_t> row) {
  size_t filled = 0;
  // The leading 1 shows when two digits are in: '4' makes 0x14, then 'F' makes 0x14F, which
  // exceeds 255 and is stored as 0x4F. As this lives outside both loops, a pair may be split by
  // white space or by a refill of the buffer.
  unsigned digits = 1;  // those of the byte so far, behind a 1 bit
  while (filled < row.size() && !Peek(in).empty()) {
    const uint8_t *next = in.next, *const end = in.end;
    for (; next != end && filled < row.size(); ++next) {
      const uint8_t value = kHexValues[*next];
      if (value == kWhiteSpace) continue;
      if (value == kNotData) return filled;
      digits = digits << 4 | value;
      if (digits > UINT8_MAX) row[filled++] = static_cast<uint8_t>(std::exchange(digits, 1));
    }
    // Moves the reader on only as far as the row needed, so the next row starts at the following
    // character.
    in.next = next;
  }
  return filled;
}

// A row that fills its last line is followed by an empty one.
int EncodeHex(ByteWriter& out, std::span<const uint8_t> row) {
  // With `<=`, a row of 150 pixels gives lines of 60, 60 and 30, and one of 120 gives two full
  // lines and an empty one. White space is skipped in reading, so the empty line does no harm.
  for (size_t x = 0; x <= row.size(); x += kPixelsPerLine) {
    char line[2 * kPixelsPerLine + 2];
    char* next = line;
    for (const uint8_t level : row.subspan(x, std::min(kPixelsPerLine, row.size() - x))) {
      *next++ = kHexDigits[level >> 4];
      *next++ = kHexDigits[level & 15];
    }
    WriteText(out, {line, std::copy_n("\r\n", 2, next)});
  }
  return out.status;
}

int WritePrologue(ByteWriter& out, unsigned width, unsigned height) {
  // A pixel takes 1.25 points, rounded down: 101 pixels give 126. Even INT32_MAX, the largest size
  // that SaveEpsFile accepts, gives 2684354558, which still fits in an unsigned int.
  const unsigned across = width + width / 4, down = height + height / 4;  // points
  // Each number has at most ten digits and replaces a two-character %u, so the text cannot be cut
  // short.
  char text[sizeof kPrologue + 8 * sizeof "4294967295"];
  std::snprintf(text, sizeof text, kPrologue, width, height, across, down, width, height, across, down);
  return WriteText(out, text);
}

}  // namespace

int GetEpsFileInfo(ByteReader& in, FileInfoRecord& info) {
  bool dos_binary;
  TRY(FindKind(in, dos_binary));
  if (dos_binary) {
    ByteReader preview;
    TRY(OpenPreview(in, preview));
    TRY(GetTiffFileInfo(preview, info));
    // Has to follow GetTiffFileInfo, which fills in the record for the TIFF inside.
    info.Format = FMT_EPS_TIFF;
    return SUCCESS;
  }
  PsImage image;
  TRY(ReadPrologue(in, image));
  SetImageInfo(info, FMT_EPS, image.width, image.height, image.bpp);
  return SUCCESS;
}

int ReadEpsFile(ByteReader& in, RowSink& sink) {
  bool dos_binary;
  TRY(FindKind(in, dos_binary));
  if (dos_binary) {
    ByteReader preview;
    TRY(OpenPreview(in, preview));
    return ReadTiffFile(preview, sink);
  }
  PsImage found;
  TRY(ReadPrologue(in, found));
  if (!IsBitmapDepth(found.bpp) || found.bpp == 16) return ERR_UNKNOWN_FORMAT;

  const int levels = ColorCount(found.bpp);
  ImageDescription image = {.format = FMT_EPS,
                            .width = found.width,
                            .height = found.height,
                            .bpp = found.bpp,
                            .color_count = levels,
                            .colors = GrayRamp(levels)};  // samples run from black to white
  TRY(BeginRows(sink, image));
  // Nothing seeks after ReadPrologue, so the digits are taken from where FindPsImage left the
  // reader.
  return DecodeRows(sink, [&](std::span<uint8_t> row) { return DecodeHex(in, row); });
}

int SaveEpsFile(const SaveRequest& request) {
  RowSource source;
  // Comes before Create, so a request refused here leaves an existing file untouched. One gray
  // byte per pixel is what the prologue declares with its 8 bits per sample.
  TRY(BeginSaveRows(source, request, {.depths = {8}, .max_size = INT32_MAX, .gray = true}));
  ByteWriter out;
  TRY(Create(out, request.name));
  TRY(WritePrologue(out, source.description.Width, source.description.Height));
  TRY(EncodeRows(source, VIEW_TOP_DOWN, [&](std::span<uint8_t> row) { return EncodeHex(out, row); }));
  // The result can be ignored, because Finish returns an error that is already in `status`.
  WriteText(out, kEpilogue);
  return Finish(out);
}

}  // namespace truv

using namespace truv;

int WINAPI TR_LoadEPSFile(const char* name, BitmapHandle* bitmap, LoadRowCallback callback, int bpp,
                          void* user) {
  return LoadFormatFile(ReadEpsFile, name, bitmap, callback, bpp, user, {.null_name = ERR_OPEN});
}

int WINAPI TR_LoadEPSBitmap(const char* name, BitmapHandle* bitmap) {
  return LoadFormatBitmap(ReadEpsFile, name, bitmap);
}

int WINAPI TR_SaveEPSBitmap(const char* name, BitmapHandle* bitmap, int bpp) {
  return TR_SaveFile(name, bitmap, FMT_EPS, bpp, 0, SVF_OPTIMIZED_PALETTE, nullptr, nullptr);
}
