// Saving a bitmap in any format, and converting one file into another.

#include "formats/format_table.h"
#include "kernel/bitmap.h"

namespace truv {
namespace {

bool IsOneOf(int format, std::initializer_list<int> codes) { return std::ranges::count(codes, format) > 0; }

// Gives the writer of the first format that lists `code` among its write codes, or null if none
// does. Code 0 is kept from matching even where a list holds a 0.
Writer* FindWriter(int code) {
  for (const Format& format : AllFormats()) {
    if (code != 0 && std::ranges::count(format.write_codes, code)) return format.write;
  }
  return nullptr;
}

// EPS goes out in grey at every depth, the other formats here only at 8 bits. TR_SaveFile has
// already replaced a depth of 0 by the bitmap's own.
bool IsSavedInGray(const SaveRequest& request) {
  return request.format == FMT_EPS ||
         (request.bpp == 8 &&
          IsOneOf(request.format, {FMT_CMP, FMT_CMP_ALIAS, FMT_JFIF, FMT_JFIF_2X2, FMT_JFIF_2X1}));
}

// Converts the bitmap as a whole, which gives better colours than row by row. Leaves `copy` empty if the
// bitmap will do as it is.
int MakeCopyToSave(const SaveRequest& request, BitmapHandle& copy) {
  BitmapHandle& bitmap = *request.bitmap;
  if (IsOneOf(request.format, {FMT_WFX_G3, FMT_WFX_G4})) return TR_NormalizeWFXBitmap(&bitmap, &copy);
  if (IsSavedInGray(request)) {
    // The grey conversion works in place, so it is given a copy and the caller's bitmap keeps its
    // colours.
    TRY(TR_CopyBitmap(&copy, &bitmap));
    return TR_GrayScaleBitmap(&copy);
  }
  // A bitmap of the right depth is still converted, say from 8 bits to 8, when a fixed palette is
  // asked for and the bitmap is not flagged as having one.
  const bool wrong_palette = (request.flags & SVF_FIXED_PALETTE) && !(bitmap.Flags & BMF_FIXED_PALETTE);
  if (bitmap.BitsPerPixel == request.bpp && !wrong_palette) return SUCCESS;

  const UINT palette = request.flags & SVF_OPTIMIZED_PALETTE ? CRF_OPTIMIZED_PALETTE : CRF_FIXED_PALETTE;
  const UINT mode = request.bpp > 8 ? CRF_BGR_ORDER : palette | DITHER_FLOYD_STEINBERG << CRF_DITHER_SHIFT;
  return TR_ColorResBitmap(&bitmap, &copy, request.bpp, mode, nullptr, 0, nullptr, nullptr);
}

int LoadAndSave(const char* source, const char* target, int order, int format, int bpp, int quality,
                int width, int height) {
  ScratchBitmap image;
  TRY(TR_LoadBitmap(source, &image.bitmap, 0, order));
  // Resizing takes both measures; if either is 0, the image keeps its size.
  if (width != 0 && height != 0) TRY(TR_SizeBitmap(&image.bitmap, width, height));
  return TR_SaveBitmap(target, &image.bitmap, format, bpp, quality);
}

}  // namespace

int SaveFormatBitmap(int format, const char* name, BitmapHandle* bitmap, int bpp, UINT more_flags) {
  // Depth 0 is the bitmap's own, which keeps its colours unless it has one bit.
  const int depth = bpp == 0 && bitmap ? bitmap->BitsPerPixel : bpp;
  // Only the choice of palette uses `depth`; `bpp` goes on unchanged. A null bitmap with depth 0
  // gets this far and is turned down by TR_SaveFile.
  const UINT palette = depth < 2 ? SVF_FIXED_PALETTE : SVF_OPTIMIZED_PALETTE;
  return TR_SaveFile(name, bitmap, format, bpp, 0, palette | more_flags, nullptr, nullptr);
}

}  // namespace truv

using namespace truv;

int WINAPI TR_SaveFile(const char* name, BitmapHandle* bitmap, int format, int bpp, int quality, UINT flags,
                       SaveRowCallback callback, void* user) {
  // With a callback the bitmap need not hold pixels, but it must exist, because it supplies the
  // depth when `bpp` is 0.
  if (!bitmap || (!callback && !IsAllocated(bitmap))) return ERR_NOT_ALLOCATED;
  SaveRequest request = {name,    bitmap, format,   bpp ? bpp : bitmap->BitsPerPixel,
                         quality, flags,  callback, user};
  if (IsOneOf(format, {FMT_TIFF_JPEG, FMT_TIFF_JPEG_2X2, FMT_TIFF_JPEG_2X1}) && request.bpp != 24) {
    return ERR_BAD_BPP;
  }
  // A conversion that fails or is stopped has the say even for a format that there is no writer for.
  Writer* write = FindWriter(format);
  if (callback) return write ? write(request) : ERR_NOT_SUPPORTED;

  ScratchBitmap copy;
  TRY(MakeCopyToSave(request, copy.bitmap));
  // From here on the request points to the copy if one was made, so both the writer and the
  // release below work on that.
  if (IsAllocated(&copy.bitmap)) request.bitmap = &copy.bitmap;
  const int result = write ? write(request) : ERR_NOT_SUPPORTED;
  TR_ReleaseBitmap(request.bitmap);
  return result;
}

int WINAPI TR_SaveBitmap(const char* name, BitmapHandle* bitmap, int format, int bpp, int quality) {
  if (!IsAllocated(bitmap)) return ERR_NOT_ALLOCATED;
  ScratchBitmap page;
  if (format == FMT_MAC) TRY(FitToMacPaintPage(bitmap, page.bitmap));
  // Reducing 24 bits to 4 takes the fixed palette, while 24 to 8, or 4 to 4, takes the optimized
  // one.
  const bool optimized = bpp == 0 || bpp == bitmap->BitsPerPixel || bpp > 4;
  return TR_SaveFile(name, bitmap, format, bpp, quality,
                     optimized ? SVF_OPTIMIZED_PALETTE : SVF_FIXED_PALETTE, nullptr, nullptr);
}

int WINAPI TR_ConvertFile(const char* source, const char* target, int format, int bpp, int quality, int width,
                          int height) {
  if (width == 0 && height == 0) {
    // An empty result means that there is no direct way and the image has to be decoded. A result
    // that is an error is final and is not tried again by decoding.
    if (const std::optional<int> result = ConvertFileDirect(source, target, format, quality)) return *result;
  }
  return LoadAndSave(source, target, ORDER_RGB, format, bpp, quality, width, height);
}

// Unlike TR_ConvertFile, this always decodes, loads in BGR order, and takes the depth after the
// size.
int WINAPI TR_FileConvert(const char* source, const char* target, int format, int width, int height, int bpp,
                          int quality) {
  return LoadAndSave(source, target, ORDER_BGR, format, bpp, quality, width, height);
}
