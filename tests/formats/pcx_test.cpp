#include "tests/support/files.h"

namespace truv::test {
namespace {

Bytes PcxFile(int width, int height, int bits, int planes, int line_bytes, const Bytes& data) {
  return FileBuilder()
      .Add({10, 5, 1, uint8_t(bits)})
      .Little16({0, 0, width - 1, height - 1, 72, 72})
      .Zeros(49)
      .Add({uint8_t(planes)})
      .Little16({line_bytes})
      .Zeros(60)
      .Add(data)
      .bytes;
}

int Append(const std::string& path, BitmapHandle& page) {
  return TR_SaveFile(path.c_str(), &page, FMT_PCX, 0, 0, SVF_OPTIMIZED_PALETTE | SVF_APPEND_PAGE, nullptr,
                     nullptr);
}

TEST(Pcx, CarriesARunIntoTheNextRowAndIsGreyWithoutAPalette) {
  Bitmap bitmap = Load(PcxFile(3, 2, 8, 1, 4, {1, 0xC5, 200, 7, 0}));
  const int levels[] = {1, 200, 200, 200, 200, 7};
  EXPECT_TRUE(
      SamePicture(PictureOf(bitmap), Draw(3, 2, [&](int x, int y) { return levels[3 * y + x] * 0x010101; })));
}

TEST(Pcx, ItsReaderGivesUpTheBitmapWhenTheFileFailsAfterItsHeader) {
  Bytes bad_header = PcxFile(3, 2, 8, 1, 4, Bytes(8));
  bad_header[0] = 11;
  const struct {
    Bytes file;
    size_t stop_after;
    int result;
    bool kept;
  } cases[] = {
      {PcxFile(3, 2, 8, 1, 4, {1, 2, 3, 4}), SIZE_MAX, ERR_READ, false},  // cut short in the second row
      {PcxFile(3, 2, 8, 1, 4, Bytes(8)), 1, 0, true},                     // stopped by the callback
      {bad_header, SIZE_MAX, ERR_UNKNOWN_FORMAT, true},
  };
  const std::string path = TempPath("a.pcx");
  for (const auto& [file, stop_after, result, kept] : cases) {
    WriteWholeFile(path, file);
    Bitmap bitmap;
    ASSERT_EQ(TR_InitBitmap(&bitmap, 3, 2, 8), SUCCESS);
    ASSERT_EQ(TR_AllocateBitmap(&bitmap, STORAGE_AUTO), SUCCESS);
    RowLog log = {.stop_after = stop_after};
    EXPECT_EQ(TR_LoadPCXFile(path.c_str(), &bitmap, RowLog::Callback, 8, &log), result);
    EXPECT_EQ((bitmap.Flags & BMF_ALLOCATED) != 0, kept) << result;
  }
}

TEST(Pcx, RefusesOtherLayoutsAndShortLines) {
  const Bytes data(64);
  for (const Bytes& file :
       {PcxFile(4, 2, 2, 1, 2, data), PcxFile(4, 2, 1, 3, 2, data), PcxFile(4, 2, 8, 4, 4, data),
        PcxFile(4, 2, 2, 2, 2, data), PcxFile(5, 2, 8, 1, 4, data)}) {
    EXPECT_EQ(LoadResult(file), ERR_UNKNOWN_FORMAT);
  }
}

TEST(Pcx, CutsRunsAtSixtyThreeAndEscapesHighBytes) {
  Bitmap bitmap;
  Bytes row(100, 0xC5);
  row.insert(row.end(), {0xC0, 0xBF});
  ASSERT_EQ(TR_CreateBitmap(&bitmap, STORAGE_AUTO, 102, 1, 0, ORDER_RGB, nullptr, VIEW_TOP_DOWN), SUCCESS);
  for (int x = 0; x < 102; ++x) TR_PutPixelColor(&bitmap, 0, x, 0x01000000 | row[x]);
  const Bytes file = Save(bitmap, FMT_PCX);
  EXPECT_EQ(Bytes(file.begin() + 128, file.end() - 768),
            (Bytes{0xFF, 0xC5, 0xE5, 0xC5, 0xC1, 0xC0, 0xBF, 12}));
}

TEST(Pcx, WritesWhiteOnZeroTheOtherWayRound) {
  const RGBQUAD palette[] = {{255, 255, 255, 0}, {0, 0, 0, 0}};
  Bitmap bitmap = MakeBitmap(TextPage(20, 9), {1}, palette);
  const Bytes file = Save(bitmap, FMT_PCX);
  EXPECT_EQ(Bytes(&file[16], &file[22]), (Bytes{0, 0, 0, 255, 255, 255}));
  Bitmap loaded = Load(file);
  EXPECT_TRUE(SamePicture(PictureOf(loaded), TextPage(20, 9)));
}

TEST(Dcx, GrowsOutOfAPcxFileAndServesEachPage) {
  for (const int first_height : {2, 200}) {  // smaller and larger than the table that goes in front
    Bitmap pages[] = {RandomBitmap(60, first_height, {8}, 1), RandomBitmap(9, 5, {24}, 2),
                      RandomBitmap(30, 4, {8}, 3)};
    const std::string path = TempPath("pages.dcx");
    SelectPage(0);
    const Bytes first = Save(pages[0], FMT_PCX), second = Save(pages[1], FMT_PCX);
    WriteWholeFile(path, first);
    ASSERT_EQ(Append(path, pages[1]), SUCCESS);
    EXPECT_EQ(ReadWholeFile(path), FileBuilder()
                                       .Little32({987654321, 4100, 4100 + std::ssize(first)})
                                       .Zeros(4088)
                                       .Add(first)
                                       .Add(second)
                                       .bytes);

    ASSERT_EQ(Append(path, pages[2]), SUCCESS);
    for (const auto& [asked, reached] : {std::pair{0, 1}, {2, 2}, {3, 3}, {7, 3}}) {
      SelectPage(asked);
      EXPECT_EQ(InfoOf(ReadWholeFile(path)).PageNumber, reached);
      EXPECT_TRUE(SamePicture(LoadPicture(path), PictureOf(pages[reached - 1])));
    }
  }
}

TEST(Dcx, PutsTheFirstPageOfATableWithoutPagesRightBehindIt) {
  Bitmap page = RandomBitmap(4, 4, {4});
  const Bytes image = Save(page, FMT_PCX);
  const std::string path = TempPath("empty.dcx");
  for (const size_t zeros : {4, 4096}) {
    WriteWholeFile(path, FileBuilder().Little32({987654321}).Zeros(zeros).bytes);
    ASSERT_EQ(Append(path, page), SUCCESS);
    EXPECT_EQ(ReadWholeFile(path), FileBuilder().Little32({987654321, 4100}).Zeros(4092).Add(image).bytes);
  }
}

TEST(Dcx, MakesRoomInATightTableButHoldsNoMoreThan1023Pages) {
  Bitmap page = RandomBitmap(4, 4, {4});
  const Bytes image = Save(page, FMT_PCX);
  const std::string path = TempPath("full.dcx");
  WriteWholeFile(path, FileBuilder().Little32({987654321, 12, 0}).Add(image).bytes);
  ASSERT_EQ(Append(path, page), SUCCESS);
  EXPECT_EQ(ReadWholeFile(path), FileBuilder()
                                     .Little32({987654321, 4100, 4100 + std::ssize(image)})
                                     .Zeros(4088)
                                     .Add(image)
                                     .Add(image)
                                     .bytes);

  FileBuilder full = FileBuilder().Little32({987654321});
  for (int i = 0; i < 1023; ++i) full.Little32({4100});
  WriteWholeFile(path, full.Zeros(4).Add(image).bytes);
  EXPECT_EQ(Append(path, page), ERR_WRITE);
  EXPECT_EQ(ReadWholeFile(path), full.bytes);
}

}  // namespace
}  // namespace truv::test
