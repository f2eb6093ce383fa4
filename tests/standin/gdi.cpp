// Logical palettes, and device contexts with what they can do.

#include <algorithm>
#include <array>
#include <climits>
#include <span>
#include <vector>

#include "tests/standin/gdi.h"

namespace truv::standin {
namespace {

// Answers palette and capability queries from objects in the shared table of handles. Palettes own
// a copy of their entries, and their selection count, which SelectPalette keeps, decides whether
// DeleteObject may remove them. What a device context reports follows from its surface, and only a
// depth of exactly 8 makes it a palette device. Such a device shows a system palette built from
// the static colours.
constexpr int kSystemPaletteSize = 256;

// Half of these open the system palette and half close it.
constexpr std::array<PALETTEENTRY, 20> kStaticColours = {{
    {0, 0, 0},       {128, 0, 0},     {0, 128, 0},     {128, 128, 0},   {0, 0, 128},
    {128, 0, 128},   {0, 128, 128},   {192, 192, 192}, {192, 220, 192}, {166, 202, 240},
    {255, 251, 240}, {160, 160, 164}, {128, 128, 128}, {255, 0, 0},     {0, 255, 0},
    {255, 255, 0},   {0, 0, 255},     {255, 0, 255},   {0, 255, 255},   {255, 255, 255},
}};

constexpr int kScreenDotsPerInch = 96;

bool HasPalette(const DeviceContext& device) { return device.surface->depth == 8; }

// Without a destination the answer is the size of the whole palette.
UINT CopyEntries(std::span<const PALETTEENTRY> palette, UINT first, UINT count, PALETTEENTRY* destination) {
  if (!destination) return palette.size();
  if (first >= palette.size()) return 0;
  // Cuts the count at the palette's end: 10 entries from 250 of 256 become 6. The check above
  // keeps this unsigned subtraction from wrapping.
  count = std::min<size_t>(count, palette.size() - first);
  std::copy_n(&palette[first], count, destination);
  return count;
}

}  // namespace

// Read by GetDC when it makes a device, so contexts already handed out keep their depth.
void SetScreenDepth(int bits_per_pixel) { controls.screen_depth = bits_per_pixel; }

}  // namespace truv::standin

using namespace truv::standin;

HPALETTE CreatePalette(const LOGPALETTE* description) {
  // An empty description is refused before Strikes(), so it does not use up the allocation
  // countdown. ReadColourTable relies on no palette being empty.
  if (description->palNumEntries == 0 || controls.allocation.Strikes()) return nullptr;
  auto palette = std::make_unique<Palette>();
  const PALETTEENTRY* entries = description->palPalEntry;
  palette->entries.assign(entries, entries + description->palNumEntries);
  return static_cast<HPALETTE>(AddObject(std::move(palette)));
}

UINT GetPaletteEntries(HPALETTE handle, UINT first, UINT count, PALETTEENTRY* entries) {
  const Palette* palette = Find<Palette>(handle);
  return palette ? CopyEntries(palette->entries, first, count, entries) : 0;
}

UINT SetPaletteEntries(HPALETTE handle, UINT first, UINT count, const PALETTEENTRY* entries) {
  Palette* palette = Find<Palette>(handle);
  if (!palette || first >= palette->entries.size()) return 0;
  // Writing past the end is cut short; a palette never grows.
  count = std::min<size_t>(count, palette->entries.size() - first);
  std::copy_n(entries, count, palette->entries.begin() + first);
  return count;
}

UINT GetNearestPaletteIndex(HPALETTE handle, COLORREF colour) {
  const Palette* palette = Find<Palette>(handle);
  if (!palette) return CLR_INVALID;
  const PALETTEENTRY* entries = palette->entries.data();
  UINT nearest = 0;
  // The largest possible distance is 3 * 255 * 255 = 195075, so the sums cannot overflow and entry
  // 0 always replaces this start value.
  int least = INT_MAX;
  for (UINT i = 0, count = palette->entries.size(); i < count; ++i) {
    const int red = entries[i].peRed - GetRValue(colour);
    const int green = entries[i].peGreen - GetGValue(colour);
    const int blue = entries[i].peBlue - GetBValue(colour);
    const int distance = red * red + green * green + blue * blue;
    // Being strict, this keeps the lowest index on a tie. With black and white entries, RGB(100,
    // 100, 100) is 30000 from black and 72075 from white, so black wins.
    if (distance < least) {
      least = distance;
      nearest = i;
    }
  }
  return nearest;
}

BOOL DeleteObject(HGDIOBJ handle) {
  const Palette* palette = Find<Palette>(handle);
  if (palette && palette->selections > 0) Misuse("DeleteObject of a selected palette");
  // Only kinds derived from GdiObject pass, so a device context given here is a misuse. Null just
  // gives FALSE.
  return Destroy<GdiObject>(handle, "DeleteObject of something that is not a GDI object");
}

// Each call makes a new device of 0 by 0 pixels, so only its depth tells anything about the
// screen. ReleaseDC has to remove it, or it stays counted in live.handles.
HDC GetDC(HWND) { return MakeDevice(0, 0, controls.screen_depth); }

// Unlike DeleteDC, this does not deselect the palette. The caller must select the old one back
// first, or the palette stays counted as selected and DeleteObject of it ends the program.
int ReleaseDC(HWND, HDC handle) {
  return Destroy<DeviceContext>(handle, "ReleaseDC of something that is not a device context");
}

int GetDeviceCaps(HDC handle, int capability) {
  const DeviceContext* device = Find<DeviceContext>(handle);
  if (!device) return 0;
  const Surface& surface = *device->surface;
  switch (capability) {
    case HORZRES: return surface.width;
    case VERTRES: return surface.height;
    case LOGPIXELSX:
    case LOGPIXELSY: return kScreenDotsPerInch;
    // Depths of 1, 4 and 8 give 2, 16 and 256 colours; deeper surfaces give -1, as on Windows.
    case NUMCOLORS: return surface.depth > 8 ? -1 : 1 << surface.depth;
    case BITSPIXEL: return surface.depth;
    case PLANES: return 1;
    case RASTERCAPS: return HasPalette(*device) ? RC_PALETTE : 0;
    case SIZEPALETTE: return HasPalette(*device) ? kSystemPaletteSize : 0;
    case NUMRESERVED: return kStaticColours.size();
    default: Misuse("GetDeviceCaps of an unknown capability");
  }
}

UINT GetSystemPaletteEntries(HDC handle, UINT first, UINT count, PALETTEENTRY* entries) {
  const DeviceContext* device = Find<DeviceContext>(handle);
  if (!device || !HasPalette(*device)) return 0;
  constexpr int kHalf = kStaticColours.size() / 2;
  std::array<PALETTEENTRY, kSystemPaletteSize> palette{};
  std::copy_n(kStaticColours.begin(), kHalf, palette.begin());
  // The first ten static colours fill entries 0 to 9 and the last ten fill 246 to 255, so entry
  // 246 is {255, 251, 240}. Those between stay zero, which is black.
  std::copy_n(kStaticColours.end() - kHalf, kHalf, palette.end() - kHalf);
  return CopyEntries(palette, first, count, entries);
}
