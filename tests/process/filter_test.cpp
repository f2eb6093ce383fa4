/*
 * Checks the image filters by working out the expected picture in a slow, plain way and comparing.
 * Filtered slides a window over a Picture and hands one channel's values at a time to a Rule;
 * ExpectLikePlain does this before it runs the Operation on the same bitmap, and repeats it for
 * several layouts. Weighted, Median and small lambdas supply the rules, while Call and WithKernel
 * wrap the exports. Palette images, mosaic, resampling, noise and underlays are compared with
 * written levels, formulas or other exports instead.
 */
#include <climits>

#include "tests/process/support.h"

namespace truv::test {
namespace {

// From one channel of a window's pixels, row by row, to that channel's result.
using Rule = std::function<int64_t(std::vector<int>)>;

// A filter the plain way. With `upwards` the window's first row is its lowest.
Picture Filtered(const Picture& picture, int size, bool upwards, const Rule& rule) {
  return Draw(picture.width, picture.height, [&](int x, int y) {
    return ByChannel([&](int c) {
      std::vector<int> values(size * size);
      for (int i = 0; i < size * size; ++i) {
        // The window starts (size - 1) / 2 before the pixel, so an even window reaches one further
        // right and, unless `upwards`, down: size 4 covers x - 1 to x + 2. Positions outside the
        // picture are clamped, which repeats its edge pixels.
        const int u = x + i % size - (size - 1) / 2, v = y + (i / size - (size - 1) / 2) * (upwards ? -1 : 1);
        values[i] = ChannelOf(
            picture.at(std::clamp(u, 0, picture.width - 1), std::clamp(v, 0, picture.height - 1)), c);
      }
      return rule(values);
    });
  });
}

struct Filter {
  Operation operation;
  int size;
  // True if the window follows the rows as stored. In a bottom-up bitmap its first row is then the
  // lowest in the picture, so unsymmetric weights act upside down.
  bool on_stored_rows;
  Rule rule;
};

// Tries every format that is not dithered; only the plain result's last rounding differs at 16 bits.
void ExpectLikePlain(const Filter& filter) {
  const Layout layouts[] = {
      {8}, {16, VIEW_TOP_DOWN}, {24}, {24, VIEW_TOP_DOWN, ORDER_RGB}, {32, VIEW_BOTTOM_UP, ORDER_RGB}};
  for (const Layout layout : layouts) {
    Bitmap random = RandomBitmap(19, 6, layout);
    // Random 8-bit colors are swapped for the grey ramp, which has an entry for any level a filter
    // can give, so no dithering blurs the comparison. GrayBitmap builds bottom-up here, so the
    // 8-bit layout has to be bottom-up too for `upwards` to be right.
    Bitmap bitmap = layout.bpp == 8 ? GrayBitmap(PictureOf(random)) : std::move(random);
    const bool upwards = filter.on_stored_rows && layout.view == VIEW_BOTTOM_UP;
    // Must come before the operation, which changes the bitmap in place.
    const Picture expected = Filtered(PictureOf(bitmap), filter.size, upwards, filter.rule);
    ASSERT_EQ(filter.operation(&bitmap), SUCCESS);
    // A 16-bit pixel has five bits a channel; dropping the low three can lose up to 7 levels.
    EXPECT_TRUE(SamePicture(PictureOf(bitmap), expected, layout.bpp == 16 ? 7 : 0))
        << layout << ", size " << filter.size;
  }
}

// The division truncates toward zero and the bias is added after it. Weights {1, 2, -4, 3} on 10,
// 20, 30, 40 sum to 50; with divisor -3 and bias 200 that gives 200 - 16 = 184. The sum has 64
// bits because one weight may be INT_MAX. Results outside 0..255 are left to ByChannel to clamp.
Rule Weighted(std::vector<int> weights, int divisor = 1, int bias = 0) {
  return [=](std::vector<int> values) {
    int64_t sum = 0;
    for (size_t i = 0; i < values.size(); ++i) sum += int64_t{weights[i]} * values[i];
    return bias + sum / divisor;
  };
}

// Calls a filter with the record that has these fields and then these weights.
template <class Function>
Operation WithKernel(Function function, std::vector<int> record, const std::vector<int>& weights) {
  record.insert(record.end(), weights.begin(), weights.end());
  // The record is captured by value, so the address passed as an integer stays valid as long as
  // the operation exists.
  return [=](BitmapHandle* bitmap) { return function(bitmap, reinterpret_cast<UINT_PTR>(record.data())); };
}

// An even count takes the lower of the two middle values: 1, 3, 5, 9 gives index 1, which is 3.
int64_t Median(std::vector<int> values) {
  std::sort(values.begin(), values.end());
  return values[(values.size() - 1) / 2];
}

TEST(Filter, ConvolvesWithTheCallersKernelWhateverItsMagnitude) {
  const struct {
    int size, divisor, bias;
    std::vector<int> weights;
  } cases[] = {
      {1, 1, 0, {1}},
      {2, -3, 200, {1, 2, -4, 3}},
      {3, 7, -5, {1, 0, 3, -2, 4, 0, 0, 2, -1}},
      {3, 1000, 0, {100, 0, 300, -200, 700, 0, 0, 200, -100}},
      {4, 9, 10, {1, 0, 0, 2, 0, 3, 0, 0, -1, 0, 0, 1, 0, 0, 4, -1}},
      {2, INT_MAX, 0, {INT_MAX, INT_MAX, INT_MIN, 0}},
  };
  // The INT_MAX case shows why the quotient must be truncated only once, at the end: levels 200,
  // 100 and 50 under INT_MAX, INT_MAX and INT_MIN sum to 250 * INT_MAX - 50, which divides to 249,
  // not 250.
  for (const auto& c : cases) {
    // The record wants divisor, bias, size, unlike the order of the cases. Only the 3 by 3 kernel
    // is expected to follow the stored rows.
    ExpectLikePlain({WithKernel(TR_SpatialFilterBitmap, {c.divisor, c.bias, c.size}, c.weights), c.size,
                     c.size == 3, Weighted(c.weights, c.divisor, c.bias)});
  }
}

TEST(Filter, SharpensEmbossesAndFindsEdges) {
  // The sharpening weights add up to their divisor, as in 80 - 8 = 72, so an even area keeps its
  // level. The emboss weights add up to 0, so an even area becomes the bias, 128; the gradient and
  // line weights do too, without a bias, and turn it black.
  const std::pair<Operation, Rule> cases[] = {
      {Call(TR_SpatialFilterBitmap, SFLT_EMBOSS_NW), Weighted({1, 0, 0, 0, 0, 0, 0, 0, -1}, 1, 128)},
      {Call(TR_SpatialFilterBitmap, SFLT_GRADIENT_N), Weighted({1, 1, 1, 1, -2, 1, -1, -1, -1})},
      {Call(TR_SpatialFilterBitmap, SFLT_LINE_FALLING), Weighted({2, -1, -1, -1, 2, -1, -1, -1, 2})},
      {Call(TR_SharpenBitmap, 1000), Weighted({-1, -1, -1, -1, 9, -1, -1, -1, -1})},
      {Call(TR_SharpenBitmap, 1), Weighted({-1, -1, -1, -1, 80, -1, -1, -1, -1}, 72)},
      {Call(TR_SharpenBitmap, -500), Weighted({1, 1, 1, 1, 36, 1, 1, 1, 1}, 44)},
      {Call(TR_EmbossBitmap, EMBOSS_N, 0), Weighted({0, 1, 0, 0, 0, 0, 0, -1, 0}, 17, 128)},
      {Call(TR_EmbossBitmap, EMBOSS_SW, 484), Weighted({0, 0, -1, 0, 0, 0, 1, 0, 0}, 2, 128)},
      {Call(TR_EmbossBitmap, EMBOSS_E, 600), Weighted({0, 0, 0, -4, 0, 4, 0, 0, 0}, 1, 128)},
  };
  for (const auto& [operation, rule] : cases) ExpectLikePlain({operation, 3, true, rule});
}

TEST(Filter, TakesMinimaAndMaxima) {
  using Values = std::vector<int>;
  // The values are numbered row by row, so 3, 4, 5 are the middle row and 1, 4, 7 the middle
  // column. In a caller's kernel an entry is added to its level before the comparison, while 256,
  // INT_MIN and INT_MAX take their pixel out of it. A minimum over no pixels at all is 255.
  const Filter filters[] = {
      {Call(TR_BinaryFilterBitmap, BFLT_MAX_FULL), 3, true, [](Values v) { return std::ranges::max(v); }},
      {Call(TR_BinaryFilterBitmap, BFLT_MIN_HORZ), 3, true,
       [](Values v) {
         return std::min({v[3], v[4], v[5]});
       }},
      {Call(TR_BinaryFilterBitmap, BFLT_MAX_VERT), 3, true,
       [](Values v) {
         return std::max({v[1], v[4], v[7]});
       }},
      {Call(TR_BinaryFilterBitmap, BFLT_MIN_DIAG), 3, true,
       [](Values v) {
         // This diagonal runs from top right to bottom left, and the other way in a bottom-up
         // bitmap.
         return std::min({v[2], v[4], v[6]});
       }},
      {WithKernel(TR_BinaryFilterBitmap, {7, 2}, {-30, 256, 40, INT_MIN}), 2, false,
       [](Values v) { return std::max(v[0] - 30, v[2] + 40); }},
      {WithKernel(TR_BinaryFilterBitmap, {0, 2}, {-30, 256, 40, INT_MAX}), 2, false,
       [](Values v) { return std::min(v[0] - 30, v[2] + 40); }},
      {WithKernel(TR_BinaryFilterBitmap, {0, 1}, {256}), 1, false, [](Values) { return 255; }},
  };
  for (const Filter& filter : filters) ExpectLikePlain(filter);
}

TEST(Filter, TakesMediansAndMeansAlsoOfWindowsTallerThanThePicture) {
  // The test bitmap has 6 rows, so size 9 reaches past both its top and its bottom.
  for (const int size : {1, 2, 3, 4, 9}) {
    ExpectLikePlain({Call(TR_MedianFilterBitmap, size), size, true, Median});
    ExpectLikePlain(
        {Call(TR_AverageFilterBitmap, size), size, true, Weighted(std::vector(size * size, 1), size * size)});
  }
  // One white pixel repeated through a window this large gives the greatest sum for the size, and
  // the mean must still be exactly 255.
  const Picture white = Grays(1, {255});
  EXPECT_TRUE(SamePicture(After(Call(TR_AverageFilterBitmap, TR_MAX_WINDOW - 1), white), white));
}

TEST(Filter, DespecklesOnlyStrongContrasts) {
  // A level gives way to the median of its neighborhood only if they differ by more than 128. 137
  // beside 9s differs by 128 and stays; 138 differs by 129 and becomes 9.
  EXPECT_TRUE(SamePicture(After(Call(TR_DespeckleBitmap), Grays(9, {9, 137, 9, 9, 138, 9, 200, 71, 200})),
                          Grays(9, {9, 137, 9, 9, 9, 138, 71, 200, 200})));
}

TEST(Filter, DespecklesBitsThatHaveAtMostOneLikeNeighbor) {
  // The count includes the pixel itself, so more than 2 means at least two like neighbors. The
  // single pixel of the 1 by 1 page is repeated nine times by the clamping and therefore stays.
  const Rule rule = [](std::vector<int> v) { return std::ranges::count(v, v[4]) > 2 ? v[4] : 255 - v[4]; };
  for (const auto& [width, height] : {std::pair(1, 1), std::pair(16, 30), std::pair(141, 9)}) {
    const Picture page = Draw(
        width, height, [](int x, int y) { return Gray((x * x * 7 + y * y * 5 + x * y) % 13 < 6 ? 255 : 0); });
    // The rule only counts, so the order of the window's rows does not matter and `upwards` can be
    // false.
    EXPECT_TRUE(SamePicture(After(Call(TR_DespeckleBitmap), page, {1}), Filtered(page, 3, false, rule)));
  }
}

TEST(Filter, PaletteImagesAreTheFullColorResultDitheredBack) {
  for (const int bpp : {1, 4, 8}) {
    for (const Operation& operation :
         {Call(TR_MedianFilterBitmap, 3), Call(TR_MosaicBitmap, 4), Call(TR_ResampleBitmap, 30, 5)}) {
      Bitmap bitmap = RandomBitmap(21, 7, {bpp, VIEW_TOP_DOWN});
      // Top-down like the palette bitmap, because error diffusion depends on the order in which
      // pixels are visited.
      Bitmap expected = MakeBitmap(PictureOf(bitmap), {24, VIEW_TOP_DOWN});
      RGBQUAD palette[256];
      // The original palette is needed to dither the full-color result back to the same entries.
      TR_GetBitmapColors(&bitmap, 0, 1 << bpp, palette);
      ASSERT_EQ(operation(&expected), SUCCESS);
      const UINT flags = CRF_USER_PALETTE | DITHER_FLOYD_STEINBERG << CRF_DITHER_SHIFT;
      ASSERT_EQ(TR_ColorResBitmap(&expected, &expected, bpp, flags, palette, 0, nullptr, nullptr), SUCCESS);
      ASSERT_EQ(operation(&bitmap), SUCCESS);
      EXPECT_EQ(bitmap.BitsPerPixel, bpp);
      EXPECT_TRUE(SamePicture(PictureOf(bitmap), PictureOf(expected))) << bpp;
    }
  }
}

TEST(Filter, MosaicAndResamplingGiveTheCalculatedLevels) {
  // Mosaic tiles take the truncated mean of the pixels they really cover: 0, 10, 20, 33 give 63 /
  // 4 = 15, and the cut-off tile of 50 and 61 gives 55.
  const Picture nine = Grays(3, {0, 10, 50, 20, 33, 61, 100, 103, 7});
  // Shrinking splits the source into whole pixels: 5 rows to 2 average rows 0-1 and rows 2-4, so
  // 1, 4 give 2 and 10, 20, 32 give 20. Enlarging puts source pixel i at i * new / old and adds a
  // truncated step between: from 200 to 0 over 3 rows the step is -66, hence 200, 134, 68, 0.
  // After the last source pixel its level is repeated.
  const struct {
    Operation operation;
    Picture in, out;
  } cases[] = {
      {Call(TR_MosaicBitmap, 2), nine, Grays(3, {15, 15, 55, 15, 15, 55, 101, 101, 7})},
      {Call(TR_MosaicBitmap, INT_MAX), nine, Grays(3, std::vector(9, 42))},
      {Call(TR_MosaicBitmap, UINT_MAX), nine, Grays(3, std::vector(9, 42))},
      {Call(TR_MosaicBitmap, 4), Grays(5, {0, 4, 8, 12, 99, 40, 44, 48, 52, 1}),
       Grays(5, {26, 26, 26, 26, 50, 26, 26, 26, 26, 50})},
      {Call(TR_ResampleBitmap, 3, 3), nine, nine},
      {Call(TR_ResampleBitmap, 2, 1), nine, Grays(2, {40, 44})},
      {Call(TR_ResampleBitmap, 4, 2), Grays(2, {0, 100}), Grays(4, {0, 50, 100, 100, 0, 50, 100, 100})},
      {Call(TR_ResampleBitmap, 5, 1), Grays(3, {9, 200, 99}), Grays(5, {9, 200, 150, 99, 99})},
      {Call(TR_ResampleBitmap, 1, 7), Grays(1, {200, 0}), Grays(1, {200, 134, 68, 0, 0, 0, 0})},
      {Call(TR_ResampleBitmap, 1, 2), Grays(1, {1, 4, 10, 20, 32}), Grays(1, {2, 20})},
  };
  for (const auto& c : cases) {
    const Layout layout = {24, VIEW_TOP_DOWN};
    EXPECT_TRUE(SamePicture(After(c.operation, c.in, layout), c.out)) << "case " << &c - cases;
    Bitmap gray = GrayBitmap(c.in, layout.view);
    ASSERT_EQ(c.operation(&gray), SUCCESS);
    EXPECT_TRUE(SamePicture(PictureOf(gray), c.out)) << "case " << &c - cases;
  }
  // Tiles start at the top whatever the row order.
  EXPECT_TRUE(SamePicture(After(cases[0].operation, nine), cases[0].out));
}

TEST(Filter, ResamplingKeepsTheChannelsApart) {
  const Picture photograph = Photograph(40, 30);
  const auto there_and_back = [](BitmapHandle* bitmap) {
    EXPECT_EQ(TR_ResampleBitmap(bitmap, 80, 60), SUCCESS);
    return TR_ResampleBitmap(bitmap, 40, 30);
  };
  for (const Layout layout : {Layout{16}, Layout{24, VIEW_TOP_DOWN, ORDER_RGB}, Layout{32}}) {
    // The round trip is not exact: 0 beside 100 enlarges to 0, 50 and comes back as 25.
    EXPECT_LT(MeanDifference(After(there_and_back, photograph, layout), photograph), 8) << layout;
  }
}

TEST(Filter, NoiseIsBoundedKeepsToItsChannelAndNeverRestarts) {
  const Picture flat = Grays(40, std::vector(400, 128));
  const COLORREF steps[] = {0x010101, 0x000001, 0x000100, 0x010000};
  for (UINT channel = CHANNEL_MASTER; channel <= CHANNEL_BLUE; ++channel) {
    const Operation noise = Call(TR_AddBitmapNoise, 12, channel);  // three levels either way
    const Picture noisy = After(noise, flat, {24, VIEW_TOP_DOWN, ORDER_RGB});
    int total = 0;
    for (int n = -3; n <= 3; ++n) {
      // A negative n wraps in the unsigned product, but the sum is still right, and 128 plus or
      // minus 3 never carries into the next channel. For the master channel one step moves red,
      // green and blue together.
      const int count = std::ranges::count(noisy.pixels, Gray(128) + n * steps[channel]);
      EXPECT_GT(count, 20);
      total += count;
    }
    // A pixel with a larger change, or with a change in another channel, would be missing from the
    // total.
    EXPECT_EQ(total, 400);
    EXPECT_NE(After(noise, flat, {24, VIEW_TOP_DOWN, ORDER_RGB}).pixels, noisy.pixels);
  }
}

TEST(Filter, AnUnderlayIsTiledFromTheTopLeftOrStretched) {
  const Picture relief = Grays(2, {128, 0, 255, 140}), photograph = Photograph(6, 4), odd = Photograph(5, 3);
  Bitmap underlay = MakeBitmap(relief);
  for (const int view : {VIEW_TOP_DOWN, VIEW_BOTTOM_UP}) {
    for (const int mode : {UNDERLAY_TILED, UNDERLAY_STRETCHED}) {
      const Picture& in = mode == UNDERLAY_TILED ? odd : photograph;
      const Picture expected = Draw(in.width, in.height, [&](int x, int y) {
        // The 5 by 3 picture cuts tiles off at its edges; the 6 by 4 one stretches each relief
        // pixel to exactly 3 by 2, so no interpolation has to be predicted.
        const COLORREF gray = mode == UNDERLAY_TILED ? relief.at(x % 2, y % 2) : relief.at(x / 3, y / 2);
        // A relief level of 128 changes nothing, 0 darkens by 128 and 140 brightens by 12.
        return ByChannel([&](int c) { return ChannelOf(in.at(x, y), c) + GetRValue(gray) - 128; });
      });
      EXPECT_TRUE(SamePicture(After(Call(TR_UnderlayBitmap, &underlay, mode), in, {24, view}), expected));
    }
  }
}

}  // namespace
}  // namespace truv::test
