// The JPEG codec against other programs, and what only its insides can show.

#include <cmath>
#include <numbers>
#include <random>

#include "codec/jpeg/dct.h"
#include "codec/jpeg/encode_kernels.h"
#include "codec/jpeg/encoder.h"
#include "codec/jpeg/kernels.h"
#include "codec/jpeg/pixels.h"
#include "codec/row_delivery.h"
#include "tests/codec/jpeg_support.h"
#include "tests/standin/standin.h"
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

// An ICC profile of 30,000 bytes in 150 parts, each marked with its number and the count (ICC.1, annex B.4).
Bytes IccProfileParts() {
  constexpr int kParts = 150;
  Bytes parts;
  for (int i = 1; i <= kParts; ++i) {
    Bytes data = Join({Text({"ICC_PROFILE\0", 12}), {static_cast<uint8_t>(i), kParts}});
    for (int k = 0; k < 200; ++k) data.push_back(static_cast<uint8_t>(i * 7 + k));
    parts = Join({parts, Segment(0xE2, data)});
  }
  return parts;
}

Bytes Comments(int count) {
  Bytes comments;
  for (int i = 0; i < count; ++i) comments = Join({comments, Segment(0xFE, Text("a comment"))});
  return comments;
}

// A file may have any number of segments in front of its frame header; the walk over them ends with the
// file, since each segment takes at least four bytes.
TEST(JpegTools, ManySegmentsBeforeTheFrameKeepAFileReadable) {
  const Bytes plain = Through("cjpeg -sample 2x2", Ppm(Photograph(331, 250)));
  const size_t after_jfif = 4 + plain.at(4) * 256 + plain.at(5);
  ASSERT_EQ(plain.at(after_jfif + 1), 0xDB) << "the tables and the frame follow the JFIF segment";
  const std::string path = TempPath("plain.jpg"), many = TempPath("many.jpg");
  WriteWholeFile(path, plain);
  Bitmap expected;
  ASSERT_EQ(TR_LoadBitmap(path.c_str(), &expected, 0, ORDER_ANY), SUCCESS);
  EXPECT_TRUE(SamePicture(PictureOf(expected), Djpeg(plain), 5));
  const std::vector<Bytes> plain_rows = Decompress(plain, 331, 250).rows;
  ASSERT_EQ(plain_rows.size(), 250u);

  const auto with = [&](const Bytes& segments) {
    return Join({Slice(plain, 0, after_jfif), segments, Slice(plain, after_jfif, plain.size())});
  };
  Bytes empty_segments;
  for (int i = 0; i < 1'000'000; ++i) empty_segments.insert(empty_segments.end(), {0xFF, 0xEF, 0, 2});
  const std::pair<std::string, Bytes> cases[] = {
      {"an ICC profile", IccProfileParts()}, {"comments", Comments(150)}, {"empty segments", empty_segments}};
  for (const auto& [name, segments] : cases) {
    SCOPED_TRACE(name);
    const Bytes file = with(segments);
    WriteWholeFile(many, file);
    FileInfoRecord info;
    ASSERT_EQ(TR_FileInfo(many.c_str(), &info), SUCCESS);
    EXPECT_EQ(std::tuple(int{info.Format}, info.Width, info.Height, info.BitsPerPixel, info.SizeMem),
              std::tuple(FMT_JFIF, 331, 250, 24, 331 * 250 * 3));
    Bitmap loaded;
    ASSERT_EQ(TR_LoadBitmap(many.c_str(), &loaded, 0, ORDER_ANY), SUCCESS);
    EXPECT_TRUE(SamePicture(PictureOf(loaded), PictureOf(expected)));
    const Decoded decoded = Decompress(file, 331, 250);
    EXPECT_EQ(decoded.result, SUCCESS);
    EXPECT_EQ(decoded.rows, plain_rows);
    EXPECT_TRUE(SamePicture(Djpeg(file), Djpeg(plain)));
  }
  WriteWholeFile(many, with(IccProfileParts()));
  EXPECT_TRUE(SamePicture(ReadWithImageMagick(many), ReadWithImageMagick(path)));

  // Cut inside a part, after the last part, and after the frame header, before the scan.
  const Bytes front = Join({Slice(plain, 0, after_jfif), IccProfileParts()});
  const size_t frame = FindSegment(plain, 0xC0),
               frame_end = frame + 2 + plain.at(frame + 2) * 256 + plain.at(frame + 3);
  for (const Bytes& cut : {Slice(front, 0, after_jfif + 100 * 218 - 50), front,
                           Join({front, Slice(plain, after_jfif, frame_end - after_jfif)})}) {
    SCOPED_TRACE(cut.size());
    WriteWholeFile(many, cut);
    FileInfoRecord info;
    Bitmap loaded;
    const bool has_frame = cut.size() > front.size();
    EXPECT_EQ(TR_FileInfo(many.c_str(), &info), has_frame ? SUCCESS : ERR_UNKNOWN_FORMAT);
    if (has_frame) {
      EXPECT_EQ(std::pair(info.Width, info.Height), std::pair(331, 250));
    }
    EXPECT_LT(TR_LoadBitmap(many.c_str(), &loaded, 0, ORDER_ANY), 0);
  }
}

