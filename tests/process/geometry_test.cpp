/*
 * Checks flips, rotation, shear and deskew by computing where each result pixel must come from.
 * Flips, right angles and shears have exact formulas over the source picture. Free rotation is
 * first applied to a picture whose colors encode their own coordinates, and the map read from it
 * predicts the result in the other layouts. Deskew is then checked against that same rotation at a
 * known angle.
 */
#include <cmath>
#include <numbers>

#include "tests/process/support.h"

namespace truv::test {
namespace {

constexpr COLORREF kWhite = RGB(255, 255, 255);

// Angles are in hundredths of a degree, so 18000 is half a turn and 4500 gives pi / 4.
double Radians(int hundredths) { return hundredths * std::numbers::pi / 18000; }

TEST(Geometry, FlipsAndRightAnglesAreExact) {
  for (const Layout layout : AllLayouts()) {
    // Taller than one band of the quarter turn.
    const int w = layout.bpp < 8 ? 11 : 3, h = layout.bpp < 8 ? 267 : 67;
    Bitmap original = RandomBitmap(w, h, layout);
    const Picture in = PictureOf(original);
    // A quarter turn swaps width and height. For 90 degrees clockwise the result's top left pixel
    // is in.at(0, h - 1), the source's bottom left. The angle 360 * 5000000 still fits an int, but
    // would not after a conversion to hundredths.
    const std::pair<Operation, Picture> cases[] = {
        {Call(TR_FlipBitmap), Draw(w, h, [&](int x, int y) { return in.at(x, h - 1 - y); })},
        {Call(TR_ReverseBitmap), Draw(w, h, [&](int x, int y) { return in.at(w - 1 - x, y); })},
        {Call(TR_RotateBitmap, 360 * 5000000, 1), in},
        {Call(TR_RotateBitmap, -180, 0),
         Draw(w, h, [&](int x, int y) { return in.at(w - 1 - x, h - 1 - y); })},
        {Call(TR_RotateBitmap, 90, 1), Draw(h, w, [&](int x, int y) { return in.at(y, h - 1 - x); })},
        {Call(TR_RotateBitmap, -90, 1), Draw(h, w, [&](int x, int y) { return in.at(w - 1 - y, x); })},
    };
    for (const auto& c : cases) {
      Bitmap bitmap;
      // The operations work in place, so every case needs a fresh copy.
      ASSERT_EQ(TR_CopyBitmap(&bitmap, &original), SUCCESS);
      ASSERT_EQ(c.first(&bitmap), SUCCESS);
      EXPECT_TRUE(SamePicture(PictureOf(bitmap), c.second)) << layout << ", case " << &c - cases;
    }
  }
}

TEST(Geometry, RotationSizesTheResult) {
  const struct {
    int view, width, height, angle, resize, new_width, new_height;
  } cases[] = {{VIEW_TOP_DOWN, 100, 100, 4500, 1, 141, 140},
               {VIEW_BOTTOM_UP, 100, 100, 4500, 1, 140, 141},
               {VIEW_BOTTOM_UP, 100, 50, 9000, 0, 100, 50},
               {VIEW_TOP_DOWN, 1, 1, 1234, 1, 1, 1},
               {VIEW_TOP_DOWN, 300000, 1, 1, 1, 299999, 55}};
  // A 100 by 100 square turned by 45 degrees has a diagonal of 141.4. Its sides come out as 141
  // and 140, and the row order decides which is the longer. Without resizing, a quarter turn keeps
  // 100 by 50.
  for (const auto& c : cases) {
    Bitmap bitmap;
    ASSERT_EQ(TR_CreateBitmap(&bitmap, STORAGE_AUTO, c.width, c.height, 1, 0, nullptr, c.view), SUCCESS);
    ASSERT_EQ(TR_RotateBitmapFine(&bitmap, c.angle, c.resize, 0), SUCCESS);
    EXPECT_EQ(std::pair(bitmap.Width, bitmap.Height), std::pair(c.new_width, c.new_height));
  }
}

TEST(Geometry, RotationIsClockwiseAboutTheCenterInEveryLayout) {
  // Each pixel tells where it came from.
  const Picture places = Draw(71, 21, [](int x, int y) { return RGB(x, y, 0); });
  for (const int angle : {3000, 9000, -11150}) {
    const Operation rotate = Call(TR_RotateBitmapFine, angle, 0, kWhite);
    const double s = std::sin(Radians(angle)), c = std::cos(Radians(angle));
    for (const Layout layout : AllLayouts()) {
      // Made with the same row order as the bitmap under test, since rounding can depend on it.
      const Picture from = After(rotate, places, {24, layout.view});
      Bitmap bitmap = MakeBitmap(TextPage(71, 21), layout);
      const Picture before = PictureOf(bitmap);
      const Picture expected = Draw(71, 21, [&](int x, int y) {
        // The turn backwards, from a result pixel to its source. At 90 degrees, (45, 10) comes
        // from (35, 0): what was above the center is now to its right, which is clockwise.
        const double u = 35 + c * (x - 35) + s * (y - 10), v = 10 - s * (x - 35) + c * (y - 10);
        const int column = GetRValue(from.at(x, y)), row = GetGValue(from.at(x, y));
        const bool filled = from.at(x, y) == kWhite;
        // Fill is allowed only where the source point lies outside the picture; elsewhere the
        // chosen pixel may be off by one, with a little slack for the arithmetic.
        EXPECT_TRUE(filled ? u < 0 || u > 70 || v < 0 || v > 20
                           : std::abs(column - u) < 1.01 && std::abs(row - v) < 1.01);
        return filled ? kWhite : before.at(column, row);
      });
      ASSERT_EQ(rotate(&bitmap), SUCCESS);
      EXPECT_TRUE(SamePicture(PictureOf(bitmap), expected)) << layout << ", angle " << angle;
    }
  }
}

TEST(Geometry, ShearSlidesRowsOrColumns) {
  constexpr int w = 13, h = 11;
  for (const Layout layout : AllLayouts()) {
    Bitmap original = MakeBitmap(Photograph(w, h), layout);
    const Picture in = PictureOf(original);
    const auto at = [&](int x, int y) { return x >= 0 && x < w && y >= 0 && y < h ? in.at(x, y) : kWhite; };
    // Slides are truncated to whole pixels: 10 rows at 30 degrees give 5.77, so 5.
    const auto slide = [](int distance) { return static_cast<int>(distance * std::tan(Radians(3000))); };
    const struct {
      int angle, horizontal;
      // A positive horizontal angle holds the bottom row and slides those above to the right; a
      // negative one pushes the bottom row furthest. The added width comes from the full height,
      // 11 * tan 30 = 6.35, hence 6, although the top row is only 10 rows above the bottom one.
      Picture expected;
    } cases[] = {
        {0, 1, in},
        {4500, 1, Draw(w + h, h, [&](int x, int y) { return at(x - (h - 1 - y), y); })},
        {-3000, 1, Draw(w + 6, h, [&](int x, int y) { return at(x - 6 + slide(h - 1 - y), y); })},
        {3000, 0, Draw(w, h + 7, [&](int x, int y) { return at(x, y - 7 + slide(w - 1 - x)); })},
        {-4500, 0, Draw(w, h + w, [&](int x, int y) { return at(x, y - (w - 1 - x)); })},
    };
    for (const auto& c : cases) {
      EXPECT_TRUE(
          SamePicture(After(Call(TR_ShearBitmap, c.angle, c.horizontal, kWhite), in, layout), c.expected))
          << layout << ", angle " << c.angle;
    }
  }
}

TEST(Geometry, ShearRefusesAnOverlongRow) {
  // Three rows add 3 columns at 45 degrees, making 8193, but only 2 at 40 degrees, making 8192.
  // The second call also relies on the refused one having left the bitmap usable.
  Bitmap bitmap = RandomBitmap(8190, 3, {32});
  EXPECT_EQ(TR_ShearBitmap(&bitmap, 4500, 1, 0), ERR_BAD_SIZE);
  EXPECT_EQ(bitmap.Width, 8190);
  EXPECT_EQ(TR_ShearBitmap(&bitmap, 4000, 1, 0), SUCCESS);
}

// A thick line that rises by `rise` pixels in 128.
Picture SlopingLine(int rise) {
  return Draw(170, 122, [&](int x, int y) {
    // The line passes through row 61 at column 85 and, for a positive rise, climbs to the right.
    // The divisor is a double so that small slopes survive.
    const double level = y + (x - 85) * rise / 128.0;
    return std::abs(level - 61) < 3 ? 0 : kWhite;
  });
}

TEST(Geometry, DeskewTurnsByTheSlopeOfTheLinesAndFillsWithThePaper) {
  const RGBQUAD white_first[2] = {{255, 255, 255}, {}};
  // The angle is the arc tangent of rise / 128 in hundredths of a degree: 7 / 128 gives 3.13
  // degrees, so 313. White as palette entry 0 shows that the fill follows the paper's color and
  // not a fixed index.
  const struct {
    Layout layout;
    const RGBQUAD* palette;
    int rise, angle;
  } cases[] = {{{1}, nullptr, 7, 313},
               {{1, VIEW_TOP_DOWN}, white_first, -5, -224},
               {{4, VIEW_TOP_DOWN}, nullptr, 16, 713},
               {{24}, nullptr, -10, -447}};
  for (const auto& c : cases) {
    const Picture page = SlopingLine(c.rise);
    Bitmap bitmap = MakeBitmap(page, c.layout, c.palette);
    ASSERT_EQ(TR_DeskewBitmap(&bitmap), SUCCESS);
    EXPECT_TRUE(
        SamePicture(PictureOf(bitmap), After(Call(TR_RotateBitmapFine, c.angle, 0, kWhite), page, c.layout)))
        << c.layout;
  }
}

TEST(Geometry, DeskewStoppedInAnyPhaseLeavesThePageAsItWas) {
  const Picture page = SlopingLine(7);
  // In the measure, the count of grey levels and the turn.
  for (const int stop_at : {0, 17, 34, 50, 67, 90, 100}) {
    Bitmap bitmap = MakeBitmap(page, {8});
    ProgressLog log(stop_at, -200);
    EXPECT_EQ(TR_DeskewBitmap(&bitmap), -200) << stop_at;
    // Reports need not hit every percentage, so the stop may come at a later one. Even a stop at
    // 100 must leave the page alone, so the result may replace it only after the last report.
    EXPECT_GE(log.reports.back(), stop_at);
    EXPECT_TRUE(SamePicture(PictureOf(bitmap), page)) << stop_at;
  }
}

TEST(Geometry, DeskewLeavesAPageWithoutEvidenceAlone) {
  const Picture upright = Draw(170, 60, [](int x, int) { return x % 20 < 3 ? 0 : kWhite; });
  for (const Picture& page : {upright, TextPage(100, 60), TextPage(170, 40)}) {
    ProgressLog log;
    EXPECT_TRUE(SamePicture(After(Call(TR_DeskewBitmap), page, {1}), page));
    if (page.height == 40) {
      EXPECT_EQ(log.reports, (std::vector{0, 33, 67, 100}));
    }
  }
}

}  // namespace
}  // namespace truv::test
