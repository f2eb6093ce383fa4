// Windows metafiles: an optional placeable header with a bounding box, the standard header, and records of
// GDI calls, which GDI plays into a bitmap. Everything is little-endian, and sizes count 16-bit words.

#include <cstdlib>

#include "formats/format_table.h"
#include "kernel/bitmap.h"
#include "kernel/rows.h"

namespace truv {
namespace {

constexpr uint32_t kPlaceableKey = 0x9AC6CDD7;
constexpr int kPlaceableSize = 22;  // bytes

constexpr int kMemoryType = 1;
constexpr int kHeaderWords = 9;
constexpr int kVersion = 0x0300;     // of the header and of a palette
constexpr int kRecordHeadWords = 3;  // the size and the function
constexpr int kRecordHeadSize = 2 * kRecordHeadWords;

enum Function : uint16_t {
  kEndOfFile = 0x0000,
  kCreatePalette = 0x00F7,
  kSetMapMode = 0x0103,
  kResizePalette = 0x0139,
  kSetWindowOrg = 0x020B,
  kSetWindowExt = 0x020C,
  kSetViewportExt = 0x020E,
  kSelectPalette = 0x0234,
  kEscape = 0x0626,
  kSetDibToDev = 0x0D33,
};

constexpr int kMaxUnscaled = 2000;  // a larger window is fitted to the screen

struct Extent {
  int width = 0;
  int height = 0;

