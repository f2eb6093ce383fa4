// Fax files exchanged with libtiff, netpbm and ImageMagick.

#include <random>

#include "tests/support/files.h"
#include "tests/support/tools.h"

namespace truv::test {
namespace {

// Checks the fax coding against other programs in both directions, with one picture built to
// exercise the code tables. The first test saves it and has fax2tiff and ImageMagick read the
// result; the second has ImageMagick and pbmtog3 write it and loads that. Raw fax data carries no
// size, so loading it needs a callback, while CALS has a header.
constexpr int kWidth = 5301, kHeight = 112;

// Uses every run code of both colours, each row starting with a different pair of runs, and every mode.
Picture EveryCode() {
  std::mt19937 random(1);
  Picture picture = TextPage(kWidth, kHeight);
  for (int y = 0; y < 104; ++y) {
    // Rows 0 to 63 use their own number as the run; later rows add a multiple of 64, so row 103
    // gets 40 * 64 + 39 = 2599. That pattern ends at column 5198, clear of the last 60 columns,
    // where pixels are flipped.
    const int run = y < 64 ? y : (y - 63) * 64 + y % 64;
    for (int x = 0; x < 2 * run + 1; ++x) picture.at(x, y) = x >= run && x < 2 * run ? 0 : 0xFFFFFF;
    for (int i = 0; i < 20; ++i) picture.at(kWidth - 1 - random() % 60, y) ^= 0xFFFFFF;
  }
  // A black run of 5301 needs the longest make-up code twice: 2560 + 2560 + 128 + 53.
  std::fill_n(&picture.at(0, kHeight - 2), kWidth, 0);
  return picture;
}

int WINAPI DescribeT4(int, LoadInfoRecord* info) {
  *info = {FMT_FAX_G3_1D, kWidth, kHeight, 1, 0, 0, 0, LIF_TOP_DOWN | LIF_LSB_FIRST};
  return SUCCESS;
}

TEST(FaxTools, ReadWhatWeWrite) {
  const Picture picture = EveryCode();
  Bitmap bitmap = MakeBitmap(picture, {1});
  const std::string path = TempPath("ours.fax"), tiff = TempPath("ours.tif");
  for (const auto& [format, option] :
       {std::pair{FMT_FAX_G3_1D, "-1"}, {FMT_FAX_G3_2D, "-2"}, {FMT_FAX_G4, "-4"}}) {
    WriteWholeFile(path, Save(bitmap, format));
    ASSERT_TRUE(
        RunTool("fax2tiff -M -X " + std::to_string(kWidth) + " " + option + " -o " + tiff + " " + path));
    Picture read = ReadWithImageMagick(tiff);
    read.height = std::min(read.height, kHeight);  // it makes rows of the closing EOLs
    read.pixels.resize(read.width * read.height);
    EXPECT_TRUE(SamePicture(read, picture)) << option;
  }
  WriteWholeFile(path, Save(bitmap, FMT_CALS));
  EXPECT_TRUE(SamePicture(ReadWithImageMagick("CALS:" + path), picture));
}

TEST(FaxTools, WriteWhatWeRead) {
  const Picture picture = EveryCode();
  const std::string ppm = TempPath("theirs.ppm"), path = TempPath("theirs.fax");
  WritePpm(ppm, picture);
  ASSERT_TRUE(RunTool("convert " + ppm + " CALS:" + path));
  EXPECT_TRUE(SamePicture(LoadPicture(path), picture));

  ASSERT_TRUE(RunTool("convert " + ppm + " PBM:- | pbmtog3 -nofixedwidth -reversebits >" + path));
  // The description says low bit first because pbmtog3 ran with -reversebits.
  TR_SetLoadInfoCallback(DescribeT4);
  EXPECT_TRUE(SamePicture(LoadPicture(path), picture));
  TR_SetLoadInfoCallback(nullptr);
}

}  // namespace
}  // namespace truv::test
