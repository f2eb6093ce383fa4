// Photo CD: the access library opens the file by its name and decodes it, whole or in bands.

#include "formats/photo_cd.h"

#include <bit>

#include "formats/format_table.h"
#include "formats/memory_file.h"
#include "kernel/module.h"

namespace truv {
namespace {

// ---- The access library ----

constexpr char kLibraryFile[] = "pcdlib32.dll";

using PcdHandle = void*;
using PcdStatus = int16_t;  // 0 for success

// The order is top before left. At the largest step a side is at most 3072 pixels, which 16 bits
// hold.
struct PcdRect {
  int16_t top, left, bottom, right;  // the last two exclusive
};

// Either every pointer here is bound or all are null, as LoadPhotoCdLibrary drops an incomplete
// set. A test of `module` is therefore enough before any call.
struct PhotoCdLibrary {
  HMODULE module;
  PcdStatus(WINAPI* open)(const char* name, PcdHandle* image);
  PcdStatus(WINAPI* get_format)(PcdHandle image, int32_t* format);
  PcdStatus(WINAPI* get_resolution)(PcdHandle image, int32_t* step);
  PcdStatus(WINAPI* set_resolution)(PcdHandle image, int32_t step);
  PcdStatus(WINAPI* get_rotation)(PcdHandle image, int32_t* rotation);
  PcdStatus(WINAPI* close)(PcdHandle image);
  PcdStatus(WINAPI* set_transform)(PcdHandle image, int32_t rotation);
  PcdStatus(WINAPI* load_image)(PcdHandle image, PcdRect* area, HGLOBAL* dib);
  PcdStatus(WINAPI* get_block)(PcdHandle image, PcdRect* area, void* rows, int32_t row_size);
  PcdStatus(WINAPI* free_bitmap)(HGLOBAL dib);
};

// Steps 0 to 5 give 96 by 64 up to 3072 by 2048 pixels, before any turn.
constexpr int kSteps = 6;  // of resolution, each twice the one before
constexpr int kSmallestWidth = 96;
constexpr int kSmallestHeight = 64;

// The formats of one byte to the pixel.
constexpr int kSixteenGrays = 10;
constexpr int kAllGrays = 13;

// Rotation codes. An image whose code has the bit cannot be fetched in bands.
constexpr int kQuarterTurn = 4;
constexpr int kOtherQuarterTurn = 7;
constexpr int kWholeImageBit = 4;

// The widest row, 3072 pixels of 3 bytes, takes 9216 bytes, so a band holds at least 7 rows. A
// size below one row would make the band height 0, and the loop in ReadBands would never advance.
constexpr int kBandSize = 65536;  // bytes

constexpr int kFailed = 0;  // the result without the library, and for a band that it cannot decode

PhotoCdLibrary g_library = {};
// Shared by all later loads; Examine applies it to each image that it opens.
int g_photo_cd_resolution = -1;  // until a step is asked for, the library chooses

// Only where programs are installed: a current directory full of pictures could hold a planted library.
HMODULE FindLibrary() {
  for (const Folder folder : {Folder::kProgram, Folder::kLibrary, Folder::kSystem, Folder::kWindows}) {
    if (const HMODULE module = LoadModule(folder, kLibraryFile)) return module;
  }
  return nullptr;
}

// False when the library does not export the name, which ends the chain of && in
// LoadPhotoCdLibrary.
template <class Function>
bool Bind(Function*& function, const char* name) {
  return (function = std::bit_cast<Function*>(GetProcAddress(g_library.module, name))) != nullptr;
}

// Closes the image on every way out, and only if it was opened. The library must be loaded first,
// because a name that is not null goes straight to its `open`.
struct OpenImage {
  explicit OpenImage(const char* name) : is_open(name && g_library.open(name, &handle) == 0) {}
  ~OpenImage() {
    if (is_open) g_library.close(handle);
  }

