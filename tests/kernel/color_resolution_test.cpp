/*
 * Checks colour reduction against a slow second version of the algorithm, and then the options of
 * the general conversion. Split divides the pixels into boxes, and Optimize turns the boxes into a
 * sorted palette and the picture expected from it, to be compared with the library's. The later
 * tests cover palettes given by the caller, dithering, match tables and callbacks that receive the
 * rows and can stop the work. A match table stays installed in the library until it is freed, so
 * the test that sets one must free it.
 */
#include <map>

#include "tests/kernel/reference.h"

namespace truv::test {
namespace {

// A box lists every pixel in it, at 5 bits a channel.
using Box = std::vector<Levels>;

// The shift moves bits of one channel into the next, and the mask drops them. 0xFF becomes 31.
Levels Coarse(COLORREF color) { return LevelsOf(COLORREF(color >> 3 & 0x1F1F1F)); }

// Rounds down, and needs a box with at least one pixel. Split never makes an empty one from a
// picture that has pixels.
int Mean(const Box& box, int c) {
  int sum = 0;
  for (const Levels& pixel : box) sum += pixel[c];
  return sum / box.size();
}

// Measured from the rounded mean and rounded down again. A box of 1, 1, 1 and 2 has mean 1 and
// squares adding up to 1, so its variance is 0 and it counts as uniform.
Levels Variances(const Box& box) {
  Levels result = {};
  for (int c = 0; c < 3; ++c) {
    const int mean = Mean(box, c);
    for (const Levels& pixel : box) result[c] += (pixel[c] - mean) * (pixel[c] - mean);
    result[c] /= box.size();
  }
  return result;
}

// Starts with all pixels in one box and keeps splitting the one with the greatest total variance,
// until there are count boxes or none is left to split.
std::vector<Box> Split(const Picture& picture, size_t count) {
  std::vector<Box> boxes(1);
  for (const COLORREF color : picture.pixels) boxes[0].push_back(Coarse(color));
  while (boxes.size() < count) {
    std::vector<int> spreads;
    for (const Box& box : boxes) {
      const auto [r, g, b] = Variances(box);
      spreads.push_back(r + g + b);
    }
    // Among equals max_element takes the first, so the earlier box is split. The library has to
    // break ties in the same way to give the same palette.
    Box& widest = boxes[std::ranges::max_element(spreads) - spreads.begin()];
    const auto [r, g, b] = Variances(widest);
    // The widest box does not vary, so no other does either, and fewer boxes than asked for are
    // returned.
    if (r + g + b == 0) break;
    // On equal variances red goes before green, and green before blue.
    const int c = r >= std::max(g, b) ? 0 : g >= b ? 1 : 2, mean = Mean(widest, c);
    Box lower, upper;
    // Neither half is empty: the chosen channel varies, so its smallest value is at most the
    // rounded mean and its largest is above it.
    for (const Levels& pixel : widest) (pixel[c] <= mean ? lower : upper).push_back(pixel);
    // Must come before push_back, which may move the boxes and leave this reference dangling.
    widest = lower;
    boxes.push_back(upper);
  }
  return boxes;
}

// The sorted palette, and the picture with each pixel in the colour of its box.
std::pair<Quads, Picture> Optimize(Picture picture, int count) {
  Quads colors;
  std::map<Levels, COLORREF> means;
  for (const Box& box : Split(picture, count)) {
    // Widens 5 bits to 8: 31 * 33 / 4 gives 255, 16 gives 132 and 0 stays 0.
    colors.push_back(Quad(Mean(box, 0) * 33 / 4, Mean(box, 1) * 33 / 4, Mean(box, 2) * 33 / 4));
    // Equal coarse colours always fall on the same side of a split, so each belongs to a single
    // box and has one mean.
    for (const Levels& pixel : box) means[pixel] = ColorRefOf(colors.back());
  }
  // Sorting is harmless to the picture, which is built from the colours in means and not from
  // positions in the palette.
  std::ranges::sort(colors, {}, [](RGBQUAD entry) { return LevelsOf(entry); });
  for (COLORREF& color : picture.pixels) color = means[Coarse(color)];
  return {colors, picture};
}

TEST(Optimize, SplitsTheBoxThatVariesMost) {
  // Only two boxes come out of this one although 16 are asked for. Both colours survive the way
  // through 5 bits unchanged, such as 66, which becomes 8 and then 66 again.
  const Picture two_colors = Draw(4, 1, [](int x, int) { return x ? RGB(255, 0, 66) : RGB(8, 255, 0); });
  const struct {
    Picture picture;
    Layout layout;
    int count, bpp;
  } cases[] = {{Photograph(24, 16), {24}, 1, 1},   {Photograph(24, 16), {32, VIEW_TOP_DOWN, ORDER_RGB}, 2, 1},
               {Photograph(24, 16), {16}, 16, 4},  {Photograph(24, 16), {8}, 17, 8},
               {Photograph(20, 12), {24}, 256, 8}, {two_colors, {24}, 16, 4}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.count);
    Bitmap source = MakeBitmap(c.picture, c.layout), target;
    // Read back from the source rather than taken from c.picture, because a 16 or 8 bit source has
    // already changed the colours.
    auto [colors, picture] = Optimize(PictureOf(source), c.count);
    // Entries that no box fills are expected to be black.
    colors.resize(1 << c.bpp);
    ASSERT_EQ(TR_OptimizeBitmap(&source, &target, DITHER_NEAREST, c.count), SUCCESS);
    EXPECT_EQ(ColorRefsOf(QuadsOf(target)), ColorRefsOf(colors));
    EXPECT_TRUE(SamePicture(PictureOf(target), picture));

    // The general call must give the same result, here written over its own source, so it has to
    // come last.
    ASSERT_EQ(
        TR_ColorResBitmap(&source, &source, c.bpp, CRF_OPTIMIZED_PALETTE, nullptr, c.count, nullptr, nullptr),
        SUCCESS);
    EXPECT_TRUE(SamePicture(PictureOf(source), picture));
    EXPECT_TRUE(source.Flags & target.Flags & BMF_OPTIMIZED_PALETTE);
  }
}

// If the colours in use fit into count, they are kept exactly instead of being averaged at 5 bits.
// Dithering changes nothing then, since an exact match leaves no error to spread.
TEST(Optimize, KeepsAndSortsTheColoursOfAPaletteThatFits) {
  const Quads palette = RandomQuads(16);
  for (const auto& [used, count] : {std::pair(12, 16), {16, 40}}) {
    const Picture picture =
        Draw(23, 9, [&](int x, int y) { return ColorRefOf(palette[(7 * x + 3 * y) % used]); });
    Bitmap source = MakeBitmap(picture, {4}, palette.data()), target;
    // Only the first 12 entries count in the first case, so the other four must not appear in the
    // result.
    source.ColorsUsed = used;
    Quads expected(palette.begin(), palette.begin() + used);
    std::ranges::sort(expected, {}, [](RGBQUAD entry) { return LevelsOf(entry); });
    expected.resize(count <= 16 ? 16 : 256);
    ASSERT_EQ(TR_OptimizeBitmap(&source, &target, DITHER_FLOYD_STEINBERG, count), SUCCESS);
    EXPECT_EQ(ColorRefsOf(QuadsOf(target)), ColorRefsOf(expected)) << used << " colours";
    EXPECT_TRUE(SamePicture(PictureOf(target), picture)) << used << " colours";
  }
}

// The position, the display rectangle and its flag come from the source. The resolution is the 72
// by 96 set just before the call, not the 300 by 600 of the source.
TEST(Optimize, TakesThePlacementOfTheSourceButTheDefaultResolution) {
  Bitmap source = MakeBitmap(Photograph(6, 4), {24, VIEW_TOP_DOWN}), target;
  source.Format = FMT_TGA;
  source.OriginX = 3, source.OriginY = 5;
  source.DisplayRect = {1, 2, 30, 40};
  source.Flags |= BMF_ABSOLUTE_RECT;
  source.XResolution = 300, source.YResolution = 600;
  TR_SetTIFFXYResolution(72, 96);
  ASSERT_EQ(TR_OptimizeBitmap(&source, &target, DITHER_NEAREST, 16), SUCCESS);
  EXPECT_EQ(std::tuple(target.ViewPerspective, target.Format, target.OriginX, target.OriginY),
            std::tuple(VIEW_TOP_DOWN, FMT_TGA, 3, 5));
  EXPECT_EQ(std::tuple(target.DisplayRect.left, target.DisplayRect.top, target.DisplayRect.right,
                       target.DisplayRect.bottom, target.Flags & BMF_ABSOLUTE_RECT),
            std::tuple(1, 2, 30, 40, UINT{BMF_ABSOLUTE_RECT}));
  EXPECT_EQ(std::tuple(target.XResolution, target.YResolution), std::tuple(72, 96));
}

// Keeps the palette that the target has by the first call and returns 0 to stop there, so no
// picture need be converted.
int WINAPI TakeColorsAndStop(BitmapHandle* target, void*, int, void* user) {
  static_cast<Quads*>(user)->assign(target->ColorTable, target->ColorTable + target->ColorsUsed);
  return 0;
}

TEST(Optimize, SumsDoNotOverflowOnMillionsOfPixels) {
  // Half black and half red, so that the squared distances from the mean add up to just over 2^32. The
  // variance of green is small, and would win if red's wrapped.
  constexpr int kWidth = 4096, kHeight = 4360;
  // At 5 bits red is 0 or 31 with a rounded mean of 15, so the squares are 225 and 256. Over
  // 8,929,280 pixels each they add up to 4,294,983,680, which is 16,384 more than 2^32. Green is 0
  // or 4 with a variance of 4, so a wrapped red would lose to it.
  Quads palette(16, Quad(0, 0, 0));
  palette[1] = Quad(255, 0, 0), palette[2] = Quad(0, 33, 0), palette[3] = Quad(255, 33, 0);
  Bitmap source;
  ASSERT_EQ(TR_CreateBitmap(&source, STORAGE_AUTO, kWidth, kHeight, 4, 0, palette.data(), 0), SUCCESS);
  TR_AccessBitmap(&source);
  // Each byte holds two pixels: black and red in even rows, and the same with a little green in
  // odd ones.
  const Bytes rows[] = {Bytes(kWidth / 2, 0x01), Bytes(kWidth / 2, 0x23)};
  for (int y = 0; y < kHeight; ++y) TR_PutBitmapRow(&source, rows[y % 2].data(), y, kWidth / 2);

  EXPECT_EQ(
      TR_ColorResBitmap(&source, nullptr, 1, CRF_OPTIMIZED_PALETTE, nullptr, 0, TakeColorsAndStop, &palette),
      0);
  // Split by red, both boxes have a mean green of 2, which widens to 16.
  EXPECT_EQ(ColorRefsOf(palette), (std::vector<COLORREF>{RGB(0, 16, 0), RGB(255, 16, 0)}));
}

TEST(ColorResolution, LosesNothingOnTheWayToAnEqualOrGreaterDepth) {
  for (const Layout& layout : AllLayouts()) {
    for (const int bpp : {1, 4, 8, 24, 32}) {
      // Fewer bits could lose colours, so only equal or greater depths are tried.
      if (bpp < layout.bpp) continue;
      Bitmap bitmap = RandomBitmap(21, 3, layout);
      const Picture picture = PictureOf(bitmap);
      ASSERT_EQ(TR_ColorResolution(&bitmap, bpp, bpp == 24 ? CRF_BGR_ORDER : 0, nullptr, nullptr), SUCCESS);
      EXPECT_EQ(std::tuple(bitmap.BitsPerPixel, bitmap.Order),
                std::tuple(bpp, bpp == 24 ? ORDER_BGR : ORDER_RGB));
      EXPECT_TRUE(SamePicture(PictureOf(bitmap), picture)) << layout << " to " << bpp;
    }
  }
}

// The flags ask for one method and the record names another. The result must match plain dithering
// by the record's.
TEST(ColorResolution, DithersByTheBitmapsOwnMethod) {
  Bitmap bitmap = MakeBitmap(Photograph(20, 10)), dithered = MakeBitmap(Photograph(20, 10));
  bitmap.DitherMethod = DITHER_BURKES;
  ASSERT_EQ(
      TR_ColorResolution(&bitmap, 8, CRF_FIXED_PALETTE | DITHER_JARVIS << CRF_DITHER_SHIFT, nullptr, nullptr),
      SUCCESS);
  ASSERT_EQ(TR_DitherBitmap(&dithered, DITHER_BURKES, 8), SUCCESS);
  EXPECT_TRUE(SamePicture(PictureOf(bitmap), PictureOf(dithered)));
}

// Every pixel finds its exact colour in the bitmap's own palette, so any difference means that the
// colours were read wrongly.
TEST(ColorResolution, TakesTheUserPaletteFromTheBitmapEvenWhenItsTableIsIndexed) {
  Bitmap bitmap = RandomBitmap(20, 4, {4});
  const Picture picture = PictureOf(bitmap);
  bitmap.DitherMethod = DITHER_NEAREST;
  ASSERT_EQ(TR_ColorResolution(&bitmap, 4, CRF_USER_PALETTE, nullptr, nullptr), SUCCESS);
  EXPECT_TRUE(SamePicture(PictureOf(bitmap), picture));
}

// A fourth value of 2 marks an entry as free, and its 9, 9, 9 is ignored, while 0 and 3 both keep
// theirs. The three colours of the picture go into the free places 1, 3 and 4 in sorted order:
// blue, green, red.
TEST(ColorResolution, FillsOnlyTheEntriesThatTheCallerLeftFree) {
  const Picture picture = Draw(3, 1, [](int x, int) { return 0xFF << 8 * x; });
  Bitmap source = MakeBitmap(picture), target;
  const RGBQUAD free = Quad(9, 9, 9, 2), palette[] = {Quad(1, 2, 3), free, Quad(4, 5, 6, 3), free, free};
  ASSERT_EQ(TR_ColorResBitmap(&source, &target, 4, CRF_OPTIMIZED_PALETTE, palette, 5, nullptr, nullptr),
            SUCCESS);
  std::vector<COLORREF> expected = {RGB(1, 2, 3), RGB(0, 0, 255), RGB(4, 5, 6), RGB(0, 255, 0),
                                    RGB(255, 0, 0)};
  expected.resize(16, RGB(2, 2, 2));
  EXPECT_EQ(ColorRefsOf(QuadsOf(target)), expected);
  EXPECT_TRUE(SamePicture(PictureOf(target), picture));
}

// A cell stands for a colour of 5 bits a channel, red * 1024 + green * 32 + blue, and holds the
// number of the nearest entry plus 1. Stepping by 37 samples the cells without keeping any channel
// fixed.
TEST(ColorResolution, FollowsTheInstalledMatchTableOnlyWhenAsked) {
  const Quads palette = {Quad(255, 255, 255), Quad(250, 0, 0), Quad(10, 10, 10)};
  UINT* table = TR_CreateUserMatchTable(palette.data(), 3);
  ASSERT_NE(table, nullptr);
  for (int cell = 0; cell < 32768; cell += 37) {
    ASSERT_EQ(table[cell], NearestEntry(palette, {cell / 1024 * 8, cell / 32 % 32 * 8, cell % 32 * 8}) + 1u);
  }
  table[0] = 2;     // black becomes red
  // The second pixel has blue 8 and so falls in this cell. A number beyond the palette must send
  // it to the ordinary search, which finds entry 2.
  table[1] = 4000;  // no such entry
  EXPECT_EQ(TR_SetUserMatchTable(table), nullptr);

  Bitmap source = MakeBitmap(Draw(2, 1, [](int x, int) { return RGB(0, 0, 8 * x); }));
  // Two pixels share the one byte, the first in the high half. 0x12 means that only the black one
  // followed the table.
  const auto indexes = [&](UINT flags) {
    Bitmap target;
    EXPECT_EQ(TR_ColorResBitmap(&source, &target, 4, flags, palette.data(), 3, nullptr, nullptr), SUCCESS);
    return RowOf(target, 0);
  };
  EXPECT_EQ(indexes(CRF_USER_PALETTE), Bytes{0x22});
  EXPECT_EQ(indexes(CRF_USER_PALETTE | CRF_USE_MATCH_TABLE), Bytes{0x12});
  TR_FreeUserMatchTable(table);
  // Freeing the table also uninstalls it, so the same flags now search again.
  EXPECT_EQ(indexes(CRF_USER_PALETTE | CRF_USE_MATCH_TABLE), Bytes{0x22});

  // No colours match no cell, which leaves every one to the search.
  table = TR_CreateUserMatchTable(palette.data(), 0);
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(std::count(table, table + 32768, 0u), 32768);
  TR_SetUserMatchTable(table);
  EXPECT_EQ(indexes(CRF_USER_PALETTE | CRF_USE_MATCH_TABLE), Bytes{0x22});
  TR_FreeUserMatchTable(table);
}

// Adds the rows of each call as one item and returns 0 with the third, so a call that came after
// the stop would show as a fourth.
int WINAPI CollectThreeRows(BitmapHandle* target, void* row, int count, void* user) {
  auto& rows = *static_cast<std::vector<Bytes>*>(user);
  rows.emplace_back(static_cast<BYTE*>(row), static_cast<BYTE*>(row) + count * target->BytesPerLine);
  return rows.size() < 3 ? SUCCESS : 0;
}

// Four pixels of 24 bits fill exactly 12 bytes, so a stored row has no padding and can be compared
// with RowOf. The stop must leave the source intact even when it is also the target.
TEST(ColorResolution, HandsStoredRowsToACallbackWhoseStopChangesNothing) {
  Bitmap source = RandomBitmap(4, 5, {8}), deep, target;
  const Picture picture = PictureOf(source);
  ASSERT_EQ(TR_ColorResBitmap(&source, &deep, 24, 0, nullptr, 0, nullptr, nullptr), SUCCESS);
  for (BitmapHandle* into : std::initializer_list<BitmapHandle*>{nullptr, &target, &source}) {
    std::vector<Bytes> rows;
    EXPECT_EQ(TR_ColorResBitmap(&source, into, 24, 0, nullptr, 0, CollectThreeRows, &rows), 0);
    EXPECT_EQ(rows, (std::vector{RowOf(deep, 0), RowOf(deep, 1), RowOf(deep, 2)}));
    EXPECT_TRUE(SamePicture(PictureOf(source), picture));
    EXPECT_FALSE(target.Flags & BMF_ALLOCATED);
  }
}

// The bitmap is its own target, so a refusal that came after the work had begun would show in the
// picture. Dither method 8 is one past the last that TR_DefaultDithering accepts, and no user
// palette is given for the mode that needs one.
TEST(ColorResolution, RefusesUnknownModesAndKeepsTheSource) {
  Bitmap bitmap = RandomBitmap(4, 4, {}), target;
  const Picture picture = PictureOf(bitmap);
  const int cases[][2] = {{8, CRF_USE_MATCH_TABLE},
                          {8, CRF_BGR_ORDER},
                          {8, CRF_USER_PALETTE},
                          {8, 0x09},
                          {8, 8 << CRF_DITHER_SHIFT},
                          {24, CRF_FIXED_PALETTE},
                          {2, 0},
                          {0, 0}};
  for (const auto [bpp, flags] : cases) {
    EXPECT_EQ(TR_ColorResBitmap(&bitmap, &bitmap, bpp, flags, nullptr, 0, nullptr, nullptr),
              ERR_INVALID_PARAMETER)
        << flags;
  }
  // The counts just outside 1 to 256.
  for (const int count : {0, 257}) {
    EXPECT_EQ(TR_OptimizeBitmap(&bitmap, &target, 0, count), ERR_NOT_SUPPORTED);
  }
  EXPECT_TRUE(SamePicture(PictureOf(bitmap), picture));
}

}  // namespace
}  // namespace truv::test
