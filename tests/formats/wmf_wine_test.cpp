// Windows metafiles, played by GDI.

#include "tests/formats/metafiles.h"

namespace truv::test {
namespace {

// The ink has three different channels, so swapped red and blue would show.
constexpr COLORREF kPaper = RGB(255, 255, 255), kInk = RGB(200, 100, 50);

// Fills a rectangle with a brush of ink.
WmfRecords Inking(int left, int top, int width, int height) {
  // Parameters stand in the file in the reverse of the order in which GDI's functions take them,
  // so PatBlt ends with top and left. The brush is selected as object 0 because it is the first
  // one created.
  return {{0x02FC, BS_SOLID, LOWORD(kInk), HIWORD(kInk), 0},
          {0x012D, 0},
          {0x061D, LOWORD(PATCOPY), HIWORD(PATCOPY), height, width, top, left}};
}

WmfRecords After(const std::vector<int>& first, WmfRecords rest) {
  rest.insert(rest.begin(), first);
  return rest;
}

TEST(WmfPlaying, MapsTheDrawingOntoAWhiteBitmap) {
  Bytes counts_both_headers = PlaceableMetafile({0, 0, 400, 200}, Inking(100, 40, 200, 60));
  // The size in words stands 6 bytes into the standard header, which follows the 22 bytes of the
  // placeable one. Those 22 bytes are the 11 words added here.
  counts_both_headers[28] += 11;
  const std::pair<const char*, Bytes> kCases[] = {
      {"unscaled", StandardMetafile(After({kSetWindowExt, 20, 40}, Inking(10, 4, 20, 6)))},
      {"scaled", StandardMetafile(After({kSetWindowExt, 2000, 4000}, Inking(1000, 400, 2000, 600)))},
      {"placeable", PlaceableMetafile({-200, 100, 200, 300}, Inking(-100, 140, 200, 60))},
      {"size that counts both headers", counts_both_headers},
      {"with an escape",
       PlaceableMetafile({0, 0, 40, 20}, After({0x0626, SETABORTPROC, 2, 0xCCCC}, Inking(10, 4, 20, 6)))},
  };
  // Every case comes down to this picture. The scaled one shrinks by 100, and the placeable one by
  // 10 from its own origin: (-100 + 200) / 10 = 10 and (140 - 100) / 10 = 4.
  const Picture expected =
      Draw(40, 20, [](int x, int y) { return x >= 10 && x < 30 && y >= 4 && y < 10 ? kInk : kPaper; });
  for (const auto& [what, file] : kCases) {
    WriteWholeFile(TempPath("a.wmf"), file);
    Bitmap bitmap;
    // The drawing is twice as wide as high and keeps that shape within 40 x 30, so it comes out 20
    // high.
    ASSERT_EQ(TR_LoadWMFBitmap(TempPath("a.wmf").c_str(), &bitmap, 40, 30), SUCCESS) << what;
    EXPECT_TRUE(SamePicture(PictureOf(bitmap), expected)) << what;
  }
}

// From the smallest pictures on, as the round trip of the other formats.
TEST(WmfPlaying, WhatIsSavedLoadsBackFromMemoryWithItsWidthRoundedUp) {
  std::vector<std::pair<int, int>> sizes = {{37, 7}};
  for (const int width : {1, 2, 3, 7, 8, 9, 15, 16, 17, 24, 31, 32}) {
    for (int height = 1; height <= 4; ++height) sizes.emplace_back(width, height);
  }
  for (const Layout& layout : AllLayouts()) {
    if (layout.bpp != 8 && layout.bpp != 24) continue;
    for (const auto& [width, height] : sizes) {
      Bitmap bitmap = RandomBitmap(width, height, layout), loaded = Load(Save(bitmap, FMT_WMF));
      const Picture saved = PictureOf(bitmap);
      // A width of 37 comes back as 40, with the columns 37 to 39 left white.
      EXPECT_TRUE(SamePicture(PictureOf(loaded),
                              Draw((width + 3) / 4 * 4, height,
                                   [&](int x, int y) { return x < width ? saved.at(x, y) : kPaper; })))
          << layout << ", " << width << " x " << height;
    }
  }
}

TEST(WmfPlaying, ALargeSavedPictureIsScaledAndNotCutOff) {
  const auto halves = [](int width, int height) {
    return Draw(width, height, [=](int x, int) { return x < width / 2 ? kInk : 0; });
  };
  // If the picture were cut off at 1024 columns, only the ink of the left half would remain and no
  // black.
  Bitmap bitmap = MakeBitmap(halves(2048, 4)), loaded = Load(Save(bitmap, FMT_WMF));
  EXPECT_TRUE(SamePicture(PictureOf(loaded), halves(1024, 2)));
}

}  // namespace
}  // namespace truv::test
