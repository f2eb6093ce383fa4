#include "tests/support/pictures.h"

namespace truv::test {
namespace {

TEST(Geometry, FlipsAndMirrors) {
  for (const Layout layout : AllLayouts()) {
    Bitmap bitmap = RandomBitmap(19, 5, layout);
    const Picture before = PictureOf(bitmap);
    ASSERT_EQ(TR_FlipBitmap(&bitmap), SUCCESS);
    EXPECT_TRUE(
        SamePicture(PictureOf(bitmap), Draw(19, 5, [&](int x, int y) { return before.at(x, 4 - y); })));
    ASSERT_EQ(TR_ReverseBitmap(&bitmap), SUCCESS);
    EXPECT_TRUE(
        SamePicture(PictureOf(bitmap), Draw(19, 5, [&](int x, int y) { return before.at(18 - x, 4 - y); })));
  }
}

}  // namespace
}  // namespace truv::test
