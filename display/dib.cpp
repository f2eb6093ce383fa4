/*
 * Turns Windows DIBs into bitmaps and bitmaps into DIBs, and builds the headers that other code
 * hands to GDI. On the way in, a header of either kind becomes a Dib, its format and sizes are
 * checked, and only then are the colours and pixels read. Results are built in a ScratchBitmap, so
 * the caller's bitmap changes only after the last step that can fail. The Convert functions leave
 * their source alone, while the Change functions use it up on success. Under Win32s the latter may
 * reuse the memory block itself instead of copying the pixels.
 */
#include "display/dib.h"

#include "display/gdi.h"
#include "display/rect.h"
#include "kernel/bitmap.h"
#include "kernel/convert.h"
#include "kernel/rows.h"
#include "kernel/startup.h"

namespace truv {
namespace {

constexpr DWORD kCoreHeaderSize = sizeof(BITMAPCOREHEADER);
constexpr DWORD kInfoHeaderSize = sizeof(BITMAPINFOHEADER);

// An inch is 254 / 10000 of a metre.
int ToDotsPerInch(int64_t per_meter) { return static_cast<int>((per_meter * 254 + 5000) / 10000); }
// Rounds to the nearest, so that usual values survive both ways: 300 dpi becomes 11811 per metre,
// and that becomes 300 again.
LONG ToPixelsPerMeter(int64_t dpi) { return ClampToLong((dpi * 10000 + 127) / 254); }

// ---- From a DIB ----

struct Dib {
  BITMAPINFOHEADER header = {};  // whatever kind it had
  const uint8_t* table = nullptr;
  const uint8_t* bits = nullptr;

