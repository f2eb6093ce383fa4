// Encapsulated PostScript against Ghostscript.

#include "tests/support/files.h"
#include "tests/support/tools.h"

namespace truv::test {
namespace {

// The page is cropped to the bounding box, so the picture's size follows from that box and the
// resolution.
Picture RenderWithGhostscript(const Bytes& file, const std::string& dots_per_inch) {
  WriteWholeFile(TempPath("a.eps"), file);
  EXPECT_TRUE(RunTool("gs -q -dBATCH -dNOPAUSE -dEPSCrop -dUseFastColor -sDEVICE=ppmraw -r" + dots_per_inch +
                      " -sOutputFile=- " + TempPath("a.eps") + " | pamtopnm > " + TempPath("a.ppm")));
  return ReadPpm(TempPath("a.ppm"));
}

TEST(EpsTools, GhostscriptShowsWhatWeWrite) {
  // At 1.25 points per pixel the image covers 150 by 65 points, both whole. At 57.6 dots per inch
  // that gives 120 by 52 pixels again.
  Bitmap bitmap = MakeBitmap(Photograph(120, 52));
  const Bytes file = Save(bitmap, FMT_EPS, 8);
  // Turned grey after saving, so the file shows the writer's own conversion, which must agree with
  // this function.
  ASSERT_EQ(TR_GrayScaleBitmap(&bitmap), SUCCESS);
  EXPECT_TRUE(SamePicture(RenderWithGhostscript(file, "57.6"), PictureOf(bitmap)));
}

TEST(EpsTools, WeSeeWhatGhostscriptSees) {
  for (const auto& [operands, paint] :
       {std::pair("1", "image"), {"4", "image"}, {"8", "false 3 colorimage"}}) {
    FileBuilder file;
    file.Text("%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 11 7\n/s 1 string def\n11 7 scale\n11 7 ");
    file.Text(operands).Text(" [11 0 0 -7 0 7] {currentfile s readhexstring pop} ").Text(paint).Text("\n");
    // Eleven pixels take 33 bytes in 8-bit colour, 44 bits or 6 bytes at 4 bits, and 2 bytes at 1
    // bit.
    const int row_bytes = *operands == '8' ? 33 : *operands == '4' ? 6 : 2;
    // Two digits per byte for seven rows, in both upper and lower case.
    for (int i = 0; i < 2 * 7 * row_bytes; ++i) file.bytes.push_back("0123456789abcdefABC"[i * i / 3 % 19]);
    file.Text("\nshowpage\n");
    Bitmap loaded = Load(file.bytes);
    EXPECT_TRUE(SamePicture(PictureOf(loaded), RenderWithGhostscript(file.bytes, "72"))) << operands;
  }
}

}  // namespace
}  // namespace truv::test
