/*
 * Fills in bitmap records, gives them storage and colours, copies them and frees them. A new
 * bitmap is built in a fixed order: TR_InitBitmap wipes the record and computes its layout,
 * TR_AllocateBitmap adds storage for that layout, and the palette and pixels follow. Functions
 * that build on these steps free the target when a step after the allocation fails, so the caller
 * is not left with a half-made bitmap. The dithering method and the resolution of a new record
 * come from global settings.
 */
#include "kernel/bitmap.h"

#include "kernel/dither.h"
#include "kernel/file.h"
#include "kernel/palette.h"
#include "kernel/rows.h"

// The colours must follow the header without padding, which lets a pointer to the header serve as
// a BITMAPINFO.
static_assert(offsetof(BitmapHandle, ColorTable) ==
              offsetof(BitmapHandle, InfoHeader) + sizeof(BITMAPINFOHEADER));

// The layout of the record is part of the interface of the 32-bit library.
static_assert(sizeof(void*) != 4 ||
              (sizeof(BitmapHandle) == 1280 && offsetof(BitmapHandle, Format) == 8 &&
               offsetof(BitmapHandle, Flags) == 44 && offsetof(BitmapHandle, InfoHeader) == 52 &&
               offsetof(BitmapHandle, Palette) == 1116 && offsetof(BitmapHandle, DisplayRect) == 1124 &&
               offsetof(BitmapHandle, Size) == 1148 && offsetof(BitmapHandle, YResolution) == 1164));

namespace truv {
namespace {

// These flags describe the colours and travel with them; BMF_ABSOLUTE_RECT belongs to the display
// rectangle and is copied with that.
constexpr UINT kInheritedFlags = BMF_INTERLACED | BMF_GRAY_PALETTE | BMF_OPTIMIZED_PALETTE |
                                 BMF_FIXED_PALETTE | BMF_OWN_PALETTE | BMF_INDEXED_COLORTABLE;

int ResolutionOrDefault(int dpi) { return dpi > 0 ? dpi : kDefaultResolution; }

// Adds to the target's flags instead of replacing them, so it has to follow TR_InitBitmap, which
// clears them. With kDefault the resolution set there stays.
void CopyPlacement(BitmapHandle& target, const BitmapHandle& source, KeptResolution resolution) {
  target.ViewPerspective = source.ViewPerspective;
  target.Format = source.Format;
  target.OriginX = source.OriginX;
  target.OriginY = source.OriginY;
  target.DisplayRect = source.DisplayRect;
  target.Flags |= source.Flags & BMF_ABSOLUTE_RECT;
  if (resolution == KeptResolution::kSource) {
    target.XResolution = source.XResolution;
    target.YResolution = source.YResolution;
  }
}

// Overwrites the target's palette handles without deleting them, so the target must be freshly
// described.
int CopyColors(BitmapHandle& target, const BitmapHandle& source) {
  const bool same_depth = target.BitsPerPixel == source.BitsPerPixel;
  // A target of up to 8 bits made from a deeper source, or the reverse, keeps the order that
  // TR_InitBitmap gave its depth.
  if (same_depth || (target.BitsPerPixel > 8 && source.BitsPerPixel > 8)) target.Order = source.Order;
  if (same_depth) target.ColorsUsed = source.ColorsUsed;
  target.Flags |= source.Flags & kInheritedFlags;
  std::ranges::copy(source.ColorTable, target.ColorTable);

  target.Palette = TR_DupPalette(source.Palette);
  target.FixedPalette = TR_DupPalette(source.FixedPalette);
  // Both handles are already in the record, so when one copy fails the caller's TR_FreeBitmap
  // still deletes the other.
  const bool lost = (source.Palette && !target.Palette) || (source.FixedPalette && !target.FixedPalette);
  return lost ? ERR_NO_MEMORY : SUCCESS;
}

// Gray takes precedence over given colours; with neither, the bitmap gets the fixed palette.
int SetInitialPalette(BitmapHandle& bitmap, bool gray, const RGBQUAD* colors) {
  if (!gray && !colors) return SetFixedPalette(bitmap);
  if (gray) bitmap.Flags |= BMF_GRAY_PALETTE;
  return SetPalette(bitmap, gray ? kGrayRamp.data() : colors);
}

int CopyRect(BitmapHandle& target, BitmapHandle& source, int column, int row) {
  const int bpp = source.BitsPerPixel;
  BitmapRows from(source), to(target);
  TRY(from.status);
  TRY(to.status);
  for (int y = 0; y < target.Height; ++y) {
    // The offset counts bits: at 4 bits per pixel, column 3 starts at bit 12, the middle of the
    // second byte, and is shifted to the start of the target's row.
    CopyBits(FetchRow(from, row + y), int64_t{column} * bpp, int64_t{target.Width} * bpp, BlankRow(to, y));
    TRY(from.status);
    TRY(StoreRow(to, y));
  }
  return SUCCESS;
}

}  // namespace

int InitBitmapLike(BitmapHandle& target, const BitmapHandle& source, int width, int height, int bpp) {
  TRY(TR_InitBitmap(&target, width, height, bpp));
  CopyPlacement(target, source, KeptResolution::kSource);
  // Storage comes before the palettes are duplicated, so a failure here can return at once with no
  // palette to delete.
  TRY(TR_AllocateBitmap(&target, STORAGE_AUTO));
  const int result = CopyColors(target, source);
  if (result != SUCCESS) TR_FreeBitmap(&target);
  return result;
}

int DescribeAtDepth(BitmapHandle& target, const BitmapHandle& source, int bpp, KeptResolution resolution) {
  TRY(TR_InitBitmap(&target, source.Width, source.Height, bpp));
  CopyPlacement(target, source, resolution);
  return SUCCESS;
}

// Release empties the scratch record, so its destructor does not free what the bitmap has taken
// over.
void ReplaceBitmap(BitmapHandle& bitmap, ScratchBitmap& replacement) {
  TR_FreeBitmap(&bitmap);
  bitmap = replacement.Release();
}

// The swap must come first: it moves the old handles into the record that survives, and the
// replacement's own into the one that ReplaceBitmap frees.
void ReplacePixels(BitmapHandle& bitmap, ScratchBitmap& replacement) {
  std::swap(bitmap.Palette, replacement.bitmap.Palette);
  std::swap(bitmap.FixedPalette, replacement.bitmap.FixedPalette);
  ReplaceBitmap(bitmap, replacement);
}

}  // namespace truv

