/*
 * Checks the raster operation that combines a source rectangle with a destination rectangle.
 * Arithmetic is tested on bitmaps of a single pixel, with operands and results given as stored
 * numbers. Placement is tested by copying within one bitmap and comparing with a picture computed
 * from its earlier state. The last test covers arguments, flags and progress.
 */
#include <algorithm>
#include <climits>

#include "tests/support/pictures.h"

namespace truv::test {
namespace {

// With the destination operand forced to zeros, OR yields the source unchanged.
constexpr UINT kCopy = CB_OP_OR | CB_DST_0;

// Combines two single pixels, given as stored values.
uint32_t CombineValues(int bpp, uint32_t d, uint32_t s, UINT flags) {
  // The leftmost pixel sits in the high bits of its byte, so a 4-bit 9 is stored as 0x90 and
  // shifted back after reading.
  const int shift = std::max(8 - bpp, 0);
  Bitmap destination = RandomBitmap(1, 1, {bpp}), source = RandomBitmap(1, 1, {bpp});
  for (auto [bitmap, value] : {std::pair(&destination, d << shift), std::pair(&source, s << shift)}) {
    // The row calls are refused on a bitmap that has not been accessed.
    TR_AccessBitmap(bitmap);
    TR_PutBitmapRow(bitmap, &value, 0, sizeof value);
  }
  EXPECT_EQ(TR_CombineBitmap(&destination, 0, 0, 1, 1, &source, 0, 0, flags), SUCCESS);
  TR_GetBitmapRow(&destination, &d, 0, sizeof d);
  return d >> shift;
}

// Fields saturate instead of wrapping, and products and quotients are scaled by the field's
// maximum: 200 * 100 / 255 = 78 and 100 * 255 / 200 = 127. NOT is applied to the operands first
// and to the result last: 55 + 155 = 210 becomes 45. In 16 bits the maximum is 31 and the top bit
// is dropped by ADD. Zero over zero gives 255 in 24 bits but 0 in 1 bit.
TEST(Combine, CalculatesEachFieldWithinItsRange) {
  const struct {
    int bpp;
    UINT flags;
    uint32_t d, s, expected;
  } cases[] = {
      {8, CB_OP_AND, 0xCA, 0xA6, 0x82},
      {8, CB_OP_OR | CB_SRC_NOT, 0xCA, 0xA6, 0xDB},
      {8, CB_OP_XOR | CB_RES_NOT, 0xCA, 0xA6, 0x93},
      {8, CB_OP_ADD | CB_RES_1, 1, 2, 255},
      {8, CB_OP_ADD | CB_RES_0, 1, 2, 0},
      {8, CB_OP_ADD | CB_SRC_0, 7, 9, 7},
      {8, CB_OP_MUL | CB_DST_1, 7, 9, 9},
      {8, CB_OP_ADD | CB_SRC_NOT | CB_DST_NOT | CB_RES_NOT, 200, 100, 45},
      {24, CB_OP_ADD, RGB(200, 1, 0), RGB(100, 2, 0), RGB(255, 3, 0)},
      {24, CB_OP_SUBSRC, RGB(200, 1, 0), RGB(100, 3, 0), RGB(100, 0, 0)},
      {24, CB_OP_SUBDST, RGB(200, 1, 0), RGB(100, 3, 0), RGB(0, 2, 0)},
      {24, CB_OP_MUL, RGB(200, 255, 0), RGB(100, 3, 9), RGB(78, 3, 0)},
      {24, CB_OP_DIVSRC, RGB(100, 200, 0), RGB(200, 100, 0), RGB(127, 255, 255)},
      {24, CB_OP_DIVDST, RGB(100, 200, 0), RGB(200, 100, 0), RGB(255, 127, 255)},
      {24, CB_OP_AVG, RGB(200, 255, 0), RGB(101, 255, 1), RGB(150, 255, 0)},
      {32, CB_OP_MIN, 0x80011020, 0x7F022010, 0x7F011010},
      {32, CB_OP_MAX, 0x80011020, 0x7F022010, 0x80022020},
      {16, CB_OP_ADD, 0x8000 | 20 << 10 | 1 << 5 | 31, 20 << 10 | 2 << 5 | 1, 31 << 10 | 3 << 5 | 31},
      {16, CB_OP_MUL, 20 << 10 | 31, 20 << 10 | 5, 12 << 10 | 5},
      {4, CB_OP_ADD, 9, 9, 15},
      {4, CB_OP_DIVSRC, 3, 9, 5},
      {1, CB_OP_AVG, 0, 1, 1},
      {1, CB_OP_DIVSRC, 0, 0, 0},
      {1, CB_OP_DIVDST, 1, 0, 0},
      {1, CB_OP_SUBSRC, 1, 0, 1},
      {1, CB_OP_SUBDST, 1, 0, 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(CombineValues(c.bpp, c.d, c.s, c.flags), c.expected) << c.bpp << " bits, flags " << c.flags;
  }
}

TEST(Combine, CopiesAClippedRectangleAtAnyAlignmentEvenWithinOneBitmap) {
  const struct {
    int x, y, width, height, from_x, from_y;
  } cases[] = {{3, 1, 20, 4, 6, 0},
               {6, 0, 20, 4, 3, 1},
               {9, 2, 3, 1, 7, 2},
               {7, 0, 2, 9, 8, 0},
               {8, 0, 16, 2, 0, 3},
               {-5, -1, 10, 3, 2, 0},
               {1, 0, 99, 99, -4, 2},
               {0, 0, -1, 3, 1, 1},
               {5, 1, INT_MAX, INT_MAX, 0, 0},
               {INT_MIN, 0, INT_MAX, 3, INT_MAX, 0}};
  for (const int bpp : {1, 4, 8, 16, 24, 32}) {
    for (const auto& c : cases) {
      Bitmap bitmap = RandomBitmap(29, 6, {bpp, VIEW_TOP_DOWN}, 3);
      // Expected pixels come from this copy, so overlapping moves must act as if the whole source
      // had been read before writing.
      const Picture before = PictureOf(bitmap);
      const Picture expected = Draw(29, 6, [&](int x, int y) {
        // 64 bits are needed because x - INT_MIN overflows an int. For the case at -5, -1, pixel
        // 0, 0 has i = 5 and j = 1 and so comes from 7, 1.
        const int64_t i = int64_t{x} - c.x, j = y - c.y, u = c.from_x + i, v = c.from_y + j;
        const bool inside = i >= 0 && i < c.width && j >= 0 && j < c.height;
        // Pixels whose source falls outside the bitmap keep their old value, and a negative width
        // copies nothing yet succeeds.
        return inside && u >= 0 && u < 29 && v >= 0 && v < 6 ? before.at(u, v) : before.at(x, y);
      });
      ASSERT_EQ(TR_CombineBitmap(&bitmap, c.x, c.y, c.width, c.height, &bitmap, c.from_x, c.from_y, kCopy),
                SUCCESS);
      EXPECT_TRUE(SamePicture(PictureOf(bitmap), expected)) << bpp << " bits, case " << &c - cases;
    }
  }
}

TEST(Combine, NeedsASourceOnlyWhenTheResultDependsOnIt) {
  Bitmap page = MakeBitmap(Draw(16, 1, [](int, int) { return 0; }), {1}), deeper = RandomBitmap(16, 1, {8});
  EXPECT_EQ(TR_CombineBitmap(&page, 3, 0, 7, 1, nullptr, 99, 99, CB_OP_XOR | CB_SRC_1), SUCCESS);
  // XOR with ones flips pixels 3 to 9, which are the low five bits of the first byte and the high
  // two of the second.
  EXPECT_EQ(RowOf(page, 0), (Bytes{0x1F, 0xC0}));
  EXPECT_EQ(TR_CombineBitmap(&page, 0, 0, 7, 1, nullptr, 0, 0, kCopy), ERR_INVALID_PARAMETER);
  EXPECT_EQ(TR_CombineBitmap(&page, 0, 0, 7, 1, &deeper, 0, 0, kCopy), ERR_INVALID_PARAMETER);
  EXPECT_EQ(TR_CombineBitmap(nullptr, 0, 0, 7, 1, &page, 0, 0, kCopy), ERR_INVALID_PARAMETER);
  for (const UINT flags : {0x4u, 0x40u, 0xC00u, 0x4000u, 0x10000u, 0x80000000u}) {
    // The bitmaps and the rectangle are valid here, so the flags alone must cause the refusal.
    EXPECT_EQ(TR_CombineBitmap(&page, 0, 0, 7, 1, &page, 0, 0, flags), ERR_INVALID_PARAMETER) << flags;
  }
  ProgressLog log;
  // AND with ones changes no pixel, but progress is still reported for the single row.
  EXPECT_EQ(TR_CombineBitmap(&page, 0, 0, 7, 1, nullptr, 0, 0, CB_OP_AND | CB_SRC_1), SUCCESS);
  EXPECT_EQ(log.reports, (std::vector{0, 100}));
}

}  // namespace
}  // namespace truv::test
