/*
 * Checks row and bitmap resizing against a slow model in plain integer arithmetic. Repeats works
 * out how often a source pixel or row must appear, Sources turns those counts into one source
 * index per target pixel, and Stretched runs the library's in-place row call for comparison. Whole
 * bitmaps are held to a simpler rule, a rounded-down proportion of the coordinates.
 */
#include "tests/kernel/reference.h"

namespace truv::test {
namespace {

// How often each source pixel or row appears.
std::vector<int> Repeats(int source, int target) {
  // The scale is cut to steps of 1/256, so the total can miss the target: 3 to 4 gives 341, then
  // 341 * 3 / 256 = 3, and each pixel appears just once.
  const int scaled = target * 256 / source * source / 256, rest = scaled % source * 256;
  const int marks = rest / source + (rest % source > source / 2);
  bool extra[256] = {};
  // Extra appearances are spread over 256 slots, rounding to the nearest. For 8 to 4 there are 128
  // marks 510 apart, which hit pixels 0, 2, 4 and 6. With no marks, the division is never reached.
  for (int i = 0, at = 0; i < marks; ++i, at += 65280 / marks) extra[at / 256 + (at % 256 >= 128)] = true;
  std::vector<int> repeats;
  for (int i = 0; i < source; ++i) repeats.push_back(scaled / source + extra[i % 256]);
  return repeats;
}

// The source pixel of each target pixel. A row is shrunk from its left end and enlarged from its right.
std::vector<int> Sources(int source, int target) {
  const std::vector<int> repeats = Repeats(source, target);
  std::vector<int> sources;
  for (int i = 0; i < source; ++i) sources.insert(sources.end(), repeats[i], i);
  // Turning the list round makes resize pad or cut at the left end: 3 to 4 goes from 2 1 0 to 2 1
  // 0 0 and ends as 0 0 1 2.
  if (target > source) std::ranges::reverse(sources);
  sources.resize(target, target > source ? 0 : source - 1);
  if (target > source) std::ranges::reverse(sources);
  return sources;
}

Bytes Stretched(Bytes row, int bpp, int source, int target) {
  ResizeState* state;
  EXPECT_EQ(TR_StartResize(source, 1, target, 1, &state), SUCCESS);
  // The row is resized in place, so the buffer must hold the wider of the two widths.
  row.resize((std::max(source, target) * bpp + 7) / 8);
  int width = 0, repeat = 0;
  EXPECT_EQ(TR_Resize(row.data(), 0, bpp, &width, &repeat, state), SUCCESS);
  TR_StopResize(state);
  row.resize((width * bpp + 7) / 8);
  return row;
}

TEST(ResizeRows, MatchRowsWorkedByHand) {
  EXPECT_EQ(Stretched({1, 2, 3, 4}, 8, 4, 8), (Bytes{1, 1, 2, 2, 3, 3, 4, 4}));
  EXPECT_EQ(Stretched({1, 2, 3}, 8, 3, 4), (Bytes{1, 1, 2, 3}));
  EXPECT_EQ(Stretched({0, 1, 2, 3, 4, 5, 6, 7}, 8, 8, 4), (Bytes{0, 2, 4, 6}));
}

TEST(ResizeRows, InPlaceGiveWhatASecondBufferWould) {
  for (const int bpp : {1, 4, 8, 16, 24, 32}) {
    // 601 pixels are more than the 256 slots, so the pattern of extras has to start over within
    // the row.
    for (const int source : {1, 7, 255, 601}) {
      Bitmap bitmap = RandomBitmap(source, 1, {bpp});
      const Bytes row = RowOf(bitmap, 0);
      for (const int target : {1, 7, 100, 254, 256, 509, 604, 1300}) {
        const Bytes stretched = Stretched(row, bpp, source, target);
        const std::vector<int> sources = Sources(source, target);
        for (int x = 0; x < target; ++x) {
          ASSERT_EQ(ValueAt(stretched, x, bpp), ValueAt(row, sources[x], bpp))
              << source << " to " << target << " at " << bpp << " bits, pixel " << x;
        }
      }
    }
  }
}

TEST(ResizeRows, AreRepeatedOrDroppedUntouched) {
  for (const int target : {100, 599, 600, 1000}) {
    ResizeState* state;
    ASSERT_EQ(TR_StartResize(1, 600, 2, target, &state), SUCCESS);
    std::vector<int> repeats(600);
    // Going from the last row to the first shows that a count depends on the row's number, not on
    // the order of calls.
    for (int y = 599, width; y >= 0; --y) {
      // Doubling the width copies the 1 into the second byte, which must stay 0 when the row is
      // dropped.
      BYTE row[] = {1, 0};
      EXPECT_EQ(TR_Resize(row, y, 8, &width, &repeats[y], state), SUCCESS);
      EXPECT_EQ(row[1], repeats[y] > 0);
    }
    EXPECT_EQ(repeats, Repeats(600, target));
    TR_StopResize(state);
  }
}

TEST(ResizeRows, NeedEverySizeToBePositive) {
  for (int zero = 0; zero < 4; ++zero) {
    ResizeState* state;
    EXPECT_EQ(TR_StartResize(zero != 0, zero != 1, zero != 2, zero != 3, &state), ERR_INVALID_PARAMETER);
  }
}

TEST(ResizeBitmap, TakesTheNearestStoredPixelAndKeepsTheColours) {
  for (const Layout& layout : AllLayouts()) {
    for (const auto& [width, height] : {std::pair(13, 20), {5, 7}, {40, 3}, {1, 1}}) {
      Bitmap bitmap = RandomBitmap(13, 7, layout);
      const Picture before = StoredPictureOf(bitmap);
      const HPALETTE palette = bitmap.Palette;
      ASSERT_EQ(TR_SizeBitmap(&bitmap, width, height), SUCCESS);
      // Width 5, for example, takes columns 0, 2, 5, 7 and 10 of the 13.
      const Picture expected =
          Draw(width, height, [&](int x, int y) { return before.at(x * 13 / width, y * 7 / height); });
      EXPECT_TRUE(SamePicture(StoredPictureOf(bitmap), expected)) << layout;
      EXPECT_EQ(bitmap.Palette, palette);
    }
  }
}

TEST(ResizeBitmap, KeepsThePictureBetweenLayoutsOfOneDepth) {
  for (const int bpp : {16, 24, 32}) {
    Bitmap source = RandomBitmap(5, 4, {bpp, VIEW_BOTTOM_UP, ORDER_RGB});
    Bitmap target = RandomBitmap(10, 12, {bpp, VIEW_TOP_DOWN, ORDER_BGR});
    const Picture picture = PictureOf(source);
    ASSERT_EQ(TR_ResizeBitmap(&source, &target), SUCCESS);
    EXPECT_TRUE(
        SamePicture(PictureOf(target), Draw(10, 12, [&](int x, int y) { return picture.at(x / 2, y / 3); })));
  }
}

TEST(ResizeBitmap, RefusesAnotherDepthAndUnusableSizes) {
  Bitmap source = RandomBitmap(4, 4, {24}), target = RandomBitmap(4, 4, {8});
  EXPECT_EQ(TR_ResizeBitmap(&source, &target), ERR_BAD_BPP);
  for (const int size : {0, -1, 1 << 16}) EXPECT_EQ(TR_SizeBitmap(&source, size, size), ERR_BAD_SIZE);
  EXPECT_EQ(source.Width, 4);
}

}  // namespace
}  // namespace truv::test
