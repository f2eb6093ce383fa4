/*
 * Covers the palettes and the conversion of pixels that depends on them. The first tests check the
 * colours of the fixed palettes, the flags that follow a bitmap's colours and the choice between
 * equally near entries. The ConvertBuffer tests then convert rows in place and compare each pixel
 * with ExpectedValue, which works from the colour alone. Since input and output share one buffer,
 * it must have room for the wider of the two.
 */
#include "tests/kernel/reference.h"

namespace truv::test {
namespace {

TEST(Palettes, FixedOnesHoldTheirPublishedColours) {
  EXPECT_EQ(ColorRefsOf(FixedQuads(1)), (std::vector<COLORREF>{0, 0xFFFFFF}));
  EXPECT_EQ(ColorRefsOf(FixedQuads(4)),
            (std::vector<COLORREF>{0, 0x80, 0x8000, 0x8080, 0x800000, 0x800080, 0x808000, 0x808080, 0xC0C0C0,
                                   0xFF, 0xFF00, 0xFFFF, 0xFF0000, 0xFF00FF, 0xFFFF00, 0xFFFFFF}));
  // These are the eight steps of a three-bit channel, i * 255 / 7 rounded to the nearest. Blue has
  // two bits and so goes up by 85. Entry 224 is 7 * 32, which makes it pure red.
  const int levels[] = {0, 36, 73, 109, 146, 182, 219, 255};
  Quads colors = FixedQuads(8), greys = FixedQuads(0);
  for (int i = 0; i < 256; ++i) {
    EXPECT_EQ(LevelsOf(colors[i]), (Levels{levels[i / 32], levels[i / 4 % 8], i % 4 * 85}));
    EXPECT_EQ(LevelsOf(greys[i]), (Levels{i, i, i}));
  }
  EXPECT_EQ(TR_GetFixedPalette(colors.data(), 2), ERR_INVALID_PARAMETER);
}

TEST(Palettes, FlagsFollowTheColoursThatArePut) {
  Quads ramp;
  for (int i = 0; i < 16; ++i) ramp.push_back(Quad(17 * i, 17 * i, 17 * i));
  Quads greenish = ramp;
  greenish[5].rgbGreen = 200;
  const std::pair<Quads, UINT> steps[] = {{ramp, BMF_GRAY_PALETTE},
                                          {FixedQuads(4), BMF_FIXED_PALETTE},
                                          {ramp, BMF_GRAY_PALETTE},
                                          {greenish, BMF_OWN_PALETTE},
                                          {FixedQuads(4), BMF_FIXED_PALETTE}};
  Bitmap bitmap = RandomBitmap(4, 1, {4});
  for (const auto& [colors, flag] : steps) {
    // The colours go in as two pieces, and after the first the palette is a mixture of old and
    // new. The flag must therefore be judged from the whole palette and not from the entries just
    // put.
    ASSERT_EQ(TR_PutBitmapColors(&bitmap, 0, 3, &colors[0]), SUCCESS);
    ASSERT_EQ(TR_PutBitmapColors(&bitmap, 3, 13, &colors[3]), SUCCESS);
    EXPECT_EQ(ColorRefsOf(QuadsOf(bitmap)), ColorRefsOf(colors));
    const UINT stale = flag == BMF_GRAY_PALETTE ? BMF_OWN_PALETTE : 0;  // a ramp leaves this one alone
    EXPECT_EQ(bitmap.Flags & (BMF_GRAY_PALETTE | BMF_FIXED_PALETTE | BMF_OWN_PALETTE) & ~stale, flag);
    // Of the two palette pointers, the one that is not in use must be null.
    EXPECT_EQ(flag == BMF_FIXED_PALETTE ? bitmap.Palette : bitmap.FixedPalette, nullptr);
  }
}

TEST(Palettes, EntriesOutsideThePaletteAreRefused) {
  Quads colors(256);
  // In turn: past entry 255, a negative start, a negative count, a sum that overflows 32 bits,
  // three entries where 1 bit has two, and a bitmap without a palette, where even a count of 0 is
  // refused.
  const int cases[][3] = {{8, 250, 10}, {8, -1, 1}, {8, 0, -1}, {8, 1, INT32_MAX}, {1, 0, 3}, {24, 0, 0}};
  for (const auto [bpp, first, count] : cases) {
    Bitmap bitmap = RandomBitmap(1, 1, {bpp});
    EXPECT_EQ(TR_GetBitmapColors(&bitmap, first, count, colors.data()), ERR_INVALID_PARAMETER);
    EXPECT_EQ(TR_PutBitmapColors(&bitmap, first, count, colors.data()), ERR_INVALID_PARAMETER);
  }
}

TEST(Palettes, TiesGoToTheEndsAndThenToTheSameHue) {
  const RGBQUAD black = Quad(0, 0, 0), white = Quad(255, 255, 255);
  // In the last two cases both entries are 10 away from the pixel, in red alone. The one with 110
  // must win whether it comes first or second, so position does not settle it.
  const struct {
    RGBQUAD first, second;
    Bytes pixel;
    int index;
  } cases[] = {{black, black, {0, 0, 0}, 0},
               {white, white, {255, 255, 255}, 1},
               {Quad(90, 100, 100), Quad(110, 100, 100), {100, 100, 100}, 1},
               {Quad(110, 100, 100), Quad(90, 100, 100), {100, 100, 100}, 0}};
  for (auto c : cases) {
    const RGBQUAD palette[] = {c.first, c.second};
    ASSERT_EQ(TR_ConvertBuffer(c.pixel.data(), 1, 24, 1, ORDER_RGB, 0, nullptr, palette), SUCCESS);
    // A single 1-bit pixel lands in the top bit of its byte.
    EXPECT_EQ(c.pixel[0] >> 7, c.index) << int{c.first.rgbRed};
  }
}

// Depth 0 is a grey level in each byte.
uint32_t ExpectedValue(COLORREF color, int bpp, int order, const Quads& palette) {
  Levels levels = LevelsOf(color);
  if (bpp == 0) return Luminance(levels);
  if (bpp <= 8) return NearestEntry(palette, levels);
  if (order == ORDER_BGR) std::swap(levels[0], levels[2]);
  // At 16 bits each channel keeps five bits, the first of them lowest. Grey 200 gives 25 + 25 * 32
  // + 25 * 1024 = 0x6739.
  return bpp == 16 ? levels[0] / 8 + levels[1] / 8 * 32 + levels[2] / 8 * 1024
                   : RGB(levels[0], levels[1], levels[2]);
}

TEST(ConvertBuffer, ConvertsBetweenAnyTwoFormatsInPlace) {
  constexpr int kWidth = 21;
  // Formats with a palette or grey levels have no channel order and are given 2, a value that is
  // refused for 24 bits.
  const std::pair<int, int> formats[] = {{0, 2},          {1, 2},          {4, 2},          {8, 2},
                                         {16, ORDER_RGB}, {16, ORDER_BGR}, {24, ORDER_RGB}, {24, ORDER_BGR},
                                         {32, ORDER_RGB}, {32, ORDER_BGR}};
  for (const auto& [from, from_order] : formats) {
    Bitmap source = RandomBitmap(kWidth, 1, {from ? from : 8, VIEW_TOP_DOWN, from_order}, 3);
    // With the grey ramp as its palette, an 8-bit index is also its own grey level, so PictureOf
    // can read the row as depth 0.
    if (from == 0) TR_PutBitmapColors(&source, 0, 256, FixedQuads(0).data());
    const Quads from_palette = from <= 8 ? QuadsOf(source) : Quads();
    const Picture picture = PictureOf(source);
    for (const auto& [to, to_order] : formats) {
      const int bits = to ? to : 8;
      const Quads to_palette = RandomQuads(1 << std::min(bits, 8));
      Bytes row = RowOf(source, 0);
      // A row of 21 pixels takes 3 bytes at 1 bit but 84 at 32 bits. The buffer only ever grows,
      // because the source still has to fit.
      row.resize(std::max<size_t>(row.size(), (kWidth * bits + 7) / 8));
      ASSERT_EQ(TR_ConvertBuffer(row.data(), kWidth, from, to, from_order, to_order, from_palette.data(),
                                 to_palette.data()),
                SUCCESS);
      for (int x = 0; x < kWidth; ++x) {
        ASSERT_EQ(ValueAt(row, x, bits), ExpectedValue(picture.at(x, 0), to, to_order, to_palette))
            << from << " to " << to << " bits, pixel " << x;
      }
    }
  }
}

TEST(ConvertBuffer, MatchesValuesWorkedByHand) {
  // Null palettes stand for the fixed ones. Index 0xE0 is pure red among the 256 colours and entry
  // 9 among the 16, which fills the upper half of the byte: 0x90. A full five-bit channel widens
  // to 255, not 248.
  const struct {
    int from, to;
    Bytes before, after;
  } cases[] = {
      {24, 0, {255, 0, 0}, {64, 0, 0}},
      {0, 16, {200, 0}, {0x39, 0x67}},
      {1, 24, {0x80, 0, 0}, {255, 255, 255}},
      {16, 24, {0x1F, 0, 0}, {0, 0, 255}},
      {32, 32, {1, 2, 3, 4}, {3, 2, 1, 4}},
      {8, 4, {0xE0}, {0x90}},
      {4, 1, {0x0B}, {0x0B}},  // the bits after the last pixel are kept
  };
  for (auto c : cases) {
    EXPECT_EQ(TR_ConvertBuffer(c.before.data(), 1, c.from, c.to, ORDER_RGB, ORDER_BGR, nullptr, nullptr),
              SUCCESS);
    EXPECT_EQ(c.before, c.after) << c.from << " to " << c.to;
  }
}

TEST(ConvertBuffer, KeepsIndexesBetweenEqualPalettesEvenOfRepeatedColours) {
  // All entries are the same colour, so a search by colour could not tell the indexes apart. They
  // survive only if the conversion notices that the palettes are equal.
  const Quads palette(16, Quad(9, 9, 9));
  Bytes row = {0x12, 0x34};
  EXPECT_EQ(TR_ConvertBuffer(row.data(), 4, 4, 4, 0, 0, palette.data(), palette.data()), SUCCESS);
  EXPECT_EQ(row, (Bytes{0x12, 0x34}));
}

TEST(ConvertBuffer, RefusesUnknownFormats) {
  // Each case has one bad value: a width of 0 or -1, a depth of 2 or 15, or an order that does not
  // name one for a format that needs it.
  const int cases[][5] = {{0, 8, 8, 0, 0},  {-1, 8, 8, 0, 0}, {1, 2, 8, 0, 0},
                          {1, 8, 15, 0, 0}, {1, 24, 8, 2, 0}, {1, 8, 16, 0, ORDER_ANY}};
  for (const auto [width, from, to, from_order, to_order] : cases) {
    BYTE row[4] = {};
    EXPECT_EQ(TR_ConvertBuffer(row, width, from, to, from_order, to_order, nullptr, nullptr),
              ERR_INVALID_PARAMETER);
  }
}

}  // namespace
}  // namespace truv::test
