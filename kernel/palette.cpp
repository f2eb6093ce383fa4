#include "kernel/palette.h"

#include <bit>
#include <climits>
#include <numeric>

#include "kernel/storage.h"

namespace truv {
namespace {

constexpr Palette kFixed2 = GrayRamp(2);

// Bits 0 to 2 of the index switch red, green and blue on, and bit 3 makes them bright.
constexpr Palette kFixed16 = [] {
  Palette colors = {};
  for (int i = 0; i < 16; ++i) {
    const int level = i < 8 ? 128 : 255;
    colors[i] = ToQuad(MakeRgb(i & 1 ? level : 0, i & 2 ? level : 0, i & 4 ? level : 0));
  }
  colors[8] = ToQuad({192, 192, 192});
  return colors;
}();

// The index is rrrgggbb.
constexpr Palette kFixed256 = [] {
  const auto eighth = [](int step) { return (step * 255 + 3) / 7; };
  Palette colors = {};
  for (int i = 0; i < 256; ++i) colors[i] = ToQuad(MakeRgb(eighth(i >> 5), eighth(i >> 2 & 7), (i & 3) * 85));
  return colors;
}();

// A LOGPALETTE with room for its entries.
struct LogicalPalette {
  WORD version = 0x300;
  WORD count = 0;
  PALETTEENTRY entries[256] = {};
};

HPALETTE Create(const LogicalPalette& logical) {
  return logical.count ? CreatePalette(reinterpret_cast<const LOGPALETTE*>(&logical)) : nullptr;
}

// How the three channels rank, which stands in for the hue.
int OrderCode(Rgb color) {
  return (color.b > color.r) << 2 | (std::min(color.r, color.b) > color.g) << 1 |
         (std::max(color.r, color.b) < color.g);
}

int SquaredDistance(Rgb a, Rgb b) {
  const int red = a.r - b.r, green = a.g - b.g, blue = a.b - b.b;
  return red * red + green * green + blue * blue;
}

int InstallPalette(BitmapHandle& bitmap, const RGBQUAD* colors, bool fixed) {
  const HPALETTE palette = CreatePaletteFromRGBQuads(ColorSpan(colors, UsedColorCount(bitmap)));
  if (!palette) return ERR_NO_MEMORY;
  DeletePalettes(bitmap);
  (fixed ? bitmap.FixedPalette : bitmap.Palette) = palette;
  bitmap.Flags = (bitmap.Flags & ~BMF_FIXED_PALETTE) | (fixed ? BMF_FIXED_PALETTE : 0);
  SetIndexedColorTable(bitmap);
  return SUCCESS;
}

int CheckColorRange(const BitmapHandle* bitmap, int first, int count, const RGBQUAD* colors) {
  if (!IsAllocated(bitmap)) return ERR_NOT_ALLOCATED;
  const bool inside = first >= 0 && count >= 0 && count <= UsedColorCount(*bitmap) - first;
  return colors && inside && IsIndexedDepth(bitmap->BitsPerPixel) ? SUCCESS : ERR_INVALID_PARAMETER;
}

}  // namespace

const Palette& FixedColors(int bpp) {
  return bpp == 0 ? kGrayRamp : bpp == 1 ? kFixed2 : bpp == 4 ? kFixed16 : kFixed256;
}

bool SameColors(ColorSpan a, ColorSpan b) {
  return std::ranges::equal(a, b, [](RGBQUAD x, RGBQUAD y) { return ToRgb(x) == ToRgb(y); });
}

bool IsGrayPalette(ColorSpan colors) {
  return std::ranges::all_of(colors, [](RGBQUAD entry) { return IsGray(ToRgb(entry)); });
}

GrayKind GrayRampKind(ColorSpan colors) {
  if (colors.size() < 2) return GrayKind::kNone;
  const bool descending = colors[0].rgbRed != 0;
  const int step = (descending ? -255 : 255) / static_cast<int>(colors.size() - 1);
  int level = descending ? 255 : 0;
  for (const RGBQUAD entry : colors) {
    if (ToRgb(entry) != MakeRgb(level, level, level)) return GrayKind::kNone;
    level += step;
  }
  return descending ? GrayKind::kDescending : GrayKind::kAscending;
}

int NearestPaletteIndex(ColorSpan colors, Rgb color) {
  if (colors.empty()) return -1;
  const int last = static_cast<int>(colors.size()) - 1;

  // Black and white belong at the ends, where raster operations expect them.
  if (color == kBlack || color == kWhite) {
    const int home = color == kBlack ? 0 : last;
    if (ToRgb(colors[home]) == color) return home;
    if (ToRgb(colors[last - home]) == color) return last - home;
  }

  const int order = OrderCode(color);
  int best = 0, best_distance = INT_MAX;
  for (int i = 0; i <= last; ++i) {
    const Rgb entry = ToRgb(colors[i]);
    const int distance = SquaredDistance(entry, color);
    if (distance > best_distance || (distance == best_distance && OrderCode(entry) != order)) continue;
    best = i;
    best_distance = distance;
  }
  return best;
}

std::array<uint8_t, 256> BuildPaletteMap(ColorSpan from, ColorSpan to) {
  std::array<uint8_t, 256> map = {};
  if (to.size() >= from.size() && std::memcmp(from.data(), to.data(), from.size_bytes()) == 0) {
    std::iota(map.begin(), map.begin() + from.size(), 0);
  } else {
    std::ranges::transform(from, map.begin(),
                           [&](RGBQUAD entry) { return NearestPaletteIndex(to, ToRgb(entry)); });
  }
  return map;
}

HPALETTE CreatePaletteFromRGBQuads(ColorSpan colors) {
  LogicalPalette logical;
  for (const RGBQUAD entry : colors) {
    logical.entries[logical.count++] = {entry.rgbRed, entry.rgbGreen, entry.rgbBlue, 0};
  }
  return Create(logical);
}

int GetPaletteRGBQuads(HPALETTE palette, std::span<RGBQUAD> colors) {
  if (!palette || colors.empty()) return 0;
  PALETTEENTRY entries[256];
  const int count =
      GetPaletteEntries(palette, 0, static_cast<UINT>(std::min<size_t>(colors.size(), 256)), entries);
  for (int i = 0; i < count; ++i) {
    colors[i] = ToQuad({entries[i].peRed, entries[i].peGreen, entries[i].peBlue});
  }
  return count;
}

bool HasWholePalette(const BitmapHandle& bitmap) {
  Palette colors;
  const int count = GetPaletteRGBQuads(PaletteInForce(bitmap), colors);
  return count > 0 && count >= bitmap.ColorsUsed;
}

Palette BitmapColors(const BitmapHandle& bitmap, Rgb missing) {
  Palette colors;
  colors.fill(ToQuad(missing));
  const int count = UsedColorCount(bitmap);
  if (const HPALETTE palette = PaletteInForce(bitmap)) {
    GetPaletteRGBQuads(palette, std::span(colors).first(count));
  } else if (!(bitmap.Flags & BMF_INDEXED_COLORTABLE)) {
    for (int i = 0; i < count; ++i) colors[i] = ToQuad(ToRgb(bitmap.ColorTable[i]));
  }
  return colors;
}

Palette ResolveColorTable(const BitmapHandle& bitmap) {
  if ((bitmap.Flags & BMF_INDEXED_COLORTABLE) && PaletteInForce(bitmap)) return BitmapColors(bitmap);
  return std::to_array(bitmap.ColorTable);
}

GrayKind GetGrayPaletteKind(const BitmapHandle& bitmap) {
  Palette colors;
  const auto used = std::span(colors).first(UsedColorCount(bitmap));
  if (bitmap.BitsPerPixel > 8 || GetPaletteRGBQuads(PaletteInForce(bitmap), used) != bitmap.ColorsUsed) {
    return GrayKind::kNone;
  }
  return GrayRampKind(used);
}

int SetPalette(BitmapHandle& bitmap, const RGBQUAD* colors) { return InstallPalette(bitmap, colors, false); }

int SetFixedPalette(BitmapHandle& bitmap) {
  return InstallPalette(bitmap, FixedColors(bitmap.BitsPerPixel).data(), true);
}

void DeletePalettes(BitmapHandle& bitmap) {
  if (bitmap.FixedPalette) DeleteObject(std::exchange(bitmap.FixedPalette, nullptr));
  if (bitmap.Palette) DeleteObject(std::exchange(bitmap.Palette, nullptr));
}

void SetIndexedColorTable(BitmapHandle& bitmap) {
  for (uint32_t i = 0; i < 256; ++i) bitmap.ColorTable[i] = std::bit_cast<RGBQUAD>(i);
  bitmap.Flags |= BMF_INDEXED_COLORTABLE;
}

void RefreshColorTable(BitmapHandle& bitmap) {
  if (bitmap.BitsPerPixel > 8 || !PaletteInForce(bitmap)) return;
  // The reserved bytes are the caller's, who may have marked entries there for the dithering engine.
  const Palette colors = BitmapColors(bitmap);
  for (size_t i = 0; i < colors.size(); ++i) {
    RGBQUAD& entry = bitmap.ColorTable[i];
    entry = {colors[i].rgbBlue, colors[i].rgbGreen, colors[i].rgbRed, entry.rgbReserved};
  }
  bitmap.Flags &= ~BMF_INDEXED_COLORTABLE;
}

}  // namespace truv

