// What every lossless format must do alike.

#include <algorithm>

#include "tests/support/files.h"

namespace truv::test {
namespace {

struct Case {
  const char* name;
  int format;
  int identified_as;
  std::vector<int> depths;
};

const Case kCases[] = {
    {"Bmp", FMT_BMP, FMT_BMP, {1, 4, 8, 24}},
    {"BmpOs2", FMT_BMP_OS2, FMT_BMP_OS2, {1, 4, 8, 24}},
    {"BmpOs2Version2", FMT_BMP_OS2_2, FMT_BMP_OS2_2, {1, 4, 8, 24}},
    {"Cals", FMT_CALS, FMT_CALS, {1}},
    {"Gif", FMT_GIF, FMT_GIF, {8}},
    {"Img", FMT_IMG, FMT_IMG, {1}},
    {"Msp", FMT_MSP, FMT_MSP, {1}},
    {"Pct", FMT_PCT, FMT_PCT, {1, 4, 8, 24}},
    {"IocaT4", FMT_ICA_G3_1D, FMT_ICA_G3_1D, {1}},
    {"IocaT4TwoDimensional", FMT_ICA_G3_2D, FMT_ICA_G3_2D, {1}},
    {"IocaT6", FMT_ICA_G4, FMT_ICA_G4, {1}},
    {"Pcx", FMT_PCX, FMT_PCX, {1, 4, 8, 24}},
    {"Png", FMT_PNG, FMT_PNG, {1, 4, 8, 24}},
    {"Psd", FMT_PSD, FMT_PSD, {1, 8, 24}},
    {"Ras", FMT_RAS, FMT_RAS, {1, 4, 8, 24, 32}},
    {"Tga", FMT_TGA, FMT_TGA, {8, 16, 24, 32}},
    {"Tiff", FMT_TIFF, FMT_TIFF, {1, 4, 8, 16, 24}},
    {"TiffCcitt", FMT_TIFF_CCITT, FMT_TIFF, {1}},
    {"TiffG31D", FMT_TIFF_G3_1D, FMT_TIFF, {1}},
    {"TiffG32D", FMT_TIFF_G3_2D, FMT_TIFF, {1}},
    {"TiffG4", FMT_TIFF_G4, FMT_TIFF, {1}},
    {"TiffLzw", FMT_TIFF_LZW, FMT_TIFF, {1, 4, 8, 16, 24}},
    {"Wpg", FMT_WPG, FMT_WPG, {1, 4, 8}},
};

using RoundTrip = testing::TestWithParam<Case>;

TEST_P(RoundTrip, KeepsThePictureOfEveryLayoutAndRefusesOtherDepths) {
  const Case& format = GetParam();
  for (const Layout& layout : AllLayouts()) {
    for (const int width : {1, 37, 304}) {
      // Many 1-bit formats have no palette.
      Bitmap bitmap =
          layout.bpp == 1 ? MakeBitmap(TextPage(width, 7), layout) : RandomBitmap(width, 7, layout);
      if (std::ranges::count(format.depths, layout.bpp) == 0) {
        EXPECT_EQ(TR_SaveBitmap(TempPath("refused").c_str(), &bitmap, format.format, 0, 0), ERR_BAD_BPP)
            << layout;
        continue;
      }
      const Bytes file = Save(bitmap, format.format);
      const FileInfoRecord info = InfoOf(file);
      EXPECT_EQ(std::tuple(info.Format, info.Width, info.Height, info.BitsPerPixel),
                std::tuple(format.identified_as, width, 7, layout.bpp));
      Bitmap loaded = Load(file);
      EXPECT_TRUE(SamePicture(PictureOf(loaded), PictureOf(bitmap))) << layout << ", width " << width;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Formats, RoundTrip, testing::ValuesIn(kCases),
                         [](const auto& test) { return test.param.name; });

}  // namespace
}  // namespace truv::test
