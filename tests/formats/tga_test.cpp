/*
 * Builds small TGA files byte by byte, loads them and compares the pixels, rows or error codes
 * that come back with values worked out by hand.
 */
#include "tests/support/files.h"

namespace truv::test {
namespace {

Bytes TgaFile(uint8_t type, int width, int height, uint8_t bpp, const Bytes& data) {
  // Three bytes, nine zeros, two sizes and two more bytes make the 18-byte header. Its first byte
  // announces the two bytes of "id", which a reader must skip to reach the data; 0x20 puts the top
  // row first.
  return FileBuilder()
      .Add({2, 0, type})
      .Zeros(9)
      .Little16({width, height})
      .Add({bpp, 0x20})
      .Text("id")
      .Add(data)
      .bytes;
}

TEST(Tga, CarriesPacketsFromRowToRow) {
  // 0x83 repeats 9 four times, one pixel into the second row; 0x03 brings four literals, which end
  // in the third, and 0x80 a single 5: nine pixels in all.
  Bitmap bitmap = Load(TgaFile(11, 3, 3, 8, {0x83, 9, 0x03, 1, 2, 3, 4, 0x80, 5}));
  const int levels[] = {9, 9, 9, 9, 1, 2, 3, 4, 5};
  EXPECT_TRUE(
      SamePicture(PictureOf(bitmap), Draw(3, 3, [&](int x, int y) { return levels[3 * y + x] * 0x010101; })));
  EXPECT_TRUE(bitmap.Flags & BMF_GRAY_PALETTE);
}

TEST(Tga, PlacesASixteenBitMapFromItsFirstIndex) {
  // The map's two entries stand for indexes 200 (red) and 201 (blue), so the pixels 201, 200 show
  // blue, then red.
  Bitmap bitmap = Load(FileBuilder()
                           .Add({0, 1, 1})
                           .Little16({200, 2})
                           .Add({16})
                           .Little16({0, 0, 2, 1})
                           .Add({8, 0})
                           .Little16({0x7C00, 0x001F})
                           .Add({201, 200})
                           .bytes);
  EXPECT_EQ(PictureOf(bitmap).pixels, (std::vector{RGB(0, 0, 255), RGB(255, 0, 0)}));
}

TEST(Tga, ItsOwnReaderWidensSixteenBitsWithOnes) {
  // 0x7C01 holds red 31, green 0 and blue 1. Blue becomes 1 * 8 + 7 = 15, while zero stays 0.
  WriteWholeFile(TempPath("a.tga"), TgaFile(2, 1, 1, 16, {0x01, 0x7C}));
  Bitmap bitmap;
  bitmap.Order = ORDER_RGB;
  RowLog log;
  ASSERT_EQ(TR_LoadTGAFile(TempPath("a.tga").c_str(), &bitmap, RowLog::Callback, 24, &log), SUCCESS);
  EXPECT_EQ(log.rows, (std::vector<Bytes>{{255, 0, 15}}));
}

// Colour-mapped, top row first, with a map of `map_length` entries of 24 bits.
Bytes MappedTgaFile(uint8_t type, int width, int height, int map_length, const Bytes& data) {
  return FileBuilder()
      .Add({0, 1, type})
      .Little16({0, map_length})
      .Add({24})
      .Little16({0, 0, width, height})
      .Add({8, 0x20})
      .Add(data)
      .bytes;
}

TEST(Tga, ShowsTheIndexesOfAColorMappedFileWithoutAMapAsGreys) {
  const auto greys = [](std::vector<int> levels) {
    return Draw(3, 2, [=](int x, int y) { return levels[3 * y + x] * 0x010101; });
  };
  // The header announces a map of no entries, so each index is itself the grey level, in raw and
  // in run-length data alike.
  Bitmap plain = Load(MappedTgaFile(1, 3, 2, 0, {0, 100, 255, 7, 50, 200}));
  EXPECT_TRUE(SamePicture(PictureOf(plain), greys({0, 100, 255, 7, 50, 200})));
  Bitmap coded = Load(MappedTgaFile(9, 3, 2, 0, {0x82, 9, 0x02, 1, 2, 3}));
  EXPECT_TRUE(SamePicture(PictureOf(coded), greys({9, 9, 9, 1, 2, 3})));
}

TEST(Tga, RefusesWhatItCannotShow) {
  EXPECT_EQ(LoadResult(TgaFile(3, 1, 1, 16, {1, 2})), ERR_UNSUPPORTED_TYPE);
  EXPECT_EQ(LoadResult(TgaFile(2, 1, 1, 15, {1, 2})), ERR_UNKNOWN_FORMAT);
  // All 60,003 bytes of the row are there, so the width is refused and not a lack of data.
  EXPECT_EQ(LoadResult(TgaFile(2, 20001, 1, 24, Bytes(60003))), ERR_UNKNOWN_FORMAT);
}

}  // namespace
}  // namespace truv::test