using namespace truv;

int WINAPI TR_GetFixedPalette(RGBQUAD* colors, int bpp) {
  if (!colors || (bpp != 0 && !IsIndexedDepth(bpp))) return ERR_INVALID_PARAMETER;
  std::copy_n(FixedColors(bpp).begin(), ColorCount(bpp == 0 ? 8 : bpp), colors);
  return SUCCESS;
}

int WINAPI TR_GetBitmapColors(BitmapHandle* bitmap, int first, int count, RGBQUAD* colors) {
  TRY(CheckColorRange(bitmap, first, count, colors));
  std::copy_n(BitmapColors(*bitmap).begin() + first, count, colors);
  return SUCCESS;
}

int WINAPI TR_PutBitmapColors(BitmapHandle* bitmap, int first, int count, const RGBQUAD* colors) {
  TRY(CheckColorRange(bitmap, first, count, colors));
  Palette table = BitmapColors(*bitmap);
  std::copy_n(colors, count, table.begin() + first);

  const int bpp = bitmap->BitsPerPixel;
  const ColorSpan used = std::span(table).first(UsedColorCount(*bitmap));
  const bool fixed = SameColors(used, std::span(FixedColors(bpp)).first(ColorCount(bpp)));
  TRY(InstallPalette(*bitmap, table.data(), fixed));

  if (fixed) {
    bitmap->Flags &= ~BMF_OWN_PALETTE;
  } else {
    bitmap->Flags |= GrayRampKind(used) == GrayKind::kAscending ? BMF_GRAY_PALETTE : BMF_OWN_PALETTE;
  }
  if (!IsGrayPalette(used)) bitmap->Flags &= ~BMF_GRAY_PALETTE;
  return SUCCESS;
}

HPALETTE WINAPI TR_DupPalette(HPALETTE palette) {
  if (!palette) return nullptr;
  LogicalPalette logical;
  logical.count = static_cast<WORD>(GetPaletteEntries(palette, 0, 256, logical.entries));
  return Create(logical);
}
