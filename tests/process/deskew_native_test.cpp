// Deskewing checked against ImageMagick, which both skews the page and measures what is left of the skew.

#include <cmath>

#include "tests/process/support.h"
#include "tests/support/tools.h"

namespace truv::test {
namespace {

// ImageMagick's estimate of a page's skew, in degrees.
double MeasuredSkew(const Picture& page) {
  const std::string path = TempPath("skewed.ppm");
  WritePpm(path, page);
  std::string printed;
  EXPECT_TRUE(RunTool("convert '" + path + "' -deskew 40% -format '%[deskew:angle]' info:", &printed));
  return printed.empty() ? NAN : std::stod(printed);
}

TEST(Deskew, BringsAPageOfTextSkewedByAFewDegreesBackStraight) {
  const std::string upright = TempPath("upright.ppm"), turned = TempPath("turned.ppm");
  WritePpm(upright, TextPage(480, 320));
  for (const char* degrees : {"-3", "2.5", "-6"}) {
    ASSERT_TRUE(RunTool(std::string("convert '") + upright + "' -background white -rotate " + degrees +
                        " +repage '" + turned + "'"));
    const Picture skewed = ReadPpm(turned);
    ASSERT_GT(std::abs(MeasuredSkew(skewed)), 2);
    for (const Layout layout : {Layout{1}, Layout{8, VIEW_TOP_DOWN}, Layout{24}}) {
      Bitmap bitmap = MakeBitmap(skewed, layout);
      ASSERT_EQ(TR_DeskewBitmap(&bitmap), SUCCESS);
      EXPECT_EQ(std::pair(bitmap.Width, bitmap.Height), std::pair(skewed.width, skewed.height));
      // The measure moves in steps of about 0.45 degrees.
      EXPECT_LT(std::abs(MeasuredSkew(PictureOf(bitmap))), 0.25) << degrees << " degrees, " << layout;
    }
  }
}

}  // namespace
}  // namespace truv::test
