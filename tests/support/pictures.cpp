#include "tests/support/pictures.h"

#include <algorithm>
#include <cstdlib>
#include <random>

namespace truv::test {
namespace {

int Channel(COLORREF color, int c) { return color >> 8 * c & 255; }

int StoredRow(const BitmapHandle& bitmap, int y) {
  return bitmap.ViewPerspective == VIEW_BOTTOM_UP ? bitmap.Height - 1 - y : y;
}

// The bit at which the red, green or blue (0, 1, 2) of a direct-colour value starts.
int ChannelShift(const BitmapHandle& bitmap, int c) {
  return (bitmap.Order == ORDER_BGR ? 2 - c : c) * (bitmap.BitsPerPixel == 16 ? 5 : 8);
}

uint32_t ValueOf(const BitmapHandle& bitmap, const RGBQUAD* palette, COLORREF color) {
  uint32_t value = 0;
  if (bitmap.BitsPerPixel > 8) {
    const int dropped = bitmap.BitsPerPixel == 16 ? 3 : 0;
    for (int c = 0; c < 3; ++c) value |= Channel(color, c) >> dropped << ChannelShift(bitmap, c);
    return value;
  }
  for (int i = 0, least = 1 << 20; i < bitmap.ColorsUsed && least > 0; ++i) {
    const int r = palette[i].rgbRed - Channel(color, 0), g = palette[i].rgbGreen - Channel(color, 1),
              b = palette[i].rgbBlue - Channel(color, 2);
    if (r * r + g * g + b * b < least) least = r * r + g * g + b * b, value = i;
  }
  return value;
}

COLORREF ColorOf(const BitmapHandle& bitmap, const RGBQUAD* palette, uint32_t value) {
  if (bitmap.BitsPerPixel <= 8) {
    return RGB(palette[value].rgbRed, palette[value].rgbGreen, palette[value].rgbBlue);
  }
  COLORREF color = 0;
  for (int c = 0; c < 3; ++c) {
    const uint32_t field = value >> ChannelShift(bitmap, c);
    color |= (bitmap.BitsPerPixel == 16 ? (field & 31) * 33 / 4 : field & 255) << 8 * c;
  }
  return color;
}

// Runs a row call on a bitmap that may or may not be accessed.
template <class Call>
void WhileAccessed(BitmapHandle& bitmap, Call call) {
  const bool accessed = bitmap.Flags & BMF_ACCESSED;
  TR_AccessBitmap(&bitmap);
  call();
  if (!accessed) TR_ReleaseBitmap(&bitmap);
}

Bitmap Build(int width, int height, Layout layout, const RGBQUAD* palette,
             const std::function<uint32_t(const BitmapHandle&, int x, int y)>& value_at) {
  Bitmap bitmap;
  const int bpp = layout.bpp;
  EXPECT_EQ(TR_CreateBitmap(&bitmap, STORAGE_AUTO, width, height, bpp, layout.order, palette, layout.view),
            SUCCESS);
  Bytes bytes(bitmap.Size);
  for (int y = 0; y < bitmap.Height; ++y) {
    uint8_t* row = &bytes[StoredRow(bitmap, y) * bitmap.BytesPerLine];
    for (int x = 0; x < width; ++x) {
      const uint32_t value = value_at(bitmap, x, y);
      if (bpp < 8) row[x * bpp / 8] |= value << (8 - bpp - x * bpp % 8);
      for (int i = 0; i < bpp / 8; ++i) row[x * (bpp / 8) + i] = static_cast<uint8_t>(value >> 8 * i);
    }
  }
  WhileAccessed(bitmap, [&] { EXPECT_GT(TR_PutBitmapRow(&bitmap, bytes.data(), 0, bitmap.Size), 0); });
  return bitmap;
}

ProgressLog* g_log = nullptr;

int WINAPI LogProgress(int percent) {
  g_log->reports.push_back(percent);
  return percent >= g_log->stop_at ? g_log->stop_value : SUCCESS;
}

}  // namespace

std::ostream& operator<<(std::ostream& out, const Layout& layout) {
  return out << layout.bpp << " bits, " << (layout.view == VIEW_BOTTOM_UP ? "bottom-up" : "top-down")
             << (layout.order == ORDER_BGR ? ", BGR" : ", RGB");
}

std::vector<Layout> AllLayouts() {
  std::vector<Layout> layouts;
  for (const int bpp : {1, 4, 8, 16, 24, 32}) {
    for (const int view : {VIEW_BOTTOM_UP, VIEW_TOP_DOWN}) {
      layouts.push_back({bpp, view, ORDER_RGB});
      if (bpp > 8) layouts.push_back({bpp, view, ORDER_BGR});
    }
  }
  return layouts;
}

Picture Draw(int width, int height, const std::function<COLORREF(int, int)>& color) {
  Picture picture{width, height, std::vector<COLORREF>(width * height)};
  for (int i = 0; i < width * height; ++i) picture.pixels[i] = color(i % width, i / width);
  return picture;
}

Picture Photograph(int width, int height) {
  std::minstd_rand random(1);
  return Draw(width, height, [&](int x, int y) {
    const int across = 240 * x / width, down = 240 * y / height, grain = random() % 8;
    const bool in_disc = (across - 90) * (across - 90) + (down - 80) * (down - 80) < 50 * 50;
    return RGB(across + grain, down + grain, (in_disc ? 220 : 120 - across / 2) + grain);
  });
}

Picture TextPage(int width, int height, unsigned seed) {
  constexpr int kCellWidth = 8, kLineHeight = 16, kLetterHeight = 10;
  return Draw(width, height, [&](int x, int y) {
    // Each letter is a random choice of the 3 x 5 blocks of its cell, and one cell in six is a space.
    const uint32_t cell = (y / kLineHeight * 7919 + x / kCellWidth + seed * 104729) * 2654435761u;
    const int column = x % kCellWidth / 2, row = y % kLineHeight / 2;
    const bool ink =
        (cell >> 8) % 6 != 0 && column < 3 && row < kLetterHeight / 2 && cell >> (17 + 3 * row + column) & 1;
    return ink ? RGB(0, 0, 0) : RGB(255, 255, 255);
  });
}

Bitmap MakeBitmap(const Picture& picture, Layout layout, const RGBQUAD* palette) {
  RGBQUAD fixed[256];
  TR_GetFixedPalette(fixed, layout.bpp);
  return Build(picture.width, picture.height, layout, palette, [&](const BitmapHandle& bitmap, int x, int y) {
    return ValueOf(bitmap, palette ? palette : fixed, picture.at(x, y));
  });
}

Bitmap RandomBitmap(int width, int height, Layout layout, unsigned seed) {
  std::mt19937 random(seed);
  RGBQUAD palette[256];
  for (RGBQUAD& entry : palette) entry = {BYTE(random()), BYTE(random()), BYTE(random()), 0};
  uint32_t value = 0, run = 0;
  return Build(width, height, layout, palette, [&](const BitmapHandle& bitmap, int, int) {
    if (run-- == 0) value = random(), run = random() % 8 ? 0 : random() % 40;
    return layout.bpp > 8 ? ValueOf(bitmap, nullptr, value) : value % bitmap.ColorsUsed;
  });
}

Bytes RowOf(BitmapHandle& bitmap, int row) {
  const int count = (bitmap.Width * bitmap.BitsPerPixel + 7) / 8;
  Bytes bytes(count);
  WhileAccessed(bitmap, [&] { EXPECT_EQ(TR_GetBitmapRow(&bitmap, bytes.data(), row, count), count); });
  return bytes;
}

std::vector<COLORREF> PaletteColors(const BitmapHandle& bitmap) {
  PALETTEENTRY entries[256];
  const HPALETTE palette = bitmap.Flags & BMF_FIXED_PALETTE ? bitmap.FixedPalette : bitmap.Palette;
  const UINT count = palette ? GetPaletteEntries(palette, 0, 256, entries) : 0;
  std::vector<COLORREF> colors;
  for (UINT i = 0; i < count; ++i) {
    colors.push_back(RGB(entries[i].peRed, entries[i].peGreen, entries[i].peBlue));
  }
  return colors;
}

Picture PictureOf(BitmapHandle& bitmap) {
  if (!(bitmap.Flags & BMF_ALLOCATED)) return {};
  const int bpp = bitmap.BitsPerPixel;
  RGBQUAD palette[256] = {};
  TR_GetBitmapColors(&bitmap, 0, bitmap.ColorsUsed, palette);
  Bytes bytes(bitmap.Size);
  WhileAccessed(bitmap, [&] { EXPECT_GT(TR_GetBitmapRow(&bitmap, bytes.data(), 0, bitmap.Size), 0); });
  return Draw(bitmap.Width, bitmap.Height, [&](int x, int y) {
    const uint8_t* pixel = &bytes[StoredRow(bitmap, y) * bitmap.BytesPerLine + x * bpp / 8];
    uint32_t value = bpp < 8 ? *pixel >> (8 - bpp - x * bpp % 8) & ((1 << bpp) - 1) : 0;
    for (int i = 0; i < bpp / 8; ++i) value |= uint32_t{pixel[i]} << 8 * i;
    return ColorOf(bitmap, palette, value);
  });
}

testing::AssertionResult SamePicture(const Picture& actual, const Picture& expected, int tolerance) {
  if (actual.width != expected.width || actual.height != expected.height || actual.pixels.empty()) {
    return testing::AssertionFailure() << "the picture is " << actual.width << " x " << actual.height
                                       << " and should be " << expected.width << " x " << expected.height;
  }
  for (size_t i = 0; i < actual.pixels.size(); ++i) {
    const COLORREF a = actual.pixels[i], b = expected.pixels[i];
    for (int c = 0; a != b && c < 3; ++c) {
      if (std::abs(Channel(a, c) - Channel(b, c)) <= tolerance) continue;
      return testing::AssertionFailure()
             << (testing::Message() << "pixel " << i % actual.width << ", " << i / actual.width << " is 0x"
                                    << std::hex << a << " and should be 0x" << b << " (BBGGRR)");
    }
  }
  return testing::AssertionSuccess();
}

double MeanDifference(const Picture& a, const Picture& b) {
  if (a.width != b.width || a.height != b.height || a.pixels.empty()) return 255;
  double sum = 0;
  for (size_t i = 0; i < a.pixels.size(); ++i) {
    for (int c = 0; c < 3; ++c) sum += std::abs(Channel(a.pixels[i], c) - Channel(b.pixels[i], c));
  }
  return sum / (3.0 * a.pixels.size());
}

ProgressLog::ProgressLog(int stop_percent, int stop_result) : stop_at(stop_percent), stop_value(stop_result) {
  g_log = this;
  TR_SetStatusCallBack(LogProgress);
}

ProgressLog::~ProgressLog() { TR_SetStatusCallBack(nullptr); }

}  // namespace truv::test
