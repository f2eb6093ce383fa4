/*
 * Builds small bitmap files byte by byte and checks what the library reads from them, then checks
 * the bytes it writes for the Windows and OS/2 variants. BmpFile makes the input of the reading
 * tests, which vary its arguments or patch single bytes. RowsOf loads such a file through a row
 * callback, so run-length results are compared as packed rows.
 */
#include "tests/support/files.h"

namespace truv::test {
namespace {

// A Windows file with a table of two colours.
Bytes BmpFile(int width, int height, int bpp, int compression, const Bytes& data) {
  // The headers and colours take 14 + 40 + 8 = 62 bytes, which is the data offset given here. The
  // file size field stays 0.
  return FileBuilder()
      .Text("BM")
      .Little32({0, 0, 62})
      .Little32({40, width, height})
      .Little16({1, bpp})
      .Little32({compression, 0, 3780, 7874, 2, 0})
      .Add({0, 0, 0, 0, 1, 2, 3, 0})
      .Add(data)
      .bytes;
}

std::vector<Bytes> RowsOf(const Bytes& file) {
  Bitmap bitmap;
  RowLog log;
  EXPECT_EQ(TR_LoadMemory(file.data(), &bitmap, 0, ORDER_ANY, 0, RowLog::Callback, &log, file.size()),
            SUCCESS);
  return log.rows;
}

TEST(Bmp, DecodesEveryRunLengthCode) {
  // After the 4 the position is column 1 of row 1. The jump leads to column 3 of row 3, so just
  // two of the nine 5s fit. Skipped pixels and rows come out as 0.
  const Bytes eight = {2, 7, 0, 3, 1, 2, 3, 0, 0, 0,  // a run, padded literals, the end of the line
                       1, 4, 0, 2, 2, 2, 9, 5, 0, 0,  // two across and two down, then a run that is too long
                       1, 6, 0, 1};                   // an early end of the bitmap
  EXPECT_EQ(RowsOf(BmpFile(5, 6, 8, 1, eight)),
            (std::vector<Bytes>{
                {7, 7, 1, 2, 3}, {4, 0, 0, 0, 0}, Bytes(5), {0, 0, 0, 5, 5}, {6, 0, 0, 0, 0}, Bytes(5)}));

  // A run alternates its two nibbles, so three of 0x12 give 1, 2, 1. Five literals follow, 3 to 7,
  // in three bytes and one of padding.
  const Bytes four = {3, 0x12, 0, 5, 0x34, 0x56, 0x70, 0, 0, 0, 1, 0xF0};  // and no end code at all
  EXPECT_EQ(RowsOf(BmpFile(8, 2, 4, 2, four)),
            (std::vector<Bytes>{{0x12, 0x13, 0x45, 0x67}, {0xF0, 0, 0, 0}}));
  // Data may stop within the last row, but here a third row has no data.
  EXPECT_EQ(LoadResult(BmpFile(8, 3, 4, 2, four)), ERR_READ);
}

TEST(Bmp, RefusesWhatItCannotDecode) {
  const Bytes data(64);
  const auto data_at = [](Bytes file, uint8_t offset) {
    // The low byte of the data offset.
    file[10] = offset;
    return file;
  };
  for (const Bytes& file : {BmpFile(2, -2, 8, 0, data), BmpFile(2, 2, 8, 3, data), BmpFile(2, 2, 1, 1, data),
                            BmpFile(2, 2, 24, 2, data), BmpFile(2, 2, 16, 0, data),
                            data_at(BmpFile(2, 2, 8, 0, data), 54),      // where the colours are
                            data_at(BmpFile(2, 2, 24, 0, data), 50)}) {  // in the info header
    EXPECT_EQ(LoadResult(file), ERR_UNKNOWN_FORMAT);
  }
  EXPECT_EQ(LoadResult(BmpFile(INT32_MAX, INT32_MAX, 8, 0, data)), ERR_BAD_SIZE);
}

TEST(Bmp, ReadsTheFirstImageOfAnArrayAndItsResolution) {
  Bytes image = BmpFile(1, 1, 1, 0, {0x80, 0, 0, 0});
  // The offset counts from the start of the whole file, so the 14 bytes of array header raise it
  // to 76.
  image[10] += 14;
  Bitmap bitmap = Load(FileBuilder().Text("BA").Zeros(12).Add(image).bytes);
  EXPECT_EQ(TR_GetPixelColor(&bitmap, 0, 0), RGB(3, 2, 1));
  // 7874 pixels per metre are 199.9996 per inch, so the reader has to round.
  EXPECT_EQ(std::pair(bitmap.XResolution, bitmap.YResolution), std::pair(96, 200));
}

TEST(Bmp, WritesEachHeaderFieldByField) {
  Bitmap bitmap = MakeBitmap(Draw(1, 1, [](int, int) { return RGB(255, 255, 255); }), {1});
  bitmap.XResolution = 96;
  // 14 + 12 + 6 = 32 bytes precede the pixels, and one padded row brings the file to 36.
  EXPECT_EQ(Save(bitmap, FMT_BMP_OS2), FileBuilder()
                                           .Text("BM")
                                           .Little32({36, 0, 32, 12})
                                           .Little16({1, 1, 1, 1})
                                           .Add({0, 0, 0, 255, 255, 255, 0x80, 0, 0, 0})
                                           .bytes);
  // The fields up to the resolutions fill 32 bytes of the info header, and the rest of either size
  // is zero.
  for (const auto& [format, size] : {std::pair{FMT_BMP, 40}, {FMT_BMP_OS2_2, 64}}) {
    EXPECT_EQ(Save(bitmap, format), FileBuilder()
                                        .Text("BM")
                                        .Little32({size + 26, 0, size + 22, size, 1, 1})
                                        .Little16({1, 1})
                                        .Little32({0, 4, 3780, 5906})
                                        .Zeros(size - 32)
                                        .Little32({0, 0xFFFFFF, 0x80})
                                        .bytes);
  }
}

}  // namespace
}  // namespace truv::test
