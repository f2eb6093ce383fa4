// PCX: a 128-byte little-endian header, run-length coded rows stored plane by plane, and at 8 bits a palette
// at the very end. DCX puts a table of offsets in front of several such pages.

#include "formats/format_table.h"
#include "formats/planes.h"

namespace truv {
namespace {

constexpr int kHeaderSize = 128;
constexpr int kManufacturer = 10;
constexpr int kLatestVersion = 5;
constexpr int kRunLengthEncoding = 1;
constexpr int kHeaderColors = 16;
constexpr int kPaletteMark = 12;
constexpr int kTrailerSize = 1 + 3 * 256;

// A byte with both top bits set counts the repeats of the next one.
constexpr int kRunMark = 0xC0;
constexpr int kLongestRun = 0x3F;

constexpr uint32_t kDcxMagic = 987654321;
constexpr int kMaxPages = 1023;
constexpr int kDcxHeaderSize = 4 + 4 * (kMaxPages + 1);

// ---- Pages ----

struct PageTable {
  bool is_dcx = false;
  int count = 0;
  std::array<uint32_t, kMaxPages> offsets = {};
};

// A plain PCX file is one page at offset 0.
PageTable ReadPageTable(ByteReader& in) {
  Rewind(in);
  if (ReadLittle32(in) != kDcxMagic) return {.count = 1};
  PageTable pages = {.is_dcx = true};
  while (pages.count < kMaxPages && (pages.offsets[pages.count] = ReadLittle32(in)) != 0) ++pages.count;
  return pages;
}

// Aims `page` at the page that the options name, which ends where another begins.
int DcxFindPage(ByteReader& in, ByteReader& page, int& number) {
  const PageTable pages = ReadPageTable(in);
  if (pages.count == 0) return ERR_UNKNOWN_FORMAT;
  number = std::clamp(g_file_options.PageNumber, 1, pages.count);
  const int64_t start = pages.offsets[number - 1];
  int64_t end = in.size;
  for (const int64_t offset : pages.offsets) {
    if (offset > start) end = std::min(end, offset);
  }
  return OpenSection(page, in, start, end - start);
}

// ---- Parsing ----

struct PcxHeader {
  int version;
  int encoding;
  int plane_bits;
  int planes;
  int line_bytes;  // of one plane
  ImageDescription image;
};

int ReadHeader(ByteReader& in, PcxHeader& header) {
  if (ReadByte(in) != kManufacturer) return ERR_UNKNOWN_FORMAT;
  header = {.version = ReadByte(in), .encoding = ReadByte(in), .plane_bits = ReadByte(in)};
  ImageDescription& image = header.image;
  const int left = ReadLittle16(in), top = ReadLittle16(in);
  image.format = FMT_PCX;
  image.width = ReadLittle16(in) - left + 1;
  image.height = ReadLittle16(in) - top + 1;
  image.resolution = {ReadLittle16(in), ReadLittle16(in)};
  ReadColors(in, std::span(image.colors).first(kHeaderColors), ORDER_RGB);
  Skip(in, 1);  // reserved
  header.planes = ReadByte(in);
  header.line_bytes = ReadLittle16(in);
  image.bpp = header.plane_bits * header.planes;
  return Seek(in, kHeaderSize) == SUCCESS && image.width > 0 && image.height > 0 ? SUCCESS
                                                                                 : ERR_UNKNOWN_FORMAT;
}

bool IsDecodable(const PcxHeader& header) {
  const int bits = header.plane_bits, planes = header.planes;
  const bool known =
      planes == 1 ? IsIndexedDepth(bits) : (bits == 1 && planes == 4) || (bits == 8 && planes == 3);
  return known && header.encoding == kRunLengthEncoding &&
         header.line_bytes >= PackedRowBytes(header.image.width, bits);
}

int ReadPalette(ByteReader& in, ImageDescription& image) {
  image.color_count = ColorCount(image.bpp);
  if (image.bpp == 1 && ToRgb(image.colors[0]) == ToRgb(image.colors[1])) image.colors = FixedColors(1);
  if (image.bpp != 8) return SUCCESS;

  image.colors = kGrayRamp;
  if (Remaining(in) < kTrailerSize) return SUCCESS;
  TRY(SeekFile(in, in.size - kTrailerSize));
  if (ReadByte(in) == kPaletteMark) ReadColors(in, image.colors, ORDER_RGB);
  return Seek(in, kHeaderSize);
}

// ---- Decoding ----

// What is left of a run that goes on into the next line.
struct Run {
  size_t count = 0;
  uint8_t value = 0;
};

// Returns the number of bytes produced; the rest is cleared.
size_t ReadPcxLine(ByteReader& in, Run& run, std::span<uint8_t> line) {
  size_t filled = 0;
  while (true) {
    const size_t count = std::min(run.count, line.size() - filled);
    std::fill_n(line.begin() + filled, count, run.value);
    run.count -= count;
    filled += count;

    const uint8_t* next = in.next;
    while (filled < line.size() && next != in.end && *next < kRunMark) line[filled++] = *next++;
    in.next = next;
    if (filled == line.size()) return filled;

    const uint8_t byte = ReadByte(in);
    run = byte < kRunMark ? Run{1, byte} : Run{byte & size_t{kLongestRun}, ReadByte(in)};
    if (in.status != SUCCESS) break;
  }
  run = {};
  std::ranges::fill(line.subspan(filled), 0);
  return filled;
}

int ReadRows(ByteReader& in, RowSink& sink, const PcxHeader& header) {
  const int width = header.image.width;
  Buffer<> planes;
  TRY(planes.Allocate(header.planes * header.line_bytes));
  Run run;
  for (int y = 0; y < header.image.height; ++y) {
    const size_t filled = ReadPcxLine(in, run, planes);
    if (filled == 0 || (filled < planes.size() && y < header.image.height - 1)) return ERR_READ;
    if (header.planes == 3) {
      InterleavePlanes<3>(planes.data(), header.line_bytes, sink.row.data(), width);
    } else if (header.planes == 4) {
      MergeBitPlanes(planes.data(), header.line_bytes, sink.row.data(), width);
    } else {
      std::copy_n(planes.data(), sink.row.size(), sink.row.begin());
    }
    TRY(DeliverRow(sink));
  }
  return SUCCESS;
}

// ---- Encoding ----

void EncodePcxLine(ByteWriter& out, std::span<const uint8_t> line) {
  for (size_t x = 0; x < line.size();) {
    const uint8_t value = line[x];
    uint32_t count = 1;
    while (count < kLongestRun && x + count < line.size() && line[x + count] == value) ++count;
    if (count > 1 || value >= kRunMark) WriteByte(out, kRunMark | count);
    WriteByte(out, value);
    x += count;
  }
}

void WritePcxHeader(ByteWriter& out, const RowSource& source, int planes, int line_bytes) {
  const BitmapHandle& description = source.description;
  const int64_t start = Position(out);
  for (const int byte :
       {kManufacturer, kLatestVersion, kRunLengthEncoding, description.BitsPerPixel / planes}) {
    WriteByte(out, byte);
  }
  for (const int corner : {0, 0, description.Width - 1, description.Height - 1}) WriteLittle16(out, corner);
  WriteLittle16(out, ClampResolution(description.XResolution));
  WriteLittle16(out, ClampResolution(description.YResolution));

  Palette colors = {};
  if (description.BitsPerPixel <= 4) std::ranges::copy(ColorsOf(source), colors.begin());
  WriteColors(out, std::span(colors).first(kHeaderColors), ORDER_RGB);
  WriteByte(out, 0);  // reserved
  WriteByte(out, planes);
  WriteLittle16(out, line_bytes);
  WriteLittle16(out, 1);  // the palette is in colour
  WriteZeros(out, start + kHeaderSize - Position(out));
}

// ---- Appending ----

int ReadAt(File& file, int64_t position, std::span<uint8_t> bytes) {
  TRY(SeekTo(file, position));
  const auto count = static_cast<uint32_t>(bytes.size());
  return ReadUpTo(file, bytes.data(), count) == static_cast<int>(count) ? SUCCESS : ERR_READ;
}

int WriteAt(File& file, int64_t position, std::span<const uint8_t> bytes) {
  TRY(SeekTo(file, position));
  return WriteAll(file, bytes.data(), static_cast<uint32_t>(bytes.size()));
}

// Moves the bytes from `first` to `end` on by `distance`, and then writes `start` over the beginning of the
// file. They go a buffer at a time from the end backwards, so that none is overwritten before it has been
// copied and the first write makes the file as long as it is to be. After a failure all that moved goes
// back, and so do the bytes before `first`: the pages are then where the old table says.
int MovePages(File& file, int64_t first, int64_t end, int64_t distance, std::span<const uint8_t> start) {
  std::array<uint8_t, kDcxHeaderSize> old_start;
  const std::span before_pages = std::span(old_start).first(first);
  TRY(ReadAt(file, 0, before_pages));
  Buffer<> buffer;
  TRY(AllocateFileBuffer(buffer));
  const auto part = [&](int64_t from, int64_t to) {
    return std::span(buffer).first(std::min<int64_t>(to - from, std::ssize(buffer)));
  };

  int64_t moved = end;  // the bytes from here on are `distance` further on too
  int result = SUCCESS;
  while (moved > first && result == SUCCESS) {
    const std::span bytes = part(first, moved);
    const int64_t from = moved - std::ssize(bytes);
    result = ReadAt(file, from, bytes);
    if (result != SUCCESS) break;
    result = WriteAt(file, from + distance, bytes);
    if (result == SUCCESS) {
      moved = from;
    } else {
      WriteAt(file, from, bytes);  // as far as the failed write may have overwritten them
    }
  }
  if (result == SUCCESS) result = WriteAt(file, 0, start);
  if (result == SUCCESS) return SUCCESS;

  for (int64_t at = moved; at < end; at += std::ssize(buffer)) {
    const std::span bytes = part(at, end);
    if (ReadAt(file, at + distance, bytes) == SUCCESS) WriteAt(file, at, bytes);
  }
  WriteAt(file, 0, before_pages);
  return result;
}

// Where the library's own file functions keep the old file safe, the pages do not move within it: a new file
// is written beside it, the table and then the pages, a buffer at a time.
int CopyPagesBeside(ByteWriter& out, const char* name, int64_t first, std::span<const uint8_t> start) {
  TRY(Close(out.file));
  TRY(Create(out, name));  // which has to open the old file alone for a moment
  File old;
  TRY(Open(old, name, FileMode::kRead));
  WriteBytes(out, start);
  TRY(SeekTo(old, first));
  Buffer<> buffer;
  TRY(AllocateFileBuffer(buffer));
  for (int got; (got = ReadUpTo(old, buffer.data(), static_cast<uint32_t>(buffer.size()))) != 0;) {
    if (got < 0) return ERR_READ;
    TRY(WriteBytes(out, std::span(buffer).first(got)));
  }
  return Close(old);
}

// The entry of a new page in the table.
struct TableEntry {
  int64_t position;
  uint32_t offset;
};

// Makes room in the table for one more page, and goes to the end of the file, where the page goes. Its entry
// is written only once the page is whole, so that a failure with the caller's own file functions, which
// cannot cut the file, leaves the table and the pages as they were, though followed by what was written of
// it.
int DcxPrepareAppend(ByteWriter& out, ByteReader& existing, const char* name, TableEntry& entry) {
  const PageTable pages = existing.size > 0 ? ReadPageTable(existing) : PageTable{};
  if (existing.file->failure != SUCCESS) return ERR_READ;
  if (pages.count == kMaxPages) return ERR_WRITE;
  const auto offsets = std::span(pages.offsets).first(pages.count);
  const int64_t first = std::min<int64_t>(offsets.empty() ? 0 : std::ranges::min(offsets), existing.size);

  // The whole table, of which the part after the last entry is zeros. The new entry and the 0 after it need
  // room before the first page.
  const int64_t needed = 4 * (pages.count + 3);
  std::array<uint32_t, kDcxHeaderSize / 4> table = {kDcxMagic};
  const std::span whole_table(reinterpret_cast<const uint8_t*>(table.data()), kDcxHeaderSize);
  const auto distance = static_cast<uint32_t>(first < needed ? kDcxHeaderSize - first : 0);
  std::ranges::transform(offsets, &table[1], [=](uint32_t offset) { return offset + distance; });
  entry = {4 * (pages.count + 1), static_cast<uint32_t>(existing.size + distance)};
  if (distance > 0 && out.file.kept && existing.size > first) {
    TRY(CopyPagesBeside(out, name, first, whole_table));
  } else if (distance > 0) {
    TRY(MovePages(out.file, first, existing.size, distance, whole_table));
  }
  return Seek(out, entry.offset);
}

int EnterPage(ByteWriter& out, const TableEntry& entry) {
  TRY(Seek(out, entry.position));
  WriteLittle32(out, entry.offset);
  WriteLittle32(out, 0);
  return out.status;
}

// A file that is neither PCX nor a DCX with pages is replaced.
int OpenForPage(ByteWriter& out, const char* name, std::optional<TableEntry>& entry) {
  ByteReader existing;
  TRY(OpenForAppend(out, existing, name));
  const PageTable pages = ReadPageTable(existing);
  FileInfoRecord info;
  const int probed = pages.is_dcx && pages.count > 0 ? SUCCESS : GetPcxFileInfo(existing, info);
  if (out.file.failure != SUCCESS) return ERR_READ;
  if (probed == ERR_NO_MEMORY) return probed;
  if (probed != SUCCESS && existing.size > 0) {
    TRY(Create(out, name));
    TRY(Attach(existing, out.file));
  }
  return DcxPrepareAppend(out, existing, name, entry.emplace());
}

}  // namespace

int GetPcxFileInfo(ByteReader& in, FileInfoRecord& info) {
  ByteReader page;
  PcxHeader header;
  Rewind(in);
  if (ReadByte(in) != kManufacturer && !ReadPageTable(in).is_dcx) return ERR_UNKNOWN_FORMAT;
  TRY(DcxFindPage(in, page, info.PageNumber));
  TRY(ReadHeader(page, header));
  if (header.version > kLatestVersion || header.version == 1 || header.version == 4) {
    return ERR_UNKNOWN_FORMAT;
  }
  SetImageInfo(info, FMT_PCX, header.image.width, header.image.height, header.image.bpp);
  info.Order = ORDER_RGB;
  SetCompressionName(info, "Run Length");
  return SUCCESS;
}

int ReadPcxFile(ByteReader& in, RowSink& sink) {
  ByteReader page;
  PcxHeader header;
  int number;
  TRY(DcxFindPage(in, page, number));
  TRY(ReadHeader(page, header));
  if (!IsDecodable(header)) return ERR_UNKNOWN_FORMAT;
  int result = ReadPalette(page, header.image);
  if (result == SUCCESS) result = BeginRows(sink, header.image);
  if (result == SUCCESS) result = ReadRows(page, sink, header);
  // A failure after the header frees the bitmap, storage and all; a stop by the callback does not.
  if (result != SUCCESS && !sink.stopped && !RowsNeedPalette(sink)) TR_FreeBitmap(sink.request.bitmap);
  return result;
}

int SavePcxFile(const SaveRequest& request) {
  RowSource source;
  TRY(BeginSaveRows(source, request, {.depths = {1, 4, 8, 24}, .max_size = UINT16_MAX + 1}));
  const int width = source.description.Width, plane_count = request.bpp == 24 ? 3 : 1;
  const int line_bytes = static_cast<int>(RoundUp(source.row.size() / plane_count, 2));
  if (line_bytes > UINT16_MAX) return ERR_BAD_SIZE;
  // Many programs ignore the colours of a 1-bit file, and show 0 as black.
  const ColorSpan colors = ColorsOf(source);
  if (request.bpp == 1 && ToRgb(colors[0]) == kWhite && ToRgb(colors[1]) == kBlack) InvertSaveRows(source);

  Buffer<> planes;
  TRY(planes.Allocate(plane_count * line_bytes));
  ByteWriter out;
  std::optional<TableEntry> entry;
  TRY(WantsAppend(request) ? OpenForPage(out, request.name, entry) : Create(out, request.name));
  WritePcxHeader(out, source, plane_count, line_bytes);
  TRY(EncodeRows(source, VIEW_TOP_DOWN, [&](std::span<uint8_t> row) {
    if (plane_count == 3) {
      SeparatePlanes<3>(row.data(), planes.data(), line_bytes, width);
    } else {
      std::ranges::copy(row, planes.begin());
    }
    for (int k = 0; k < plane_count; ++k) {
      EncodePcxLine(out, std::span(planes).subspan(k * line_bytes, line_bytes));
    }
    return out.status;
  }));
  if (request.bpp == 8) {
    WriteByte(out, kPaletteMark);
    WriteColors(out, colors, ORDER_RGB);
  }
  if (entry) TRY(EnterPage(out, *entry));
  return Finish(out);
}

}  // namespace truv

using namespace truv;

int WINAPI TR_LoadPCXFile(const char* name, BitmapHandle* bitmap, LoadRowCallback callback, int bpp,
                          void* user) {
  return LoadFormatFile(ReadPcxFile, name, bitmap, callback, bpp, user);
}

int WINAPI TR_LoadPCXBitmap(const char* name, BitmapHandle* bitmap) {
  TRY(LoadFormatBitmap(ReadPcxFile, name, bitmap));
  if (!(bitmap->Flags & BMF_DISK)) return SUCCESS;
  TR_FreeBitmap(bitmap);
  return ERR_NO_MEMORY;
}

int WINAPI TR_SavePCXBitmap(const char* name, BitmapHandle* bitmap, int bpp) {
  return SaveFormatBitmap(FMT_PCX, name, bitmap, bpp);
}
