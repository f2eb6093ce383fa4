#include "display/mode.h"

#include "kernel/palette.h"

namespace truv {

UINT g_display_mode = DISP_INDEXEDPAINT | DISP_DITHEREDPAINT;

namespace {

BOOL SwitchMode(UINT bit, BOOL enable) { return (TR_SetDisplayMode(bit, enable ? bit : 0) & bit) != 0; }

// A bitmap without a palette handle passes.
bool HasFixedColors(const BitmapHandle& bitmap) {
  const int bpp = bitmap.BitsPerPixel;
  Palette colors;
  const int count = GetPaletteRGBQuads(PaletteInForce(bitmap), std::span(colors).first(ColorCount(bpp)));
  return SameColors(std::span(colors).first(count), std::span(FixedColors(bpp)).first(count));
}

bool ScalesToGray(int device_bits, UINT mode) { return (mode & DISP_SCALETOGRAY) && device_bits > 1; }

bool NeedsDithering(const BitmapHandle& bitmap, int device_bits, UINT mode) {
  if (!(mode & DISP_DITHEREDPAINT) || device_bits > 8) return false;
  const int bpp = bitmap.BitsPerPixel;
  const bool share_palette = mode & DISP_FIXEDPALETTE;
  if (bpp == 1) {
    return share_palette && (device_bits == 8 || ScalesToGray(device_bits, mode) || (mode & DISP_FAVORBLACK));
  }
  if (bpp != device_bits) return bpp > device_bits || share_palette;
  // The 16 colours of a 4-bit device cannot be changed.
  return (bpp == 4 || share_palette) && !HasFixedColors(bitmap);
}

HPALETTE CreateFixedPalette(int bpp) {
  if (!IsIndexedDepth(bpp)) return nullptr;
  return CreatePaletteFromRGBQuads(std::span(FixedColors(bpp)).first(ColorCount(bpp)));
}

}  // namespace

int DeviceBits(HDC dc) { return GetDeviceCaps(dc, BITSPIXEL) * GetDeviceCaps(dc, PLANES); }

PaintMethod ChoosePaintMethod(const BitmapHandle& bitmap, int device_bits, UINT mode) {
  if (bitmap.BitsPerPixel == 1 && GetGrayPaletteKind(bitmap) != GrayKind::kNone) {
    if (ScalesToGray(device_bits, mode)) return PaintMethod::kScaleToGray;
    if (mode & DISP_FAVORBLACK) return PaintMethod::kFavorBlack;
  }
  return NeedsDithering(bitmap, device_bits, mode) ? PaintMethod::kDither : PaintMethod::kDirect;
}

int CreatePaintPalette(HDC dc, const BitmapHandle& bitmap, UINT mode, OwnedPalette& palette) {
  const int device_bits = DeviceBits(dc);
  const PaintMethod method = ChoosePaintMethod(bitmap, device_bits, mode);
  if (method == PaintMethod::kDither) {
    if (!IsIndexedDepth(device_bits)) return SUCCESS;
    palette.Reset(CreateFixedPalette(device_bits));
  } else if (method == PaintMethod::kScaleToGray) {
    palette.Reset(CreatePaletteFromRGBQuads(kGrayRamp));
  } else {
    if (bitmap.BitsPerPixel > 8 || !PaletteInForce(bitmap)) return SUCCESS;
    palette.Reset(TR_DupPalette(PaletteInForce(bitmap)));
  }
  return palette ? SUCCESS : ERR_NO_MEMORY;
}

HPALETTE CreateSystemHPalette() {
  const WindowDC screen;
  if (!(GetDeviceCaps(screen, RASTERCAPS) & RC_PALETTE)) return nullptr;
  PALETTEENTRY entries[256] = {};
  const int count = std::clamp(GetDeviceCaps(screen, SIZEPALETTE), 0, 256);
  GetSystemPaletteEntries(screen, 0, count, entries);
  Palette colors;
  std::ranges::transform(entries, colors.begin(), [](PALETTEENTRY entry) {
    return ToQuad({entry.peRed, entry.peGreen, entry.peBlue});
  });
  return CreatePaletteFromRGBQuads(std::span(colors).first(count));
}

}  // namespace truv

using namespace truv;

UINT WINAPI TR_SetDisplayMode(UINT mask, UINT value) {
  return std::exchange(g_display_mode, (g_display_mode & ~mask) | (value & mask));
}

UINT WINAPI TR_GetDisplayMode() { return g_display_mode; }

BOOL WINAPI TR_EnableOrderedDither(BOOL enable) { return SwitchMode(DISP_ORDEREDDITHER, enable); }
BOOL WINAPI TR_EnableFastPaint(BOOL enable) { return SwitchMode(DISP_FASTPAINT, enable); }
BOOL WINAPI TR_EnableIndexedPaint(BOOL enable) { return SwitchMode(DISP_INDEXEDPAINT, enable); }
BOOL WINAPI TR_EnableDitheredPaint(BOOL enable) { return SwitchMode(DISP_DITHEREDPAINT, enable); }
BOOL WINAPI TR_EnableScaleToGray(BOOL enable) { return SwitchMode(DISP_SCALETOGRAY, enable); }

HPALETTE WINAPI TR_CreateScreenPalette() { return CreateFixedPalette(DeviceBits(WindowDC())); }

HPALETTE WINAPI TR_CreatePaintPalette(HDC dc, BitmapHandle* bitmap) {
  OwnedPalette palette;
  if (bitmap && IsBitmapDepth(bitmap->BitsPerPixel)) CreatePaintPalette(dc, *bitmap, g_display_mode, palette);
  return palette.Release();
}
