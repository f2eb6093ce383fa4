// Device-dependent bitmaps, and capturing a device's pixels through one.

#include "display/dib.h"
#include "display/paint.h"
#include "kernel/storage.h"

namespace truv {
namespace {

// Has `draw(HDC)`, which returns a result code, fill a new bitmap for the device of `dc`.
template <class Draw>
int DrawDdb(HDC dc, int width, int height, OwnedDdb& ddb, Draw draw) {
  // The order of declarations matters: on the way out the bitmap is deselected first and the DC
  // deleted after that. The caller gets a bitmap selected nowhere, as GetDIBits requires. If
  // `draw` fails, `ddb` still owns the bitmap.
  const OwnedDC memory(CreateCompatibleDC(dc));
  if (!memory) return ERR_INVALID_PARAMETER;
  // Made for `dc` and not for `memory`, because a new memory DC holds a monochrome bitmap and
  // would yield another one.
  ddb.Reset(CreateCompatibleBitmap(dc, width, height));
  if (!ddb) return ERR_NO_MEMORY;
  const HGDIOBJ previous = SelectObject(memory, ddb);
  const ScopeExit deselect([&] { SelectObject(memory, previous); });
  return draw(memory);
}

int PaintDdb(HDC dc, BitmapHandle& bitmap, OwnedDdb& ddb) {
  // The palette and the painting must use the same mode, so it is settled once here: always
  // dithered and never by palette index, whatever the display mode says.
  const UINT mode = (g_display_mode & ~DISP_INDEXEDPAINT) | DISP_DITHEREDPAINT;
  OwnedPalette palette;
  TRY(CreatePaintPalette(dc, bitmap, mode, palette));
  return DrawDdb(dc, bitmap.Width, bitmap.Height, ddb, [&](HDC memory) {
    const SelectedPalette selected(memory, palette);
    const RECT all = BoundsOf(bitmap);
    return PaintBitmapToDC({memory, bitmap, {all, all, all, all}, SRCCOPY, mode});
  });
}

int ReadDdb(HDC dc, HBITMAP ddb, HPALETTE palette, OwnedBlock& dib) {
  BITMAP description;
  // A handle of another kind, such as a palette's, fills less.
  if (GetObjectA(ddb, sizeof description, &description) != sizeof description) return ERR_INVALID_PARAMETER;
  const int depth = description.bmPlanes * description.bmBitsPixel;
  // Planes and bits per pixel multiply: four planes of 1 bit make 16 colours. Devices of 16 or 32
  // bits are read as 24.
  const int bpp = depth > 8 ? 24 : DepthForColors(1 << depth);
  if (!ImageFits(description.bmWidth, description.bmHeight, bpp)) return ERR_BAD_SIZE;

  const BITMAPINFOHEADER header = MakeDibHeader(description.bmWidth, description.bmHeight, bpp, 0);
  const size_t bits_offset = sizeof header + ColorCount(bpp) * sizeof(RGBQUAD);
  // The block is a packed DIB: header, a full colour table for the depth, then the pixels.
  // GetDIBits fills both the table and the pixels.
  dib.Reset(GlobalAlloc(GHND, bits_offset + header.biSizeImage));
  const LockedBlock block(dib);
  if (!block.data) return ERR_NO_MEMORY;

  auto* info = reinterpret_cast<BITMAPINFO*>(block.data);
  info->bmiHeader = header;
  const SelectedPalette selected(dc, palette);
  const int lines = GetDIBits(dc, ddb, 0, header.biHeight, block.data + bits_offset, info, DIB_RGB_COLORS);
  info->bmiHeader = header;  // a colour count of the driver's would move the pixels
  return lines > 0 ? SUCCESS : ERR_INVALID_PARAMETER;
}

}  // namespace
}  // namespace truv

using namespace truv;

HBITMAP WINAPI TR_ConvertToDDB(HDC dc, BitmapHandle* bitmap) {
  if (!IsAllocated(bitmap)) return nullptr;
  OwnedDdb ddb;
  // The temporary WindowDC lives until PaintDdb has returned.
  const int result = dc ? PaintDdb(dc, *bitmap, ddb) : PaintDdb(WindowDC(), *bitmap, ddb);
  // The caller owns the bitmap from here on; after a failure OwnedDdb deletes whatever was made.
  return result == SUCCESS ? ddb.Release() : nullptr;
}

HBITMAP WINAPI TR_ChangeToDDB(HDC dc, BitmapHandle* bitmap) {
  const HBITMAP ddb = TR_ConvertToDDB(dc, bitmap);
  // The source is freed only once the new bitmap exists, so a failure leaves it as it was.
  if (ddb) TR_FreeBitmap(bitmap);
  return ddb;
}

int WINAPI TR_ConvertFromDDB(HDC dc, BitmapHandle* bitmap, HBITMAP ddb, HPALETTE palette) {
  if (!bitmap || !ddb) return ERR_INVALID_PARAMETER;
  OwnedBlock dib;
  TRY(ReadDdb(dc, ddb, palette, dib));
  TRY(TR_ChangeFromDIB(bitmap, dib));
  // TR_ChangeFromDIB uses up the block when it succeeds, so it must not be freed again here. When
  // it fails, TRY returns before this and OwnedBlock frees it.
  dib.Release();
  return SUCCESS;
}

// Takes over the bitmap and the palette on success only; after an error both still belong to the
// caller.
int WINAPI TR_ChangeFromDDB(HDC dc, BitmapHandle* bitmap, HBITMAP ddb, HPALETTE palette) {
  TRY(TR_ConvertFromDDB(dc, bitmap, ddb, palette));
  DeleteObject(ddb);
  if (palette) DeleteObject(palette);
  return SUCCESS;
}

int WINAPI TR_ScreenCaptureBitmap(HDC dc, BitmapHandle* bitmap, const RECT* rect) {
  if (!dc || !bitmap || !rect) return ERR_INVALID_PARAMETER;
  const int width = ClampToLong(WidthOf(*rect)), height = ClampToLong(std::abs(HeightOf(*rect)));
  if (width < 1 || height < 1) return ERR_INVALID_PARAMETER;
  OwnedDdb ddb;
  TRY(DrawDdb(dc, width, height, ddb, [&](HDC memory) {
    return BitBlt(memory, 0, 0, width, height, dc, rect->left, rect->top, SRCCOPY) ? SUCCESS
                                                                                   : ERR_INVALID_PARAMETER;
  }));
  // The captured pixels may be indexes into the system palette, so a copy of that palette goes
  // along to give them colours. The temporary lasts until the call returns.
  return TR_ConvertFromDDB(dc, bitmap, ddb, OwnedPalette(CreateSystemHPalette()));
}