  // Must stay ahead of `is_open`: members are initialised in the order of declaration, and the
  // other way round this null would wipe out the handle that `open` had just stored.
  PcdHandle handle = nullptr;
  bool is_open;
  [[no_unique_address]] NoCopy no_copy;
};

// ---- Describing ----

struct PcdInfo {
  int32_t step;
  int32_t format;
  int32_t rotation;
  int width;
  int height;
  int bpp;
};

int Examine(const ByteReader& in, PcdInfo& info) {
  // A file in memory, or inside another, has no name that the library could open.
  if (!g_library.module || in.name == kDummyName) return ERR_UNKNOWN_FORMAT;
  const OpenImage image(in.name);
  if (!image.is_open) return ERR_UNKNOWN_FORMAT;
  // The result is ignored, since the step in force is asked for just below and the size is worked
  // out from that.
  if (g_photo_cd_resolution >= 0) g_library.set_resolution(image.handle, g_photo_cd_resolution);
  if (g_library.get_format(image.handle, &info.format) ||
      g_library.get_resolution(image.handle, &info.step) ||
      g_library.get_rotation(image.handle, &info.rotation) || info.step >= kSteps) {
    return ERR_UNKNOWN_FORMAT;
  }
  // A negative step counts as 0. Step 2 gives 384 by 256, or 256 by 384 after a quarter turn.
  info.width = kSmallestWidth << std::max(info.step, 0);
  info.height = kSmallestHeight << std::max(info.step, 0);
  if (info.rotation == kQuarterTurn || info.rotation == kOtherQuarterTurn) std::swap(info.width, info.height);
  info.bpp = info.format == kSixteenGrays || info.format == kAllGrays ? 8 : 24;
  return SUCCESS;
}

// ---- Fetching ----

PcdRect RowsOf(const RowSink& sink, int top, int count) {
  return {static_cast<int16_t>(top), 0, static_cast<int16_t>(top + count),
          static_cast<int16_t>(sink.image.width)};
}

int ReadWholeImage(PcdHandle image, RowSink& sink) {
  PcdRect area = RowsOf(sink, 0, sink.image.height);
  HGLOBAL block = nullptr;
  if (g_library.load_image(image, &area, &block)) return ERR_NO_MEMORY;
  // Scope exits run in reverse, so the block is unlocked before it is freed. If the lock fails,
  // only this one runs.
  const ScopeExit give_back([=] { g_library.free_bitmap(block); });
  const auto* header = static_cast<const BITMAPINFOHEADER*>(GlobalLock(block));
  if (!header) return ERR_NO_MEMORY;
  const ScopeExit unlock([=] { GlobalUnlock(block); });

  // Widths are 64 or 96 doubled some number of times, so rows of 1 or 3 bytes to the pixel already
  // end on the four-byte boundary of a DIB and have no padding to step over.
  const size_t row_size = sink.row.size();
  // The rows follow the header and its colours: with 256 of them, at 40 + 1024 = 1064. The sum is
  // made in 64 bits so that a huge colour count cannot wrap round and pass the size check below.
  const uint64_t start = sizeof *header + uint64_t{header->biClrUsed} * sizeof(RGBQUAD);
  if (start + row_size * sink.image.height > GlobalSize(block)) return ERR_READ;
  const uint8_t* rows = reinterpret_cast<const uint8_t*>(header) + start;
  return DecodeRows(sink, [&](std::span<uint8_t> row) {
    std::copy_n(rows + sink.rows_taken * row_size, row_size, row.begin());
    return row_size;
  });
}

// The bands run from the top down, but each comes bottom row first.
int ReadBands(PcdHandle image, RowSink& sink) {
  const int row_size = static_cast<int>(sink.row.size()), band_height = kBandSize / row_size;
  Buffer<> band;
  TRY(band.Allocate(kBandSize));
  for (int top = 0; top < sink.image.height; top += band_height) {
    // The last band may be shorter. At 1536 by 1024 in 24 bits a row takes 4608 bytes and a band
    // 14 rows, which leaves 2 for the 74th band.
    const int count = std::min(band_height, sink.image.height - top);
    PcdRect area = RowsOf(sink, top, count);
    if (g_library.get_block(image, &area, band.data(), row_size)) return kFailed;
    // Walking each band backwards delivers its rows from the top down, as the view given to
    // BeginRows promises.
    for (int y = count - 1; y >= 0; --y) {
      std::copy_n(&band[y * row_size], row_size, sink.row.begin());
      TRY(DeliverRow(sink));
    }
  }
  return SUCCESS;
}

}  // namespace

void LoadPhotoCdLibrary() {
  // `pcd` is g_library itself, so Bind finds the module there. The assignment also clears all the
  // function pointers.
  PhotoCdLibrary& pcd = g_library = {FindLibrary()};
  const bool complete = pcd.module && Bind(pcd.open, "PCDopen") && Bind(pcd.get_format, "PCDgetFormat") &&
                        Bind(pcd.get_resolution, "PCDgetResolution") &&
                        Bind(pcd.set_resolution, "PCDsetResolution") &&
                        Bind(pcd.get_rotation, "PCDgetRotation") && Bind(pcd.close, "PCDclose") &&
                        Bind(pcd.set_transform, "PCDsetTransform") && Bind(pcd.load_image, "PCDloadImage") &&
                        Bind(pcd.get_block, "PCDgetBlock") && Bind(pcd.free_bitmap, "PCDfreeBitmap");
  // One missing function is enough to give up the whole library.
  if (!complete) FreePhotoCdLibrary();
}

void FreePhotoCdLibrary() {
  if (g_library.module) FreeLibrary(g_library.module);
  // Cleared so that no pointer into the unloaded module remains, and a second call frees nothing.
  g_library = {};
}

int GetPhotoCdFileInfo(ByteReader& in, FileInfoRecord& info) {
  PcdInfo found;
  TRY(Examine(in, found));
  SetImageInfo(info, FMT_PCD, found.width, found.height, found.bpp);
  return SUCCESS;
}

int ReadPhotoCdFile(ByteReader& in, RowSink& sink) {
  if (!g_library.module) return kFailed;
  PcdInfo info;
  TRY(Examine(in, info));
  const OpenImage image(in.name);
  if (!image.is_open) return ERR_OPEN;
  // This is a new handle, so the step that Examine found is set again; the pixels must match the
  // size already worked out. The rotation is applied before anything is fetched.
  if (g_library.set_resolution(image.handle, info.step) || g_library.get_format(image.handle, &info.format) ||
      g_library.get_rotation(image.handle, &info.rotation) ||
      g_library.set_transform(image.handle, info.rotation)) {
    return ERR_READ;
  }

  // True for codes 4 to 7, of which only 4 and 7 swap width and height.
  const bool whole = info.rotation & kWholeImageBit;
  TRY(BeginRows(sink, {.format = FMT_PCD,
                       .width = info.width,
                       .height = info.height,
                       .bpp = info.bpp,
                       .view = whole ? VIEW_BOTTOM_UP : VIEW_TOP_DOWN,
                       .order = info.bpp == 24 ? ORDER_BGR : ORDER_RGB,
                       .color_count = ColorCount(info.bpp),
                       .colors = info.format == kSixteenGrays ? kGraySteps : kGrayRamp}));
  return whole ? ReadWholeImage(image.handle, sink) : ReadBands(image.handle, sink);
}

}  // namespace truv

