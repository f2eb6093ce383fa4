/*
 * Checks splitting a bitmap into one grey plane per color component and merging the planes again.
 * Planes supplies four empty bitmaps and the pointer array that both exports take; the tests split
 * into it, inspect the planes and usually merge them back to compare with the source.
 */
#include "tests/process/support.h"

namespace truv::test {
namespace {

struct Planes {
  Bitmap bitmaps[4];
  // The pointers refer to this object's own bitmaps, so a copy of the struct would still point
  // into the original.
  BitmapHandle* pointers[4] = {&bitmaps[0], &bitmaps[1], &bitmaps[2], &bitmaps[3]};
};

TEST(Planes, HoldTheModelsComponentsInOrder) {
  // For RGB(0, 200, 0) the CMY levels are 255, 55, 255. CMYK moves the common 55 into the fourth
  // plane, leaving 200, 0, 200. Hue 85 is a third of 255.
  const std::pair<UINT, std::vector<int>> cases[] = {{SEP_RGB, {0, 200, 0}},
                                                     {SEP_CMYK, {200, 0, 200, 55}},
                                                     {SEP_HSV, {85, 255, 200}},
                                                     {SEP_HLS, {85, 100, 255}},
                                                     {SEP_CMY, {255, 55, 255}}};
  for (const auto& [model, levels] : cases) {
    Bitmap green = MakeBitmap({1, 1, {RGB(0, 200, 0)}}), merged;
    Planes planes;
    ASSERT_EQ(TR_ColorSeparateBitmap(&green, planes.pointers, model), SUCCESS);
    for (size_t i = 0; i < levels.size(); ++i) {
      EXPECT_EQ(TR_GetPixelColor(planes.pointers[i], 0, 0), Gray(levels[i])) << model << ", plane " << i;
    }
    ASSERT_EQ(TR_ColorMergeBitmap(&merged, planes.pointers, model), SUCCESS);
    // Hue and saturation are rounded to 8 bits, so the way back may miss by 2.
    EXPECT_TRUE(SamePicture(PictureOf(merged), PictureOf(green), 2)) << model;
  }
}

TEST(Planes, OfEveryLayoutAreUprightAndBlueFirst) {
  for (const Layout layout : AllLayouts()) {
    Bitmap bitmap = RandomBitmap(11, 4, layout), merged;
    const Picture in = PictureOf(bitmap);
    Planes planes;
    ASSERT_EQ(TR_ColorSeparateBitmap(&bitmap, planes.pointers, SEP_RGB), SUCCESS);
    const Picture blue = Draw(11, 4, [&](int x, int y) { return Gray(GetBValue(in.at(x, y))); });
    EXPECT_TRUE(SamePicture(PictureOf(planes.bitmaps[0]), blue)) << layout;
    ASSERT_EQ(TR_ColorMergeBitmap(&merged, planes.pointers, SEP_RGB), SUCCESS);
    EXPECT_TRUE(SamePicture(PictureOf(merged), in)) << layout;
  }
}

TEST(Planes, OfMixedSizesAndDepthsMergeFromTheTopLeft) {
  Bitmap blue = MakeBitmap(Grays(3, {0, 255, 0, 255, 0, 0}), {1}), green = GrayBitmap(Grays(2, {1, 2, 3, 4})),
         red = MakeBitmap(Grays(2, {5, 6}), {32, VIEW_TOP_DOWN}), merged;
  BitmapHandle* planes[] = {&blue, &green, &red, nullptr};
  EXPECT_EQ(TR_ColorMergeBitmap(&merged, planes, SEP_CMYK), ERR_NOT_ALLOCATED);
  EXPECT_EQ(TR_ColorMergeBitmap(&merged, planes, SEP_CMY + 1), ERR_INVALID_PARAMETER);
  ASSERT_EQ(TR_ColorMergeBitmap(&merged, planes, SEP_RGB), SUCCESS);
  // The result has the smallest width and the smallest height of its planes, 2 by 1.
  EXPECT_TRUE(SamePicture(PictureOf(merged), {2, 1, {RGB(5, 1, 0), RGB(6, 2, 255)}}));
}

TEST(Planes, AreHandedOverAfterAStopButNotAfterAFailure) {
  Bitmap bitmap = RandomBitmap(4, 4, {24}), merged;
  Planes planes;
  planes.pointers[3] = nullptr;
  // The missing fourth plane must be noticed before the first is created.
  EXPECT_EQ(TR_ColorSeparateBitmap(&bitmap, planes.pointers, SEP_CMYK), ERR_INVALID_PARAMETER);
  EXPECT_FALSE(planes.bitmaps[0].Flags & BMF_ALLOCATED);
  ProgressLog log(50, -200);
  EXPECT_EQ(TR_ColorSeparateBitmap(&bitmap, planes.pointers, SEP_RGB), -200);
  // The merge gets as far as the stop, so the stopped split did hand over allocated planes.
  EXPECT_EQ(TR_ColorMergeBitmap(&merged, planes.pointers, SEP_RGB), -200);
  EXPECT_EQ(merged.Flags & (BMF_ALLOCATED | BMF_ACCESSED), UINT{BMF_ALLOCATED});
}

}  // namespace
}  // namespace truv::test
