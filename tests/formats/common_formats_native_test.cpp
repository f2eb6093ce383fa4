// BMP, PCX, GIF and Targa against ImageMagick and netpbm, and PCX appends against a failing disk.

#include "tests/standin/standin.h"
#include "tests/support/files.h"
#include "tests/support/tools.h"

namespace truv::test {
namespace {

// Each depth is saved, turned into PPM by the other program and compared with the bitmap's own
// picture. A mistake shared by our reader and writer would not show in a round trip through the
// library alone.
TEST(CommonFormats, OtherProgramsReadWhatWeWrite) {
  const struct {
    int format;
    std::vector<int> depths;
    const char* command;  // to PPM on its standard output
  } kCases[] = {
      {FMT_BMP, {1, 4, 8, 24}, "convert bmp:- -strip -depth 8 ppm:-"},
      {FMT_BMP_OS2, {1, 4, 8, 24}, "convert bmp:- -strip -depth 8 ppm:-"},
      {FMT_BMP_OS2_2,
       {24},
       "convert bmp:- -strip -depth 8 ppm:-"},  // it expects three-byte colours at other depths
      {FMT_PCX, {1, 4, 8, 24}, "pcxtoppm"},
      {FMT_GIF, {8}, "giftopnm"},
      {FMT_TGA, {8, 16, 24, 32}, "convert tga:- -auto-orient -alpha off -strip -depth 8 ppm:-"},
  };
  for (const auto& [format, depths, command] : kCases) {
    for (const int bpp : depths) {
      Bitmap bitmap = RandomBitmap(211, 160, {bpp});  // enough to fill GIF's string table several times
      WriteWholeFile(TempPath("ours"), Save(bitmap, format));
      // A failed tool ends the test, since a.ppm would then say nothing about the file we wrote.
      ASSERT_TRUE(RunTool(std::string(command) + " < " + TempPath("ours") + " > " + TempPath("a.ppm")));
      // A 16-bit pixel has five bits per colour, and programs widen them differently. The value 3
      // becomes 24 when its top bits are repeated, but 25 when 3 * 255 / 31 is rounded.
      const int rounding = bpp == 16;
      EXPECT_TRUE(SamePicture(ReadPpm(TempPath("a.ppm")), PictureOf(bitmap), rounding))
          << format << " at " << bpp;
    }
  }
}

// Browsers, and ImageMagick when it coalesces, show a GIF on a canvas of its logical screen's size.
TEST(CommonFormats, OtherProgramsShowOurGifOnACanvasOfItsOwnSize) {
  Bitmap bitmap = RandomBitmap(128, 96, {8});
  WriteWholeFile(TempPath("ours.gif"), Save(bitmap, FMT_GIF));
  std::string shown;
  // The first two numbers are the canvas and the last two the image, so a wrong logical screen
  // shows even where the image itself is right.
  ASSERT_TRUE(RunTool("convert " + TempPath("ours.gif") + " -coalesce -format '%W %H %w %h' info:", &shown));
  EXPECT_EQ(shown, "128 96 128 96");
}

// Here the other program writes and we read. The last field is the depth expected after loading,
// which differs from the source's where the command adds an alpha channel.
TEST(CommonFormats, WeReadWhatOtherProgramsWrite) {
  const struct {
    int source_bpp;
    const char* command;  // from PPM on its standard input
    int bpp;
  } kCases[] = {
      {1, "ppmtobmp -bpp 1", 1},
      {4, "ppmtobmp -bpp 4 -os2", 4},
      {8, "convert - -type palette -compress rle bmp3:-", 8},
      {24, "convert - bmp:-", 24},
      {1, "ppmtopcx", 1},
      {4, "ppmtopcx -packed", 4},
      {4, "ppmtopcx -planes 4", 4},
      {8, "ppmtopcx -8bit", 8},
      {24, "convert - dcx:-", 24},
      {1, "pamtogif", 1},
      {4, "pamtogif -interlace", 4},
      {8, "pamtogif -noclear", 8},
      {8, "convert - -interlace line gif:-", 8},
      {8, "pamtotga -cmap", 8},
      {24, "pamtotga -rgb -norle", 24},
      {24, "pamtotga -rgb", 24},
      {24, "convert - -alpha on -compress rle -orient top-left tga:-", 32},
  };
  for (const auto& [source_bpp, command, bpp] : kCases) {
    // The source depth limits the number of colours, so a program that writes a palette can keep
    // them exactly.
    Bitmap source = RandomBitmap(211, 160, {source_bpp});
    WritePpm(TempPath("a.ppm"), PictureOf(source));
    ASSERT_TRUE(RunTool(std::string(command) + " < " + TempPath("a.ppm") + " > " + TempPath("theirs")));
    Bitmap loaded = Load(ReadWholeFile(TempPath("theirs")));
    // Checked apart from the picture, because the same colours could also come back at another
    // depth.
    EXPECT_EQ(loaded.BitsPerPixel, bpp) << command;
    EXPECT_TRUE(SamePicture(PictureOf(loaded), PictureOf(source))) << command;
  }
}

TEST(CommonFormats, WeReadTheGreyTargaFilesOfNetpbm) {
  // The factor 0x010101 copies the grey into all three colours: at x = 1, y = 2 it is 7 + 26 = 33,
  // or 0x212121. Neighbours in a row always differ.
  const Picture greys = Draw(211, 160, [](int x, int y) { return (x * 7 + y * 13) % 256 * 0x010101; });
  WritePpm(TempPath("a.ppm"), greys);
  for (const char* command : {"ppmtopgm | pamtotga", "ppmtopgm | pamtotga -norle"}) {
    ASSERT_TRUE(RunTool(std::string(command) + " < " + TempPath("a.ppm") + " > " + TempPath("theirs")));
    Bitmap loaded = Load(ReadWholeFile(TempPath("theirs")));
    // The mask leaves the other flags out of the comparison.
    EXPECT_EQ(loaded.Flags & BMF_GRAY_PALETTE, UINT{BMF_GRAY_PALETTE}) << command;
    EXPECT_TRUE(SamePicture(PictureOf(loaded), greys)) << command;
  }
}

TEST(CommonFormats, AColorMappedTargaWithoutAMapLooksLikeOneWithAGreyMap) {
  const Bytes pixels = {0, 100, 255, 7, 50, 200};
  // An uncompressed 3 by 2 file of 8-bit indexes, whose 0x20 puts the first row at the top. With
  // 256 entries, entry i is the grey i, so index 100 shows as grey 100.
  const auto file = [&](int map_length) {
    FileBuilder tga;
    tga.Add({0, 1, 1}).Little16({0, map_length}).Add({24}).Little16({0, 0, 3, 2}).Add({8, 0x20});
    for (int i = 0; i < map_length; ++i) tga.Add({uint8_t(i), uint8_t(i), uint8_t(i)});
    return tga.Add(pixels).bytes;
  };
  WriteWholeFile(TempPath("mapped.tga"), file(256));
  ASSERT_TRUE(RunTool("tgatoppm " + TempPath("mapped.tga") + " > " + TempPath("a.ppm")));
  // We load the file without a map, while the other program was given the one with it. Equal
  // pictures mean that an index with no map counts as a grey level.
  Bitmap loaded = Load(file(0));
  EXPECT_TRUE(SamePicture(PictureOf(loaded), ReadPpm(TempPath("a.ppm"))));
}

TEST(Dcx, MakesRoomForItsTableWithoutHoldingTheFileInMemory) {
  // The first page has 240,000 pixels of one byte, so it is far larger uncoded than either
  // allocation limit below.
  Bitmap first = RandomBitmap(600, 400, {8}), second = RandomBitmap(5, 4, {8});
  const Bytes original = Save(first, FMT_PCX), added = Save(second, FMT_PCX);
  const std::string path = TempPath("pages.dcx");
  for (const size_t largest_block : {60000, 3000}) {  // the second one short even of the usual buffers
    // The append turns this file into a DCX, so each round starts again from the plain PCX.
    WriteWholeFile(path, original);
    standin::LimitAllocationSize(largest_block);
    const int result = TR_SaveFile(path.c_str(), &second, FMT_PCX, 0, 0,
                                   SVF_OPTIMIZED_PALETTE | SVF_APPEND_PAGE, nullptr, nullptr);
    // Lifted before the checks, which need large blocks themselves to read and build whole files.
    standin::LimitAllocationSize(SIZE_MAX);
    EXPECT_EQ(result, SUCCESS) << largest_block;
    // The identifier and a table of 1024 offsets take 4 + 4096 = 4100 bytes. The old page
    // therefore moves along by 4100 and the new one follows it directly. Three numbers are written
    // here, so 4100 - 12 = 4088 zeros fill the table.
    EXPECT_EQ(ReadWholeFile(path), FileBuilder()
                                       .Little32({987654321, 4100, 4100 + std::ssize(original)})
                                       .Zeros(4088)
                                       .Add(original)
                                       .Add(added)
                                       .bytes);
  }
}

TEST(Dcx, AFailedAppendLeavesTheFirstPageReadable) {
  Bitmap first = RandomBitmap(300, 200, {8}), second = RandomBitmap(300, 200, {24});
  const Bytes original = Save(first, FMT_PCX);
  const std::string path = TempPath("pages.dcx");
  // Makes the first file call fail, then the second, and so on, until a save gets through without
  // reaching the call that was to fail.
  for (int n = 1;; ++n) {
    WriteWholeFile(path, original);
    standin::FailFileCall(n);
    const int result = TR_SaveFile(path.c_str(), &second, FMT_PCX, 0, 0, SVF_APPEND_PAGE, nullptr, nullptr);
    const bool failed = standin::FileCallFailed();
    // Disarmed before the page is loaded again, as loading makes file calls too.
    standin::FailFileCall(0);
    // Holds both ways: a failed call must be reported, and a save with none must succeed.
    EXPECT_EQ(result == SUCCESS, !failed) << "call " << n;
    EXPECT_TRUE(SamePicture(LoadPicture(path), PictureOf(first))) << "call " << n;
    if (!failed) break;
  }
}

}  // namespace
}  // namespace truv::test
