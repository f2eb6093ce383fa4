/*
 * Copies random bitmaps whole or by rectangle and compares the pictures read back from source and
 * copy. The expected picture is read first, so freeing the source cannot disturb it. The last test
 * covers sizes and rectangles that the copy functions must refuse.
 */
#include "tests/support/pictures.h"

namespace truv::test {
namespace {

TEST(Copy, ShowsTheSamePictureAfterTheSourceIsFreed) {
  for (const Layout& layout : AllLayouts()) {
    Bitmap source = RandomBitmap(37, 5, layout), copy;
    const Picture picture = PictureOf(source);
    ASSERT_EQ(TR_CopyBitmap(&copy, &source), SUCCESS);
    TR_FreeBitmap(&source);
    EXPECT_TRUE(SamePicture(PictureOf(copy), picture)) << layout;
  }
}

TEST(Copy, KeepsTheLengthOfAShortPalette) {
  Bitmap source = RandomBitmap(4, 4, {8}), copy;
  source.ColorsUsed = 100;
  ASSERT_EQ(TR_CopyBitmap(&copy, &source), SUCCESS);
  EXPECT_EQ(copy.ColorsUsed, 100);
}

TEST(Copy, RectangleStartsAtAnyBitOfAByte) {
  for (const int bpp : {1, 4, 8, 24}) {
    Bitmap source = RandomBitmap(32, 6, {bpp, VIEW_TOP_DOWN});
    const Picture picture = PictureOf(source);
    // Ten starts pass every bit offset and run into the second byte: at 1 bit, column 9 is the
    // second bit of byte 1.
    for (int left = 0; left < 10; ++left) {
      Bitmap part;
      ASSERT_EQ(TR_CopyBitmapRect(&part, &source, left, 2, 32 - left, 4), SUCCESS);
      const Picture expected = Draw(32 - left, 4, [&](int x, int y) { return picture.at(left + x, 2 + y); });
      EXPECT_TRUE(SamePicture(PictureOf(part), expected)) << bpp << " bits, from column " << left;
    }
  }
}

TEST(Copy, RefusesWhatDoesNotFit) {
  Bitmap source = RandomBitmap(8, 8, {}), shorter = RandomBitmap(8, 7, {}), wider = RandomBitmap(12, 8, {}),
         part;
  EXPECT_EQ(TR_CopyBitmapData(&shorter, &source), ERR_INVALID_PARAMETER);
  EXPECT_EQ(TR_CopyBitmapData(&wider, &source), ERR_INVALID_PARAMETER);
  EXPECT_EQ(TR_CopyBitmapRect(&part, &source, 1, 0, 8, 8), ERR_INVALID_PARAMETER);
  EXPECT_EQ(TR_CopyBitmapRect(&part, &source, 0, -1, 4, 4), ERR_INVALID_PARAMETER);
  // The sum 4 + INT32_MAX wraps to a negative number in 32 bits, so a plain comparison of top plus
  // height would let it through.
  EXPECT_EQ(TR_CopyBitmapRect(&part, &source, 4, 4, 4, INT32_MAX), ERR_INVALID_PARAMETER);
}

}  // namespace
}  // namespace truv::test
