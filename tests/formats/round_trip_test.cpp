// What every format must do alike: give back the picture it was given, and read every file that it writes.

#include <algorithm>
#include <random>

#include "tests/formats/tiff_files.h"
#include "tests/support/files.h"

namespace truv::test {
namespace {

// What a loaded file shows of the picture that was saved.
enum class Kept {
  kExactly,
  kAsGrays,  // each pixel as the grey of its colour
  kRoughly,  // by JPEG: plain colours within a few levels, and the size of the rest
  kOnAPage,  // of the format's own size
};

struct Case {
  const char* name;
  int format;
  int identified_as;
  std::vector<int> depths;
  Kept kept = Kept::kExactly;
  int quality = 0;
  bool headerless = false;  // read only with the size that a load-information callback gives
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

// The writers that the round trip of every layout cannot take. Windows metafiles are played by GDI alone,
// and tested where it plays them.
const Case kOtherCases[] = {
    {"Bilevel", FMT_CMP_1BIT, FMT_CMP, {1}},
    {"Cmp", FMT_CMP, FMT_CMP, {8, 24}, Kept::kRoughly},
    {"CmpAlias", FMT_CMP_ALIAS, FMT_CMP, {8, 24}, Kept::kRoughly},
    {"Eps", FMT_EPS, FMT_EPS, {8}, Kept::kAsGrays},
    {"FaxT4", FMT_FAX_G3_1D, FMT_FAX_G3_1D, {1}, Kept::kExactly, 0, true},
    {"FaxT4TwoDimensional", FMT_FAX_G3_2D, FMT_FAX_G3_2D, {1}, Kept::kExactly, 0, true},
    {"FaxT6", FMT_FAX_G4, FMT_FAX_G4, {1}, Kept::kExactly, 0, true},
    {"Jfif", FMT_JFIF, FMT_JFIF, {8, 24}, Kept::kRoughly, 25},
    {"Jfif2x1", FMT_JFIF_2X1, FMT_JFIF, {8, 24}, Kept::kRoughly, 25},
    {"Jfif2x2", FMT_JFIF_2X2, FMT_JFIF, {8, 24}, Kept::kRoughly, 25},
    {"MacPaint", FMT_MAC, FMT_MAC, {1}, Kept::kOnAPage},
    {"TiffJpeg", FMT_TIFF_JPEG, FMT_TIFF_JPEG, {24}, Kept::kRoughly, 25},
    {"TiffJpeg2x1", FMT_TIFF_JPEG_2X1, FMT_TIFF_JPEG, {24}, Kept::kRoughly, 25},
    {"TiffJpeg2x2", FMT_TIFF_JPEG_2X2, FMT_TIFF_JPEG, {24}, Kept::kRoughly, 25},
    {"WfxT4", FMT_WFX_G3, FMT_WFX_G3, {1}, Kept::kOnAPage},
    {"WfxT6", FMT_WFX_G4, FMT_WFX_G4, {1}, Kept::kOnAPage},
};

void PrintTo(const Case& format, std::ostream* out) { *out << format.name; }

std::string NameOf(const testing::TestParamInfo<Case>& test) { return test.param.name; }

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
      if (format.format == FMT_TIFF_LZW) {
        EXPECT_TRUE(EndsEveryLzwStrip(file)) << layout << ", width " << width;
      }
      const FileInfoRecord info = InfoOf(file);
      EXPECT_EQ(std::tuple(info.Format, info.Width, info.Height, info.BitsPerPixel),
                std::tuple(format.identified_as, width, 7, layout.bpp));
      Bitmap loaded = Load(file);
      EXPECT_TRUE(SamePicture(PictureOf(loaded), PictureOf(bitmap))) << layout << ", width " << width;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Formats, RoundTrip, testing::ValuesIn(kCases), NameOf);

// ---- The smallest pictures ----

enum class Contents { kWhite, kBlack, kNoise };

Bitmap SmallPicture(int width, int height, int bpp, Contents contents) {
  if (contents == Contents::kNoise && bpp > 1) return RandomBitmap(width, height, {bpp});
  std::minstd_rand random(width * 5 + height);
  return MakeBitmap(Draw(width, height,
                         [&](int, int) {
                           const bool white = contents == Contents::kNoise ? random() % 2 == 1
                                                                           : contents == Contents::kWhite;
                           return white ? RGB(255, 255, 255) : RGB(0, 0, 0);
                         }),
                    {bpp});
}

Picture Grays(Picture picture) {
  for (COLORREF& color : picture.pixels) {
    const int gray = (2 * GetRValue(color) + 5 * GetGValue(color) + GetBValue(color) + 4) / 8;
    color = RGB(gray, gray, gray);
  }
  return picture;
}

// The page that a format of one page size makes of a picture, by the function that its writer is documented
// to use, which has tests of its own.
Bitmap PageOf(int format, BitmapHandle& bitmap) {
  Bitmap page;
  if (format == FMT_MAC) {
    EXPECT_EQ(TR_CopyBitmap(&page, &bitmap), SUCCESS);
    EXPECT_EQ(TR_SizeBitmap(&page, 576, 720), SUCCESS);
  } else {
    EXPECT_EQ(TR_NormalizeWFXBitmap(&bitmap, &page), SUCCESS);
  }
  return page;
}

// The rows of a 1-bit page whose width is a multiple of 8, top first, with 1 for white. Faster than a
// Picture at this size.
std::vector<Bytes> WhiteBits(BitmapHandle& page) {
  RGBQUAD first = {};
  TR_GetBitmapColors(&page, 0, 1, &first);
  std::vector<Bytes> rows;
  TR_AccessBitmap(&page);  // once, not for every row
  for (int y = 0; y < page.Height; ++y) {
    rows.push_back(RowOf(page, page.ViewPerspective == VIEW_BOTTOM_UP ? page.Height - 1 - y : y));
    if (first.rgbRed != 0) std::ranges::for_each(rows.back(), [](uint8_t& byte) { byte = ~byte; });
  }
  TR_ReleaseBitmap(&page);
  return rows;
}

testing::AssertionResult Shows(BitmapHandle& loaded, BitmapHandle& saved, Kept kept, Contents contents) {
  switch (kept) {
    case Kept::kExactly: return SamePicture(PictureOf(loaded), PictureOf(saved));
    case Kept::kAsGrays: return SamePicture(PictureOf(loaded), Grays(PictureOf(saved)));
    case Kept::kRoughly:
      if (contents != Contents::kNoise) return SamePicture(PictureOf(loaded), PictureOf(saved), 8);
      if (loaded.Width == saved.Width && loaded.Height == saved.Height) return testing::AssertionSuccess();
      return testing::AssertionFailure() << "the picture is " << loaded.Width << " x " << loaded.Height;
    case Kept::kOnAPage:
      if (WhiteBits(loaded) == WhiteBits(saved)) return testing::AssertionSuccess();
      return testing::AssertionFailure() << "the pages differ";
  }
  return testing::AssertionFailure();
}

LoadInfoRecord g_stream;
int WINAPI DescribeStream(int, LoadInfoRecord* info) { return *info = g_stream, SUCCESS; }

// Tells the loader the size of a headerless stream while it lives.
struct StreamSize {
  StreamSize(const Case& format, int width, int height) : used(format.headerless) {
    g_stream = {format.format, width, height, 1, 0, 0, 0, LIF_TOP_DOWN};
    if (used) TR_SetLoadInfoCallback(DescribeStream);
  }
  ~StreamSize() {
    if (used) TR_SetLoadInfoCallback(nullptr);
  }
  bool used;
};

using SmallestPictures = testing::TestWithParam<Case>;

// Every size from 1 x 1 to 32 x 4 where a row or a run may end: in a byte, at its end, or just past it.
TEST_P(SmallestPictures, LoadBackFromEveryDepthThatTheWriterTakes) {
  const Case& format = GetParam();
  for (const int bpp : format.depths) {
    for (const int width : {1, 2, 3, 7, 8, 9, 15, 16, 17, 24, 31, 32}) {
      for (int height = 1; height <= 4; ++height) {
        for (const Contents contents : {Contents::kWhite, Contents::kBlack, Contents::kNoise}) {
          SCOPED_TRACE(testing::Message() << width << " x " << height << " at " << bpp << " bits, "
                                          << (contents == Contents::kWhite   ? "white"
                                              : contents == Contents::kBlack ? "black"
                                                                             : "noise"));
          Bitmap bitmap = SmallPicture(width, height, bpp, contents);
          Bitmap page = format.kept == Kept::kOnAPage ? PageOf(format.format, bitmap) : Bitmap();
          BitmapHandle& shown = format.kept == Kept::kOnAPage ? page : bitmap;
          const Bytes file = Save(bitmap, format.format, bpp, format.quality);
          const StreamSize size(format, width, height);
          const FileInfoRecord info = InfoOf(file);
          EXPECT_EQ(std::tuple(info.Format, info.Width, info.Height, info.BitsPerPixel),
                    std::tuple(format.identified_as, shown.Width, shown.Height, bpp));
          Bitmap loaded = Load(file);
          EXPECT_TRUE(Shows(loaded, shown, format.kept, contents));
          if (HasFailure()) return;  // one picture shows the fault
        }
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Formats, SmallestPictures, testing::ValuesIn(kCases), NameOf);
INSTANTIATE_TEST_SUITE_P(OtherFormats, SmallestPictures, testing::ValuesIn(kOtherCases), NameOf);

TEST(Writers, AreAllInTheTables) {
  Bitmap bitmap = RandomBitmap(1, 1, {24});
  for (int format = 0; format < 256; ++format) {
    const auto in = [&](const auto& cases) {
      return std::ranges::any_of(cases, [&](const Case& c) { return c.format == format; });
    };
    if (in(kCases) || in(kOtherCases) || format == FMT_WMF) continue;
    EXPECT_EQ(TR_SaveBitmap(TempPath("none").c_str(), &bitmap, format, 0, 0), ERR_NOT_SUPPORTED) << format;
  }
}

}  // namespace
}  // namespace truv::test
