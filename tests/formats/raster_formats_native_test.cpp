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
      {FMT_RAS, {1, 8, 24}, "rasttopnm $in"},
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

TEST(RasterFormatsAndTools, WeReadTheirs) {
  const Exchange cases[] = {
      {FMT_PNG, {1, 4, 8, 24}, "pnmtopng -interlace $in"},
      {FMT_PNG, {24}, "convert $in -interlace PNG png64:-", 3, 5},
      {FMT_PSD, {8, 24}, "convert $in -compress RLE psd:$in.psd; cat $in.psd"},
      {FMT_RAS, {8, 24}, "pnmtorast -standard $in"},
      {FMT_RAS, {24}, "convert $in sun:-"},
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