  // Reliable only because ReadHeader keeps the size of a core header and raises that of any other
  // to at least 40.
  bool is_core() const { return header.biSize == kCoreHeaderSize; }
  int entry_size() const { return is_core() ? sizeof(RGBTRIPLE) : sizeof(RGBQUAD); }
  // A negative height means that the top row comes first. It is widened before abs, since the
  // lowest 32-bit value has no positive counterpart in 32 bits.
  int64_t height() const { return std::abs(int64_t{header.biHeight}); }
};

DWORD HeaderSize(const uint8_t* start) { return GetValue<32>(start, 0); }

Dib ReadHeader(const uint8_t* start) {
  Dib dib;
  if (HeaderSize(start) == kCoreHeaderSize) {
    BITMAPCOREHEADER core;
    std::memcpy(&core, start, sizeof core);
    // The fields not named become 0, which means uncompressed, no resolution and a full colour
    // table.
    dib.header = {core.bcSize, core.bcWidth, core.bcHeight, core.bcPlanes, core.bcBitCount};
  } else {
    std::memcpy(&dib.header, start, sizeof dib.header);
    // Later and longer header kinds begin with the same fields, and the rest of them is ignored.
    // The size is kept, however, because the colour table starts only after the whole header.
    dib.header.biSize = std::max(dib.header.biSize, kInfoHeaderSize);
  }
  dib.table = start + dib.header.biSize;
  return dib;
}

// The entries in the table, which may be more than the pixels can use.
int64_t DibColorCount(const BITMAPINFOHEADER& header) {
  return header.biClrUsed ? header.biClrUsed : ColorCount(header.biBitCount);
}

// With 4 bits per pixel and a count of 20, the pixels lie after 20 entries, but only 16 are read.
// DibColorCount serves for finding the pixels, this for filling a Palette.
int UsableColorCount(const BITMAPINFOHEADER& header) {
  return static_cast<int>(std::min<int64_t>(DibColorCount(header), ColorCount(header.biBitCount)));
}

int CheckPixelFormat(const Dib& dib) {
  const BITMAPINFOHEADER& header = dib.header;
  // Compression is tested before the depth, since pasting from the clipboard relies on this very
  // code to fall back to the device bitmap.
  if (header.biCompression != BI_RGB) return ERR_COMPRESSED_BITS;
  if (!IsBitmapDepth(header.biBitCount)) return ERR_BAD_BPP;
  return ImageFits(header.biWidth, dib.height(), header.biBitCount) ? SUCCESS : ERR_BAD_SIZE;
}

// A block that could not be locked counts as size 0 and is refused. The smallest header must fit
// before its size field is read, and the size it states must fit before ReadHeader copies from it.
int ReadPackedHeader(const LockedBlock& block, Dib& dib) {
  const SIZE_T size = block.data ? GlobalSize(block.block) : 0;
  if (size < kCoreHeaderSize) return ERR_INVALID_PARAMETER;
  const DWORD header_size = HeaderSize(block.data);
  if (header_size > size || (header_size < kInfoHeaderSize && header_size != kCoreHeaderSize)) {
    return ERR_INVALID_PARAMETER;
  }
  dib = ReadHeader(block.data);
  return SUCCESS;
}

int FindPackedBits(const LockedBlock& block, Dib& dib) {
  // This has to come first: the size calculation below relies on a depth and dimensions that have
  // been checked.
  TRY(CheckPixelFormat(dib));
  const BITMAPINFOHEADER& header = dib.header;
  // What the block has left for a colour table, negative if even the pixels do not fit. For 100 by
  // 100 pixels of 8 bits in a block of 11064 bytes it is 11064 - 40 - 10000 = 1024, just enough
  // for 256 entries of 4 bytes.
  const int64_t spare = static_cast<int64_t>(GlobalSize(block.block)) - header.biSize -
                        ComputeBytesPerLine(header.biWidth, header.biBitCount) * dib.height();
  int64_t table_size = DibColorCount(header) * dib.entry_size();
  // Direct colour needs no table, and some programs leave a count behind without one.
  if (header.biBitCount > 8 && table_size > spare) table_size = 0;
  if (table_size > spare) return ERR_INVALID_PARAMETER;
  dib.bits = dib.table + table_size;
  return SUCCESS;
}

Palette ReadColors(const Dib& dib) {
  Palette colors = {};
  for (int i = 0; i < UsableColorCount(dib.header); ++i) {
    // Both kinds of entry begin with blue, green and red, so one way of reading serves for 3 and 4
    // bytes; only the step differs. Colours past the end of the table stay black.
    colors[i] = ToQuad(GetColor<24, ORDER_BGR>(dib.table + i * dib.entry_size(), 0));
  }
  return colors;
}

// Zero or less means that the DIB does not state a resolution, and that of the screen is used
// instead.
int Resolution(LONG per_meter, int screen_capability) {
  return per_meter > 0 ? ToDotsPerInch(per_meter) : GetDeviceCaps(WindowDC(), screen_capability);
}

int DescribeDib(BitmapHandle& bitmap, const Dib& dib) {
  const BITMAPINFOHEADER& header = dib.header;
  TRY(TR_InitBitmap(&bitmap, header.biWidth, static_cast<int>(dib.height()), header.biBitCount));
  if (header.biHeight < 0) bitmap.ViewPerspective = VIEW_TOP_DOWN;
  bitmap.XResolution = Resolution(header.biXPelsPerMeter, LOGPIXELSX);
  bitmap.YResolution = Resolution(header.biYPelsPerMeter, LOGPIXELSY);
  return SUCCESS;
}

int StoreBits(BitmapHandle& bitmap, const uint8_t* bits) {
  TRY(TR_AllocateBitmap(&bitmap, STORAGE_AUTO));
  BitmapRows rows(bitmap);
  // Rows are stored in the order in which they come, and DescribeDib has recorded which way up
  // that is. The step is the bitmap's own BytesPerLine, which must equal the DIB's.
  return ForEachRow(bitmap.Height, kNoProgress,
                    [&](int y) { return StoreRow(rows, y, bits + size_t{bitmap.BytesPerLine} * y); });
}

int CopyDib(BitmapHandle& bitmap, const Dib& dib) {
  ScratchBitmap copy;
  TRY(DescribeDib(copy.bitmap, dib));
  TRY(StoreBits(copy.bitmap, dib.bits));
  if (dib.header.biBitCount <= 8) TRY(SetPalette(copy.bitmap, ReadColors(dib).data()));
  copy.bitmap.Order = ORDER_BGR;
  bitmap = copy.Release();
  return SUCCESS;
}

// Stricter than CheckPixelFormat, as 16 and 32 bits are refused. AdoptDib calls it before
// FindPackedBits so that these codes are the ones reported.
int CheckForAdoption(const BITMAPINFOHEADER& header) {
  if (header.biWidth == 0 || header.biHeight == 0) return ERR_INVALID_PARAMETER;
  if (header.biPlanes != 1) return ERR_DIB_PLANES;
  if (header.biCompression != BI_RGB) return ERR_COMPRESSED_BITS;
  return IsIndexedDepth(header.biBitCount) || header.biBitCount == 24 ? SUCCESS : ERR_DIB_BITCOUNT;
}

int AdoptColors(BitmapHandle& bitmap, const Dib& dib) {
  const Palette colors = ReadColors(dib);
  bitmap.InfoHeader.biClrUsed = bitmap.ColorsUsed = UsableColorCount(dib.header);
  if (IsGrayPalette(colors)) bitmap.Flags |= BMF_GRAY_PALETTE;
  return SetPalette(bitmap, colors.data());
}

// Under Win32s, where memory is scarce, the pixels move to the start of the block instead of into new
// storage.
int AdoptDib(BitmapHandle& bitmap, HGLOBAL handle) {
  const LockedBlock block(handle);
  Dib dib;
  TRY(ReadPackedHeader(block, dib));
  TRY(CheckForAdoption(dib.header));
  TRY(FindPackedBits(block, dib));
  // Resolutions are taken only from a plain 40-byte header. For any other, the zeros make
  // DescribeDib use the screen's.
  if (dib.header.biSize != kInfoHeaderSize) dib.header.biXPelsPerMeter = dib.header.biYPelsPerMeter = 0;

  TRY(DescribeDib(bitmap, dib));
  if (bitmap.BitsPerPixel <= 8) TRY(AdoptColors(bitmap, dib));
  if (!g_win32s) return StoreBits(bitmap, dib.bits);
  // Source and target lie in the same block and may overlap, hence memmove. The header and colours
  // are overwritten, so they must have been read by now. The caller attaches the block to the
  // bitmap.
  std::memmove(block.data, dib.bits, bitmap.Size);
  return SUCCESS;
}

// ---- To a DIB ----

constexpr UINT kPackedDibFlags = GMEM_MOVEABLE | GMEM_DDESHARE;

int DibDepth(const BitmapHandle& bitmap) { return bitmap.BitsPerPixel > 8 ? 24 : bitmap.BitsPerPixel; }

// Tells whether rows can go into a DIB byte for byte. If not, WriteBits converts them to 24 bits
// with blue first.
bool HasDibPixels(const BitmapHandle& bitmap) {
  return bitmap.BitsPerPixel <= 8 || (bitmap.BitsPerPixel == 24 && bitmap.Order == ORDER_BGR);
}

DibInfo DescribeAsDib(const BitmapHandle& bitmap, const Palette& colors) {
  const int bpp = DibDepth(bitmap);
  DibInfo info = {MakeDibHeader(bitmap.Width, bitmap.Height, bpp, bpp <= 8 ? UsedColorCount(bitmap) : 0)};
  info.header.biXPelsPerMeter = ToPixelsPerMeter(bitmap.XResolution);
  info.header.biYPelsPerMeter = ToPixelsPerMeter(bitmap.YResolution);
  std::ranges::transform(colors, info.colors.begin(), [](RGBQUAD entry) { return ToQuad(ToRgb(entry)); });
  return info;
}

// Also the number of bytes copied from a DibInfo in one go, which relies on its colours following
// its header directly. With 256 colours this is 40 + 1024 = 1064, with 24-bit pixels 40.
size_t BitsOffset(const DibInfo& info) { return kInfoHeaderSize + info.header.biClrUsed * sizeof(RGBQUAD); }
size_t PackedSize(const DibInfo& info) { return BitsOffset(info) + info.header.biSizeImage; }

int WriteBits(BitmapHandle& bitmap, uint8_t* bits) {
  const auto stride = static_cast<size_t>(ComputeBytesPerLine(bitmap.Width, DibDepth(bitmap)));
  const RowConverter converter = MakeRowConverter(FormatOf(bitmap), {24, ORDER_BGR});
  return VisitRows(bitmap, kNoProgress, [&](const uint8_t* row, int y) {
    uint8_t* line = bits + (bitmap.Height - 1 - StoredRow(bitmap, y)) * stride;
    if (HasDibPixels(bitmap)) {
      std::copy_n(row, stride, line);
    } else {
      ConvertRow(converter, row, line, bitmap.Width);
      // Clears the padding, which the converter does not write: a line of 5 pixels has 15 bytes of
      // colour and 1 of padding.
      std::fill(line + sizeof(Rgb) * bitmap.Width, line + stride, 0);
    }
  });
}

HGLOBAL CopyToDib(BitmapHandle& bitmap, const Palette& colors) {
  // The bitmap was valid at its own depth, but 16-bit pixels grow to 24 here and may no longer
  // fit.
  if (!ImageFits(bitmap.Width, bitmap.Height, DibDepth(bitmap))) return nullptr;
  const DibInfo info = DescribeAsDib(bitmap, colors);
  // Declared before the lock, so that on any failure the block is unlocked first and then freed.
  OwnedBlock dib(GlobalAlloc(kPackedDibFlags, PackedSize(info)));
  const LockedBlock block(dib);
  if (!block.data) return nullptr;
  std::memcpy(block.data, &info, BitsOffset(info));
  return WriteBits(bitmap, block.data + BitsOffset(info)) == SUCCESS ? dib.Release() : nullptr;
}

// Under Win32s memory storage is a global block already, and only lacks the header.
HGLOBAL TurnStorageIntoDib(BitmapHandle& bitmap) {
  const DibInfo info = DescribeAsDib(bitmap, BitmapColors(bitmap));
  const LockedBlock block(GlobalReAlloc(bitmap.Storage, PackedSize(info), GMEM_MOVEABLE));
  if (!block.data) return nullptr;
  // The pixels must move up before the header is written, which would otherwise overwrite the
  // first of them.
  std::memmove(block.data + BitsOffset(info), block.data, bitmap.Size);
  std::memcpy(block.data, &info, BitsOffset(info));
  // The block now belongs to the caller. Without this, the TR_FreeBitmap that follows in
  // TR_ChangeToDIB would still find it in the bitmap.
  bitmap.Storage = nullptr;
  bitmap.Flags &= ~(BMF_ALLOCATED | BMF_MEMORY);
  return block.block;
}

}  // namespace

// Compression is left at 0, which is BI_RGB, and a positive height means bottom row first. The
// image size counts padded lines: 5 pixels of 24 bits take 16 bytes each.
BITMAPINFOHEADER MakeDibHeader(int width, int height, int bpp, int color_count) {
  return {.biSize = kInfoHeaderSize,
          .biWidth = width,
          .biHeight = height,
          .biPlanes = 1,
          .biBitCount = static_cast<WORD>(bpp),
          .biSizeImage = static_cast<DWORD>(ComputeBytesPerLine(width, bpp) * height),
          .biClrUsed = static_cast<DWORD>(color_count)};
}

DibInfo DescribeStorage(const BitmapHandle& bitmap) {
  return {MakeDibHeader(bitmap.Width, bitmap.Height, bitmap.BitsPerPixel, UsedColorCount(bitmap)),
          BitmapColors(bitmap)};
}

int ExchangeWithDibLayout(BitmapHandle& bitmap) {
  // Keeps the status callback from being called during either step; the old one returns at the end
  // of the scope.
  const ScopedValue<StatusCallback> silence(g_status_callback, nullptr);
  const BitmapAccess access(bitmap);  // so that the second step cannot fail after the first
  TRY(access.status());
  if (!IsBottomUp(bitmap)) TRY(TR_FlipBitmap(&bitmap));
  if (bitmap.BitsPerPixel <= 8 || bitmap.Order == ORDER_BGR) return SUCCESS;
  return EditRows(bitmap, kNoProgress,
                  [&](uint8_t* row, int) { SwapRedBlue(row, bitmap.Width, bitmap.BitsPerPixel); });
}

// Only reads the block, which still belongs to the clipboard afterwards.
int BitmapFromClipboardDib(BitmapHandle& bitmap, HGLOBAL handle) {
  const LockedBlock block(handle);
  Dib dib;
  TRY(ReadPackedHeader(block, dib));
  TRY(FindPackedBits(block, dib));
  return CopyDib(bitmap, dib);
}

}  // namespace truv