using namespace truv;

// Frees nothing, so a record that still owns storage or palettes must go through TR_FreeBitmap
// first. A bad depth or size leaves it zeroed.
int WINAPI TR_InitBitmap(BitmapHandle* bitmap, int width, int height, int bpp) {
  if (!bitmap) return ERR_NOT_ALLOCATED;
  std::memset(bitmap, 0, sizeof *bitmap);
  if (!IsBitmapDepth(bpp)) return ERR_BAD_BPP;
  if (!ImageFits(width, height, bpp)) return ERR_BAD_SIZE;

  bitmap->Width = width;
  bitmap->Height = height;
  bitmap->BitsPerPixel = bpp;
  bitmap->BytesPerLine = static_cast<UINT>(ComputeBytesPerLine(width, bpp));
  bitmap->Size = bitmap->BytesPerLine * height;
  bitmap->ColorsUsed = ColorCount(bpp);
  bitmap->ViewPerspective = VIEW_BOTTOM_UP;
  bitmap->Order = bpp <= 8 ? ORDER_RGB : ORDER_BGR;
  bitmap->DitherMethod = g_default_dither_method;
  bitmap->XResolution = ResolutionOrDefault(g_file_options.DefaultXResolution);
  bitmap->YResolution = ResolutionOrDefault(g_file_options.DefaultYResolution);

  BITMAPINFOHEADER& header = bitmap->InfoHeader;
  header.biSize = sizeof header;
  header.biWidth = width;
  header.biHeight = height;
  header.biPlanes = 1;
  header.biBitCount = static_cast<WORD>(bpp);
  header.biSizeImage = bitmap->Size;
  header.biClrUsed = bitmap->ColorsUsed;
  return SUCCESS;
}

// A bpp of 0 asks for 8 bits with the gray ramp. `palette` matters only up to 8 bits and `order`
// only above.
int WINAPI TR_CreateBitmap(BitmapHandle* bitmap, int kind, int width, int height, int bpp, int order,
                           const RGBQUAD* palette, int view) {
  if (!bitmap) return ERR_INVALID_PARAMETER;
  TRY(TR_InitBitmap(bitmap, width, height, bpp == 0 ? 8 : bpp));
  TRY(TR_AllocateBitmap(bitmap, kind));
  bitmap->ViewPerspective = view;
  if (bpp > 8) {
    bitmap->Order = order;
    return SUCCESS;
  }
  const int result = SetInitialPalette(*bitmap, bpp == 0, palette);
  if (result != SUCCESS) TR_FreeBitmap(bitmap);
  return result;
}

int WINAPI TR_FreeBitmap(BitmapHandle* bitmap) {
  if (!bitmap) return ERR_NOT_ALLOCATED;
  DeletePalettes(*bitmap);
  FreeStorage(*bitmap);
  return SUCCESS;
}

// Copies the record alone: both then hold the same storage and palette handles, so only one of
// them may be freed.
void WINAPI TR_CopyBitmapHandle(BitmapHandle* target, const BitmapHandle* source) {
  if (target && source) *target = *source;
}

int WINAPI TR_CopyBitmapData(BitmapHandle* target, BitmapHandle* source) {
  if (!IsAllocated(target) || !IsAllocated(source)) return ERR_NOT_ALLOCATED;
  // Depths are not compared, only the bytes per line; the target may be taller than the source.
  if (target->BytesPerLine != source->BytesPerLine || target->Height < source->Height) {
    return ERR_INVALID_PARAMETER;
  }
  return TransformRows(*source, *target, kNoProgress, [&](const uint8_t* in, uint8_t* out, int) {
    std::memmove(out, in, source->BytesPerLine);
  });
}

int WINAPI TR_CopyBitmap(BitmapHandle* target, BitmapHandle* source) {
  if (!target || !IsAllocated(source)) return ERR_NOT_ALLOCATED;
  // InitBitmapLike wipes the target before it reads the source, so they cannot be one record.
  if (target == source) return ERR_INVALID_PARAMETER;
  TRY(InitBitmapLike(*target, *source, source->Width, source->Height, source->BitsPerPixel));
  const int result = TR_CopyBitmapData(target, source);
  if (result != SUCCESS) TR_FreeBitmap(target);
  return result;
}

int WINAPI TR_CopyBitmapRect(BitmapHandle* target, BitmapHandle* source, int column, int row, int width,
                             int height) {
  if (!target || !IsAllocated(source)) return ERR_NOT_ALLOCATED;
  // Subtracting cannot overflow once `column` and `row` are known not to be negative, while
  // `column + width` could.
  if (target == source || column < 0 || row < 0 || width > source->Width - column ||
      height > source->Height - row) {
    return ERR_INVALID_PARAMETER;
  }
  TRY(InitBitmapLike(*target, *source, width, height, source->BitsPerPixel));
  const int result = CopyRect(*target, *source, column, row);
  if (result != SUCCESS) TR_FreeBitmap(target);
  return result;
}
