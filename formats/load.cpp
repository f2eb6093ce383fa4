// Identifying a file, and the three ways of loading one.

#include "formats/format_table.h"

namespace truv {
namespace {

// ---- Identifying ----

void GetShortName(const char* path, char* name) {
  const auto copy_part = [&](const char* part, size_t most) {
    name = std::copy_n(part, std::min(std::strcspn(part, "."), most), name);
  };
  while (const char* separator = std::strpbrk(path, "\\/:")) path = separator + 1;
  copy_part(path, 8);

  const char* dot = std::strchr(path, '.');
  if (!dot || dot[1] == '.' || dot[1] == '\0') return;
  *name++ = '.';
  copy_part(dot + 1, 3);
}

int ImageSizeInBytes(const FileInfoRecord& info) {
  const int64_t pixels = std::clamp<int64_t>(int64_t{info.Width} * info.Height, 0, 8 * kMaxBytes);
  return static_cast<int>(std::min(pixels * std::clamp(info.BitsPerPixel, 0, UINT16_MAX) / 8, kMaxBytes));
}

FileInfoRecord DefaultInfo(const ByteReader& in) {
  FileInfoRecord info = {
      .SizeDisk = static_cast<int>(in.size), .Compression = "None", .Order = ORDER_ANY, .PageNumber = 1};
  GetShortName(in.name, info.ShortName);
  return info;
}

// Opens the file, and leaves it at its start.
int Identify(ByteReader& in, const char* name, FileInfoRecord& info, const Format*& found) {
  if (!name) return ERR_OPEN;
  TRY(Open(in, name));
  if (Peek(in).empty()) return ERR_READ;

  for (const Format& format : AllFormats()) {
    info = DefaultInfo(in);
    const int answer = format.probe(in, info);
    Rewind(in);
    // A probe that could not do its work must not pass the file on to a less demanding one.
    if (in.file->failure != SUCCESS) return ERR_READ;
    if (answer == ERR_NO_MEMORY) return answer;
    if (answer != SUCCESS) continue;
    info.SizeMem = ImageSizeInBytes(info);
    found = &format;
    return SUCCESS;
  }
  return ERR_UNKNOWN_FORMAT;
}

// ---- Loading ----

// A decoder takes a failed read for the end of the data, which it may tolerate. `keep_palette` tells whether
// a failure must leave the bitmap its palette, for rows that went to the callback.
int RunReader(Reader& read, ByteReader& in, const LoadRequest& request, bool& keep_palette) {
  keep_palette = false;
  Record<RowSink> sink;
  TRY(sink.Allocate());
  sink->request = request;
  const int result = read(in, *sink);
  keep_palette = RowsNeedPalette(*sink);
  return in.file->failure != SUCCESS ? in.file->failure : result;
}

// The same into a record that holds nothing yet, and nothing after a failure.
int RunReaderAfresh(Reader* read, ByteReader& in, const LoadRequest& request) {
  *request.bitmap = {};
  bool keep_palette = false;
  const int result = read ? RunReader(*read, in, request, keep_palette) : ERR_NOT_SUPPORTED;
  if (result != SUCCESS && !keep_palette) TR_FreeBitmap(request.bitmap);
  return result;
}

// The JPEG codec hands its rows over in about 64 batches of whole MCU rows.
int CodecBatchRows(int height) {
  return height <= 32 ? 16 : std::max(static_cast<int>(RoundUp(height / 64, 16)), 32);
}

// A record whose fields make no sense is taken to hold leftovers from the stack, not storage.
void SanitizeBitmapHandle(BitmapHandle& bitmap) {
  constexpr int kTrusted[] = {0,       FMT_PCX,  FMT_GIF,       FMT_TIFF,    FMT_TGA,      FMT_CMP,
                              FMT_BMP, FMT_JFIF, FMT_TIFF_JPEG, FMT_BMP_OS2, FMT_BMP_OS2_2};
  const bool sensible = std::ranges::count(kTrusted, bitmap.Format) && IsBitmapDepth(bitmap.BitsPerPixel);
  if (sensible && IsAllocated(&bitmap)) return;
  bitmap.Flags &= ~(BMF_ALLOCATED | BMF_MEMORY | BMF_DISK);
  bitmap.Palette = bitmap.FixedPalette = nullptr;
}

}  // namespace

int LoadFormatFile(Reader& read, const char* name, BitmapHandle* bitmap, LoadRowCallback callback, int bpp,
                   void* user, OpenErrors errors) {
  if (!IsBitmapDepth(bpp)) return ERR_BAD_BPP;
  if (!bitmap) return ERR_NOT_ALLOCATED;
  SanitizeBitmapHandle(*bitmap);
  if (!name) return errors.null_name;
  ByteReader in;
  const int opened = Open(in, name);
  TRY(opened == ERR_OPEN ? errors.other : opened);
  if (!callback) return ERR_INVALID_PARAMETER;

  const UINT flags = bitmap->Flags & BMF_FIXED_PALETTE ? LOAD_FIXED_PALETTE : 0;
  bool keep_palette;
  const int result =
      RunReader(read, in, {bitmap, bpp, bitmap->Order, bitmap->Width, bitmap->Height, flags, callback, user},
                keep_palette);
  if (result != SUCCESS && !keep_palette && !IsAllocated(bitmap)) {
    DeletePalettes(*bitmap);
    bitmap->Flags &= ~(BMF_OWN_PALETTE | BMF_GRAY_PALETTE);
  }
  return result;
}

int LoadFormatBitmap(Reader& read, const char* name, BitmapHandle* bitmap, int order) {
  if (!bitmap) return ERR_NOT_ALLOCATED;
  ByteReader in;
  FileInfoRecord info;
  const Format* format;
  TRY(Identify(in, name, info, format));
  return RunReaderAfresh(&read, in, {.bitmap = bitmap, .order = order, .flags = LOAD_ALLOCATE | LOAD_STORE});
}

}  // namespace truv

using namespace truv;

int WINAPI TR_FileInfo(const char* name, FileInfoRecord* info) {
  if (!info) return ERR_INVALID_PARAMETER;
  ByteReader in;
  const Format* format;
  return Identify(in, name, *info, format);
}

int WINAPI TR_LoadFile(const char* name, BitmapHandle* bitmap, int bpp, int order, UINT flags,
                       LoadRowCallback callback, void* user) {
  if (!bitmap) return ERR_NOT_ALLOCATED;
  ByteReader in;
  FileInfoRecord info;
  const Format* format;
  TRY(Identify(in, name, info, format));
  TR_SetCallbackLine(CodecBatchRows(info.Height));
  return RunReaderAfresh(format->read, in,
                         {.bitmap = bitmap,
                          .bpp = IsBitmapDepth(bpp) ? bpp : 0,
                          .order = order == ORDER_RGB || order == ORDER_BGR ? order : info.Order,
                          .flags = flags,
                          .callback = callback,
                          .user = user,
                          .any_format = true});
}

int WINAPI TR_LoadBitmap(const char* name, BitmapHandle* bitmap, int bpp, int order) {
  return TR_LoadFile(name, bitmap, bpp, order, LOAD_ALLOCATE | LOAD_STORE, nullptr, nullptr);
}
