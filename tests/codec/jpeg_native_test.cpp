// The JPEG codec against other programs, and what only its insides can show.

#include <cmath>
#include <numbers>
#include <random>

#include "codec/jpeg/dct.h"
#include "codec/jpeg/encoder.h"
#include "codec/row_delivery.h"
#include "tests/codec/jpeg_support.h"
#include "tests/support/tools.h"

namespace truv::test {
namespace {

// Runs a filter from one file's bytes to another's.
Bytes Through(const std::string& command, const Bytes& input) {
  const std::string in = TempPath("tool.in"), out = TempPath("tool.out");
  WriteWholeFile(in, input);
  EXPECT_TRUE(RunTool("(" + command + ") <" + in + " >" + out));
  return ReadWholeFile(out);
}

Bytes Ppm(const Picture& picture) {
  Bytes file = Text("P6 " + std::to_string(picture.width) + " " + std::to_string(picture.height) + " 255\n");
  for (const COLORREF pixel : picture.pixels) {
    file.insert(file.end(), {GetRValue(pixel), GetGValue(pixel), GetBValue(pixel)});
  }
  return file;
}

// It fails on a warning too.
Picture Djpeg(const Bytes& file) { return Shown(Through("djpeg -nosmooth -bmp", file)); }

TEST(JpegTools, WeDecodeWhatCjpegWrites) {
  for (const std::string options : {"-sample 1x1", "-sample 2x1", "-sample 2x2 -optimize", "-sample 4x1",
                                    "-sample 1x2", "-grayscale", "-grayscale -sample 2x2", "-restart 1",
                                    "-restart 1B -quality 100", "-restart 5B -quality 10 -baseline"}) {
    for (const auto& [width, height] : {std::pair(1, 1), {7, 17}, {32, 16}, {331, 250}}) {
      const Bytes file = Through("cjpeg " + options, Ppm(Photograph(width, height)));
      const Picture ours = Shown(file), theirs = Djpeg(file);
      EXPECT_TRUE(SamePicture(ours, theirs, 5)) << options << ", width " << width;
      EXPECT_LT(MeanDifference(ours, theirs), 1.5) << options << ", width " << width;
    }
  }
}

// As cameras write them: an Exif segment with a thumbnail, which is a JPEG stream of its own, in front of the
// picture's tables, instead of the JFIF segment or before it.
TEST(JpegTools, WeDecodeCjpegFilesWithExifInFront) {
  const Bytes picture = Through("cjpeg -sample 2x2", Ppm(Photograph(331, 250)));
  const Bytes thumbnail = Through("cjpeg -sample 1x1 -quality 95", Ppm(Photograph(160, 120)));
  ASSERT_GT(thumbnail.size(), 2000u);  // the frame header lies past the first block that a probe reads
  // A little-endian TIFF header whose one directory is empty.
  const Bytes data =
      Join({Text({"Exif\0\0", 6}), {'I', 'I', 42, 0, 8, 0, 0, 0, 0, 0, 0, 0, 0, 0}, thumbnail});
  const Bytes exif =
      Join({{0xFF, 0xE1, static_cast<uint8_t>((data.size() + 2) >> 8), static_cast<uint8_t>(data.size() + 2)},
            data});
  const size_t after_jfif = 4 + picture.at(4) * 256 + picture.at(5);
  for (const Bytes& file : {Join({Slice(picture, 0, 2), exif, Slice(picture, after_jfif, picture.size())}),
                            Join({Slice(picture, 0, 2), exif, Slice(picture, 2, picture.size())})}) {
    FileInfoRecord info;
    ASSERT_EQ(TR_FileInfoMemory(file.data(), &info, static_cast<LONG>(file.size())), SUCCESS);
    EXPECT_EQ(std::tuple(int{info.Format}, info.Width, info.Height), std::tuple(FMT_JFIF, 331, 250));
    const Picture ours = Shown(file), theirs = Djpeg(file);
    EXPECT_TRUE(SamePicture(ours, theirs, 5));
    EXPECT_LT(MeanDifference(ours, theirs), 1.5);
  }
}

// Noise at the finest steps has the longest codes and many stuffed bytes, and fills every buffer.
TEST(JpegTools, DenseDataCrossesBufferBoundariesBothWays) {
  std::minstd_rand random(1);
  const Picture noise = Draw(300, 200, [&](int, int) { return random() & 0xFFFFFF; });
  for (const Bytes& file :
       {Through("cjpeg -quality 100 -sample 1x1", Ppm(noise)), Compress(noise, CMP_JFIF_1X1, 1)}) {
    EXPECT_GT(file.size(), 100'000u);
    EXPECT_TRUE(SamePicture(Shown(file), Djpeg(file), 5));
    EXPECT_LT(MeanDifference(Shown(file), noise), 1.5);
  }
}

TEST(JpegTools, WeRefuseWhatWeCannotDecode) {
  for (const std::string command :
       {"cjpeg -progressive", "cjpeg -arithmetic", "cjpeg -rgb", "convert - -colorspace CMYK jpg:-"}) {
    Bitmap bitmap;
    EXPECT_EQ(Load(Through(command, Ppm(Photograph(20, 20))), bitmap), ERR_UNKNOWN_FORMAT) << command;
  }
}

TEST(JpegTools, DjpegFindsOurFilesAsGoodAsCjpegs) {
  const Picture picture = Photograph(101, 75);
  Bitmap gray = GrayBitmap(picture);
  const std::tuple<std::string, Picture, Bytes> cases[] = {
      {"-sample 1x1", picture, Compress(picture, CMP_JFIF_1X1, 25)},
      {"-sample 2x1", picture, Compress(picture, CMP_JFIF_2X1, 25)},
      {"-sample 2x2", picture, Compress(picture, CMP_JFIF_2X2, 25)},
      {"-grayscale", PictureOf(gray), Compress(GrayBitmap(picture), CMP_JFIF_1X1, 25).bytes}};
  for (const auto& [options, source, ours] : cases) {
    const Bytes theirs = Through("cjpeg -quality 75 " + options, Ppm(source));
    EXPECT_LT(MeanDifference(Djpeg(ours), source), MeanDifference(Djpeg(theirs), source) * 1.05) << options;
    EXPECT_LT(ours.size(), theirs.size() * 1.05) << options;
  }
}

// Edge MCUs are padded, and a row of one MCU has the DC differences of one block only.
TEST(JpegTools, DjpegReadsOurFilesOfEverySizeAsWeDo) {
  for (const int type : {CMP_JFIF_1X1, CMP_JFIF_2X1, CMP_JFIF_2X2}) {
    for (const bool gray : {false, true}) {
      for (const auto& [width, height] : {std::pair(1, 1), {7, 17}, {17, 9}, {33, 16}}) {
        SCOPED_TRACE(testing::Message() << "type " << type << ", gray " << gray << ", width " << width);
        const Picture picture = Photograph(width, height);
        const Bytes file =
            Compress(gray ? GrayBitmap(picture) : MakeBitmap(picture, {24, VIEW_TOP_DOWN}), type, 30).bytes;
        const Picture ours = Shown(file), theirs = Djpeg(file);
        EXPECT_TRUE(SamePicture(ours, theirs, 5));
        EXPECT_LT(MeanDifference(ours, theirs), 1.5);
      }
    }
  }
}

TEST(JpegTools, AnInterlacedGifIsCompressedInPictureOrder) {
  const std::string path = TempPath("interlaced");
  WriteWholeFile(path, Through("convert - -interlace GIF gif:-", Ppm(Gradient(30, 40))));
  ASSERT_EQ(TR_CompressGIF(path.c_str(), path.c_str(), CMP_JFIF_1X1, 2, 0), SUCCESS);
  EXPECT_LT(MeanDifference(Djpeg(ReadWholeFile(path)), Gradient(30, 40)), 3);
}

// The weight of sample `x` in frequency `u` of the exact transform (T.81 A.3.3), places counted row by row.
double Basis(int u, int x) {
  const auto along = [](int k, int n) {
    return std::cos((2 * n + 1) * k * std::numbers::pi / 16) * (k ? 0.5 : std::sqrt(0.125));
  };
  return along(u / 8, x / 8) * along(u % 8, x % 8);
}

// The blocks of pure black and white that give each coefficient its greatest size must not overflow.
TEST(JpegTools, ImageMagickShowsABottomUpTiffWithAnEmptyLastStripUpright) {
  const Bytes file = Compress(MakeBitmap(Gradient(100, 27), {24, VIEW_BOTTOM_UP}), CMP_OWN, 5).bytes;
  const std::string path = TempPath("upright.tif");
  WriteWholeFile(path, file);
  ASSERT_EQ(TR_DecompressTIF(path.c_str(), path.c_str(), 8), SUCCESS);
  const Bytes shown = Through("convert -regard-warnings tiff:- -auto-orient bmp3:-", ReadWholeFile(path));
  EXPECT_TRUE(SamePicture(Shown(shown), Shown(file)));
}

// The vector kernels stand in for the plain code, which defines the bytes. Random channel values reach every
// table entry, and the sizes every edge of an MCU.
TEST(JpegEncoderKernels, WriteTheBytesOfThePlainCode) {
  const auto both_ways = [](const std::function<Bytes()>& compress) {
    std::vector<Bytes> made;
    for (const jpeg::Kernels kernels : {jpeg::Kernels::kPlain, jpeg::Kernels::kSse2, jpeg::Kernels::kAvx2}) {
      const ScopedValue widest(jpeg::g_widest_kernels, kernels);
      made.push_back(compress());
    }
    return std::tuple(made[0], made[1], made[2]);
  };
  std::minstd_rand random(7);
  int custom[64];
  for (int& step : custom) step = 1 + random() % 40;
  const std::pair<int, int> kSizes[] = {{1, 1},  {2, 1},   {15, 3},  {16, 16},
                                        {17, 9}, {31, 33}, {48, 17}, {77, 40}};
  const Layout kLayouts[] = {{16, VIEW_TOP_DOWN, ORDER_BGR},
                             {16, VIEW_BOTTOM_UP, ORDER_RGB},
                             {24, VIEW_TOP_DOWN, ORDER_BGR},
                             {24, VIEW_BOTTOM_UP, ORDER_RGB},
                             {32, VIEW_BOTTOM_UP, ORDER_BGR},
                             {32, VIEW_TOP_DOWN, ORDER_RGB},
                             {8}};
  // The own format's qualities choose each sampling and half-height rows.
  const std::pair<int, int> kRuns[] = {{CMP_OWN, 3},        {CMP_OWN, 20},          {CMP_OWN, 60},
                                       {CMP_OWN, 150},      {CMP_OWN, QF_PRESET_8}, {CMP_JFIF_1X1, 2},
                                       {CMP_TIFJ_1X1, 90},  {CMP_JFIF_2X2, 25},     {CMP_TIFJ_2X2, 255},
                                       {CMP_JFIF_2X1, 200}, {CMP_TIFJ_2X1, 10}};
  unsigned seed = 1;
  for (const bool with_custom_table : {false, true}) {
    TR_LoadCustomQTable(with_custom_table ? custom : nullptr);
    for (const auto& [width, height] : kSizes) {
      for (const Layout& layout : kLayouts) {
        for (const auto& [type, quality] : kRuns) {
          const bool half_height = type == CMP_OWN && (quality > 100 || quality <= QF_PRESET_7);
          if (half_height && height < 2 && layout.bpp != 8) continue;  // no row to code
          const auto picture = [&] {
            Bitmap colors = RandomBitmap(width, height, layout.bpp == 8 ? Layout{24} : layout, seed);
            return layout.bpp == 8 ? GrayBitmap(PictureOf(colors)) : std::move(colors);
          };
          const auto [plain, sse2, avx2] =
              both_ways([&] { return Compress(picture(), type, quality).bytes; });
          ASSERT_TRUE(sse2 == plain && avx2 == plain)
              << layout << ", " << width << " x " << height << ", type " << type << ", quality " << quality
              << (with_custom_table ? ", custom table" : "");
          ++seed;
        }
      }
    }
  }
  TR_LoadCustomQTable(nullptr);

  // Stamps, and rows that come through the save road.
  Bitmap photograph = MakeBitmap(Photograph(203, 97), {24, VIEW_BOTTOM_UP, ORDER_RGB});
  const std::string path = TempPath("kernels.cmp");
  for (const int type : {CMP_OWN, CMP_JFIF_2X2}) {
    const auto [plain, sse2, avx2] = both_ways([&] {
      EXPECT_EQ(TR_CompressBitmapWithStamp(&photograph, path.c_str(), type, 50, 40, 20, 24, 0), SUCCESS);
      return ReadWholeFile(path);
    });
    EXPECT_TRUE(sse2 == plain && avx2 == plain) << "type " << type;
  }
  for (const int format : {FMT_JFIF, FMT_JFIF_2X1, FMT_JFIF_2X2, FMT_TIFF_JPEG}) {
    const auto [plain, sse2, avx2] = both_ways([&] {
      EXPECT_EQ(TR_SaveBitmap(path.c_str(), &photograph, format, 0, 75), SUCCESS);
      return ReadWholeFile(path);
    });
    EXPECT_TRUE(sse2 == plain && avx2 == plain) << "format " << format;
  }
}

TEST(JpegTransforms, StayCloseToTheExactOnesOnExtremeBlocks) {
  jpeg::QuantTable steps;
  steps.fill(1);
  const jpeg::Block reciprocals = jpeg::MakeReciprocals(steps);
  for (int pattern = 0; pattern < 128; ++pattern) {
    jpeg::Block samples, coefficients, scaled, back;
    for (int x = 0; x < 64; ++x) samples[x] = ((Basis(pattern / 2, x) > 0) == pattern % 2 ? 127 : -128) * 128;
    jpeg::ForwardDct8x8(samples.data(), 8, reciprocals, coefficients);
    for (const jpeg::Dequantizer by : jpeg::MakeDequantizers(steps)) {
      double exact = 0;
      for (int x = 0; x < 64; ++x) exact += samples[x] / 128 * Basis(by.place, x);
      ASSERT_NEAR(coefficients[by.place], exact, 2) << pattern;
      scaled[by.place] = jpeg::Dequantize(std::lround(exact), by);
    }
    jpeg::InverseDct8x8(scaled, back.data(), 8);
    for (int x = 0; x < 64; ++x) ASSERT_NEAR(back[x] / 256.0, samples[x] / 128, 2) << pattern;
  }
}

TEST(JpegTransforms, RoundAsStoredPicturesExpect) {
  jpeg::Block samples;
  jpeg::InverseDct8x8({0, 100}, samples.data(), 8);
  EXPECT_EQ(std::vector(samples.end() - 8, samples.end()),
            (std::vector<int16_t>{800, 680, 448, 160, -160, -448, -680, -800}));
}

// No call can bring this first state back.
TEST(JpegDecompress, WithoutACallbackLineSettingRowsComeAsTheyAreDecoded) {
  const ScopedValue unset(g_callback_lines, 0);
  const Bytes file = Compress(Gradient(8, 40), CMP_JFIF_2X2, 10);
  EXPECT_EQ(Decompress(file, 8, 40).batches, (std::vector{16, 16, 8}));
  EXPECT_EQ(Decompress(file, 8, 20).batches, (std::vector{8, 8, 4}));
  EXPECT_EQ(Decompress(file, 8, 41).batches, std::vector(41, 1));
}

}  // namespace
}  // namespace truv::test