  bool operator==(const Extent&) const = default;
};

struct WmfLayout {
  bool placeable = false;
  POINT origin = {};
  Extent window;  // in logical units
  Extent canvas;  // the pixels that it is played into
  Extent bitmap;  // those that are delivered; none if the file tells no usable size
};

struct RecordHead {
  int64_t size;  // bytes, with this head
  uint16_t function;
};

// ---- Parsing ----

int ReadSigned16(ByteReader& in) { return static_cast<int16_t>(ReadLittle16(in)); }

RecordHead ReadRecordHead(ByteReader& in) { return {2 * int64_t{ReadLittle32(in)}, ReadLittle16(in)}; }

Extent ScreenExtent() { return {GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)}; }

// The largest bitmap of this shape that the screen holds, its width rounded up to a multiple of `unit`
// where the height decides.
Extent FitToScreen(Extent shape, Extent screen, int unit) {
  const int64_t height = int64_t{screen.width} * shape.height / shape.width;
  if (height <= screen.height) return {screen.width, static_cast<int>(height)};
  const int64_t width = RoundUp(int64_t{screen.height} * shape.width / shape.height, unit);
  return {static_cast<int>(std::min(width, kMaxBytes)), screen.height};
}

void MeasurePlaceable(ByteReader& in, Extent screen, WmfLayout& layout) {
  Skip(in, 2);  // handle
  layout.origin = {ReadSigned16(in), ReadSigned16(in)};
  const POINT corner = {ReadSigned16(in), ReadSigned16(in)};
  const Extent box = layout.window = {static_cast<int>(corner.x - layout.origin.x),
                                      static_cast<int>(corner.y - layout.origin.y)};
  if (in.status != SUCCESS || box.width <= 0 || box.height <= 0) return;
  layout.canvas = layout.bitmap = FitToScreen({box.width + 1, box.height + 1}, screen, 1);
}

// Goes by the last window extent that the records set.
void MeasureStandard(ByteReader& in, Extent screen, WmfLayout& layout) {
  Extent set;
  int64_t largest_dib = 0;
  for (int64_t position = 2 * kHeaderWords; Seek(in, position) == SUCCESS;) {
    const RecordHead head = ReadRecordHead(in);
    if (head.function == kEndOfFile || head.size < kRecordHeadSize) break;
    if ((position += head.size) > in.size) break;
    if (head.function == kSetDibToDev) largest_dib = std::max(largest_dib, head.size);
    if (head.function != kSetWindowExt) continue;
    set.height = std::abs(ReadSigned16(in));
    set.width = std::abs(ReadSigned16(in));
  }
  if (set.width == 0 || set.height == 0) return;

  layout.window = {static_cast<int>(RoundUp(set.width, 4)), set.height};
  layout.bitmap =
      std::max(set.width, set.height) <= kMaxUnscaled ? layout.window : FitToScreen(set, screen, 4);
  // GDI never scales such a DIB, so one that fills the window would be cut off by a smaller canvas.
  const bool is_raster = largest_dib >= int64_t{set.width} * set.height;
  layout.canvas = is_raster ? layout.window : layout.bitmap;
}

// Leaves the file at its start.
WmfLayout GetWmfExtents(ByteReader& in, Extent screen) {
  Rewind(in);
  WmfLayout layout = {.placeable = ReadLittle32(in) == kPlaceableKey};
  (layout.placeable ? MeasurePlaceable : MeasureStandard)(in, screen, layout);
  Rewind(in);
  return layout;
}

// ---- Playing ----

// Escapes talk to the device driver and, with SETABORTPROC, have GDI run a part of the file as code. None
// draws on a bitmap. GDI tells functions apart by their low byte.
bool IsEscape(uint16_t function) { return LOBYTE(function) == LOBYTE(kEscape); }

// Copies the records that are safe to play, from the position of `in` up to `end`, behind `words[count]`.
int CopyRecords(ByteReader& in, int64_t end, Buffer<uint16_t>& words, size_t& count) {
  while (Position(in) < end) {
    const int64_t start = Position(in);
    const RecordHead head = ReadRecordHead(in);
    TRY(in.status);
    if (head.function == kEndOfFile) break;
    if (head.size < kRecordHeadSize) return ERR_UNKNOWN_FORMAT;
    TRY(Seek(in, start + head.size));
    if (IsEscape(head.function)) continue;
    Seek(in, start);
    TRY(ReadBytes(in, {reinterpret_cast<uint8_t*>(&words[count]), static_cast<size_t>(head.size)}));
    count += head.size / 2;
  }
  return SUCCESS;
}

// Hands GDI a copy of the standard metafile at the position of `in`, whose header and chain of records
// are known to be sound.
int MakeMetafile(ByteReader& in, HMETAFILE& metafile) {
  const int64_t start = Position(in);
  Skip(in, 2);  // type
  const uint16_t header_words = ReadLittle16(in), version = ReadLittle16(in);
  const int64_t size = 2 * int64_t{ReadLittle32(in)};
  const uint16_t objects = ReadLittle16(in);
  if (in.status == SUCCESS && header_words != kHeaderWords) return ERR_UNKNOWN_FORMAT;
  TRY(Seek(in, start + 2 * kHeaderWords));
  if (size > in.size) return ERR_READ;  // some programs count the placeable header in

  Buffer<uint16_t> words;
  TRY(words.Allocate((in.size - start) / 2 + kRecordHeadWords));
  size_t count = kHeaderWords;
  TRY(CopyRecords(in, start + size, words, count));
  words[count] = kRecordHeadWords;  // the other words of the end-of-file record are 0
  count += kRecordHeadWords;

  const uint16_t low = LOWORD(count), high = HIWORD(count);  // also serve as the largest record's size
  const uint16_t header[kHeaderWords] = {kMemoryType, kHeaderWords, version, low, high, objects, low, high};
  std::ranges::copy(header, words.data());
  metafile = SetMetaFileBitsEx(static_cast<UINT>(2 * count), reinterpret_cast<const BYTE*>(words.data()));
  return metafile ? SUCCESS : ERR_UNKNOWN_FORMAT;
}

int Play(HMETAFILE metafile, const WmfLayout& layout, BitmapHandle& bitmap) {
  const HDC dc = TR_CreateTruvDC(&bitmap);
  if (!dc) return ERR_NOT_SUPPORTED;
  PatBlt(dc, 0, 0, bitmap.Width, bitmap.Height, WHITENESS);
  if (layout.placeable || layout.canvas != layout.window) {
    SetMapMode(dc, MM_ANISOTROPIC);
    SetWindowOrgEx(dc, layout.origin.x, layout.origin.y, nullptr);
    SetWindowExtEx(dc, layout.window.width, layout.window.height, nullptr);
    SetViewportExtEx(dc, bitmap.Width, bitmap.Height, nullptr);
  }
  PlayMetaFile(dc, metafile);
  DeleteDC(dc);
  return SUCCESS;
}

int Render(ByteReader& in, Extent screen, BitmapHandle& bitmap) {
  const WmfLayout layout = GetWmfExtents(in, screen);
  HMETAFILE metafile;
  Seek(in, layout.placeable ? kPlaceableSize : 0);
  TRY(MakeMetafile(in, metafile));
  const ScopeExit delete_metafile([=] { DeleteMetaFile(metafile); });
  if (layout.bitmap.width < 1 || layout.bitmap.height < 1) return ERR_BAD_SIZE;

  TRY(TR_InitBitmap(&bitmap, layout.canvas.width, layout.canvas.height, 24));
  bitmap.ViewPerspective = VIEW_BOTTOM_UP;
  bitmap.Order = ORDER_BGR;
  bitmap.Format = FMT_WMF;
  TRY(TR_AllocateBitmap(&bitmap, STORAGE_AUTO));
  TRY(Play(metafile, layout, bitmap));
  if (layout.canvas == layout.bitmap) return SUCCESS;
  const ScopedValue<StatusCallback> silence(g_status_callback, nullptr);
  return TR_SizeBitmap(&bitmap, layout.bitmap.width, layout.bitmap.height);
}

// ---- Writing ----

// `more_words` follow the parameters.
void WriteRecord(ByteWriter& out, Function function, std::initializer_list<int> parameters,
                 uint32_t more_words = 0) {
  WriteLittle32(out, kRecordHeadWords + static_cast<uint32_t>(parameters.size()) + more_words);
  WriteLittle16(out, function);
  for (const int parameter : parameters) WriteLittle16(out, parameter);
}

void WriteHeader(ByteWriter& out, uint32_t words, bool has_palette, uint32_t largest_record) {
  for (const int field : {kMemoryType, kHeaderWords, kVersion}) WriteLittle16(out, field);
  WriteLittle32(out, words);
  WriteLittle16(out, has_palette);  // objects
  WriteLittle32(out, largest_record);
  WriteLittle16(out, 0);
}

void WritePalette(ByteWriter& out, ColorSpan colors) {
  const int count = static_cast<int>(colors.size());
  WriteRecord(out, kCreatePalette, {kVersion, count}, 2 * count);
  WriteColors(out, colors, ORDER_RGB, 1);
  WriteRecord(out, kSelectPalette, {0});
  WriteRecord(out, kResizePalette, {});
}

int WriteDib(ByteWriter& out, RowSource& source) {
  const BitmapHandle& image = source.description;
  const uint32_t colors = image.ColorsUsed, info_size = sizeof(BITMAPINFOHEADER);
  WriteRecord(out, kSetDibToDev, {DIB_RGB_COLORS, image.Height, 0, 0, 0, image.Height, image.Width, 0, 0},
              (info_size + 4 * colors + image.Size) / 2);
  WriteLittle32(out, info_size);
  WriteLittle32(out, image.Width);
  WriteLittle32(out, image.Height);
  for (const int field : {1, image.BitsPerPixel}) WriteLittle16(out, field);  // planes first
  for (const uint32_t field : std::array<uint32_t, 6>{BI_RGB, image.Size, 0, 0, colors, colors}) {
    WriteLittle32(out, field);
  }
  WriteColors(out, ColorsOf(source), ORDER_BGR, 1);
  return WritePlainRows(out, source, VIEW_BOTTOM_UP, 4);
}

}  // namespace

