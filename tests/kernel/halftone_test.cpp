#include <cmath>
#include <numbers>

#include "tests/kernel/reference.h"

namespace truv::test {
namespace {

// The lower half of the clustered screen is the upper one, four columns on and one step higher.
int ClusteredThreshold(int x, int y) {
  constexpr int kUpperHalf[4][8] = {{14, 5, 9, 13, 18, 22, 26, 17},
                                    {11, 1, 2, 6, 24, 29, 30, 21},
                                    {7, 3, 0, 10, 20, 28, 31, 25},
                                    {12, 8, 4, 15, 16, 27, 23, 19}};
  return 8 * kUpperHalf[y & 3][(x + (y & 4)) & 7] + (y & 4);
}

// The cell reached from `start` in `count` steps, in 16384ths. A cell is entered only after a whole step
// into it, from either side.
int CellAfter(int start, int step, int count) {
  int cell = start / 16384;
  for (int at = start; count-- > 0;) {
    at += step;
    if (std::abs(at - cell * 16384) >= 16384) cell += step > 0 ? 1 : -1;
  }
  return cell;
}

Picture Screened(const Picture& picture, int type, int angle) {
  const double radians = angle % 36000 * -std::numbers::pi / 18000;
  const int c = std::lround(16384 * std::cos(radians)), s = std::lround(16384 * std::sin(radians));
  return Draw(picture.width, picture.height, [&](int x, int y) {
    const int u = CellAfter(-y * s, c, x), v = CellAfter(y * c, s, x);
    const int threshold = type == HALFTONE_CLUSTERED ? ClusteredThreshold(u, v) : DispersedThreshold(u, v);
    return Luminance(LevelsOf(picture.at(x, y))) > threshold ? RGB(255, 255, 255) : 0;
  });
}

TEST(Halftone, HoldsEveryLevelAgainstEveryCellOfBothScreens) {
  // Thresholds are multiples of 4, so the levels that tell are those and the ones just above.
  const Picture steps = Draw(16, 512, [](int x, int y) { return (y / 8 * 4 + x / 8) * 0x010101; });
  for (const int type : {HALFTONE_CLUSTERED, HALFTONE_DISPERSED}) {
    Bitmap bitmap = MakeBitmap(steps, {24, VIEW_TOP_DOWN});
    ASSERT_EQ(TR_HalfToneBitmap(&bitmap, type), SUCCESS);
    EXPECT_TRUE(SamePicture(PictureOf(bitmap), Screened(steps, type, 0))) << type;
    EXPECT_EQ(ColorRefsOf(QuadsOf(bitmap)), ColorRefsOf(FixedQuads(1)));
    EXPECT_EQ(TR_HalfToneBitmap(&bitmap, 2), ERR_INVALID_PARAMETER);
  }
}

TEST(Halftone, TurnsTheScreenByAnyAngle) {
  for (const int angle : {36000, 9000, 1500, 13500, 20001, -4500, INT32_MAX, INT32_MIN}) {
    Bitmap bitmap = MakeBitmap(Photograph(37, 21));
    const Picture expected = Screened(StoredPictureOf(bitmap), angle & 1, angle);
    ASSERT_EQ(TR_HalfToneBitmapExt(&bitmap, angle & 1, angle), SUCCESS);
    EXPECT_TRUE(SamePicture(StoredPictureOf(bitmap), expected)) << angle;
  }
}

TEST(GrayScale, StoresTheLuminanceOfEveryLayout) {
  for (const Layout& layout : AllLayouts()) {
    Bitmap bitmap = RandomBitmap(19, 3, layout);
    std::vector<uint32_t> levels;
    for (const COLORREF color : StoredPictureOf(bitmap).pixels) levels.push_back(Luminance(LevelsOf(color)));
    ASSERT_EQ(TR_GrayScaleBitmap(&bitmap), SUCCESS);
    EXPECT_EQ(ValuesOf(bitmap), levels) << layout;
    EXPECT_EQ(ColorRefsOf({bitmap.ColorTable, bitmap.ColorTable + 256}), ColorRefsOf(FixedQuads(0)));
    EXPECT_TRUE(bitmap.Flags & BMF_GRAY_PALETTE);
  }
}

TEST(GrayScale, NeedsAPaletteHandleUpToEightBits) {
  Bitmap bitmap;
  TR_InitBitmap(&bitmap, 2, 2, 8);
  ASSERT_EQ(TR_AllocateBitmap(&bitmap, STORAGE_AUTO), SUCCESS);
  EXPECT_EQ(TR_GrayScaleBitmap(&bitmap), ERR_NOT_ALLOCATED);
}

}  // namespace
}  // namespace truv::test
