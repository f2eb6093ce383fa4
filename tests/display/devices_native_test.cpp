// What reaches a device: the paint method by its depth, dithering, bands, the pieces of effects, print jobs.

#include "tests/standin/devices.h"

#include <algorithm>
#include <array>

#include "kernel/screens.h"
#include "tests/standin/standin.h"
#include "tests/support/canvas.h"

namespace truv::test {
namespace {

using standin::Blit;

// The second mode adds the fixed palette, under which even an 8-bit bitmap on an 8-bit device may
// lose its own colours.
constexpr UINT kDither = DISP_DITHEREDPAINT, kShare = DISP_DITHEREDPAINT | DISP_FIXEDPALETTE;

struct Device : Canvas {
  Device(int width, int height, int depth) : Canvas(width, height) { standin::SurfaceOf(dc).depth = depth; }

  const std::vector<Blit>& blits() const { return standin::SurfaceOf(dc).blits; }

  int Paint(BitmapHandle& bitmap, RECT dest, const RECT* source = nullptr, const RECT* clip = nullptr,
            UINT effect = EFFECT_NONE) const {
    // Declared ahead of both calls so that it lives until the painting is done: blits with
    // DIB_PAL_COLORS take their colours from the palette of the DC.
    const PaintPalette palette(dc, bitmap);
    if (effect == EFFECT_NONE) return TR_PaintDC(dc, &bitmap, source, nullptr, &dest, clip, SRCCOPY);
    return TR_PaintDCEffect(dc, &bitmap, source, nullptr, &dest, clip, SRCCOPY, effect);
  }
};

// Each case gives a bitmap, a device and a mode, then the depth of the resulting blit and whether
// the picture survives. A 1-bit bitmap on an 8-bit device goes out unchanged in 1 bit under
// kDither, but in 8 bits and with other colours under kShare. On a 16-bit device an 8-bit bitmap
// keeps its colours even under kShare, and 32 bits are painted as 24.
TEST(PaintMethod, FollowsFromTheDepthsThePaletteAndTheMode) {
  const struct {
    int bpp;
    bool fixed_palette;
    int device;
    UINT mode;
    int painted_bpp;
    bool keeps_colors;
  } cases[] = {
      {1, false, 8, kDither, 1, true},
      {1, false, 8, kShare, 8, false},
      {1, false, 4, kShare, 1, true},
      {1, false, 4, kShare | DISP_SCALETOGRAY, 4, false},
      {1, false, 1, kShare | DISP_SCALETOGRAY, 1, true},
      {1, false, 1, kShare | DISP_FAVORBLACK, 1, false},
      {1, false, 24, kShare | DISP_SCALETOGRAY, 1, true},
      {1, true, 4, DISP_SCALETOGRAY | DISP_FAVORBLACK, 8, true},
      {1, true, 1, DISP_SCALETOGRAY, 1, true},
      {4, false, 1, kDither, 1, false},
      {4, false, 4, kDither, 4, false},
      {4, true, 4, kShare, 4, true},
      {4, false, 8, kDither, 4, true},
      {4, false, 8, kShare, 8, false},
      {8, false, 4, kDither, 4, false},
      {8, false, 4, DISP_FIXEDPALETTE, 8, true},
      {8, false, 8, kDither, 8, true},
      {8, false, 8, kShare, 8, false},
      {8, true, 8, kShare | DISP_ORDEREDDITHER, 8, true},
      {8, false, 16, kShare, 8, true},
      {16, false, 8, kDither, 8, false},
      {24, false, 8, 0, 24, true},
      {32, false, 16, kShare, 24, true},
  };
  for (const auto& c : cases) {
    // The index of the case, to find it in the table.
    SCOPED_TRACE(&c - cases);
    Bitmap bitmap = RandomBitmap(16, 8, {c.bpp});
    RGBQUAD fixed[256];
    TR_GetFixedPalette(fixed, c.bpp);
    // Needed for the cases where the bitmap already has the fixed colours: they survive kShare,
    // while the same depth with other colours does not.
    if (c.fixed_palette) TR_PutBitmapColors(&bitmap, 0, bitmap.ColorsUsed, fixed);
    // The mode belongs to the library and not to the device, so each case sets it before it
    // paints.
    TR_SetDisplayMode(~0u, c.mode | DISP_INDEXEDPAINT);
    const Device device(16, 8, c.device);
    ASSERT_EQ(device.Paint(bitmap, {0, 0, 16, 8}), SUCCESS);
    EXPECT_EQ(device.blits().at(0).bpp, c.painted_bpp);
    // Up to 8 bits the blit's colour table holds indices into the palette, and above that the
    // colours themselves.
    EXPECT_EQ(device.blits().at(0).usage, c.painted_bpp <= 8 ? DIB_PAL_COLORS : DIB_RGB_COLORS);
    // The palette has an entry for each value a painted pixel can have, such as 16 for 4 bits, and
    // is empty for 24.
    EXPECT_EQ(PaintPalette(device.dc, bitmap).size(), c.painted_bpp <= 8 ? 1 << c.painted_bpp : 0);
    // Compared as a bool, since in many cases a difference is what is expected.
    EXPECT_EQ(static_cast<bool>(SamePicture(device.Read(), PictureOf(bitmap))), c.keeps_colors);
  }

  Bitmap bitmap = RandomBitmap(2, 2, {});
  // A depth of 2 bits is refused.
  EXPECT_EQ(Device(2, 2, 2).Paint(bitmap, {0, 0, 2, 2}), ERR_INVALID_PARAMETER);
}

TEST(PaintMethod, OnlyAPaletteScreenHasAScreenPalette) {
  for (const auto& [depth, size] : {std::pair{1, 2u}, {4, 16u}, {8, 256u}, {16, 0u}}) {
    standin::SetScreenDepth(depth);
    const HPALETTE palette = TR_CreateScreenPalette();
    // With no array to fill, GetPaletteEntries answers with the number of entries: two to the
    // power of the depth, or 0 at 16 bits.
    EXPECT_EQ(GetPaletteEntries(palette, 0, 0, nullptr), size);
    DeleteObject(palette);
  }
}

// The view sets the order of the stored rows and so where the dithering begins. PictureOf turns
// the result upright again, so pictures from both views can be compared with the device.
Picture Dithered(const Picture& picture, int view, int method, int depth) {
  Bitmap bitmap = MakeBitmap(picture, {24, view});
  EXPECT_EQ(TR_DitherBitmap(&bitmap, method, depth), SUCCESS);
  return PictureOf(bitmap);
}

// The kernel's tests hold its dithering to a reference. It runs in stored order, from the matrix's corner.
TEST(PaintDithering, DiffusesUpwardsAndLaysTheMatrixFromTheTopLeft) {
  for (const Layout layout : AllLayouts()) {
    Bitmap bitmap = RandomBitmap(11, 9, layout);
    const Picture picture = PictureOf(bitmap);
    for (const auto& [depth, zoom] : {std::pair{1, 1}, {1, 2}, {4, 1}, {4, 2}, {8, 1}, {8, 2}}) {
      // Each pixel is repeated before the dithering, since a plain paint scales first and dithers
      // at the size of the destination.
      const Picture zoomed =
          Draw(11 * zoom, 9 * zoom, [&](int x, int y) { return picture.at(x / zoom, y / zoom); });
      for (const bool ordered : {false, true}) {
        // kShare has 8-bit bitmaps dithered on the 8-bit device too, and DISP_FAVORBLACK does the
        // same for a 1-bit bitmap on a 1-bit device. Without them some layouts would arrive
        // unchanged and not match the dithered picture.
        TR_SetDisplayMode(~0u, kShare | DISP_FAVORBLACK | (ordered ? DISP_ORDEREDDITHER : DISP_INDEXEDPAINT));
        const Device device(26, 26, depth);
        ASSERT_EQ(device.Paint(bitmap, {3, 5, 3 + zoomed.width, 5 + zoomed.height}), SUCCESS);
        // Diffusion is expected to start from the bottom row, whatever the layout of the bitmap,
        // and the ordered matrix from the top left of the painted picture and not of the device.
        const Picture expected = ordered ? Dithered(zoomed, VIEW_TOP_DOWN, DITHER_ORDERED, depth)
                                         : Dithered(zoomed, VIEW_BOTTOM_UP, DITHER_FLOYD_STEINBERG, depth);
        ASSERT_TRUE(SamePicture(device.Read(), Mounted(expected, 3, 5, 26, 26)))
            << layout << " on " << depth << " at zoom " << zoom << (ordered ? ", ordered" : "");
      }
    }
  }
}

TEST(PaintDithering, TheClusteredMatrixStaysWithThePictureAtItsOwnSizeAndElseWithTheDestination) {
  TR_SetDisplayMode(~0u, kDither | DISP_ORDEREDDITHER | DISP_CLUSTEREDDITHER);
  Bitmap bitmap = MakeBitmap(Draw(20, 20, [](int, int) { return RGB(100, 100, 100); }));
  const RECT source = {3, 2, 15, 14}, clip = {0, 0, 9, 9};  // lines 6 to 17 of the picture
  for (const auto& [size, column, row] : {std::array{12, 3, 6}, {13, 0, 0}}) {
    const Device device(9, 9, 1);
    ASSERT_EQ(device.Paint(bitmap, {-1, -2, size - 1, size - 2}, &source, &clip), SUCCESS);
    const Picture expected = Draw(9, 9, [&](int x, int y) {
      return kClusteredDotMatrix[(y + 2 + row) % 8][(x + 1 + column) % 8] < 100 ? 0xFFFFFFu : 0;
    });
    EXPECT_TRUE(SamePicture(device.Read(), expected)) << size;
  }
}

TEST(PaintBands, HoldAtMost64KilobytesButAtLeastALine) {
  const Picture picture = Photograph(341, 150);  // 1,024 bytes to the line
  Bitmap bitmap = MakeBitmap(picture, {32});
  const Device device(341, 150, 24), wide(1, 1, 24);
  ASSERT_EQ(device.Paint(bitmap, {0, 0, 341, 150}), SUCCESS);
  EXPECT_TRUE(SamePicture(device.Read(), picture));
  std::vector<DWORD> sizes;
  for (const Blit& blit : device.blits()) sizes.push_back(blit.bytes);
  // 64 lines of 1,024 bytes fill a band, and 150 lines make 64 + 64 + 22.
  EXPECT_EQ(sizes, (std::vector<DWORD>{65536, 65536, 22 * 1024}));

  // A line of 30,000 pixels has 90,000 bytes, more than a band may hold, so each of the three
  // lines goes alone.
  ASSERT_EQ(wide.Paint(bitmap, {0, 0, 30000, 3}), SUCCESS);
  EXPECT_EQ(wide.blits().size(), 3u);
}

// ---- Effects ----

// The top left corner of each piece, as "x,y ".
std::string Pieces(UINT effect, int width, int height) {
  Bitmap bitmap = RandomBitmap(2, 2, {});
  // An empty canvas will do, as only the recorded rectangles are looked at.
  const Device device(0, 0, 24);
  EXPECT_EQ(device.Paint(bitmap, {10, 20, 10 + width, 20 + height}, nullptr, nullptr, effect), SUCCESS);
  std::string pieces;
  for (const Blit& blit : device.blits()) {
    // The destination's corner is taken off again, so the expected orders count from 0 although
    // the painting is elsewhere.
    pieces += std::to_string(blit.rect.left - 10) + "," + std::to_string(blit.rect.top - 20) + " ";
  }
  return pieces;
}

// Each order is checked twice, for rows and for the matching effect in columns. Inward and outward
// effects go by pairs of opposite lines, so the middle line of 5 is painted twice. The kinds
// ending in 8 and the blinds take every eighth step first: 10 lines come as 0, 8, 1, 9, 2 and so
// on. The random order is pinned as well, so it must be the same on each run.
TEST(Effects, LinesComeInTheirOrder) {
  const struct {
    UINT rows, columns;
    int size;
    std::vector<int> order;
  } cases[] = {
      {EFFECT_ROWS_DOWN, EFFECT_COLUMNS_RIGHT, 3, {0, 1, 2}},
      {EFFECT_ROWS_UP, EFFECT_COLUMNS_LEFT, 3, {2, 1, 0}},
      {EFFECT_RANDOM_ROWS, EFFECT_RANDOM_COLUMNS, 10, {1, 6, 3, 5, 7, 9, 8, 4, 2, 0}},
      {EFFECT_HLINES_IN, EFFECT_VLINES_IN, 5, {0, 4, 1, 3, 2, 2}},
      {EFFECT_HLINES_OUT, EFFECT_VLINES_OUT, 4, {1, 2, 0, 3}},
      {EFFECT_HLINES_IN_8,
       EFFECT_VLINES_IN_8,
       18,
       {0, 17, 8, 9, 1, 16, 2, 15, 3, 14, 4, 13, 5, 12, 6, 11, 7, 10}},
      {EFFECT_HLINES_OUT_8,
       EFFECT_VLINES_OUT_8,
       18,
       {8, 9, 0, 17, 7, 10, 6, 11, 5, 12, 4, 13, 3, 14, 2, 15, 1, 16}},
      {EFFECT_HBLINDS_DOWN, EFFECT_VBLINDS_RIGHT, 10, {0, 8, 1, 9, 2, 3, 4, 5, 6, 7}},
      {EFFECT_HBLINDS_UP, EFFECT_VBLINDS_LEFT, 10, {9, 1, 8, 0, 7, 6, 5, 4, 3, 2}},
  };
  for (const auto& c : cases) {
    std::string rows, columns;
    // Every piece must be a whole line: one split in two would add a corner that is not in the
    // expected text.
    for (const int line : c.order) {
      rows += "0," + std::to_string(line) + " ", columns += std::to_string(line) + ",0 ";
    }
    EXPECT_EQ(Pieces(c.rows, 2, c.size), rows);
    EXPECT_EQ(Pieces(c.columns, c.size, 2), columns);
  }
}

// Sizes one above the block, such as 5 for blocks of 4, leave blocks 1 pixel wide at the edges. A
// frame comes as left, right, top and bottom: in 4 x 4 the outer one starts at 0,0 then 3,0 then
// 1,0 then 1,3. The inner one is only 2 wide, so its two sides cover it.
TEST(Effects, BlocksFramesAndSpiralsComeInTheirOrder) {
  const struct {
    UINT effect;
    int width, height;
    const char* pieces;  // a run from among them
  } cases[] = {
      {EFFECT_DISSOLVE_16, 64, 32, "16,0 32,16 48,0 48,16 16,16 0,16 32,0 0,0 "},
      {EFFECT_DISSOLVE_8, 9, 9, "8,0 8,8 0,8 0,0 "},
      {EFFECT_DISSOLVE_4, 5, 5, "4,0 4,4 0,4 0,0 "},
      {EFFECT_DISSOLVE_2, 3, 3, "2,0 2,2 0,2 0,0 "},
      {EFFECT_FRAMES_IN, 4, 4, "0,0 3,0 1,0 1,3 1,1 2,1 "},
      {EFFECT_FRAMES_OUT, 4, 4, "1,1 2,1 0,0 3,0 1,0 1,3 "},
      {EFFECT_FRAMES_IN_8, 18, 18, "1,17 8,8 9,8 1,1 "},
      {EFFECT_FRAMES_OUT_8, 18, 18, "8,8 9,8 0,0 17,0 1,0 1,17 7,7 "},
      {EFFECT_SPIRAL_IN, 18, 18, "16,0 17,0 2,16 2,17 1,2 0,2 0,17 0,16 "},
      {EFFECT_SPIRAL_OUT, 32, 32, "0,30 0,31 0,16 1,16 "},
      {EFFECT_SPIRAL_OUT, 32, 32, "14,16 15,16 16,31 16,30 "},
      {EFFECT_SPIRAL_OUT, 32, 32, "16,17 16,16 31,0 30,0 "},
  };
  for (const auto& c : cases) {
    // Only a run of the pieces is looked for, so a long spiral can be checked at several places by
    // several cases.
    EXPECT_PRED_FORMAT2(testing::IsSubstring, c.pieces, Pieces(c.effect, c.width, c.height)) << c.effect;
  }
}

TEST(Effects, DitheringDoesNotStartAfreshInEachPiece) {
  Bitmap bitmap = MakeBitmap(Photograph(21, 13));
  for (const bool ordered : {false, true}) {
    TR_EnableOrderedDither(ordered);
    const Device whole(21, 13, 4), pieces(21, 13, 4);
    ASSERT_EQ(whole.Paint(bitmap, {0, 0, 21, 13}), SUCCESS);
    // Created after the whole paint, so it records the second one alone.
    const ProgressLog log;
    ASSERT_EQ(pieces.Paint(bitmap, {0, 0, 21, 13}, nullptr, nullptr, EFFECT_DISSOLVE_2), SUCCESS);
    EXPECT_TRUE(SamePicture(pieces.Read(), whole.Read()));
    // Progress runs on over all the pieces and does not fall back when a new one begins.
    EXPECT_TRUE(std::ranges::is_sorted(log.reports));
  }
}

TEST(Effects, ErrorDiffusionComesBeforeScaling) {
  const Picture picture = Photograph(21, 13);
  Bitmap bitmap = MakeBitmap(picture, {24, VIEW_TOP_DOWN});
  const Device device(42, 26, 4);
  ASSERT_EQ(device.Paint(bitmap, {0, 0, 42, 26}, nullptr, nullptr, EFFECT_DISSOLVE_8), SUCCESS);
  // With an effect the bitmap is dithered at its own size and its dots are then doubled, whereas a
  // plain paint diffuses at the destination's size. The view is that of the bitmap, so both
  // diffuse in the same direction.
  const Picture dots = Dithered(picture, VIEW_TOP_DOWN, DITHER_FLOYD_STEINBERG, 4);
  EXPECT_TRUE(SamePicture(device.Read(), Draw(42, 26, [&](int x, int y) { return dots.at(x / 2, y / 2); })));
}

// ---- Printing, on a page of 101 x 81 dots ----

constexpr const char* kWholeJob = "StartDoc StartPage EndPage EndDoc DeleteDC ";
constexpr const char* kAbortedJob = "StartDoc StartPage AbortDoc DeleteDC ";

Picture Page() {
  const standin::Surface& page = standin::PrintedPage();
  return {page.width, page.height, page.pixels};
}

// The rest of the page must match as well, so a stray mark outside the picture is found.
Picture OnPage(const Picture& picture, int left, int top) { return Mounted(picture, left, top, 101, 81); }

// A position of 0 centres, and a size of 0 follows from the other by the bitmap's proportions. For
// 20 x 10 with width 40 the height is 20, and the top is (81 - 20) / 2, rounded up to 31. In the
// last case everything is given, and the blit ends at the page's edge, 101, and not at 90 + 30.
TEST(Print, ZerosCentreThePictureAndKeepItsProportions) {
  const struct {
    int bitmap_width, x, y, width, height;
    std::array<LONG, 4> expected;
  } cases[] = {
      {20, 0, 0, 0, 0, {1, 16, 101, 66}},   {5, 0, 0, 0, 0, {31, 1, 71, 81}},
      {20, 5, 0, 40, 0, {5, 31, 45, 51}},   {20, 0, 7, 0, 15, {36, 7, 66, 22}},
      {20, 90, 3, 30, 9, {90, 3, 101, 12}},
  };
  for (const auto& c : cases) {
    Bitmap bitmap = RandomBitmap(c.bitmap_width, 10, {});
    // Without a DC the call opens a job of its own, and TRUE at the end closes it.
    ASSERT_TRUE(TR_PrintBitmapExt(nullptr, &bitmap, c.x, c.y, c.width, c.height, TRUE));
    const RECT rect = standin::PrintedPage().blits.at(0).rect;
    EXPECT_EQ((std::array{rect.left, rect.top, rect.right, rect.bottom}), c.expected);
    EXPECT_EQ(standin::PrintedPage().calls, kWholeJob);
  }
}

TEST(Print, ABlackAndWhitePrinterGetsAHalftoneWithOrWithoutProgress) {
  Bitmap bitmap = MakeBitmap(Photograph(30, 3)),
         halftone = MakeBitmap(Photograph(30, 3), {24, VIEW_TOP_DOWN});
  ASSERT_EQ(TR_HalfToneBitmap(&halftone, HALFTONE_CLUSTERED), SUCCESS);
  // Printed at its own size, so the halftone can be compared dot by dot.
  ASSERT_TRUE(TR_PrintBitmapExt(nullptr, &bitmap, 3, 5, 30, 3, TRUE));
  EXPECT_TRUE(SamePicture(Page(), OnPage(PictureOf(halftone), 3, 5)));

  const ProgressLog log;
  ASSERT_TRUE(TR_PrintBitmapExt(nullptr, &bitmap, 3, 5, 30, 3, TRUE));
  EXPECT_TRUE(SamePicture(Page(), OnPage(PictureOf(halftone), 3, 5)));
  // The picture has three lines, and the reports go up in thirds.
  EXPECT_EQ(log.reports, (std::vector{0, 33, 66, 100}));
}

TEST(Print, AColourPrinterGetsTheTrueColoursAndTheBitmapStaysAsItWas) {
  standin::SetPrinter({.depth = 4});
  for (const Layout layout : AllLayouts()) {
    Bitmap bitmap = RandomBitmap(9, 5, layout);
    const Picture picture = PictureOf(bitmap);
    // Both forms have the same signature and must agree here, where the size is unchanged.
    for (const auto print : {TR_PrintBitmapExt, TR_PrintBitmapFast}) {
      ASSERT_TRUE(print(nullptr, &bitmap, 3, 4, 9, 5, TRUE));
      EXPECT_TRUE(SamePicture(Page(), OnPage(picture, 3, 4))) << layout;
      // Printing may convert the pixels on the way, but not in the caller's bitmap.
      EXPECT_TRUE(SamePicture(PictureOf(bitmap), picture)) << layout;
    }
  }
}

TEST(Print, TheFastFormIsOneCallThatNoCallbackInterrupts) {
  standin::SetSystem(standin::System::kWindowsNt);
  Bitmap bitmap = RandomBitmap(9, 6, {24, VIEW_TOP_DOWN});
  // In SuccessiveCallsShareAPageUntilTheLastOrAStop a log given 50 makes printing fail. Here one
  // given 1 must have no effect.
  const ProgressLog log(1);
  ASSERT_TRUE(TR_PrintBitmapFast(nullptr, &bitmap, 0, 0, 18, 12, TRUE));
  const Picture picture = PictureOf(bitmap);
  // Zeros are the page's corner here, while TR_PrintBitmapExt would centre the picture.
  EXPECT_TRUE(SamePicture(
      Page(), OnPage(Draw(18, 12, [&](int x, int y) { return picture.at(x / 2, y / 2); }), 0, 0)));
  EXPECT_EQ(standin::PrintedPage().blits.size(), 1u);
}

TEST(Print, AFailingPrinterFailsTheCallAndLeavesNoJobOpen) {
  standin::SetSystem(standin::System::kWindowsNt);
  Bitmap bitmap = RandomBitmap(4, 4, {});
  // What is cleaned up depends on how far the job came: without a document only the DC is deleted,
  // a failure during the page aborts, and one at the end still goes through the remaining calls.
  // The result is a failure in each case.
  const std::pair<const char*, const char*> cases[] = {{"StartDoc", "StartDoc DeleteDC "},
                                                       {"StartPage", kAbortedJob},
                                                       {"StretchDIBits", kAbortedJob},
                                                       {"EndPage", kWholeJob},
                                                       {"EndDoc", kWholeJob}};
  for (const auto& [call, calls] : cases) {
    standin::SetPrinter({.failing_call = call});
    EXPECT_FALSE(TR_PrintBitmapFast(nullptr, &bitmap, 1, 1, 4, 4, TRUE)) << call;
    EXPECT_EQ(standin::PrintedPage().calls, calls);
  }
  // The entry has the form name, driver, port. The first three lack a part, and the last is
  // complete but names another printer.
  for (const char* entry : {"", "Paper", "Paper,driver", "Other,driver,LPT1:"}) {
    standin::SetPrinter({.profile_entry = entry});
    EXPECT_FALSE(TR_PrintBitmapExt(nullptr, &bitmap, 0, 0, 0, 0, TRUE)) << entry;
  }
}

TEST(Print, AFailedPaintLeavesTheCallersJobOpenUntilItsLastPage) {
  Bitmap bitmap = RandomBitmap(4, 4, {});
  // Without a bitmap the call only opens a job and returns its DC for the calls that follow.
  const HDC dc = TR_PrintBitmapExt(nullptr, nullptr, 0, 0, 0, 0, FALSE);
  // Makes the paints below fail for want of memory while the job itself is sound.
  standin::LimitAllocationSize(100);
  EXPECT_FALSE(TR_PrintBitmapExt(dc, &bitmap, 0, 0, 0, 0, FALSE));
  EXPECT_EQ(standin::PrintedPage().calls, "StartDoc StartPage ");
  // This paint fails too, but as the last one it ends the page and the job, and it does not abort
  // them.
  EXPECT_FALSE(TR_PrintBitmapExt(dc, &bitmap, 0, 0, 0, 0, TRUE));
  EXPECT_EQ(standin::PrintedPage().calls, kWholeJob);
}

TEST(Print, SuccessiveCallsShareAPageUntilTheLastOrAStop) {
  Bitmap bitmap = RandomBitmap(4, 4, {});
  // TR_PrintBitmap takes no DC, so the library itself keeps the open job between calls.
  ASSERT_TRUE(TR_PrintBitmap(&bitmap, 1, 1, 4, 4, FALSE));
  {
    // Stops the second picture half way. The block ends the log's life before the next job, which
    // would otherwise be stopped as well.
    const ProgressLog log(50);
    EXPECT_FALSE(TR_PrintBitmap(&bitmap, 9, 9, 4, 4, FALSE));
    EXPECT_EQ(standin::PrintedPage().calls, kAbortedJob);
  }
  ASSERT_TRUE(TR_PrintBitmap(&bitmap, 1, 1, 4, 4, FALSE));
  ASSERT_TRUE(TR_PrintBitmap(&bitmap, 9, 9, 4, 4, TRUE));
  EXPECT_EQ(standin::PrintedPage().calls, kWholeJob);
  // Both pictures are on one page, which shows that the stopped job was not continued.
  EXPECT_EQ(standin::PrintedPage().blits.size(), 2u);
}

// ---- Win32s ----

TEST(DibOnWin32s, OneBlockServesAsStorageAndAsDib) {
  standin::SetSystem(standin::System::kWin32s);
  Bitmap bitmap = RandomBitmap(13, 7, {8});
  const Picture picture = PictureOf(bitmap);
  // Remembered to show that the conversions reuse this block and hand out no copy.
  const HANDLE block = bitmap.Storage;
  EXPECT_EQ(TR_CreateTruvDC(&bitmap), nullptr);

  // The first conversion fails for want of memory and must leave the bitmap usable, as the second
  // one succeeds with the same block and the picture is intact at the end.
  standin::FailAllocation(1);
  EXPECT_EQ(TR_ChangeToDIB(&bitmap), nullptr);
  ASSERT_EQ(TR_ChangeToDIB(&bitmap), block);
  ASSERT_EQ(TR_ChangeFromDIB(&bitmap, block), SUCCESS);
  EXPECT_EQ(bitmap.Storage, block);
  EXPECT_TRUE(SamePicture(PictureOf(bitmap), picture));
}

}  // namespace
}  // namespace truv::test
