/*
 * Checks the operations that change levels or colors without moving pixels, and the histogram.
 * Small inputs with calculated results cover the curves, and random bitmaps in all layouts cover
 * the choice of channel. The later tests look at what surrounds the pixels: the spare byte or bit,
 * the palette's flags and ownership, and the color table. For palette bitmaps the change is made
 * in the palette, so the pixel indices stay.
 */
#include <climits>

#include "tests/process/support.h"

namespace truv::test {
namespace {

TEST(Tone, CurvesGiveTheCalculatedLevels) {
  // Contrast 250 moves levels a quarter of the half range from the middle: 127 - 32 = 95 and 128 +
  // 32 = 160. A negative contrast moves them toward 128 and stops there. Gamma 200 is a square
  // root: 64 becomes 255 * sqrt(64 / 255), about 128. A reversed detection range contains nothing,
  // so its result is black.
  const struct {
    Operation operation;
    // Equalizing gives each level its cumulative share of 255: 10 covers two of four pixels, hence
    // 127. Stretching maps 100..150 onto 0..255, so 120 gives 20 * 255 / 50 = 102; a picture of
    // one level has no range to divide by and stays. Histogram contrast works around the mean,
    // here 59, instead of the middle: 59 falls to 27 and 60 rises to 92.
    std::vector<int> in, out;
  } cases[] = {
      {Call(TR_ChangeBitmapIntensity, 1000), {0, 255}, {255, 255}},
      {Call(TR_ChangeBitmapIntensity, -1000), {0, 254, 255}, {0, 0, 1}},
      {Call(TR_ChangeBitmapIntensity, 100), {0, 240}, {26, 255}},
      {Call(TR_ChangeBitmapContrast, 250), {10, 127, 128, 240}, {0, 95, 160, 255}},
      {Call(TR_ChangeBitmapContrast, -250), {10, 120, 130, 240}, {41, 128, 128, 209}},
      {Call(TR_PosterizeBitmap, 2), {0, 126, 127, 255}, {0, 0, 255, 255}},
      {Call(TR_PosterizeBitmap, 3), {63, 64, 190, 191}, {0, 128, 128, 255}},
      {Call(TR_PosterizeBitmap, UINT_MAX), {0, 1, 77, 255}, {0, 1, 77, 255}},
      {Call(TR_InvertBitmap), {0, 55}, {255, 200}},
      {Call(TR_IntensityDetectBitmap, 100, 200), {99, 100, 200, 201}, {0, 255, 255, 0}},
      {Call(TR_IntensityDetectBitmap, 200, 100), {0, 150, 255}, {0, 0, 0}},
      {Call(TR_GammaCorrectBitmap, 200), {0, 64, 255}, {0, 128, 255}},
      {Call(TR_HistoEqualizeBitmap), {10, 10, 11, 90}, {127, 127, 191, 255}},
      {Call(TR_StretchBitmapIntensity), {100, 120, 125, 150}, {0, 102, 127, 255}},
      {Call(TR_StretchBitmapIntensity), {70, 70}, {70, 70}},
      {Call(TR_HistoContrastBitmap, 250), {40, 59, 60, 80}, {8, 27, 92, 112}},
      {Call(TR_HistoContrastBitmap, -250), {10, 59, 110}, {41, 60, 79}},
  };
  for (const auto& c : cases) {
    const Picture in = Grays(1, c.in), out = Grays(1, c.out);
    EXPECT_TRUE(SamePicture(After(c.operation, in), out)) << "case " << &c - cases;
    // The ramp has 256 entries but the picture only a few pixels, so the operations that use a
    // histogram must count pixels and not palette entries to give the same levels.
    Bitmap gray = GrayBitmap(in);
    ASSERT_EQ(c.operation(&gray), SUCCESS);
    EXPECT_TRUE(SamePicture(PictureOf(gray), out)) << "case " << &c - cases;
  }
}

TEST(Tone, RemapsAndCountsOneChannelInEveryLayout) {
  BYTE negative[256];
  for (int i = 0; i < 256; ++i) negative[i] = 255 - i;
  // Flipping the eight bits of a channel equals 255 minus its level, so XOR with a mask is the
  // negative of just the chosen channel.
  const COLORREF masks[] = {0xFFFFFF, 0x0000FF, 0x00FF00, 0xFF0000};
  for (const Layout layout : AllLayouts()) {
    for (UINT channel = CHANNEL_MASTER; channel <= CHANNEL_BLUE; ++channel) {
      SCOPED_TRACE(testing::Message() << layout << ", channel " << channel);
      Bitmap bitmap = RandomBitmap(75, 2, layout);
      Picture picture = PictureOf(bitmap);
      // The bins start at 99 to show that counting overwrites them instead of adding to them.
      std::vector<UINT> expected(256), histogram(256, 99);
      for (COLORREF& color : picture.pixels) {
        // The grey weights are 2, 5 and 1 eighths, rounded: RGB(10, 20, 30) gives 154 / 8 = 19.
        const int gray = (2 * GetRValue(color) + 5 * GetGValue(color) + GetBValue(color) + 4) / 8;
        ++expected[channel == CHANNEL_MASTER ? gray : ChannelOf(color, channel - 1)];
        // Only after the color has been counted, because the histogram is taken before the remap.
        color ^= masks[channel];
      }
      ASSERT_EQ(TR_GetBitmapHistogram(&bitmap, histogram.data(), channel), SUCCESS);
      EXPECT_EQ(histogram, expected);
      ASSERT_EQ(TR_RemapBitmapIntensity(&bitmap, negative, channel), SUCCESS);
      EXPECT_TRUE(SamePicture(PictureOf(bitmap), picture));
    }
  }
}

TEST(Tone, AHistogramThatCannotBeCountedLeavesTheBinsAlone) {
  Bitmap bitmap = RandomBitmap(4, 4, {8});
  ++bitmap.ColorsUsed;  // more than the palette holds
  std::vector<UINT> histogram(256, 99);
  EXPECT_EQ(TR_GetBitmapHistogram(&bitmap, histogram.data(), CHANNEL_MASTER), ERR_NOT_ALLOCATED);
  EXPECT_EQ(histogram, std::vector<UINT>(256, 99));
}

TEST(Tone, ChangesHueAndSaturation) {
  const struct {
    Operation operation;
    COLORREF in, out;
  } cases[] = {
      {Call(TR_ChangeBitmapHue, 120), RGB(255, 0, 0), RGB(2, 255, 0)},  // 85 steps are 119 degrees
      {Call(TR_ChangeBitmapHue, -120), RGB(255, 0, 0), RGB(0, 0, 255)},
      {Call(TR_ChangeBitmapHue, 180 + 360 * 5000000), RGB(255, 0, 0), RGB(0, 255, 255)},
      {Call(TR_ChangeBitmapHue, 77), Gray(146), Gray(146)},
      {Call(TR_ChangeBitmapSaturation, -1000), RGB(200, 100, 50), Gray(200)},
      {Call(TR_ChangeBitmapSaturation, -1000), RGB(255, 0, 0), RGB(255, 254, 254)},
      {Call(TR_ChangeBitmapSaturation, 1000), RGB(200, 100, 100), RGB(200, 0, 0)},
  };
  for (const auto& c : cases) {
    // RGBQUAD lists blue first. The 1-bit layout takes its color from this palette, so there the
    // operation has to change the entry.
    const RGBQUAD palette[2] = {{GetBValue(c.in), GetGValue(c.in), GetRValue(c.in)}};
    for (const Layout layout : {Layout{1}, Layout{24}, Layout{32, VIEW_TOP_DOWN, ORDER_RGB}}) {
      Bitmap bitmap = MakeBitmap({1, 1, {c.in}}, layout, palette);
      ASSERT_EQ(c.operation(&bitmap), SUCCESS);
      EXPECT_EQ(TR_GetPixelColor(&bitmap, 0, 0), c.out) << layout << ", case " << &c - cases;
    }
  }
}

TEST(Tone, KeepsTheFourthByte) {
  for (const Operation& operation : {Call(TR_InvertBitmap), Call(TR_ChangeBitmapHue, 90)}) {
    Bitmap bitmap = RandomBitmap(1, 1, {32});
    // The bitmap must be accessed before its rows are written.
    TR_AccessBitmap(&bitmap);
    TR_PutBitmapRow(&bitmap, Bytes{1, 2, 3, 77}.data(), 0, 4);
    ASSERT_EQ(operation(&bitmap), SUCCESS);
    EXPECT_EQ(RowOf(bitmap, 0)[3], 77);
  }
}

TEST(Tone, WritesSixteenBitFieldsBackWithTheTopBitClear) {
  // Red 3 widens to 24 and comes back from 231 as 28; green 5 and blue 7 widen and narrow to themselves.
  const struct {
    // ORDER_BGR keeps red in bits 10 to 14 and ORDER_RGB in the lowest five, so the same change of
    // red lands at opposite ends of the word.
    int order;
    uint16_t in, out;
  } cases[] = {{ORDER_BGR, 0x8000 | 3 << 10 | 5 << 5 | 7, 28 << 10 | 5 << 5 | 7},
               {ORDER_RGB, 0x8000 | 7 << 10 | 5 << 5 | 3, 7 << 10 | 5 << 5 | 28}};
  BYTE negative[256];
  for (int i = 0; i < 256; ++i) negative[i] = static_cast<BYTE>(255 - i);
  for (const auto& c : cases) {
    Bitmap bitmap = RandomBitmap(1, 1, {16, VIEW_BOTTOM_UP, c.order});
    TR_AccessBitmap(&bitmap);
    TR_PutBitmapRow(&bitmap, &c.in, 0, 2);
    ASSERT_EQ(TR_RemapBitmapIntensity(&bitmap, negative, CHANNEL_RED), SUCCESS);
    uint16_t out = 0;
    TR_GetBitmapRow(&bitmap, &out, 0, 2);
    EXPECT_EQ(out, c.out) << c.order;
  }
}

TEST(Tone, TablesKeepThePaletteEntriesFlagsAndHueAndSaturationClearThem) {
  const struct {
    Operation operation;
    BYTE flags;
  } cases[] = {{Call(TR_InvertBitmap), PC_NOCOLLAPSE},
               {Call(TR_GammaCorrectBitmap, 150), PC_NOCOLLAPSE},
               {Call(TR_ChangeBitmapHue, 30), 0},
               {Call(TR_ChangeBitmapSaturation, -300), 0}};
  for (const auto& c : cases) {
    Bitmap bitmap = RandomBitmap(3, 2, {4});
    PALETTEENTRY entries[16];
    ASSERT_EQ(GetPaletteEntries(bitmap.Palette, 0, 16, entries), 16u);
    // Marks every entry beforehand, so that a table which rewrites only the colors can be told
    // from a conversion that builds new entries.
    for (PALETTEENTRY& entry : entries) entry.peFlags = PC_NOCOLLAPSE;
    SetPaletteEntries(bitmap.Palette, 0, 16, entries);
    ASSERT_EQ(c.operation(&bitmap), SUCCESS);
    ASSERT_EQ(GetPaletteEntries(bitmap.Palette, 0, 16, entries), 16u);
    for (const PALETTEENTRY& entry : entries) EXPECT_EQ(entry.peFlags, c.flags) << "case " << &c - cases;
  }
}

TEST(Tone, AChangedFixedPaletteBecomesTheBitmapsOwn) {
  Bitmap page = MakeBitmap(TextPage(16, 2), {1});
  const Bytes row = RowOf(page, 0);
  // Remembered to show later that the palette changes owner without being replaced by a new one.
  const HPALETTE handle = page.FixedPalette;
  ASSERT_EQ(TR_GammaCorrectBitmap(&page, 200), SUCCESS);  // black and white stay
  EXPECT_TRUE(page.Flags & BMF_FIXED_PALETTE);
  ASSERT_EQ(TR_InvertBitmap(&page), SUCCESS);
  // Inverting really changes the entries, so the palette can no longer count as the fixed one; the
  // gamma curve maps 0 and 255 to themselves and left that flag alone.
  EXPECT_EQ(page.Flags & (BMF_FIXED_PALETTE | BMF_OWN_PALETTE), UINT{BMF_OWN_PALETTE});
  EXPECT_EQ(page.Palette, handle);
  EXPECT_EQ(RowOf(page, 0), row);
}

TEST(Tone, TheColorTableAndTheGrayFlagFollowThePalette) {
  Bitmap bitmap = RandomBitmap(4, 4, {24});
  ASSERT_EQ(TR_GrayScaleBitmap(&bitmap), SUCCESS);
  ASSERT_EQ(TR_InvertBitmap(&bitmap), SUCCESS);
  EXPECT_TRUE(bitmap.Flags & BMF_GRAY_PALETTE);
  // Entry 5 of the grey ramp was 5 and is 255 - 5 after inverting, so the table was refreshed
  // along with the palette. The inverted ramp is still grey, which is why the flag survives.
  EXPECT_EQ(bitmap.ColorTable[5].rgbGreen, 250);
  ASSERT_EQ(TR_ChangeBitmapSaturation(&bitmap, 500), SUCCESS);
  EXPECT_FALSE(bitmap.Flags & BMF_GRAY_PALETTE);

  ++bitmap.ColorsUsed;
  EXPECT_EQ(TR_InvertBitmap(&bitmap), ERR_NOT_ALLOCATED);
}

TEST(Tone, EqualizesTwentyMegapixels) {
  Bitmap page;
  // 20,000,000 pixels times 255 is 5.1 billion, more than 32 bits hold, so the cumulative count
  // must be scaled in a wider type. The blank page has one level, whose share is the whole, hence
  // 255.
  ASSERT_EQ(TR_CreateBitmap(&page, STORAGE_AUTO, 40000, 500, 1, 0, nullptr, VIEW_TOP_DOWN), SUCCESS);
  ASSERT_EQ(TR_HistoEqualizeBitmap(&page), SUCCESS);
  EXPECT_EQ(TR_GetPixelColor(&page, 0, 0), Gray(255));
}

}  // namespace
}  // namespace truv::test
