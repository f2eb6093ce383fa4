// PNG, Photoshop, Sun raster, PICT, WPG, GEM IMG and MacPaint against ImageMagick and netpbm.

#include "tests/support/files.h"
#include "tests/support/tools.h"

namespace truv::test {
namespace {

struct Exchange {
  int format;
  std::vector<int> depths;
  const char* command;  // from the file $in to the standard output
  int width = 301;
  int height = 19;
};

Bitmap Sample(const Exchange& exchange, int bpp) {
  const int width = exchange.width, height = exchange.height;
  return bpp == 1 ? MakeBitmap(TextPage(width, height), {1}) : RandomBitmap(width, height, {bpp});
}

testing::AssertionResult Convert(const Exchange& exchange, const std::string& in, const std::string& out) {
  return RunTool("in=" + in + "; (" + exchange.command + ") >" + out);
}

// Our GEM IMG files have 0 for black, and netpbm's for white.
TEST(RasterFormatsAndTools, TheyReadOurs) {
  const Exchange cases[] = {
      {FMT_PNG, {1, 4, 8, 24}, "pngtopam $in"},
      {FMT_PSD, {1, 24}, "convert psd:$in -strip ppm:-"},
      {FMT_PCT, {8, 24}, "convert pict:$in -strip ppm:-"},
      {FMT_PCT, {1, 4, 8}, "convert pict:$in -strip ppm:-", 5},
      {FMT_WPG, {1, 4, 8}, "convert wpg:$in -strip ppm:-"},
      {FMT_IMG, {1}, "gemtopnm $in | pnminvert"},
      {FMT_IMG, {1}, "gemtopnm $in | pnminvert", 16, 1},
      {FMT_IMG, {1}, "gemtopnm $in | pnminvert", 1, 3},
      {FMT_MAC, {1}, "macptopbm $in", 576, 720},
  };
  const std::string ours = TempPath("ours"), theirs = TempPath("theirs.pnm");
  for (const Exchange& c : cases) {
    for (const int bpp : c.depths) {
      Bitmap bitmap = Sample(c, bpp);
      WriteWholeFile(ours, Save(bitmap, c.format));
      EXPECT_TRUE(Convert(c, ours, theirs));
      EXPECT_TRUE(SamePicture(ReadWithImageMagick(theirs), PictureOf(bitmap))) << c.command << " at " << bpp;
    }
  }
}

// Sun's header holds the length of the image data, and ImageMagick reads no more than that; neither it nor
// netpbm reads 4 bits. ImageMagick gives each bit of a 1-bit file the other colour of its map. Our 32-bit
// pixels are blue, green, red and a fourth byte (0 here), and theirs start with the extra byte: they take our
// blue for opacity or padding, our green for blue, our red for green and our fourth byte for red.
TEST(RasterFormatsAndTools, TheyReadOurSunRastersWhole) {
  const struct {
    int bpp, width;
    size_t row_bytes;  // padded to 16 bits
  } cases[] = {{1, 21, 4},  {1, 40, 6},   {4, 21, 12},   {4, 40, 20},  {8, 21, 22},
               {8, 40, 40}, {24, 21, 64}, {24, 40, 120}, {32, 21, 84}, {32, 40, 160}};
  const struct {
    const char* command;  // from the file $in to the standard output
    bool exchanges_two_colors;
  } tools[] = {{"convert sun:$in -alpha off -depth 8 ppm:-", true}, {"rasttopnm $in", false}};
  const int height = 9;
  const auto field = [](const Bytes& file, size_t offset) {
    size_t value = 0;
    for (size_t i = offset; i < offset + 4; ++i) value = value << 8 | file[i];
    return value;
  };
  const std::string ours = TempPath("ours.ras"), theirs = TempPath("theirs.pnm");
  for (const auto& c : cases) {
    Bitmap bitmap = RandomBitmap(c.width, height, {c.bpp});
    const Bytes file = Save(bitmap, FMT_RAS);
    ASSERT_GE(file.size(), 32u);
    EXPECT_EQ(field(file, 16), c.row_bytes * height) << c.bpp << " bits, " << c.width << " wide";
    EXPECT_EQ(file.size(), 32 + field(file, 28) + field(file, 16))
        << c.bpp << " bits, " << c.width << " wide";
    if (c.bpp == 4) continue;

    const Picture picture = PictureOf(bitmap);
    Bitmap loaded = Load(file);
    EXPECT_TRUE(SamePicture(PictureOf(loaded), picture)) << c.bpp << " bits, " << c.width << " wide";
    RGBQUAD map[2] = {};
    TR_GetBitmapColors(&bitmap, 0, 2, map);
    const auto entry = [&](int i) { return RGB(map[i].rgbRed, map[i].rgbGreen, map[i].rgbBlue); };
    WriteWholeFile(ours, file);
    for (const auto& tool : tools) {
      const Picture shown = Draw(c.width, height, [&](int x, int y) {
        const COLORREF color = picture.at(x, y);
        if (c.bpp == 32) return RGB(0, GetRValue(color), GetGValue(color));
        if (c.bpp == 1 && tool.exchanges_two_colors) return entry(color == entry(0) ? 1 : 0);
        return color;
      });
      EXPECT_TRUE(RunTool("in=" + ours + "; " + tool.command + " >" + theirs));
      EXPECT_TRUE(SamePicture(ReadWithImageMagick(theirs), shown))
          << tool.command << " at " << c.bpp << " bits, " << c.width << " wide";
    }
  }
}

TEST(RasterFormatsAndTools, WeReadTheirs) {
  const Exchange cases[] = {
      {FMT_PNG, {1, 4, 8, 24}, "pnmtopng -interlace $in"},
      {FMT_PNG, {24}, "convert $in -interlace PNG png64:-", 3, 5},
      {FMT_PSD, {8, 24}, "convert $in -compress RLE psd:$in.psd; cat $in.psd"},
      {FMT_RAS, {8, 24}, "pnmtorast -standard $in"},
      {FMT_RAS, {24}, "convert $in sun:-"},
      {FMT_RAS, {8}, "pnmtorast -standard $in", 70000, 2},
      {FMT_PCT, {24}, "convert $in pict:$in.pct; cat $in.pct"},
      {FMT_PCT, {24}, "convert $in pict:$in.pct; cat $in.pct", 70},
      {FMT_PCT, {8}, "ppmtopict $in"},
      // ImageMagick packs even the rows that QuickDraw stores as they are.
      {FMT_PCT, {8}, "convert $in -type palette pict:$in.pct; cat $in.pct", 5},
      // netpbm's header has version 0, which no probe could tell from other data; 2 marks a MacPaint file.
      {FMT_MAC,
       {1},
       "ppmtopgm $in | pgmtopbm -threshold | pbmtomacp | (printf '\\0\\0\\0\\2'; tail -c +5)",
       576,
       720},
      {FMT_IMG, {1}, "ppmtopgm $in | pgmtopbm -threshold | pnminvert | pbmtogem"},
  };
  const std::string ppm = TempPath("picture.ppm"), theirs = TempPath("theirs");
  for (const Exchange& c : cases) {
    for (const int bpp : c.depths) {
      Bitmap bitmap = Sample(c, bpp);
      WritePpm(ppm, PictureOf(bitmap));
      EXPECT_TRUE(Convert(c, ppm, theirs));
      EXPECT_TRUE(SamePicture(LoadPicture(theirs), PictureOf(bitmap))) << c.command << " at " << bpp;
    }
  }
}

// netpbm makes a 1-bit raster without a colour map from a PBM file, whose bits are 1 for black. (Its
// byte-run coded rasters let runs cross rows, which we refuse.)
TEST(RasterFormatsAndTools, WeReadMonochromeSunRastersWithoutAMapAsTheyDo) {
  const std::string ppm = TempPath("page.ppm"), ras = TempPath("page.ras"), theirs = TempPath("theirs.pnm");
  WritePpm(ppm, TextPage(301, 19));
  ASSERT_TRUE(RunTool("ppmtopgm " + ppm + " | pgmtopbm -threshold | pnmtorast -standard >" + ras));
  const Bytes file = ReadWholeFile(ras);
  ASSERT_GE(file.size(), 32u);
  ASSERT_EQ(Bytes(file.begin() + 12, file.begin() + 16), (Bytes{0, 0, 0, 1}));
  ASSERT_EQ(Bytes(file.begin() + 24, file.begin() + 32), Bytes(8)) << "a map";
  ASSERT_TRUE(RunTool("rasttopnm " + ras + " >" + theirs + " 2>/dev/null"));
  const Picture ours = LoadPicture(ras);
  EXPECT_TRUE(SamePicture(ours, ReadWithImageMagick(theirs)));
  EXPECT_TRUE(SamePicture(ours, ReadWithImageMagick("sun:" + ras)));
}

// netpbm looks each channel of a deep pixel up in the map, so where all three are k it shows entry k.
TEST(RasterFormatsAndTools, TheMapOfDeepSunRasterPixelsIsTheirPalette) {
  FileBuilder file;
  file.Big32({0x59A66A95, 3, 1, 24, 0, 1, 1, 768});
  for (int i = 0; i < 256; ++i) file.Add({uint8_t(i)});
  for (int i = 0; i < 256; ++i) file.Add({uint8_t(255 - i)});
  for (int i = 0; i < 256; ++i) file.Add({uint8_t(i * 7)});
  const int levels[] = {0, 100, 201};
  for (const int k : levels) file.Add({uint8_t(k), uint8_t(k), uint8_t(k)});
  WriteWholeFile(TempPath("deep.ras"), file.Zeros(1).bytes);
  ASSERT_TRUE(RunTool("rasttopnm " + TempPath("deep.ras") + " > " + TempPath("a.ppm") + " 2>/dev/null"));
  const Picture theirs = ReadPpm(TempPath("a.ppm"));

  Bitmap loaded = Load(file.bytes);
  EXPECT_TRUE(SamePicture(PictureOf(loaded), Draw(3, 1, [&](int x, int) { return levels[x] * 0x010101; })));
  for (int x = 0; x < 3; ++x) {
    PALETTEENTRY entry = {};
    ASSERT_EQ(GetPaletteEntries(loaded.Palette, levels[x], 1, &entry), 1u);
    EXPECT_EQ(RGB(entry.peRed, entry.peGreen, entry.peBlue), theirs.at(x, 0)) << x;
  }
}

}  // namespace
}  // namespace truv::test
