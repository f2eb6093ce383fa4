/*
 * Works out dithered palette indexes a second time, in a simple and slow way, and holds the
 * library to them. Expected picks the rule for a method: a kernel from the table, ordered
 * thresholds or the plain nearest colour. DitherLines collects the library's indexes by a start,
 * one call for each row and a stop. Both lists run row by row, so they can be compared directly.
 * Further tests cover rows worked by hand, reserved entries, whole bitmaps and refusals.
 */
#include <map>

#include "tests/kernel/reference.h"

namespace truv::test {
namespace {

using Values = std::vector<uint32_t>;

// The rows of each published kernel, with the pixel in the middle of the first. The divisor is their sum.
const std::map<int, std::vector<std::vector<int>>> kKernels = {
    {DITHER_FLOYD_STEINBERG, {{0, 0, 7}, {3, 5, 1}}},
    {DITHER_STUCKI, {{0, 0, 0, 8, 4}, {2, 4, 8, 4, 2}, {1, 2, 4, 2, 1}}},
    {DITHER_BURKES, {{0, 0, 0, 8, 4}, {2, 4, 8, 4, 2}}},
    {DITHER_SIERRA, {{0, 0, 0, 5, 3}, {2, 4, 5, 4, 2}, {0, 2, 3, 2, 0}}},
    {DITHER_STEVENSON_ARCE,
     {{0, 0, 0, 0, 0, 32, 0}, {12, 0, 26, 0, 30, 0, 16}, {0, 12, 0, 26, 0, 12, 0}, {5, 0, 12, 0, 12, 0, 5}}},
    {DITHER_JARVIS, {{0, 0, 0, 7, 5}, {3, 5, 7, 5, 3}, {1, 3, 5, 3, 1}}},
};

// `fixed` chooses how Match works, by arithmetic or by a search of `colors`. Scatter needs
// `colors` in both cases, to find the error left by the chosen entry.
struct Target {
  int bpp;
  bool fixed;
  Quads colors;
};

// A channel or grey level above `threshold` is on in the two small fixed palettes.
int Match(const Target& target, Levels color, int threshold = 127) {
  const auto [r, g, b] = color;
  if (!target.fixed) {
    // Colours are searched for by their top five bits. A level of 203 becomes 200, and an entry at
    // 206 shares that corner, so it wins over one at 199, which is nearer to 200. Of several
    // entries in the same corner the first wins.
    const auto corner = [](Levels c) { return Levels{c[0] & ~7, c[1] & ~7, c[2] & ~7}; };
    const auto own =
        std::ranges::find(target.colors, corner(color), [&](RGBQUAD e) { return corner(LevelsOf(e)); });
    return own != target.colors.end() ? own - target.colors.begin()
                                      : NearestEntry(target.colors, corner(color));
  }
  if (target.bpp == 1) return Luminance(color) > threshold;
  // Red takes the top three bits of the index, green the next three and blue the last two: (200,
  // 100, 50) gives 192 + 12 + 0 = 204.
  if (target.bpp == 8) return r / 32 * 32 + g / 32 * 4 + b / 64;
  // Only black and entries 9 to 15 can come out of this, so the darker colours at 1 to 8 go
  // unused.
  const int on = (r > threshold) + 2 * (g > threshold) + 4 * (b > threshold);
  return on ? on + 8 : 0;
}

// The two small fixed palettes move the threshold, and other palettes move the colour instead, by
// less the more entries they may have. A threshold of 200 adds 72 at 1 bit, 18 at 4 bits and 9 at
// 8 bits.
int MatchOrdered(const Target& target, Levels color, int threshold) {
  if (target.fixed && target.bpp < 8) return Match(target, color, threshold);
  const int noise = target.bpp == 1   ? threshold - 128
                    : target.bpp == 4 ? threshold / 4 - 32
                                      : threshold / 8 - 16;
  for (int& level : color) level = std::clamp(level + noise, 0, 255);
  return Match(target, color);
}

// Each pixel scatters its error over a whole picture of sums.
Values Scatter(const Picture& picture, const Target& target, const std::vector<std::vector<int>>& kernel) {
  const int size = kernel[0].size(), rows = kernel.size();
  int divisor = 0;
  for (int i = 0; i < size * rows; ++i) divisor += kernel[i / size][i % size];

  // The extra rows and columns catch error that falls outside the picture, so the loops need no
  // edge checks. Pixel x has its sum at column x + size / 2.
  std::vector sums(picture.height + rows, std::vector<Levels>(picture.width + size));
  Values indexes;
  for (int y = 0; y < picture.height; ++y) {
    for (int x = 0; x < picture.width; ++x) {
      Levels color = LevelsOf(picture.at(x, y));
      for (int c = 0; c < 3; ++c) {
        // Sums are divided only here, when they are read, so the shares are not rounded one by
        // one. The division cuts towards zero, and the clamped colour is the one whose error is
        // passed on.
        color[c] = std::clamp(color[c] + sums[y][x + size / 2][c] / divisor, 0, 255);
      }
      indexes.push_back(Match(target, color));
      const Levels got = LevelsOf(target.colors[indexes.back()]);
      for (int i = 0; i < size * rows; ++i) {
        Levels& sum = sums[y + i / size][x + i % size];
        for (int c = 0; c < 3; ++c) sum[c] += kernel[i / size][i % size] * (color[c] - got[c]);
      }
    }
  }
  return indexes;
}

Values Expected(const Picture& picture, const Target& target, int method) {
  if (kKernels.contains(method)) return Scatter(picture, target, kKernels.at(method));
  Values indexes;
  for (int i = 0; i < picture.width * picture.height; ++i) {
    const Levels color = LevelsOf(picture.pixels[i]);
    const int threshold = DispersedThreshold(i % picture.width, i / picture.width);
    indexes.push_back(method == DITHER_ORDERED ? MatchOrdered(target, color, threshold)
                                               : Match(target, color));
  }
  return indexes;
}

Values DitherLines(BitmapHandle& source, int method, const RGBQUAD* palette, int count) {
  const int bpp = count <= 2 ? 1 : count <= 16 ? 4 : 8;
  // The method reaches TR_StartDithering through this field of the handle, not as an argument.
  source.DitherMethod = method;
  EXPECT_EQ(TR_StartDithering(&source, palette, count), SUCCESS);
  Values indexes;
  for (int y = 0; y < source.Height; ++y) {
    Bytes row = RowOf(source, y);
    // The row is dithered in place: the packed indexes overwrite the pixels they came from.
    EXPECT_EQ(TR_DitherLine(&source, row.data(), row.data()), SUCCESS);
    for (int x = 0; x < source.Width; ++x) indexes.push_back(ValueAt(row, x, bpp));
  }
  EXPECT_EQ(TR_StopDithering(&source), SUCCESS);
  return indexes;
}

TEST(Dither, EveryMethodAgreesWithTheTextbookOnEveryKindOfPalette) {
  const Quads fixed16 = FixedQuads(4);
  // Fixed palettes are passed in as ordinary colours, and the library must still treat them by the
  // fixed rules. The last target is the first nine fixed colours, which must be searched like any
  // other palette.
  const Target targets[] = {{1, true, FixedQuads(1)},
                            {4, true, fixed16},
                            {8, true, FixedQuads(8)},
                            {1, false, RandomQuads(2)},
                            {4, false, RandomQuads(11)},
                            {8, false, RandomQuads(40)},
                            {4, false, Quads(&fixed16[0], &fixed16[9])}};
  // A picture two pixels wide is narrower than every kernel, so error falls off both sides of it.
  for (const Picture& picture : {Photograph(27, 13), Photograph(2, 9)}) {
    Bitmap source = MakeBitmap(picture, {24, VIEW_TOP_DOWN});
    for (const Target& target : targets) {
      for (int method = DITHER_NEAREST; method <= DITHER_ORDERED; ++method) {
        EXPECT_EQ(DitherLines(source, method, target.colors.data(), target.colors.size()),
                  Expected(picture, target, method))
            << "method " << method << ", " << target.colors.size() << " colours";
      }
    }
  }
}

TEST(Dither, MatchesRowsWorkedByHand) {
  const auto flat = [](int width, COLORREF color, int method, int count) {
    Bitmap source = MakeBitmap(Draw(width, 1, [&](int, int) { return color; }));
    return DitherLines(source, method, nullptr, count);
  };
  EXPECT_EQ(flat(1, RGB(200, 10, 10), DITHER_NEAREST, 16), Values{9});
  // Only a threshold of 0 lies below level 1, so the row's first threshold is 0. With the next
  // line, the second is at least 128 and the third lies from 1 to 127.
  EXPECT_EQ(flat(3, RGB(1, 1, 1), DITHER_ORDERED, 2), (Values{1, 0, 0}));
  EXPECT_EQ(flat(3, RGB(128, 128, 128), DITHER_ORDERED, 2), (Values{1, 0, 1}));
  // White leaves 128 - 255 = -127, and -127 * 7 / 16 = -55 takes the next pixel to 73, which is
  // black. Its 73 * 7 / 16 = 31 takes the third to 159, white again.
  EXPECT_EQ(flat(5, RGB(128, 128, 128), DITHER_FLOYD_STEINBERG, 2), (Values{1, 0, 1, 0, 1}));
}

TEST(Dither, PassesOverReservedEntriesUnlessThereAreNoOthers) {
  Bitmap source = MakeBitmap(Draw(2, 1, [](int x, int) { return x * RGB(250, 250, 250); }));
  // Reserved values 1 and 2 rule an entry out but 4 does not, so 250 goes to the entry at 150
  // although an exact match exists. The first two entries alone are both ruled out, and then both
  // are used.
  const RGBQUAD some[] = {Quad(0, 0, 0, 1), Quad(250, 250, 250, 2), Quad(150, 150, 150, 4), Quad(90, 90, 90)};
  EXPECT_EQ(DitherLines(source, DITHER_NEAREST, some, 4), (Values{3, 2}));
  EXPECT_EQ(DitherLines(source, DITHER_NEAREST, some, 2), (Values{0, 1}));
}

TEST(Dither, WholeBitmapsOfEveryLayoutTakeTheFixedPalette) {
  for (const Layout& layout : AllLayouts()) {
    Bitmap bitmap = RandomBitmap(19, 5, layout);
    const int bpp = std::min(layout.bpp, 8);
    // This has to come before the call below, which replaces the bitmap's pixels with indexes.
    const Values expected = Expected(StoredPictureOf(bitmap), {bpp, true, FixedQuads(bpp)}, DITHER_SIERRA);
    ASSERT_EQ(TR_DitherBitmap(&bitmap, DITHER_SIERRA, bpp), SUCCESS);
    EXPECT_EQ(ValuesOf(bitmap), expected) << layout;
    EXPECT_EQ(ColorRefsOf(QuadsOf(bitmap)), ColorRefsOf(FixedQuads(bpp)));
    EXPECT_TRUE(bitmap.Flags & BMF_FIXED_PALETTE);
  }
}

TEST(Dither, RefusesWhatItCannotDo) {
  Bitmap bitmap = RandomBitmap(4, 4, {4});
  BYTE row[4] = {};
  for (const int count : {0, 257}) {
    EXPECT_EQ(TR_StartDithering(&bitmap, nullptr, count), ERR_INVALID_PARAMETER);
  }
  // A depth of 8 is refused here because the bitmap has only 4 bits.
  for (const int bpp : {2, 8, 16}) {
    EXPECT_EQ(TR_DitherBitmap(&bitmap, DITHER_NEAREST, bpp), ERR_NOT_SUPPORTED);
  }
  for (const int method : {-1, 8}) EXPECT_EQ(TR_DitherBitmap(&bitmap, method, 1), ERR_INVALID_PARAMETER);
  // No dithering has been started, so a line is refused, while a stop still succeeds.
  EXPECT_EQ(TR_DitherLine(&bitmap, row, row), ERR_INVALID_PARAMETER);
  EXPECT_EQ(TR_StopDithering(&bitmap), SUCCESS);
}

}  // namespace
}  // namespace truv::test