using namespace truv;

// The colour table must follow the header directly. As no buffer size is passed in, the caller
// must make sure that `bits` holds all the lines the header describes.
int WINAPI TR_ConvertFromDIB(BitmapHandle* bitmap, const BITMAPINFO* info, const void* bits) {
  if (!bitmap || !info || !bits) return ERR_INVALID_PARAMETER;
  Dib dib = ReadHeader(reinterpret_cast<const uint8_t*>(info));
  dib.bits = static_cast<const uint8_t*>(bits);
  TRY(CheckPixelFormat(dib));
  return CopyDib(*bitmap, dib);
}

// Until AdoptDib has succeeded, the block stays the caller's and unfreed. After that it is either
// the bitmap's storage or gone, so the caller must not use the handle again.
int WINAPI TR_ChangeFromDIB(BitmapHandle* bitmap, HGLOBAL dib) {
  if (!bitmap) return ERR_INVALID_PARAMETER;
  ScratchBitmap adopted;
  TRY(AdoptDib(adopted.bitmap, dib));
  *bitmap = adopted.Release();
  if (g_win32s) {
    const HGLOBAL trimmed = GlobalReAlloc(dib, bitmap->Size, GMEM_MOVEABLE);
    // If the block cannot be trimmed, the old handle is still valid and merely larger than needed.
    bitmap->Storage = trimmed ? trimmed : dib;
    bitmap->Flags |= BMF_ALLOCATED | BMF_MEMORY;
  } else {
    GlobalFree(dib);
  }
  return SUCCESS;
}

HGLOBAL WINAPI TR_ConvertToDIB(BitmapHandle* bitmap) {
  return IsAllocated(bitmap) ? CopyToDib(*bitmap, ResolveColorTable(*bitmap)) : nullptr;
}

HGLOBAL WINAPI TR_ChangeToDIB(BitmapHandle* bitmap) {
  // While the bitmap is being accessed, its storage may be neither moved nor freed.
  if (!IsAllocated(bitmap) || (bitmap->Flags & BMF_ACCESSED)) return nullptr;
  // The storage can serve only if it is a global block whose rows and pixels are already laid out
  // as in a DIB; anything else is copied.
  const bool in_place =
      g_win32s && (bitmap->Flags & BMF_MEMORY) && IsBottomUp(*bitmap) && HasDibPixels(*bitmap);
  const HGLOBAL dib = in_place ? TurnStorageIntoDib(*bitmap) : CopyToDib(*bitmap, BitmapColors(*bitmap));
  if (dib) TR_FreeBitmap(bitmap);
  return dib;
}
