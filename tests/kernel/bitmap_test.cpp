/*
 * Checks what a bitmap record says and how its storage, rows and pixels behave, mostly from tables
 * of inputs with results worked out beforehand. The tests build on each other: first the record
 * that TR_InitBitmap fills in, then palettes and storage, then bytes by row and single pixels in
 * every layout. Raw byte access needs TR_AccessBitmap before it, while the pixel and fill calls
 * also work on a released bitmap and leave it released. Refusals matter as much as results, so
 * many cases sit just past a limit or would wrap in 32 bits.
 */
#include "tests/kernel/reference.h"

namespace truv::test {
namespace {

// Rows are padded to whole groups of 4 bytes: 3 pixels of 24 bits take 9 bytes and become 12, and
// 33 pixels of 1 bit take 5 and become 8. The widest case has 2^31 - 1 bits a row, so adding the
// padding in a signed int would overflow.
TEST(Describe, WorksOutTheRowAndImageSizes) {
  const struct {
    int width, height, bpp;
    UINT row;
    int colors, order;
  } cases[] = {{3, 2, 24, 12, 0, ORDER_BGR}, {33, 5, 1, 8, 2, ORDER_RGB},
               {9, 1, 4, 8, 16, ORDER_RGB},  {4, 7, 8, 4, 256, ORDER_RGB},
               {3, 3, 16, 8, 0, ORDER_BGR},  {INT32_MAX, 7, 1, 1u << 28, 2, ORDER_RGB}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.width);
    BitmapHandle bitmap;
    ASSERT_EQ(TR_InitBitmap(&bitmap, c.width, c.height, c.bpp), SUCCESS);
    EXPECT_EQ(std::tuple(bitmap.BytesPerLine, bitmap.Size, bitmap.ColorsUsed, bitmap.Order),
              std::tuple(c.row, c.row * c.height, c.colors, c.order));
    EXPECT_EQ(std::tuple(bitmap.ViewPerspective, bitmap.Flags), std::tuple(VIEW_BOTTOM_UP, 0u));
    const BITMAPINFOHEADER header = {40, c.width, c.height,        1, WORD(c.bpp), 0, bitmap.Size,
                                     0,  0,       DWORD(c.colors), 0};
    EXPECT_EQ(memcmp(&bitmap.InfoHeader, &header, sizeof header), 0);
  }
}

// A row of 2^29 pixels at 32 bits is 2^31 bytes, which is refused even at height 0. 65536 by 32768
// is also 2^31 bytes, and 65536 by 65537 would wrap to a harmless looking 65536.
TEST(Describe, RefusesUnusableImagesAndLeavesTheRecordZero) {
  const int cases[][4] = {{4, 4, 2, ERR_BAD_BPP},          {-1, 4, 8, ERR_BAD_SIZE},
                          {4, -1, 8, ERR_BAD_SIZE},        {1 << 29, 0, 32, ERR_BAD_SIZE},
                          {65536, 32768, 8, ERR_BAD_SIZE}, {65536, 65537, 8, ERR_BAD_SIZE}};
  for (const auto [width, height, bpp, result] : cases) {
    // Filled with 0xEE, so that a field that is merely left alone does not pass for zero.
    Bytes record(sizeof(BitmapHandle), 0xEE);
    EXPECT_EQ(TR_InitBitmap(reinterpret_cast<BitmapHandle*>(record.data()), width, height, bpp), result)
        << width;
    EXPECT_EQ(record, Bytes(sizeof(BitmapHandle)));
  }
}

TEST(Describe, TakesTheDefaultsThatWereLastAccepted) {
  const auto defaults = [] {
    BitmapHandle bitmap;
    TR_InitBitmap(&bitmap, 1, 1, 8);
    return std::tuple(bitmap.XResolution, bitmap.YResolution, bitmap.DitherMethod);
  };
  // A resolution that is not positive gives 150 here, whereas TR_SetTIFFOption refuses a negative
  // one and keeps the earlier values. A 0 passes there and gives 150 as well, as the last lines
  // show.
  TR_SetTIFFXYResolution(-5, 300);
  EXPECT_EQ(TR_DefaultDithering(DITHER_STUCKI), SUCCESS);
  EXPECT_EQ(TR_DefaultDithering(8), ERR_INVALID_PARAMETER);
  EXPECT_EQ(TR_DefaultDithering(-1), ERR_INVALID_PARAMETER);
  for (const FileOptions& bad : {FileOptions{-1, 72}, FileOptions{72, -1}, FileOptions{72, 72, {}, -1}}) {
    EXPECT_EQ(TR_SetTIFFOption(&bad), ERR_INVALID_PARAMETER);
  }
  EXPECT_EQ(defaults(), std::tuple(150, 300, DITHER_STUCKI));
  const FileOptions options = {204, 0};
  EXPECT_EQ(TR_SetTIFFOption(&options), SUCCESS);
  EXPECT_EQ(defaults(), std::tuple(204, 150, DITHER_STUCKI));
}

// With 0 bits per pixel the caller's palette is passed over for the grey one.
TEST(Create, GivesAGreyAFixedOrTheCallersPalette) {
  const Quads own = RandomQuads(16);
  const struct {
    int bpp;
    const RGBQUAD* palette;
    UINT flag;
    Quads colors;
  } cases[] = {{0, own.data(), BMF_GRAY_PALETTE, FixedQuads(0)},
               {4, nullptr, BMF_FIXED_PALETTE, FixedQuads(4)},
               {4, own.data(), 0, own}};
  for (const auto& c : cases) {
    Bitmap bitmap;
    ASSERT_EQ(TR_CreateBitmap(&bitmap, STORAGE_AUTO, 3, 3, c.bpp, ORDER_BGR, c.palette, VIEW_TOP_DOWN),
              SUCCESS);
    // STORAGE_AUTO may choose memory or disk, so those two flags are left out.
    EXPECT_EQ(bitmap.Flags & ~(BMF_MEMORY | BMF_DISK), BMF_ALLOCATED | BMF_INDEXED_COLORTABLE | c.flag);
    EXPECT_EQ(ColorRefsOf(QuadsOf(bitmap)), ColorRefsOf(c.colors));
  }
}

// Both errors are present in the first call, and the missing size is the one reported.
TEST(Storage, NeedsASizeAndThenAKnownKind) {
  Bitmap bitmap;
  EXPECT_EQ(TR_AllocateBitmap(&bitmap, 2), ERR_BAD_SIZE);
  TR_InitBitmap(&bitmap, 1, 1, 8);
  EXPECT_EQ(TR_AllocateBitmap(&bitmap, 2), ERR_INVALID_PARAMETER);
}

TEST(Storage, AccessDoesNotNestAndOtherCallsLeaveItAsItWas) {
  Bitmap bitmap;
  ASSERT_EQ(TR_CreateBitmap(&bitmap, STORAGE_DISK, 4, 4, 24, ORDER_RGB, nullptr, VIEW_TOP_DOWN), SUCCESS);
  const UINT released = bitmap.Flags;
  TR_AccessBitmap(&bitmap);
  // A second access adds nothing, so the single release below is enough to undo both.
  TR_AccessBitmap(&bitmap);
  const UINT accessed = bitmap.Flags;
  EXPECT_EQ(TR_FillBitmap(&bitmap, 1), SUCCESS);
  EXPECT_EQ(bitmap.Flags, accessed);
  TR_ReleaseBitmap(&bitmap);
  EXPECT_EQ(bitmap.Flags, released);
  EXPECT_EQ(TR_GetPixelColor(&bitmap, 3, 3), 1u);
  EXPECT_EQ(bitmap.Flags, released);
}

// A row of 5 pixels at 24 bits takes 16 bytes, so 2^28 rows would need 2^32 bytes and wrap to 0.
// The height first shrinks from 10 to 5 and then grows to 300, and the 25 pixels of the first five
// rows must survive both.
TEST(Storage, ChangingTheHeightKeepsTheFirstRows) {
  Bitmap bitmap = RandomBitmap(5, 10, {24, VIEW_TOP_DOWN});
  const Picture picture = PictureOf(bitmap);
  for (const int rows : {0, -1, INT32_MAX, 1 << 28}) {
    EXPECT_EQ(TR_ChangeBitmapHeight(&bitmap, rows), ERR_BAD_SIZE);
  }
  for (const int rows : {5, 300}) {
    // Reads a row other than the first, so that the 0 expected in CachedRow is not just left from
    // the start.
    RowOf(bitmap, 4);
    ASSERT_EQ(TR_ChangeBitmapHeight(&bitmap, rows), SUCCESS);
    EXPECT_EQ(std::tuple(bitmap.InfoHeader.biHeight, bitmap.InfoHeader.biSizeImage, bitmap.CachedRow),
              std::tuple(rows, 16u * rows, 0u));
    EXPECT_TRUE(std::equal(&picture.pixels[0], &picture.pixels[25], PictureOf(bitmap).pixels.begin()));
  }
}

// Each row has 4 bytes and the storage 12. Pixel 5 of row 1 lies in byte 2 of its row, so the six
// bytes written there fill offsets 6 to 11, up to the very end.
TEST(Rows, SpanRowsButNeverLeaveTheStorage) {
  Bitmap bitmap = MakeBitmap(Draw(8, 3, [](int, int) { return 0; }), {4});
  TR_AccessBitmap(&bitmap);
  Bytes bytes = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
  EXPECT_EQ(TR_PutBitmapRowCol(&bitmap, bytes.data(), 1, 5, 6), 6);
  EXPECT_EQ(std::tuple(bitmap.CachedRow, bitmap.CachedRowOffset), std::tuple(1u, 4u));
  EXPECT_EQ(TR_PutBitmapRow(&bitmap, bytes.data(), 1, 0), 0);

  // Seven bytes from row 1, column 5 would end one past the storage. Row 3 is refused even for no
  // bytes, and row 2^30 times 4 bytes would wrap to offset 0.
  const int outside[][3] = {{-1, 0, 1}, {3, 0, 0},  {0, -1, 1},     {0, 8, 1},
                            {1, 5, 7},  {2, 0, -1}, {1 << 30, 0, 1}};
  for (const auto [row, column, count] : outside) {
    EXPECT_EQ(TR_GetBitmapRowCol(&bitmap, bytes.data(), row, column, count), ERR_INVALID_PARAMETER);
    EXPECT_EQ(TR_PutBitmapRowCol(&bitmap, bytes.data(), row, column, count), ERR_INVALID_PARAMETER);
  }
  EXPECT_EQ(TR_GetBitmapRow(&bitmap, bytes.data(), 0, 12), 12);
  EXPECT_EQ(bytes, (Bytes{0, 0, 0, 0, 0, 0, 1, 2, 3, 4, 5, 6}));
  TR_FreeBitmap(&bitmap);
  EXPECT_EQ(TR_GetBitmapRow(&bitmap, bytes.data(), 0, 1), ERR_NO_MEMORY);
}

// The top byte 0x01 makes a colour an index: 0xF2 is cut to its low 4 bits, giving 2 in the left
// half of the byte. At 16 bits that mark is ignored, and red 31 << 10 with green 1 << 5 gives
// 0x7C20, stored low byte first.
TEST(Pixels, AreWrittenIntoTheirOwnBitsAlone) {
  const struct {
    Layout layout;
    int column;
    COLORREF color;
    Bytes row;  // that was all 0x81
  } cases[] = {
      {{1}, 9, RGB(250, 255, 200), {0x81, 0xC1}},
      {{4}, 1, RGB(250, 0, 0), {0x89}},
      {{4}, 0, 0x010000F2, {0x21}},
      {{8}, 1, 0x01000005, {0x81, 5}},
      {{16, 0, ORDER_RGB}, 0, RGB(255, 0, 0), {0x1F, 0}},
      {{16, 0, ORDER_BGR}, 0, 0x01000000 | RGB(255, 8, 0), {0x20, 0x7C}},
      {{24, 0, ORDER_BGR}, 1, RGB(1, 2, 3), {0x81, 0x81, 0x81, 3, 2, 1}},
      {{32, 0, ORDER_RGB}, 0, RGB(1, 2, 3), {1, 2, 3, 0x81}},
  };
  for (const auto& c : cases) {
    Bitmap bitmap = MakeBitmap(Photograph(c.column + 1, 1), c.layout);
    TR_AccessBitmap(&bitmap);
    TR_PutBitmapRow(&bitmap, Bytes(bitmap.Size, 0x81).data(), 0, bitmap.Size);
    EXPECT_EQ(TR_PutPixelColor(&bitmap, 0, c.column, c.color), SUCCESS);
    EXPECT_EQ(RowOf(bitmap, 0), c.row) << c.layout;
  }
}

TEST(Pixels, AreReadByStoredRowInEveryLayout) {
  for (const Layout& layout : AllLayouts()) {
    Bitmap bitmap = RandomBitmap(11, 2, layout);
    // Rows are counted as stored, not as seen, hence the comparison with StoredPictureOf.
    const Picture read = Draw(11, 2, [&](int x, int y) { return TR_GetPixelColor(&bitmap, y, x); });
    EXPECT_TRUE(SamePicture(read, StoredPictureOf(bitmap))) << layout;
  }
}

// Column 70000 does not fit in 16 bits. It is the first pixel of byte 8750, the last byte in use,
// so its bit is 0x80.
TEST(Pixels, ReachTheEndOfAWideRowAndNoFurther) {
  Bitmap bitmap;
  ASSERT_EQ(TR_CreateBitmap(&bitmap, STORAGE_AUTO, 70001, 1, 1, 0, nullptr, VIEW_TOP_DOWN), SUCCESS);
  EXPECT_EQ(TR_PutPixelColor(&bitmap, 0, 70000, RGB(255, 255, 255)), SUCCESS);
  EXPECT_EQ(RowOf(bitmap, 0).back(), 0x80);
  for (const auto& [row, column] : {std::pair(0, 70001), {0, -1}, {1, 0}, {-1, 0}}) {
    EXPECT_EQ(TR_GetPixelColor(&bitmap, row, column), COLORREF{TR_NO_COLOR});
    EXPECT_EQ(TR_PutPixelColor(&bitmap, row, column, 0), ERR_INVALID_PARAMETER);
  }
  EXPECT_EQ(TR_GetPixelColor(nullptr, 0, 0), COLORREF{TR_NO_COLOR});
}

TEST(Fill, CoversEveryPixelAndClearZeroesEveryByte) {
  for (const Layout& layout : AllLayouts()) {
    Bitmap bitmap = RandomBitmap(13, 3, layout);
    // The colour must be one that the layout can hold exactly. The last palette entry is, and 255,
    // 132 and 8 are what 31, 16 and 1 become when 5 bits are widened to 8.
    const COLORREF color = layout.bpp > 8 ? RGB(255, 132, 8) : ColorRefOf(QuadsOf(bitmap).back());
    ASSERT_EQ(TR_FillBitmap(&bitmap, color), SUCCESS);
    EXPECT_TRUE(SamePicture(PictureOf(bitmap), Draw(13, 3, [&](int, int) { return color; }))) << layout;
    ASSERT_EQ(TR_ClearBitmap(&bitmap), SUCCESS);
    EXPECT_EQ(ValuesOf(bitmap), std::vector<uint32_t>(13 * 3)) << layout;
  }
}

}  // namespace
}  // namespace truv::test