using namespace truv;

int WINAPI TR_SetPCDResolution(int step) {
  // The choice can be changed later but not withdrawn, as -1 is refused here.
  if (step < 0 || step >= kSteps) return ERR_INVALID_PARAMETER;
  g_photo_cd_resolution = step;
  return SUCCESS;
}

// `offered` needs room for kSteps numbers, each set to 1 if the image accepts that step and to 0
// if not.
int WINAPI TR_GetPCDResolution(const char* name, int* offered) {
  if (!g_library.module) return kFailed;
  if (!offered) return ERR_INVALID_PARAMETER;
  const OpenImage image(name);
  int32_t format;
  // The format itself is not used; asking for it only shows that the image can be read.
  if (!image.is_open || g_library.get_format(image.handle, &format)) return ERR_READ;
  // Tried out on this handle alone, so the step chosen for loading stays as it was.
  for (int step = 0; step < kSteps; ++step) offered[step] = g_library.set_resolution(image.handle, step) == 0;
  return std::count(offered, offered + kSteps, 1) > 0 ? SUCCESS : ERR_READ;
}

int WINAPI TR_LoadPCDFile(const char* name, BitmapHandle* bitmap, LoadRowCallback callback, int bpp,
                          void* user) {
  // Without the library the result is kFailed, the same that ReadPhotoCdFile returns then.
  const int no_file = g_library.module ? ERR_UNKNOWN_FORMAT : kFailed;
  return LoadFormatFile(ReadPhotoCdFile, name, bitmap, callback, bpp, user, {no_file, no_file});
}

int WINAPI TR_LoadPCDBitmap(const char* name, BitmapHandle* bitmap) {
  return LoadFormatBitmap(ReadPhotoCdFile, name, bitmap);
}
