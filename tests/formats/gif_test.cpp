#include <filesystem>

#include "tests/support/files.h"

namespace truv::test {
namespace {

// One pixel wide, with the row's place in the file as its index, behind an extension block. The screen has
// two colours and the image 256 greys. Every index is coded alone, in nine bits.
Bytes GifColumn(int height, bool interlaced, int pixel_bits = 8) {
  FileBuilder file;
  file.Text("GIF87a").Little16({1, height}).Add({0x80, 0, 0}).Zeros(6).Add({'!', 0xF9, 4, 0, 0, 0, 0, 0});
  file.Text(",").Little16({0, 0, 1, height}).Add({uint8_t(interlaced ? 0xC7 : 0x87)});
  for (int i = 0; i < 256; ++i) file.Add(Bytes(3, i));
  Bytes data(((height + 2) * 9 + 7) / 8);
  for (int i = 0; i < height + 2; ++i) {
    const int code = i == 0 ? 256 : i <= height ? i - 1 : 257;
    data[9 * i / 8] |= code << 9 * i % 8;
    data[9 * i / 8 + 1] |= code >> (8 - 9 * i % 8);
  }
  return file.Add({uint8_t(pixel_bits), uint8_t(data.size())}).Add(data).Add({0, ';'}).bytes;
}

TEST(Gif, PutsInterlacedRowsInPlaceAtEveryHeight) {
  const std::vector<Bytes> arrival = {{0},          {0, 1},          {0, 2, 1},
                                      {0, 2, 1, 3}, {0, 3, 2, 4, 1}, {0, 5, 3, 6, 2, 7, 4, 8, 1, 9}};
  for (const Bytes& places : arrival) {
    const Bytes file = GifColumn(places.size(), true);
    for (const UINT whole : {0, LOAD_GIF_WHOLE}) {
      Bitmap bitmap;
      RowLog log;
      ASSERT_EQ(TR_LoadMemory(file.data(), &bitmap, 0, ORDER_ANY, LOAD_ALLOCATE | LOAD_STORE | whole,
                              RowLog::Callback, &log, file.size()),
                SUCCESS);
      EXPECT_EQ(bitmap.Flags & BMF_INTERLACED, whole ? 0u : BMF_INTERLACED);
      ASSERT_EQ(log.rows.size(), places.size());
      for (size_t y = 0; y < places.size(); ++y) {
        EXPECT_EQ(RowOf(bitmap, y), Bytes{places[y]}) << "row " << y << " of " << places.size();
        EXPECT_EQ(log.rows[y][0], whole ? places[y] : y);
      }
    }
  }
}

TEST(Gif, ReportsMissingRowsAndABadCodeSize) {
  Bytes file = GifColumn(4, false);
  file[13 + 6 + 8 + 7] = 5;  // one more row than there is data for
  EXPECT_EQ(LoadResult(file), ERR_READ);
  for (const int bits : {0, 1, 12, 255}) EXPECT_EQ(LoadResult(GifColumn(4, false, bits)), ERR_UNKNOWN_FORMAT);
}

TEST(Gif, CodesARunAsGrowingStringsOnAScreenThatHoldsIt) {
  Bitmap small = MakeBitmap(Draw(6, 1, [](int, int) { return 0; }), {8}), wide = RandomBitmap(9000, 1, {8});
  const Bytes file = Save(small, FMT_GIF);
  // 256, 0, 258, 259, 257 in nine bits each
  EXPECT_EQ(Bytes(file.begin() + 13 + 768 + 10, file.end()),
            (Bytes{8, 6, 0x00, 0x01, 0x08, 0x1C, 0x18, 0x10, 0, ';'}));
  const Bytes wide_file = Save(wide, FMT_GIF);
  EXPECT_EQ(wide_file[6] | wide_file[7] << 8, 9000);
}

// GIF89a puts the logical screen's width and height right after the signature, as 16-bit numbers.
TEST(Gif, GivesTheLogicalScreenThePicturesOwnSize) {
  for (const auto& [width, height] : {std::pair{128, 128}, {3, 2000}, {1500, 1}}) {
    Bitmap bitmap = RandomBitmap(width, height, {8});
    const Bytes file = Save(bitmap, FMT_GIF);
    ASSERT_GE(file.size(), 10u);
    EXPECT_EQ(Bytes(file.begin() + 6, file.begin() + 10),
              (Bytes{uint8_t(width), uint8_t(width >> 8), uint8_t(height), uint8_t(height >> 8)}))
        << width << " x " << height;
  }
}

// Gives as many rows of zeros as `*rows_left` says, and then stops the save.
int WINAPI GiveBlankRows(BitmapHandle* bitmap, void* buffer, int, int, void* rows_left) {
  std::fill_n(static_cast<uint8_t*>(buffer), bitmap->BytesPerLine, 0);
  return (*static_cast<int*>(rows_left))-- > 0 ? SUCCESS : -100;
}

TEST(Gif, AStoppedSaveEndsTheFileThatItLeaves) {
  const std::string path = TempPath("stopped.gif");
  Bitmap bitmap = RandomBitmap(6, 4, {8});
  for (const int rows : {0, 2}) {
    // Through the library's own file functions it leaves none.
    std::filesystem::remove(path);
    int left = rows;
    ASSERT_EQ(TR_SaveFile(path.c_str(), &bitmap, FMT_GIF, 8, 0, SVF_OPTIMIZED_PALETTE, GiveBlankRows, &left),
              -100);
    EXPECT_FALSE(std::filesystem::exists(path));

    // Inside a file of the caller's, it leaves what it wrote.
    OFSTRUCT reopen;
    const HFILE host = OpenFile(path.c_str(), &reopen, OF_CREATE | OF_READWRITE);
    LONG written = 0;
    left = rows;
    EXPECT_EQ(TR_SaveFileOffset(host, 0, &written, &bitmap, FMT_GIF, 8, 0, SVF_OPTIMIZED_PALETTE,
                                GiveBlankRows, &left),
              -100);
    _lclose(host);
    const Bytes file = ReadWholeFile(path);
    EXPECT_EQ(written, std::ssize(file));
    ASSERT_GT(file.size(), 2u);
    EXPECT_EQ(Bytes(file.end() - 2, file.end()), (Bytes{0, ';'}));

    BitmapHandle loaded = {.Order = ORDER_BGR};
    RowLog log;
    EXPECT_EQ(TR_LoadGIFFile(path.c_str(), &loaded, RowLog::Callback, 8, &log), ERR_READ);
    EXPECT_EQ(log.rows, std::vector(rows, Bytes(6)));
    EXPECT_EQ(loaded.Order, ORDER_RGB);
    TR_FreeBitmap(&loaded);  // the palette of the rows that came
  }
}

}  // namespace
}  // namespace truv::test
