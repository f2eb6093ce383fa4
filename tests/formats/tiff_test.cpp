// TIFF, against files built by hand from TIFF 6.0.

#include <numeric>

#include "tests/formats/tiff_files.h"

namespace truv::test {
namespace {

// The result and the log are checked apart: when a load fails, the log still holds the rows handed
// over before the failure.
int Stream(const Bytes& file, RowLog& log) {
  Bitmap bitmap;
  return TR_LoadMemory(file.data(), &bitmap, 0, ORDER_ANY, 0, RowLog::Callback, &log,
                       static_cast<LONG>(file.size()));
}

// Reads a little-endian number by recursion: the lowest byte, then the rest shifted up by 8. The
// bytes 0x34 0x12 give 0x34 | 0x12 << 8 = 0x1234. Size 0 ends it, and at() throws if the number
// runs past the end of the file.
size_t Number(const Bytes& file, size_t at, int size) {
  return size == 0 ? 0 : file.at(at) | Number(file, at + 1, size - 1) << 8;
}

// The offset of the link to the next directory: it follows a count of two bytes and entries of 12
// bytes each. A directory at 8 with 15 entries has its link at 8 + 2 + 180 = 190.
size_t LinkOf(const Bytes& file, size_t directory) { return directory + 2 + 12 * Number(file, directory, 2); }

// Page n is 10 n pixels wide.
Bytes Pages(const std::string& path, int count) {
  // Saving appends, so a file left at this path would add its own pages in front.
  std::remove(path.c_str());
  for (int page = 1; page <= count; ++page) {
    Bitmap bitmap = RandomBitmap(10 * page, 9, {8});
    // Odd pages are saved with compression 1, which is LZW, and even ones with 0, uncompressed.
    // The width tells a test which page it was given.
    EXPECT_EQ(TR_SaveMultiTIFBitmap(path.c_str(), &bitmap, 8, page % 2), SUCCESS);
  }
  const Bytes file = ReadWholeFile(path);
  EXPECT_TRUE(EndsEveryLzwStrip(file));
  return file;
}

TEST(Tiff, DecodesEveryKindOfStripInBothByteOrders) {
  const Tags cmyk = {{kWidth, {1}}, {kSamples, {4}}, {kPhotometric, {5}}};
  // merge() moves over only the keys that `more` lacks, so the tags of a case win over the shared
  // ones. Both are taken by value, which leaves the shared sets as they are.
  const auto with = [](Tags tags, Tags more) { return more.merge(tags), more; };
  const Tags predicted = {{kLength, {1}}, {kCompression, {kLzw}}, {kPredictor, {2}}};
  const struct {
    const char* name;
    Tags tags;
    // In "PackBits inks", 3 copies the next four bytes and 253 repeats a zero 257 - 253 = 4 times.
    // Inks 10, 20, 250 and 30 give 255 - 10 - 30 = 215, 255 - 20 - 30 = 205 and, held at zero, 255
    // - 250 - 30. In "predicted 5-5-5", the difference 0x0C41 is 3, 2 and 1, added to three fields
    // of 31; each wraps by itself to 2, 1 and 0, which is 0x0820.
    std::vector<Bytes> strips, rows;
    // A case that fails lists the rows delivered before the error. A damaged fax strip is no
    // failure: both rows of the second strip come out as zeros, even the one whose codes are
    // whole, and the third strip is read as usual.
    int result = SUCCESS;
  } cases[] = {
      {"one strip, wrong size", {{kByteCounts, {1}}}, {{1, 2, 3, 4}}, {{1, 2}, {3, 4}}},
      {"no sizes", {{kByteCounts, {}}, {kRowsPerStrip, {1}}}, {{1, 2, 9}, {3, 4}}, {{1, 2}, {3, 4}}},
      {"sizes alone", {{kOffsets, {10, 8}}}, {{3, 4}, {1, 2}}, {{1, 2}, {3, 4}}},
      {"padded strips", {{kRowsPerStrip, {1}}}, {{1, 2, 9}, {3, 4, 9}}, {{1, 2}, {3, 4}}},
      {"strip missing", {{kLength, {3}}, {kRowsPerStrip, {1}}}, {{1, 2}, {3, 4}}, {{1, 2}, {3, 4}}, ERR_READ},
      {"strip outside", {{kOffsets, {8, 9999}}}, {{1, 2}, {3, 4}}, {{1, 2}}, ERR_READ},
      {"low bit first", {{kFillOrder, {2}}}, {{0x80, 0x40, 0xC0, 0x20}}, {{1, 2}, {3, 4}}},
      {"12 bits", {{kBits, {12}}, {kWidth, {1}}}, {{0x0A, 0x0A, 0xFF, 0xFF}}, {{0xA0}, {255}}},
      {"5-5-5", {{kBits, {5, 5, 5}}, {kWidth, {1}}, {kPhotometric, {2}}}, {{1, 2, 3, 4}}, {{1, 2}, {3, 4}}},
      {"planes",
       {{kSamples, {3}}, {kWidth, {1}}, {kPlanar, {2}}},
       {{1, 4}, {2, 5}, {3, 6}},
       {{1, 2, 3}, {4, 5, 6}}},
      {"PackBits", {{kCompression, {kPackBits}}}, {{128, 255, 7}, {1, 3, 4}}, {{7, 7}, {3, 4}}},
      {"PackBits inks",
       with(cmyk, {{kCompression, {kPackBits}}}),
       {{3, 10, 20, 250, 30, 253, 0}},
       {{215, 205, 0, 0}, {255, 255, 255, 0}}},
      {"a string and its own first byte",
       {{kCompression, {kLzw}}},
       {LzwCodes({256, 256, 7, 258, 8, 257})},
       {{7, 7}, {7, 8}}},
      {"LZW ends early", {{kCompression, {kLzw}}}, {LzwCodes({256, 1, 2, 257, 3, 4})}, {{1, 2}}, ERR_READ},
      {"LZW starts with a string", {{kCompression, {kLzw}}}, {LzwCodes({256, 300, 1, 2, 3})}, {}, ERR_READ},
      {"5-5-5 LZW",
       {{kBits, {5, 5, 5}}, {kWidth, {1}}, {kPhotometric, {2}}, {kCompression, {kLzw}}},
       {LzwCodes({256, 1, 2, 3, 4, 257})},
       {{1, 2}, {3, 4}}},
      {"predicted grey",
       with(predicted, {{kWidth, {4}}}),
       {LzwCodes({256, 10, 1, 1, 255})},
       {{10, 11, 12, 11}}},
      {"predicted 5-5-5",
       with(predicted, {{kBits, {16}}, {kPhotometric, {2}}}),
       {LzwCodes({256, 0xFF, 0x7F, 0x41, 0x0C})},
       {{0xFF, 0x7F, 0x20, 0x08}}},
      {"predicted alpha",
       with(predicted, {{kSamples, {4}}, {kPhotometric, {2}}}),
       {LzwCodes({256, 1, 2, 3, 4, 1, 1, 1, 1})},
       {{1, 2, 3, 4, 2, 3, 4, 5}}},
      // 0x78 is two white pixels and three black ones, 0x8C three and two; no code starts with 16 zeros.
      {"damaged Modified Huffman",
       {{kWidth, {5}}, {kLength, {5}}, {kCompression, {2}}, {kPhotometric, {0}}, {kRowsPerStrip, {2}}},
       {{0x78, 0x8C}, {0x78, 0, 0, 0}, {0x8C}},
       {{0x38}, {0x18}, {0}, {0}, {0x18}}},
      // Fax strips are read from the low bit for any FillOrder but 1. The codes are those of the first row
      // above, after an EOL for T.4.
      {"Modified Huffman from the low bit",
       {{kWidth, {5}}, {kLength, {1}}, {kCompression, {2}}, {kFillOrder, {0}}},
       {{0x1E}},
       {{0x38}}},
      {"T.4 from the low bit",
       {{kWidth, {5}}, {kLength, {1}}, {kCompression, {3}}, {kFillOrder, {3}}},
       {{0x00, 0xE8, 0x01}},
       {{0x38}}},
      {"Modified Huffman cut off",
       {{kWidth, {5}}, {kLength, {4}}, {kCompression, {2}}, {kRowsPerStrip, {1}}},
       {{0x78}, {0x8C}},
       {{0x38}, {0x18}},
       ERR_FAX_NO_DATA},
  };
  for (const auto& test : cases) {
    // The same tags and strips must give the same rows and the same result in either byte order.
    for (const bool big_endian : {false, true}) {
      RowLog log;
      EXPECT_EQ(Stream(Tiff(test.tags, test.strips, big_endian), log), test.result) << test.name;
      EXPECT_EQ(log.rows, test.rows) << test.name;
    }
  }
}

// Earlier versions of this library wrote one strip with no size, whose codes went on to 13 bits. Those of
// noise fill the table soonest and ride it longest; they also end soon after it fills.
TEST(Tiff, DecodesThirteenBitCodesInBothBitOrders) {
  uint32_t seed = 1;
  const auto noise = [&](size_t size) {
    Bytes bytes(size);
    // The seed is fixed, so each run sees the same noise. The byte comes from bits 23 to 30,
    // because the low bits of such a generator repeat after a short period.
    for (uint8_t& byte : bytes) byte = static_cast<uint8_t>((seed = seed * 1103515245 + 12345) >> 23);
    return bytes;
  };
  std::vector<std::pair<int, Bytes>> images = {{200, noise(200 * 300)}};
  Bytes smooth(500 * 120);
  // The sum reaches 166 + 119 + 6 = 291, so it wraps past 255 near the lower right corner.
  for (size_t i = 0; i < smooth.size(); ++i) smooth[i] = static_cast<uint8_t>(i % 500 / 3 + i / 500 + i % 7);
  images.emplace_back(500, smooth);
  // New strings start at code 258, so 4096 - 258 = 3838 of them fill the 12-bit codes. Noise
  // defines nearly one for each byte, so these sizes, each a single row, end shortly before, at
  // and after that point.
  for (int size = 3750; size <= 4200; size += 10) images.emplace_back(size, noise(size));

  for (const auto& [width, pixels] : images) {
    const std::vector<int> codes = ThirteenBitCodes(pixels);
    const int height = static_cast<int>(pixels.size()) / width;
    for (const bool older_kind : {false, true}) {
      // An empty list leaves the tag out, so the strip has no byte count, as in the files
      // described above.
      const Tags tags = {{kWidth, {width}}, {kLength, {height}}, {kCompression, {kLzw}}, {kByteCounts, {}}};
      RowLog log;
      EXPECT_EQ(Stream(Tiff(tags, {LzwCodes(codes, older_kind, 13)}), log), SUCCESS) << width;
      Bytes rows;
      for (const Bytes& row : log.rows) rows.insert(rows.end(), row.begin(), row.end());
      // EXPECT_TRUE on == keeps a mismatch from printing up to 60,000 bytes, which EXPECT_EQ would
      // try to do.
      EXPECT_TRUE(rows == pixels) << width << " wide, " << height << " high, older kind " << older_kind;
    }
  }
}

// Other writers go on with 12-bit codes once the table is full, adding no strings until the next clear code.
// Only the strip's own bytes, to the end of its rows, tell such codes from 13-bit ones.
void ExpectRowsOfEachStrip(const std::vector<FullTableCase>& cases) {
  for (const FullTableCase& test : cases) {
    // FullTableFile adds to the vector it is given, so each case needs an empty one.
    std::vector<Bytes> rows;
    const Bytes file = FullTableFile(test, rows);
    RowLog log;
    EXPECT_EQ(Stream(file, log), SUCCESS) << test.name << ", older kind " << test.older_kind;
    // Every strip holds one row, so a strip whose codes are taken for the wrong width shows up as
    // its own wrong row.
    EXPECT_TRUE(log.rows == rows) << test.name << ", older kind " << test.older_kind;
  }
}

// TiffTools.ReadAFullTableOfTwelveBitCodesAlike gives these same cases to libtiff, so the library
// and libtiff are held to the same rows.
TEST(Tiff, KeepsAFullTableOfTwelveBitCodesUntilTheNextClear) { ExpectRowsOfEachStrip(FullTableCases()); }

// A single strip is read on past its byte count, so that is where its codes tell how they go on, up to the
// end of the file.
TEST(Tiff, TellsThirteenBitCodesByAllTheBytesThatASingleStripIsReadFrom) {
  ExpectRowsOfEachStrip(ThirteenBitCases());
}

TEST(Tiff, EndsAnLzwStripWithTheEndCodeAtTheWidthThatReadersHaveReached) {
  for (const auto [width, noisy, bpp] : kLzwEdgeRows) {
    Bitmap bitmap = MakeBitmap(NoiseThenLevels(width, noisy), {bpp});
    const Bytes file = Save(bitmap, FMT_TIFF_LZW);
    // Loading alone would not prove this: the library also reads strips that have no end code, as
    // Tiff.TellsPacked5x5x5PixelsByTheStripsOwnBytes shows.
    EXPECT_TRUE(EndsEveryLzwStrip(file)) << width << " wide at " << bpp << " bits";
    Bitmap loaded = Load(file);
    EXPECT_TRUE(SamePicture(PictureOf(loaded), PictureOf(bitmap))) << width << " wide at " << bpp << " bits";
  }
}

TEST(Tiff, TakesItsColoursFromTheMapOrThePhotometric) {
  // A grey of 4 bits stands for the middle of its step of 16: 1 gives 16 + 8 = 0x18, and 15 under
  // photometric 0 gives 255 - 248 = 7. The map of six values has two for each plane, so pixel 1
  // takes the second, fourth and sixth. Their high bytes count, without rounding: 0x11FF gives
  // 0x11.
  const struct {
    Tags tags;
    uint8_t pixels;
    COLORREF first;
  } cases[] = {
      {{{kBits, {1}}, {kPhotometric, {0}}}, 0x80, 0},
      {{{kBits, {4}}}, 0x10, 0x181818},
      {{{kBits, {4}}, {kPhotometric, {0}}}, 0xF0, 0x070707},
      {{{kPhotometric, {0}}}, 1, 0xFEFEFE},
      {{{kPhotometric, {2}}}, 9, 0x090909},
      {{{kPhotometric, {3}}, {kColorMap, {0, 0x11FF, 0, 0x2200, 0, 0x3380}}}, 1, RGB(0x11, 0x22, 0x33)},
  };
  for (const auto& test : cases) {
    // All four bytes of the strip are alike, so the first pixel does not depend on how the rows
    // are cut.
    Bitmap bitmap = Load(Tiff(test.tags, {Bytes(4, test.pixels)}, true));
    EXPECT_EQ(PictureOf(bitmap).at(0, 0), test.first);
  }
}

// TIFF 6.0 gives a colour's full intensity in a map as 65,535. Maps of 8-bit values shifted up by 8 bits, as
// earlier versions of this library wrote them, read as the same colours.
TEST(Tiff, WritesColourMapsOfSixteenBitsAndReadsThoseShiftedUpAlike) {
  for (const int bpp : {4, 8}) {
    const int colors = 1 << bpp;
    RGBQUAD palette[256] = {};
    // A map holds all the reds, then all the greens, then all the blues, so entry i of a plane is
    // at plane * colors + i.
    std::vector<int> map(3 * colors), shifted(3 * colors);
    for (int i = 0; i < colors; ++i) {
      const int level = i * 255 / (colors - 1);
      // RGBQUAD puts blue first, so level is the red. It differs for each i, 17 i at 4 bits and i
      // at 8, which keeps the entries distinct.
      palette[i] = {BYTE(i * 101), BYTE(255 - level), BYTE(level), 0};
      for (const int plane : {0, 1, 2}) {
        const BYTE value = plane == 0   ? palette[i].rgbRed
                           : plane == 1 ? palette[i].rgbGreen
                                        : palette[i].rgbBlue;
        // 257 copies the byte into both halves of the value: 255 * 257 = 65535 and 0x12 * 257 =
        // 0x1212. Shifting gives 65280 and 0x1200, with the same high byte.
        map[plane * colors + i] = value * 257;
        shifted[plane * colors + i] = value << 8;
      }
    }
    // Pixel x has colour x, so a single row uses every entry of the palette once.
    Bitmap bitmap = MakeBitmap(
        Draw(colors, 1,
             [&](int x, int) { return RGB(palette[x].rgbRed, palette[x].rgbGreen, palette[x].rgbBlue); }),
        {bpp}, palette);
    const Bytes file = Save(bitmap, FMT_TIFF);
    EXPECT_EQ(TiffPages(file).at(0)[kColorMap], map) << bpp << " bits";
    const Tags old = {
        {kWidth, {colors}}, {kLength, {1}}, {kBits, {bpp}}, {kPhotometric, {3}}, {kColorMap, shifted}};
    // The second file is built by hand from the same row of pixels and the shifted map, so only
    // the map can make the two differ.
    for (const Bytes& written : {file, Tiff(old, {RowOf(bitmap, 0)})}) {
      Bitmap loaded = Load(written);
      EXPECT_TRUE(SamePicture(PictureOf(loaded), PictureOf(bitmap))) << bpp << " bits";
    }
  }
}

// Resolutions are RATIONALs, which the SHORT entries of Tiff() cannot give.
TEST(Tiff, TakesWholeDotsPerInchFromARationalOrNone) {
  constexpr int kRational = 5, kAscii = 2;
  // 599 / 2 is cut to 299, not rounded, and 7 / 8 to 0. A denominator of zero gives 0 as well.
  const struct {
    int type;
    int64_t numerator, denominator;
    int dpi;
  } cases[] = {{kRational, 300, 2, 150},
               {kRational, 599, 2, 299},
               {kRational, 7, 8, 0},
               {kRational, 300, 0, 0},
               {kAscii, 300, 1, 0}};
  constexpr int kValues = 8 + 2 + 7 * 12 + 4;  // after the header and a directory of 7 entries
  for (const auto& [type, numerator, denominator, dpi] : cases) {
    FileBuilder file;
    file.Text("II").Little16({42}).Little32({8}).Little16({7});
    for (const int tag : {256, 257, 258, 262}) {
      // A SHORT fills the first two bytes of the four-byte value field, and the 0 fills the rest.
      file.Little16({tag, 3}).Little32({1}).Little16({tag == 258 ? 8 : 1, 0});  // 1 x 1, 8-bit grey
    }
    file.Little16({273, 4}).Little32({1, kValues + 16});
    // With the type ASCII the count is 8, so the entry covers the same eight bytes as the RATIONAL
    // and only its type makes it be ignored.
    file.Little16({282, type}).Little32({type == kRational ? 1 : 8, kValues});
    file.Little16({283, type}).Little32({type == kRational ? 1 : 8, kValues + 8});
    // The zero ends the chain of directories. The two fractions then start at kValues, and the
    // single pixel comes at kValues + 16, where tag 273 points.
    file.Little32({0, numerator, denominator, numerator, denominator}).Add({0x80});
    const FileInfoRecord info = InfoOf(file.bytes);
    const Bitmap bitmap = Load(file.bytes);
    EXPECT_EQ(std::tuple(info.XResolution, info.YResolution, bitmap.XResolution, bitmap.YResolution),
              std::tuple(dpi, dpi, dpi, dpi))
        << numerator << " / " << denominator;
  }
}

TEST(Tiff, RefusesWhatItCannotDecode) {
  // Each case changes a picture that loads otherwise. With 12 bits, rows of two pixels take 8
  // bytes in 16-bit words but 6 when packed, so a byte count of 6 marks them as packed.
  const Tags cases[] = {
      {{kTileWidth, {16}}},
      {{kOffsets, {}}},
      {{kWidth, {0}}},
      {{kBits, {2}}},
      {{kBits, {12}}, {kByteCounts, {6}}},
      {{kBits, {16}}},
      {{kBits, {32}}},
      {{kBits, {8, 8}}, {kPhotometric, {2}}},
      // Colour of 16 bits is 5-5-5 alone, in two bytes a pixel, not packed (8 pixels in 15 bytes). 24 bits
      // are three bytes.
      {{kBits, {4, 4, 4, 4}}, {kPhotometric, {2}}},
      {{kBits, {5, 6, 5}}, {kPhotometric, {2}}},
      {{kBits, {3, 6, 6}}, {kPhotometric, {2}}},
      {{kBits, {5, 5, 5}}, {kPhotometric, {2}}, {kWidth, {8}}, {kLength, {1}}, {kByteCounts, {15}}},
      {{kBits, {8, 8, 4, 4}}, {kPhotometric, {2}}},
      {{kBits, {16, 16}}},
      {{kBits, {16, 16, 16}}, {kPhotometric, {2}}},
      {{kSamples, {3}}, {kPhotometric, {5}}},
      {{kSamples, {3}}, {kPhotometric, {8}}},
      {{kSamples, {3}}, {kPlanar, {2}}, {kCompression, {kLzw}}},
      {{kSamples, {4}}, {kPlanar, {2}}},
      {{kCompression, {7}}},
  };
  for (const Tags& tags : cases) {
    EXPECT_EQ(LoadResult(Tiff(tags, {Bytes(32), Bytes(32), Bytes(32)})), ERR_UNKNOWN_FORMAT)
        << testing::PrintToString(tags);
  }
  // Three samples of 8 bits, but a SamplesPerPixel that no int holds.
  constexpr int kValues = 8 + 2 + 7 * 12 + 4;
  // This file is put together by hand because the number of samples has to be a LONG.
  FileBuilder many;
  many.Text("II").Little16({42}).Little32({8}).Little16({7});
  for (const auto [tag, type, count, value] : {std::array<int64_t, 4>{kWidth, 3, 1, 1},
                                               {kLength, 3, 1, 1},
                                               {kBits, 3, 3, kValues},
                                               {kPhotometric, 3, 1, 2},
                                               {kOffsets, 4, 1, kValues + 6},
                                               {kSamples, 4, 1, 0xFFFF0001},
                                               {kByteCounts, 4, 1, 3}}) {
    // In little-endian order a SHORT written as a 32-bit number still has its two bytes first, so
    // one call serves both types.
    many.Little16({tag, type}).Little32({count, value});
  }
  many.Little32({0}).Little16({8, 8, 8}).Add({1, 2, 3});
  EXPECT_EQ(LoadResult(many.bytes), ERR_UNKNOWN_FORMAT);

  // Whatever their size, the codes of an LZW strip of such pixels spell as few bytes.
  std::vector<int> packed = {256};
  // Eight pixels take 15 bytes when packed and 16 at two bytes each. The 17 codes of 9 bits fill
  // 20 bytes, so the size of the strip tells nothing and only the decoded length of 15 does.
  for (int i = 0; i < 15; ++i) packed.push_back(i);
  packed.push_back(257);
  const Tags tags = {
      {kBits, {5, 5, 5}}, {kPhotometric, {2}}, {kWidth, {8}}, {kLength, {1}}, {kCompression, {kLzw}}};
  EXPECT_EQ(LoadResult(Tiff(tags, {LzwCodes(packed)})), ERR_UNKNOWN_FORMAT);
}

// Only the bytes of its own strip tell 5-5-5 pixels packed into 15 bits from those of two bytes, which are
// read: where the strip has no byte count, or LZW codes with no end code, up to the directory that follows.
TEST(Tiff, TellsPacked5x5x5PixelsByTheStripsOwnBytes) {
  uint32_t seed = 5;
  // 8 is the narrowest width at which the two layouts differ in size: 15 bytes against 16, while 7
  // pixels take 14 bytes either way.
  for (const int width : {8, 9, 15, 17, 40, 100}) {
    for (const int height : {1, 3}) {
      Bytes packed, two_bytes;
      std::vector<Bytes> rows;
      for (int y = 0; y < height; ++y) {
        uint32_t bits = 0;
        int count = 0;
        rows.emplace_back();
        for (int x = 0; x < width; ++x) {
          const uint32_t pixel = (seed = seed * 1103515245 + 12345) >> 17;  // 15 bits
          rows.back().insert(rows.back().end(),
                             {static_cast<uint8_t>(pixel), static_cast<uint8_t>(pixel >> 8)});
          // `bits` collects pixels from the top and `count` says how many of its low bits are
          // still to be written. At most 7 are left over from the pixel before, so no more than 22
          // are waiting and 32 bits are enough.
          for (bits = bits << 15 | pixel, count += 15; count >= 8; count -= 8) {
            packed.push_back(static_cast<uint8_t>(bits >> (count - 8)));
          }
        }
        // The rest of a row is padded with zero bits to a whole byte, so the next row starts on a
        // byte of its own. At 9 wide that makes 135 bits into 17 bytes.
        if (count > 0) packed.push_back(static_cast<uint8_t>(bits << (8 - count)));
        two_bytes.insert(two_bytes.end(), rows.back().begin(), rows.back().end());
      }
      for (const Bytes* pixels : {&packed, &two_bytes}) {
        // A clear code and then one literal code for each byte; 257 is left out on purpose, so no
        // code marks where the strip ends.
        std::vector<int> codes = {256};
        codes.insert(codes.end(), pixels->begin(), pixels->end());
        const Tags tags = {{kBits, {5, 5, 5}}, {kPhotometric, {2}}, {kWidth, {width}}, {kLength, {height}}};
        const struct {
          const char* name;
          Tags more;
          Bytes strip;
        } layouts[] = {
            {"LZW with no end code", {{kCompression, {kLzw}}}, LzwCodes(codes)},
            {"LZW with no end code or size", {{kCompression, {kLzw}}, {kByteCounts, {}}}, LzwCodes(codes)},
            {"no size", {{kByteCounts, {}}}, *pixels},
        };
        for (const auto& [name, more, strip] : layouts) {
          Tags all = more;
          // insert() keeps the entries that are already there, so the tags of the layout would win
          // over the shared ones.
          all.insert(tags.begin(), tags.end());
          RowLog log;
          const int result = Stream(Tiff(all, {strip}), log);
          const std::string what = std::string(name) + ", " + std::to_string(width) + " x " +
                                   std::to_string(height) + (pixels == &packed ? ", packed" : "");
          if (pixels == &packed) {
            // Packed pixels must be refused before a wrong picture is made of them; read as two
            // bytes each they would still look like pixels.
            EXPECT_EQ(result, ERR_UNKNOWN_FORMAT) << what;
          } else {
            EXPECT_EQ(result, SUCCESS) << what;
            EXPECT_EQ(log.rows, rows) << what;
          }
        }
      }
    }
  }
}

TEST(Tiff, IdentifiesJpegWithoutReadingIt) {
  // The strip is a single zero byte, which is no JPEG data, so what is reported below can come
  // only from the directory.
  const Bytes file =
      Tiff({{kCompression, {6}}, {kSamples, {3}}, {kOrientation, {3}}, {kGrayUnit, {4}}}, {{0}});
  const FileInfoRecord info = InfoOf(file);
  EXPECT_EQ(std::tuple(info.Format, info.BitsPerPixel, info.ViewPerspective, info.Order, info.Extra1),
            std::tuple(FMT_TIFF_JPEG, 24, VIEW_BOTTOM_UP, ORDER_RGB, 4));
  EXPECT_STREQ(info.Compression, "JPEG");
  WriteWholeFile(TempPath("jpeg.tif"), file);
  Bitmap bitmap;
  // The format is known but cannot be decoded, hence an error other than the ERR_UNKNOWN_FORMAT
  // that compression 7 gives.
  EXPECT_EQ(TR_LoadTIFBitmap(TempPath("jpeg.tif").c_str(), &bitmap), ERR_UNSUPPORTED_COMPRESSION);
}

TEST(Tiff, SelectsPagesAndEndsAChainThatLoops) {
  constexpr int kCount = 6;
  Bytes file = Pages(TempPath("pages.tif"), kCount);
  // The first directory is right behind the header, at 8, and each link leads to the next one.
  std::vector<size_t> links = {0}, directories = {8};
  while (directories.size() < kCount) {
    directories.push_back(Number(file, LinkOf(file, directories.back()), 4));
  }
  // The last page is made to link to nothing, to each page including itself, and to a place 64
  // bytes before the end of the file. None of these may add a page to the six.
  links.insert(links.end(), directories.begin(), directories.end());
  links.push_back(file.size() - 64);

  for (const size_t link : links) {
    // Only the four bytes of the last link are overwritten; the rest of the file stays as it was
    // saved.
    std::ranges::copy(FileBuilder().Little32({static_cast<int64_t>(link)}).bytes,
                      &file[LinkOf(file, directories.back())]);
    for (const int asked : {0, 1, 2, kCount, kCount + 1, INT32_MAX}) {
      SelectPage(asked);
      // 0 selects the first page, and a number beyond the last selects the last.
      const int page = std::clamp(asked, 1, kCount);
      EXPECT_EQ(InfoOf(file).PageNumber, page) << link;
      EXPECT_EQ(Load(file).Width, 10 * page) << link;
    }
  }

  // This cuts the file inside the last directory. The page asked for is still INT32_MAX, so the
  // information falls back to page 5, while loading fails.
  file.resize(directories.back() + 100);
  EXPECT_EQ(InfoOf(file).PageNumber, kCount - 1);
  EXPECT_EQ(LoadResult(file), ERR_UNKNOWN_FORMAT);
}

TEST(Tiff, AFailedAppendLeavesTheEarlierPages) {
  const std::string path = TempPath("append.tif");
  Bitmap bitmap = RandomBitmap(300, 200, {8});
  // Neither a BMP nor a big-endian TIFF can take another page, and both must come through the
  // refused save unchanged.
  for (const Bytes& other : {Save(bitmap, FMT_BMP), Tiff({}, {Bytes(4)}, true)}) {
    WriteWholeFile(path, other);
    EXPECT_EQ(TR_SaveMultiTIFBitmap(path.c_str(), &bitmap, 8, 0), ERR_UNKNOWN_FORMAT);
    EXPECT_EQ(ReadWholeFile(path), other);
  }

  const Bytes before = Pages(path, 2);
  struct Rows {
    // Stops the save at row 10 of 200, when the append is under way. Its own code, -999, must come
    // back to the caller.
    static int WINAPI Fail(BitmapHandle*, void*, int row, int, void*) { return row == 10 ? -999 : SUCCESS; }
  };
  EXPECT_EQ(TR_SaveFile(path.c_str(), &bitmap, FMT_TIFF, 8, 0, SVF_APPEND_PAGE, Rows::Fail, nullptr), -999);
  EXPECT_EQ(ReadWholeFile(path), before);

  SelectPage(9);  // which makes a save append
  // Compressions run from 0 to 5. This refused save must add nothing, since the one after it has
  // to become page 3.
  EXPECT_EQ(TR_SaveTIFBitmap(path.c_str(), &bitmap, 8, 6), ERR_INVALID_PARAMETER);
  ASSERT_EQ(TR_SaveTIFBitmap(path.c_str(), &bitmap, 8, 1), SUCCESS);
  EXPECT_EQ(InfoOf(ReadWholeFile(path)).PageNumber, 3);
  // Page 9 is still selected and stands for the last page, so this loads the one just appended.
  EXPECT_TRUE(SamePicture(LoadPicture(path), PictureOf(bitmap)));
}

TEST(Tiff, WritesTheDirectoryThenItsValuesThenTheStrips) {
  // The two pixels differ only in blue, so the strips are 1, 2, 3 and 1, 2, 4 in red, green, blue
  // order.
  Bitmap bitmap = MakeBitmap(Draw(1, 2, [](int, int y) { return RGB(1, 2, 3 + y); }));
  bitmap.XResolution = 200;
  bitmap.YResolution = 100;
  TR_SetComment(CMT_SOFTWARE, "abc", 4);
  const Bytes file = Save(bitmap, FMT_TIFF);
  TR_SetComment(CMT_SOFTWARE, nullptr, 0);

  // Tag, type, count, and a value or an offset. The directory ends at 8 + 2 + 15 * 12 + 4 = 194,
  // where the values begin: the resolutions are at 198 and 206, the bits at 214, the strip offsets
  // at 220 and the byte counts at 228. The strips follow at 236 and 239.
  constexpr int kEntries[][4] = {{255, 3, 1, 1},   {256, 3, 1, 1}, {257, 3, 1, 2},   {258, 3, 3, 214},
                                 {259, 3, 1, 1},   {262, 3, 1, 2}, {273, 4, 2, 220}, {274, 3, 1, 1},
                                 {277, 3, 1, 3},   {278, 3, 1, 1}, {279, 4, 2, 228}, {282, 5, 1, 198},
                                 {283, 5, 1, 206}, {284, 3, 1, 1}, {305, 2, 4, 194}};
  FileBuilder expected;
  // 8 and 0 are the two halves of the 32-bit offset of the directory, and 15 is its number of
  // entries.
  expected.Text("II").Little16({42, 8, 0, 15});
  for (const auto [tag, type, count, value] : kEntries) {
    expected.Little16({tag, type}).Little32({count, value});
  }
  expected.Zeros(4).Text("abc").Zeros(1).Little32({200, 1, 100, 1}).Little16({8, 8, 8});
  EXPECT_EQ(file, expected.Little32({236, 239, 3, 3}).Add({1, 2, 3, 1, 2, 4}).bytes);
  EXPECT_EQ(std::pair(InfoOf(file).XResolution, Load(file).YResolution), std::pair(200, 100));
}

// Uncompressed strips hold as many rows as fit into 8,192 bytes; a picture that would fit into one has a
// strip for each row instead.
TEST(Tiff, CutsUncompressedRowsIntoStripsOf8192Bytes) {
  // Rows of 100 bytes go 81 to a strip, which leaves 19 for the second. A row of 9000 bytes is
  // over the limit and still gets a strip to itself. 701 pixels of one bit take 88 bytes, so 93
  // rows make 8184 and the last 14 make 1232.
  const struct {
    int width, height, bpp, rows_per_strip;
    std::vector<size_t> byte_counts;
  } cases[] = {
      {100, 100, 8, 81, {8100, 1900}},
      {10, 10, 8, 1, std::vector<size_t>(10, 10)},
      {3000, 3, 24, 1, {9000, 9000, 9000}},
      {701, 200, 1, 93, {8184, 8184, 1232}},
  };
  for (const auto& [width, height, bpp, rows_per_strip, byte_counts] : cases) {
    Bitmap bitmap = RandomBitmap(width, height, {bpp});
    const Bytes file = Save(bitmap, FMT_TIFF);
    std::map<size_t, std::pair<size_t, size_t>> entries;  // tag: count, value
    for (size_t i = 0, count = Number(file, 8, 2); i < count; ++i) {
      const size_t at = 10 + 12 * i;
      // The value field is read as four bytes whatever the type. This suits a SHORT too, as the
      // other two bytes are zero.
      entries[Number(file, at, 2)] = {Number(file, at + 4, 4), Number(file, at + 8, 4)};
    }
    std::vector<size_t> counts;
    // Each case has at least two strips, so this field is the offset of a table; a single count
    // would stand in the field itself.
    const auto [strips, table] = entries[kByteCounts];
    for (size_t i = 0; i < strips; ++i) counts.push_back(Number(file, table + 4 * i, 4));
    EXPECT_EQ(std::pair(entries[kRowsPerStrip].second, counts),
              std::pair(size_t(rows_per_strip), byte_counts))
        << width << " x " << height;
  }
}

// Doubling a picture repeats each pixel and each row, so every coding gives the same picture twice the size.
TEST(Tiff, ResizesFaxCodedPagesLikeAllOthers) {
  const Picture page = TextPage(37, 9);
  // Neither 37 nor 74 is a multiple of 8, so the ends of the rows are tested before and after
  // resizing.
  const Picture doubled = Draw(74, 18, [&](int x, int y) { return page.at(x / 2, y / 2); });
  Bitmap bitmap = MakeBitmap(page, {1});
  const std::string in = TempPath("small.tif"), out = TempPath("large.bmp");
  for (const int format : {FMT_TIFF, FMT_TIFF_CCITT, FMT_TIFF_G3_1D, FMT_TIFF_G3_2D, FMT_TIFF_G4}) {
    ASSERT_EQ(TR_SaveBitmap(in.c_str(), &bitmap, format, 1, 0), SUCCESS);
    ASSERT_EQ(TR_FileConvert(in.c_str(), out.c_str(), FMT_BMP, 74, 18, 1, 0), SUCCESS);
    EXPECT_TRUE(SamePicture(LoadPicture(out), doubled)) << format;
  }
}

TEST(Tiff, KeepsADarkEntryZeroDark) {
  // The drawing is black on white, so its black goes to entry 0 and its white to entry 1. What is
  // loaded must be pure black and white again, not 20 and 240.
  const RGBQUAD palette[] = {{20, 20, 20}, {240, 240, 240}};
  Bitmap bitmap = MakeBitmap(TextPage(40, 20), {1}, palette);
  for (const int format : {FMT_TIFF, FMT_TIFF_G4}) {
    ASSERT_EQ(TR_CompressBitmap1Bit(&bitmap, TempPath("dark.tif").c_str(), format), SUCCESS);
    EXPECT_TRUE(SamePicture(LoadPicture(TempPath("dark.tif")), TextPage(40, 20)));
  }
}

TEST(TiffComments, AreKeptCutToTheBufferAndCleared) {
  char text[8] = "#######";
  EXPECT_EQ(TR_SetComment(CMT_DESCRIPTION, "abc", 4), 4);
  // With no buffer the call gives the size of the comment, terminating zero included, whatever
  // size is passed.
  EXPECT_EQ(TR_GetComment(CMT_DESCRIPTION, nullptr, 9), 4);
  // Size 0 leaves the buffer alone, which shows only if it comes first. Size 2 leaves room for one
  // letter and the zero. The result is the full size of 4 each time, so a caller can tell that the
  // text was cut.
  for (const auto& [size, expected] : {std::pair(0, "#######"), {2, "a"}, {8, "abc"}}) {
    EXPECT_EQ(TR_GetComment(CMT_DESCRIPTION, text, size), 4);
    EXPECT_STREQ(text, expected);
  }
  // Clearing returns the size passed in, though nothing is stored.
  EXPECT_EQ(TR_SetComment(CMT_DESCRIPTION, nullptr, 7), 7);
  EXPECT_EQ(TR_GetComment(CMT_DESCRIPTION, text, 8), 0);
  // There are ten slots, 0 to 9, so 10 is the first invalid one.
  EXPECT_EQ(TR_SetComment(10, "a", 2), ERR_INVALID_PARAMETER);
  EXPECT_EQ(TR_GetComment(10, text, 8), ERR_INVALID_PARAMETER);
}

TEST(TiffComments, AreReadFromThePageAskedFor) {
  const std::string path = TempPath("noted.tif");
  Bitmap bitmap = RandomBitmap(9, 9, {8});
  Pages(path, 1);
  TR_SetComment(CMT_PAGENAME, "two", 4);
  EXPECT_EQ(TR_SaveMultiTIFBitmap(path.c_str(), &bitmap, 8, 0), SUCCESS);
  // The first page was saved before the comment was set, so only the second carries it. Clearing
  // it here also shows that the text read below comes from the file.
  TR_SetComment(CMT_PAGENAME, nullptr, 0);

  char text[8] = "";
  EXPECT_EQ(TR_ReadFileComment(path.c_str(), CMT_PAGENAME, text, 8), 0);
  // Page 5 stands for the last of the two pages. With 3 bytes to fill, "two" is cut to "tw", and
  // the result is still 4.
  SelectPage(5);
  EXPECT_EQ(TR_ReadFileComment(path.c_str(), CMT_PAGENAME, text, 3), 4);
  EXPECT_STREQ(text, "tw");
  EXPECT_EQ(TR_ReadFileComment(path.c_str(), 10, text, 8), ERR_INVALID_PARAMETER);
  EXPECT_EQ(TR_ReadFileComment(TempPath("none").c_str(), CMT_PAGENAME, text, 8), ERR_OPEN);
  WriteWholeFile(path, Save(bitmap, FMT_BMP));
  // A file that is no TIFF counts as one without comments, not as an error.
  EXPECT_EQ(TR_ReadFileComment(path.c_str(), CMT_PAGENAME, text, 8), 0);
}

// Two directories, at 10 and 28, each naming its page and linking on as it is told. The file is 54 bytes
// long.
Bytes NamedPages(int64_t first_link, int64_t second_link) {
  FileBuilder file;
  // The two zeros push the first directory to 10, so a link to 8 leads to no directory. Each
  // directory takes 2 + 12 + 4 = 18 bytes, which puts the second at 28 and the names at 46 and 50.
  file.Text("II").Little16({42}).Little32({10}).Zeros(2);
  file.Little16({1, kPageName, 2}).Little32({4, 46, first_link});
  file.Little16({1, kPageName, 2}).Little32({4, 50, second_link});
  // The length is given because a string view made from the literal alone would stop at the first
  // zero.
  return file.Text(std::string_view("one\0two\0", 8)).bytes;
}

// Unlike loading, which stops where a chain loops, reading a comment counts on round the loop.
// With links 28 and 10, odd pages are "one" and even ones "two", so INT_MAX gives "one". A link to
// 8 is taken as the end of the chain. At 53 one byte is left, too few for a directory's count, and
// 0x80000000 does not fit a signed 32-bit offset.
TEST(TiffComments, FollowEveryLinkBeyondTheHeaderAndGoRoundALoop) {
  const struct {
    int page;
    int64_t first_link, second_link;
    int result;
    const char* text;
  } cases[] = {
      {2, 28, 0, 4, "two"},
      {3, 28, 0, 4, "two"},
      {2, 8, 0, 4, "one"},
      {3, 28, 10, 4, "one"},
      {4, 28, 10, 4, "two"},
      {INT_MAX, 28, 10, 4, "one"},
      {INT_MAX - 1, 28, 10, 4, "two"},
      {INT_MAX, 28, 28, 4, "two"},
      {2, 1000, 0, ERR_READ, ""},
      {2, 53, 0, ERR_READ, ""},
      {2, 0x80000000, 0, ERR_SEEK, ""},
  };
  const std::string path = TempPath("named.tif");
  for (const auto& c : cases) {
    WriteWholeFile(path, NamedPages(c.first_link, c.second_link));
    SelectPage(c.page);
    char text[8] = "";
    EXPECT_EQ(TR_ReadFileComment(path.c_str(), CMT_PAGENAME, text, sizeof text), c.result) << c.page;
    // The buffer starts empty, so for the cases that fail this also checks that no text was
    // written.
    EXPECT_STREQ(text, c.text) << c.page << ", " << c.first_link << ", " << c.second_link;
  }
}

}  // namespace
}  // namespace truv::test