int GetWmfFileInfo(ByteReader& in, FileInfoRecord& info) {
  const uint32_t start = ReadLittle32(in);
  const bool standard = start == (kHeaderWords << 16 | kMemoryType) && ReadLittle16(in) == kVersion;
  if (!standard && start != kPlaceableKey) return ERR_UNKNOWN_FORMAT;
  const Extent size = GetWmfExtents(in, ScreenExtent()).bitmap;
  SetImageInfo(info, FMT_WMF, size.width, size.height, 24);
  info.ViewPerspective = VIEW_BOTTOM_UP;
  info.Order = ORDER_RGB;
  return SUCCESS;
}

int ReadWmfFile(ByteReader& in, RowSink& sink) {
  ScratchBitmap played;
  BitmapHandle& bitmap = played.bitmap;
  TRY(Render(in, ScreenExtent(), bitmap));
  BitmapRows rows(bitmap);
  TRY(rows.status);
  TRY(BeginRows(sink, {FMT_WMF, bitmap.Width, bitmap.Height, 24, VIEW_BOTTOM_UP, ORDER_BGR}));
  return ForEachRow(bitmap.Height, kNoProgress, [&](int y) {
    std::copy_n(FetchRow(rows, y), sink.row.size(), sink.row.begin());
    TRY(rows.status);
    return DeliverRow(sink);
  });
}