// A start refused while a run has had all its rows but is not ended leaves that run's file whole.
TEST(JpegTools, DjpegReadsAFileWhoseRunWentOnThroughASecondStart) {
  const Picture picture = Gradient(40, 48);
  Bitmap a = MakeBitmap(picture, {24, VIEW_TOP_DOWN}), b = MakeBitmap(Gradient(8, 16));
  Output first, second;
  ASSERT_EQ(Start(a, first, CMP_JFIF_2X2, 10), SUCCESS);
  GiveAllRows(a);
  EXPECT_EQ(Start(b, second, CMP_JFIF_2X2, 10), ERR_CODEC_BUSY);
  EXPECT_EQ(TR_EndCompressBuffer(), SUCCESS);
  const Picture theirs = Djpeg(first.bytes);
  EXPECT_TRUE(SamePicture(Shown(first.bytes), theirs, 5));
  EXPECT_LT(MeanDifference(theirs, picture), 1.5);
  EXPECT_TRUE(second.bytes.empty());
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

TEST(JpegTools, DjpegAndWeLeaveOutTheFrequenciesWithAStepOfZero) {
  Bytes steps = QuantTable(0, 2);
  steps[2] = steps[3] = 0;  // of coded places 1 and 2
  const Bytes huffman =
      Segment(0xC4, Join({EightBitCodes(0x00, {0, 8}), EightBitCodes(0x10, {0x00, 0x08, 0x01})}));
  // Up by 40 levels, with 200 and 1 in the two places; then down by 40, with -1.
  const Bytes scan = PackedBits(
      "00000001 10100000 00000001 11001000 00000010 1 00000000"
      "00000001 01011111 00000010 0 00000000");
  const Bytes file = Stream{16, 8, {0x11}, Segment(0xDB, steps), scan, huffman}.Build();
  const Picture ours = Shown(file);
  EXPECT_TRUE(SamePicture(ours, Djpeg(file)));
  EXPECT_TRUE(SamePicture(
      ours, Draw(16, 8, [](int x, int) { return x < 8 ? RGB(168, 168, 168) : RGB(128, 128, 128); })));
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

// The vector transforms take shortcuts where their values stay small, which must hold for any sample: so
// blocks at and near the extremes of 16 bits, and random ones, with the steps of 1 that keep most of
// every product and with random steps.
TEST(JpegTransforms, TheVectorCodeGivesThePlainCoefficientsForAnySamples) {
  std::minstd_rand random(11);
  jpeg::QuantTable ones, mixed;
  ones.fill(1);
  for (auto& step : mixed) step = 1 + random() % 255;
  const int16_t kEdges[] = {INT16_MIN, INT16_MIN + 31, -16384,         -32,      -1, 0, 31,
                            32,        16383,          INT16_MAX - 31, INT16_MAX};
  for (const jpeg::QuantTable& steps : {ones, mixed}) {
    const jpeg::Block reciprocals = jpeg::MakeReciprocals(steps);
    for (int round = 0; round < 3000; ++round) {
      jpeg::Block samples[2], plain[2];
      for (jpeg::Block& block : samples) {
        for (int16_t& sample : block) {
          sample = round % 3 == 0   ? kEdges[random() % std::size(kEdges)]
                   : round % 3 == 1 ? static_cast<int16_t>(random())
                                    : static_cast<int16_t>((random() % 256 - 128) * 128);
        }
      }
      for (int i = 0; i < 2; ++i) jpeg::ForwardDct8x8(samples[i].data(), 8, reciprocals, plain[i]);
      jpeg::Block sse2;
      const jpeg::BlockToTransform one[] = {{samples[0].data(), 8, &reciprocals, &sse2}};
      jpeg::ForwardDctSse2(one);
      ASSERT_EQ(sse2, plain[0]) << round;
#if TRUV_JPEG_AVX2
      if (jpeg::HasAvx2()) {
        jpeg::Block avx2[2];
        jpeg::ForwardDct8x8PairAvx2({samples[0].data(), 8, &reciprocals, &avx2[0]},
                                    {samples[1].data(), 8, &reciprocals, &avx2[1]});
        ASSERT_EQ(avx2[0], plain[0]) << round;
        ASSERT_EQ(avx2[1], plain[1]) << round;
      }
#endif
    }
  }
}

// The inverse transform as stored pictures were decoded: sums wrap at 16 bits, and each product is 2 x d x K
// / 32768 rounded, where a difference d of the first stage keeps a 17th bit (but for x3 - x5 in the column
// pass) and one of the second stage is cut to 16 bits and so is its double.
jpeg::Block ModelInverseDct(const jpeg::Block& coefficients) {
  using Line = std::array<int, 8>;
  const auto wrap = [](int64_t value) { return int{static_cast<int16_t>(value)}; };
  const auto product = [&](int64_t d, int k) { return wrap((2 * d * k + 0x4000) >> 15); };
  const auto cut_product = [&](int d, int k) { return wrap((wrap(2 * wrap(d)) * k + 0x4000) >> 15); };
  const auto transform = [&](const Line& x, bool column_pass) {
    const int a0 = wrap(x[0] + x[4]), a4 = wrap(x[0] - x[4]), a1 = wrap(x[1] + x[7]),
              a7 = product(x[1] - x[7], 0x7642), a2 = wrap(x[2] + x[6]), a6 = product(x[2] - x[6], 0x5A82),
              a3 = wrap(x[3] + x[5]), a5 = product(column_pass ? wrap(x[3] - x[5]) : x[3] - x[5], 0x30FC);
    const int b0 = wrap(a0 + a2), b2 = wrap(a0 - a2), e = wrap(a6 - a2), b4 = wrap(a4 + e), b6 = wrap(a4 - e),
              f = wrap(a5 - a3), g = wrap(a7 - a1), b7 = wrap(g + f), b5 = cut_product(g - f, 0x5A82),
              b1 = wrap(a1 + a3), b3 = cut_product(a1 - a3, 0x5A82);
    const int h = wrap(b5 - b1), m = wrap(b3 - b7);
    return Line{wrap(b0 + b1), wrap(b4 + b7), wrap(b6 + m),  wrap(b2 + h),
                wrap(b2 - h),  wrap(b6 - m),  wrap(b4 - b7), wrap(b0 - b1)};
  };
  jpeg::Block columns, samples;
  for (int u = 0; u < 8; ++u) {
    Line x;
    for (int v = 0; v < 8; ++v) x[v] = coefficients[8 * v + u];
    const Line o = transform(x, true);
    for (int v = 0; v < 8; ++v) columns[8 * v + u] = static_cast<int16_t>(o[v]);
  }
  for (int v = 0; v < 8; ++v) {
    Line x;
    for (int u = 0; u < 8; ++u) x[u] = columns[8 * v + u];
    const Line o = transform(x, false);
    for (int u = 0; u < 8; ++u)
      samples[8 * v + u] = static_cast<int16_t>(std::clamp(8 * o[u], -32768, 32767));
  }
  return samples;
}

TEST(JpegTransforms, KeepTheFirstStageDifferencesWhole) {
  jpeg::Block wide = {};  // column 0, and in it pairs of opposite values
  wide[8] = 30000, wide[56] = -30000, wide[16] = 25000, wide[48] = -25000, wide[24] = 20000,
  wide[40] = -20000;
  jpeg::Block in_rows = {};  // the same in row 0, whose differences exceed 16 bits in the row pass
  in_rows[1] = 30000, in_rows[7] = -30000, in_rows[3] = 20000, in_rows[5] = -20000;
  std::vector<jpeg::Block> blocks = {wide, in_rows};
  std::minstd_rand random(7);
  // Whole blocks, and blocks whose lower rows, right columns or both are zero, as most coded blocks are.
  for (const int range : {256, 4096, 65536}) {
    for (const int shape : {0, 1, 2, 3}) {
      for (int i = 0; i < 300; ++i) {
        jpeg::Block& block = blocks.emplace_back();
        for (int place = 0; place < 64; ++place) {
          const bool zero = (shape & 1 && place / 8 >= 4) || (shape & 2 && place % 8 >= 4);
          block[place] = zero ? 0 : static_cast<int16_t>(random() % range - range / 2);
        }
        if (i % 10 == 0) block[random() % 4 * 9] = i % 20 ? INT16_MIN : INT16_MAX;
      }
    }
  }
  for (const jpeg::Block& block : blocks) {
    const jpeg::Block expected = ModelInverseDct(block);
    jpeg::Block samples;
    jpeg::InverseDct8x8Plain(block, samples.data(), 8);
    ASSERT_EQ(samples, expected) << &block - blocks.data();
#ifdef __SSE2__
    jpeg::InverseDct8x8Sse2(block, samples.data(), 8);
    ASSERT_EQ(samples, expected) << "SSE2, " << &block - blocks.data();
#endif
#if TRUV_JPEG_AVX2
    if (!jpeg::HasAvx2()) continue;  // the decoder takes the SSE2 code there
    jpeg::InverseDct8x8Avx2(block, samples.data(), 8);
    ASSERT_EQ(samples, expected) << "AVX2, " << &block - blocks.data();
#endif
  }
}

TEST(JpegTransforms, RoundAsStoredPicturesExpect) {
  jpeg::Block samples;
  jpeg::InverseDct8x8({0, 100}, samples.data(), 8);
  EXPECT_EQ(std::vector(samples.end() - 8, samples.end()),
            (std::vector<int16_t>{800, 680, 448, 160, -160, -448, -680, -800}));
}

// A block with only its DC coefficient is 8 x dc in each of its samples, saturated, and nothing beside it
// in the rows changes.
TEST(JpegTransforms, FillAFlatBlockWithEightTimesItsDcSaturated) {
  constexpr int kStride = 11, kUntouched = 0x5A5A;
  for (const jpeg::Kernels kernels : {jpeg::Kernels::kPlain, jpeg::Kernels::kSse2}) {
    const ScopedValue kind(jpeg::g_widest_kernels, kernels);
    for (int dc = INT16_MIN; dc <= INT16_MAX; ++dc) {
      std::array<int16_t, 8 * kStride> samples;
      samples.fill(kUntouched);
      jpeg::InverseDctFlat(static_cast<int16_t>(dc), samples.data(), kStride);
      const int16_t expected = static_cast<int16_t>(std::clamp(8 * dc, -32768, 32767));
      for (int i = 0; i < 8 * kStride; ++i) {
        ASSERT_EQ(samples[i], i % kStride < 8 ? expected : kUntouched)
            << dc << ", kernels " << static_cast<int>(kernels);
      }
    }
  }
}

#ifdef __SSE2__
// A channel from the sum of half the luma level, in 1/128 level, and the chroma term, taken whole: 0 below 0
// and 255 from 32768 on, and in between twice its high byte, or sampled 1x2 every level, the sum over 128.
uint8_t ModelChannel(int16_t luma, int16_t term, bool every_level) {
  const int sum = ((luma + 32768) >> 1) + term;
  if (sum < 0 || sum >= 32768) return sum < 0 ? 0 : 255;
  return every_level ? sum >> 7 : 2 * (sum >> 8);
}

// Every term with lumas at the ends and at a step, and every luma with terms there.
TEST(JpegKernels, TheVectorColorsSaturateAsThePlainCodeForEveryTermAndLuma) {
  const int16_t edges[] = {-32768, -32767, -257, 0, 255, 16383, 32766, 32767};
  std::vector<int16_t> luma, first;
  for (int value = -32768; value < 32768; ++value) {
    for (const int16_t edge : edges) {
      luma.insert(luma.end(), {edge, static_cast<int16_t>(value)});
      first.insert(first.end(), {static_cast<int16_t>(value), edge});
    }
  }
  std::vector<int16_t> second(first.size()), third(first.size());
  std::rotate_copy(first.begin(), first.begin() + 1, first.end(), second.begin());
  std::ranges::transform(first, third.begin(), [](int16_t term) { return static_cast<int16_t>(~term); });
  const int width = static_cast<int>(luma.size());
  std::vector<decltype(&jpeg::MakeColorsSse2)> kernels = {jpeg::MakeColorsSse2};
#if TRUV_JPEG_AVX2
  if (jpeg::HasAvx2()) kernels.push_back(jpeg::MakeColorsAvx2);
#endif
  for (const auto make_colors : kernels) {
    for (const bool every_level : {false, true}) {
      const jpeg::ColorLine line = {luma.data(),
                                    first.data(),
                                    second.data(),
                                    third.data(),
                                    width,
                                    0,
                                    static_cast<int16_t>(every_level ? 0x1FF : 0x1FE)};
      for (const int bytes_per_pixel : {3, 4}) {
        Bytes pixels(bytes_per_pixel * width), expected;
        ASSERT_EQ(make_colors(line, bytes_per_pixel, pixels.data()), width);
        for (int x = 0; x < width; ++x) {
          expected.insert(expected.end(), {ModelChannel(luma[x], first[x], every_level),
                                           ModelChannel(luma[x], second[x], every_level),
                                           ModelChannel(luma[x], third[x], every_level)});
          if (bytes_per_pixel == 4) expected.push_back(0);
        }
        const auto x = (std::ranges::mismatch(pixels, expected).in1 - pixels.begin()) / bytes_per_pixel;
        EXPECT_EQ(x, width) << bytes_per_pixel << " bytes, luma " << luma[x] << ", terms " << first[x] << ", "
                            << second[x] << ", " << third[x];
      }
    }
  }
}
#endif

#ifdef __SSE2__
// With c a chroma sample's top ten bits, in quarter levels: blue trunc(64 + 1.77 x 32 c) and green
// trunc(64 - 0.3437 x 32 c) of Cb, green trunc(-0.7143 x 32 c) and red trunc(64 + 1.40199995 x 32 c) of Cr.
TEST(JpegKernels, TheVectorChromaTermsAreThoseOfTheTablesForEverySample) {
  constexpr int kCount = 65536;
  std::vector<int16_t> cb(kCount), cr(kCount), red(kCount), green(kCount), blue(kCount);
  for (int i = 0; i < kCount; ++i) {
    cb[i] = static_cast<int16_t>(i);
    cr[i] = static_cast<int16_t>(i * 40503);  // every sample again, in another order
  }
  std::vector<decltype(&jpeg::MakeChromaTermsSse2)> kernels = {jpeg::MakeChromaTermsSse2};
#if TRUV_JPEG_AVX2
  if (jpeg::HasAvx2()) kernels.push_back(jpeg::MakeChromaTermsAvx2);
#endif
  for (const auto make_terms : kernels) {
    ASSERT_EQ(make_terms(cb.data(), cr.data(), kCount, red.data(), green.data(), blue.data()), kCount);
    for (int i = 0; i < kCount; ++i) {
      const int64_t of_cb = cb[i] >> 6, of_cr = cr[i] >> 6;  // C++ divides toward zero
      const std::array expected = {(640'000'000 + 448'639'984 * of_cr) / 10'000'000,
                                   (640'000 - 109'984 * of_cb) / 10'000 + -228'576 * of_cr / 10'000,
                                   (6'400 + 5'664 * of_cb) / 100};
      ASSERT_EQ((std::array<int64_t, 3>{red[i], green[i], blue[i]}), expected) << cb[i] << ", " << cr[i];
    }
  }
}
#endif

// Decodes a file with the plain code, then with the SSE2 kernels, then with the widest that the processor
// has.
std::array<Decoded, 3> EveryWay(const Bytes& file, int width, int height, DecodeOptions options) {
  const auto with = [&](jpeg::Kernels kernels) {
    const ScopedValue widest(jpeg::g_widest_kernels, kernels);
    return Decompress(file, width, height, options);
  };
  return {with(jpeg::Kernels::kPlain), with(jpeg::Kernels::kSse2), with(jpeg::Kernels::kAvx2)};
}

// Pictures of many sizes, in every sampling, grey and in colour, with restarts, at half height, with a stamp
// and damaged, come out byte for byte as the plain code makes them, at every depth and in both orders.
TEST(JpegKernels, TheVectorCodeGivesThePlainCodesBytes) {
  std::minstd_rand random(3);
  const std::string stamped = TempPath("stamped");
  int files = 0;
  for (const auto& [width, height] :
       {std::pair(1, 1), {5, 3}, {16, 16}, {17, 9}, {31, 33}, {67, 40}, {130, 21}}) {
    const Bitmap source = RandomBitmap(width, height, {24, VIEW_TOP_DOWN}, random());
    Bitmap smooth = MakeBitmap(Photograph(width, height), {24, VIEW_TOP_DOWN});
    const Bytes ppm = Ppm(random() % 2 ? Photograph(width, height) : PictureOf(const_cast<Bitmap&>(source)));
    std::vector<Bytes> cases = {Through("cjpeg -sample 1x1", ppm),
                                Through("cjpeg -sample 4x1", ppm),
                                Through("cjpeg -sample 1x2", ppm),
                                Through("cjpeg -sample 2x2 -restart 1B", ppm),
                                Through("cjpeg -grayscale", ppm),
                                Compress(Photograph(width, height), CMP_JFIF_2X1, 20),
                                Compress(GrayBitmap(Photograph(width, height)), CMP_JFIF_2X2, 30).bytes};
    if (height > 1) cases.push_back(Compress(Photograph(width, height), CMP_OWN, 150));  // at half height
    ASSERT_EQ(TR_CompressBitmapWithStamp(&smooth, stamped.c_str(), CMP_OWN, 30, 6, 4, 24, 0), SUCCESS);
    cases.push_back(ReadWholeFile(stamped));
    Bytes damaged = Compress(Photograph(width, height), CMP_JFIF_1X1, 5);
    for (int i = 0; i < 4; ++i) damaged[damaged.size() / 2 + random() % (damaged.size() / 2 - 2)] = random();
    cases.push_back(damaged);
    for (const Bytes& file : cases) {
      ++files;
      for (const DecodeOptions options :
           {DecodeOptions{24, ORDER_RGB}, {24, ORDER_BGR, 4}, {32, ORDER_BGR}, {8}}) {
        for (const auto& [wanted_width, wanted_height] :
             {std::pair(width, height), {2 * width + 1, height / 2 + 1}}) {
          const auto [plain, sse2, widest] = EveryWay(file, wanted_width, wanted_height, options);
          for (const Decoded* fast : {&sse2, &widest}) {
            ASSERT_EQ(fast->result, plain.result) << files << ", " << width << " x " << height;
            ASSERT_EQ(fast->rows, plain.rows)
                << files << ", " << width << " x " << height << ", " << options.bpp;
          }
        }
      }
    }
  }
}

// No call can bring this first state back.
TEST(JpegDecompress, WithoutACallbackLineSettingRowsComeAsTheyAreDecoded) {
  const ScopedValue unset(g_callback_lines, 0);
  const Bytes file = Compress(Gradient(8, 40), CMP_JFIF_2X2, 10);
  EXPECT_EQ(Decompress(file, 8, 40).batches, (std::vector{16, 16, 8}));
  EXPECT_EQ(Decompress(file, 8, 20).batches, (std::vector{8, 8, 4}));
  EXPECT_EQ(Decompress(file, 8, 41).batches, std::vector(41, 1));
}

// Rows that go into a bitmap's memory unchanged are decoded in their places there: the load does without the
// batch that a callback gets, which for this picture is 32 rows of 6,000 bytes. On disk they are copied.
TEST(JpegLoad, RowsThatNeedNoChangeAreDecodedInTheirPlacesInMemory) {
  const std::string path = TempPath("in_place.jpg");
  WriteWholeFile(path, Compress(Photograph(2000, 64), CMP_JFIF_2X2, 30));
  for (const standin::System system : {standin::System::kWindowsNt, standin::System::kWin32sLowMemory}) {
    standin::SetSystem(system);
    const auto load = [&](LoadRowCallback callback) {
      standin::ResetPeakBytes();
      const int64_t before = standin::Live().bytes;
      Bitmap bitmap;
      EXPECT_EQ(
          TR_LoadFile(path.c_str(), &bitmap, 0, ORDER_ANY, LOAD_ALLOCATE | LOAD_STORE, callback, nullptr),
          SUCCESS);
      return std::pair(standin::PeakBytes() - before, PictureOf(bitmap));
    };
    const auto [gathered, through_callback] = load([](BitmapHandle*, void*, int, void*) { return SUCCESS; });
    const auto [in_place, stored] = load(nullptr);
    EXPECT_TRUE(SamePicture(stored, through_callback));
    if (system == standin::System::kWindowsNt) {
      EXPECT_GE(gathered - in_place, 32 * 6000);
    }
  }
}

}  // namespace
}  // namespace truv::test