int SaveWmfFile(const SaveRequest& request) {
  constexpr int kMostBesidesRows = 4096;  // bytes
  RowSource source;
  TRY(BeginSaveRows(source, request, {.depths = {8, 24}, .max_size = INT16_MAX, .order = ORDER_BGR}));
  const BitmapHandle& image = source.description;
  if (image.Size > kMaxBytes - kMostBesidesRows) return ERR_BAD_SIZE;

  ByteWriter out;
  const auto words_written = [&] { return static_cast<uint32_t>(Position(out) / 2); };
  TRY(Create(out, request.name));
  WriteHeader(out, kHeaderWords, false, 0);
  WriteRecord(out, kSetMapMode, {MM_TEXT});
  WriteRecord(out, kSetViewportExt, {image.Height, image.Width});
  WriteRecord(out, kSetWindowExt, {image.Height, image.Width});
  WriteRecord(out, kSetWindowOrg, {0, 0});
  if (image.ColorsUsed > 0) WritePalette(out, ColorsOf(source));
  const uint32_t dib_start = words_written();
  TRY(WriteDib(out, source));
  const uint32_t dib_words = words_written() - dib_start;
  WriteRecord(out, kEndOfFile, {});

  const uint32_t words = words_written();
  Seek(out, 0);
  WriteHeader(out, words, image.ColorsUsed > 0, dib_words);
  return Finish(out);
}

}  // namespace truv

using namespace truv;

int WINAPI TR_LoadWMFBitmap(const char* name, BitmapHandle* bitmap, int screen_width, int screen_height) {
  if (!bitmap) return ERR_NOT_ALLOCATED;
  if (screen_width < 0 || screen_height < 0) return ERR_INVALID_PARAMETER;
  ByteReader in;
  TRY(Open(in, name));
  ScratchBitmap played;
  const bool given = screen_width != 0 && screen_height != 0;
  TRY(Render(in, given ? Extent{screen_width, screen_height} : ScreenExtent(), played.bitmap));
  if (in.file->failure != SUCCESS) return in.file->failure;
  *bitmap = played.Release();
  return SUCCESS;
}

int WINAPI TR_SaveWMFBitmap(const char* name, BitmapHandle* bitmap, int bpp) {
  return TR_SaveFile(name, bitmap, FMT_WMF, bpp, 0, SVF_OPTIMIZED_PALETTE, nullptr, nullptr);
}
