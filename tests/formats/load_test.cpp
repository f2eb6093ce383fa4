// Identification, the load pipeline and the request that a format's own reader takes.

#include <gmock/gmock.h>

#include "tests/support/files.h"

namespace truv::test {
namespace {

std::string SaveAs(const std::string& name, BitmapHandle& bitmap, int format) {
  WriteWholeFile(TempPath(name), Save(bitmap, format));
  return TempPath(name);
}

TEST(FileInfo, TellsMissingEmptyAndUnknownFilesApart) {
  FileInfoRecord info;
  WriteWholeFile(TempPath("empty"), {});
  WriteWholeFile(TempPath("text"), Bytes(3000, 'x'));
  EXPECT_EQ(TR_FileInfo(TempPath("missing").c_str(), &info), ERR_OPEN);
  EXPECT_EQ(TR_FileInfo(TempPath("empty").c_str(), &info), ERR_READ);
  EXPECT_EQ(TR_FileInfo(TempPath("text").c_str(), &info), ERR_UNKNOWN_FORMAT);
}

TEST(FileInfo, CutsTheNameToEightAndThree) {
  Bitmap bitmap = RandomBitmap(10, 3, {1});
  for (const auto& [name, short_name] :
       {std::pair{"PICTURE123.JPEG", "PICTURE1.JPE"}, {"photo", "photo"}, {"a.b.c", "a.b"}, {"a..c", "a"}}) {
    FileInfoRecord info;
    ASSERT_EQ(TR_FileInfo(SaveAs(name, bitmap, FMT_BMP).c_str(), &info), SUCCESS);
    EXPECT_STREQ(info.ShortName, short_name);
    EXPECT_EQ(std::tuple(info.SizeMem, info.SizeDisk, info.HeaderSize), std::tuple(3, 74, 48));
  }
}

TEST(Load, KeepsThePictureInAnyDeeperFormat) {
  for (const int from : {1, 4, 8, 16, 24}) {
    Bitmap bitmap = RandomBitmap(21, 4, {from});
    const Bytes file = Save(bitmap, from == 16 ? FMT_TGA : FMT_BMP);
    for (const Layout& to : AllLayouts()) {
      if (to.bpp < from || to.view == VIEW_TOP_DOWN) continue;
      Bitmap loaded = Load(file, to.bpp, to.order);
      EXPECT_EQ(std::pair(loaded.BitsPerPixel, loaded.Order), std::pair(to.bpp, to.order));
      const int rounding = to.bpp == 16 && from != 16 ? 7 : 0;
      EXPECT_TRUE(SamePicture(PictureOf(loaded), PictureOf(bitmap), rounding)) << from << " to " << to;
    }
  }
}

TEST(Load, DithersByTheDefaultMethodWhenGoingDownOrAskedTo) {
  TR_DefaultDithering(DITHER_STUCKI);
  for (const auto& [from, to] : {std::pair{24, 8}, {24, 1}, {8, 4}, {8, 8}, {4, 8}}) {
    Bitmap bitmap = RandomBitmap(21, 9, {from}), loaded;
    const UINT flags = LOAD_ALLOCATE | LOAD_STORE | (to >= from ? LOAD_FIXED_PALETTE : 0);
    ASSERT_EQ(TR_LoadFile(SaveAs("a.bmp", bitmap, FMT_BMP).c_str(), &loaded, to, ORDER_ANY, flags, nullptr,
                          nullptr),
              SUCCESS);
    ASSERT_EQ(TR_ColorResolution(&bitmap, to, CRF_FIXED_PALETTE, nullptr, nullptr), SUCCESS);
    EXPECT_TRUE(SamePicture(PictureOf(loaded), PictureOf(bitmap))) << from << " to " << to;
    EXPECT_EQ(loaded.Flags & (BMF_FIXED_PALETTE | BMF_GRAY_PALETTE), UINT{BMF_FIXED_PALETTE});
  }
}

TEST(Load, StreamsWithoutStorageAndStopsWithTheCallbacksValue) {
  Bitmap bitmap = RandomBitmap(9, 5, {8}), streamed, stopped;
  const std::string path = SaveAs("a.bmp", bitmap, FMT_BMP);
  RowLog all, two = {.stop_after = 2, .stop_value = 7};
  ASSERT_EQ(TR_LoadFile(path.c_str(), &streamed, 0, ORDER_ANY, 0, RowLog::Callback, &all), SUCCESS);
  ASSERT_EQ(all.rows.size(), 5u);
  for (int y = 0; y < 5; ++y) EXPECT_EQ(all.rows[y], RowOf(bitmap, y));
  EXPECT_FALSE(streamed.Flags & BMF_ALLOCATED);

  EXPECT_EQ(
      TR_LoadFile(path.c_str(), &stopped, 0, ORDER_ANY, LOAD_ALLOCATE | LOAD_STORE, RowLog::Callback, &two),
      7);
  EXPECT_EQ(two.rows.size(), 2u);
  EXPECT_FALSE((stopped.Flags & BMF_ALLOCATED) || stopped.Palette);
}

TEST(Load, ToleratesAShortLastRowAndNothingShorter) {
  Bitmap bitmap = MakeBitmap(Draw(5, 3, [](int, int) { return RGB(9, 9, 9); })), loaded;
  Bytes file = Save(bitmap, FMT_BMP);
  file.resize(file.size() - 13);  // the last row keeps its first pixel
  Bitmap tolerated = Load(file);
  EXPECT_EQ(RowOf(tolerated, 2), FileBuilder().Add({9, 9, 9}).Zeros(12).bytes);

  for (const auto& [size, whole_rows] : {std::pair{54 + 32, 2u}, {54 + 31, 2u}, {54 + 30, 1u}}) {
    RowLog log;
    EXPECT_EQ(TR_LoadMemory(file.data(), &loaded, 0, ORDER_ANY, 0, RowLog::Callback, &log, size), ERR_READ);
    EXPECT_EQ(log.rows.size(), whole_rows);
  }
}

// Rows that went to a callback can still be shown after a load that it stopped or that ran out of pixels:
// the bitmap keeps their palette until it is freed. One that failed before its first row keeps none.
TEST(Load, LeavesTheRowsThatACallbackHadTheirPalette) {
  const struct {
    int format, bpp;
    decltype(&TR_LoadBMPFile) own_reader;
  } cases[] = {
      {FMT_BMP, 8, TR_LoadBMPFile},  {FMT_GIF, 8, TR_LoadGIFFile},      {FMT_PCX, 4, TR_LoadPCXFile},
      {FMT_TIFF, 8, TR_LoadTIFFile}, {FMT_TIFF_LZW, 4, TR_LoadTIFFile}, {FMT_PNG, 8, nullptr},
      {FMT_RAS, 8, TR_LoadRASFile},  {FMT_PCT, 8, TR_LoadPCTFile},      {FMT_WPG, 8, TR_LoadWPGFile},
      {FMT_PSD, 8, nullptr},         {FMT_TGA, 8, TR_LoadTGAFile},
  };
  const int height = 256;
  const std::string path = TempPath("cut");
  for (const auto& [format, bpp, own_reader] : cases) {
    Bitmap original = RandomBitmap(64, height, {bpp});
    RGBQUAD quads[256];
    ASSERT_EQ(TR_GetBitmapColors(&original, 0, 1 << bpp, quads), SUCCESS);
    std::vector<COLORREF> colors;
    for (int i = 0; i < 1 << bpp; ++i) {
      colors.push_back(RGB(quads[i].rgbRed, quads[i].rgbGreen, quads[i].rgbBlue));
    }
    const Bytes whole = Save(original, format), cut(whole.begin(), whole.begin() + whole.size() * 3 / 4);

    for (const bool stopped : {true, false}) {
      const Bytes& file = stopped ? whole : cut;
      const int expected = stopped ? 9 : ERR_READ;
      const auto check = [&](BitmapHandle& loaded, const RowLog& log, const char* way) {
        EXPECT_TRUE(!log.rows.empty() && log.rows.size() < size_t{height}) << log.rows.size() << " rows";
        EXPECT_EQ(PaletteColors(loaded), colors) << way;
        EXPECT_FALSE(loaded.Flags & BMF_ALLOCATED);
      };
      RowLog log = {.stop_after = stopped ? 3 : SIZE_MAX, .stop_value = 9};
      Bitmap loaded;
      EXPECT_EQ(TR_LoadMemory(file.data(), &loaded, 0, ORDER_ANY, 0, RowLog::Callback, &log, file.size()),
                expected)
          << format << (stopped ? ", stopped" : ", cut");
      check(loaded, log, "TR_LoadFile");
      if (!own_reader) continue;

      WriteWholeFile(path, file);
      RowLog own_log = {.stop_after = log.stop_after, .stop_value = 9};
      Bitmap own;
      own.Order = ORDER_ANY;
      EXPECT_EQ(own_reader(path.c_str(), &own, RowLog::Callback, bpp, &own_log), expected)
          << format << (stopped ? ", stopped" : ", cut");
      check(own, own_log, "its own reader");
      EXPECT_EQ(own.Flags & BMF_OWN_PALETTE, UINT{BMF_OWN_PALETTE});
    }
  }
}

TEST(Load, GivesUpThePaletteOfALoadThatFailsBeforeItsFirstRow) {
  Bitmap original = RandomBitmap(64, 4, {8});
  const Bytes whole = Save(original, FMT_BMP);
  const size_t pixels = whole[10] | whole[11] << 8;  // the offset of the rows, in the file header
  const Bytes file(whole.begin(), whole.begin() + pixels + 10);
  const std::string path = TempPath("a.bmp");
  WriteWholeFile(path, file);

  RowLog log;
  Bitmap loaded, own;
  own.Order = ORDER_ANY;
  EXPECT_EQ(TR_LoadMemory(file.data(), &loaded, 0, ORDER_ANY, 0, RowLog::Callback, &log, file.size()),
            ERR_READ);
  EXPECT_EQ(TR_LoadBMPFile(path.c_str(), &own, RowLog::Callback, 8, &log), ERR_READ);
  EXPECT_TRUE(log.rows.empty());
  for (const BitmapHandle* bitmap : {&loaded, &own}) {
    EXPECT_FALSE(bitmap->Palette || bitmap->FixedPalette);
    EXPECT_FALSE(bitmap->Flags & (BMF_OWN_PALETTE | BMF_ALLOCATED));
  }
}

LONG g_refused_position = -1;

LONG WINAPI SeekAnywhereElse(int file, LONG offset, int origin) {
  return origin == 0 && offset == g_refused_position ? -1 : _llseek(file, offset, origin);
}

TEST(Load, FailsWithTheSeekToWhereTheHeadersSayTheirPartsAre) {
  Bitmap bitmap = RandomBitmap(5, 3, {8});
  const Bytes bmp = Save(bitmap, FMT_BMP), pcx = Save(bitmap, FMT_PCX);
  Bytes array_bmp = FileBuilder().Text("BA").Zeros(12).Add(bmp).bytes;
  array_bmp[14 + 10] += 14;  // the pixels are 14 bytes further on
  const Bytes dcx = FileBuilder().Little32({987654321, 4100}).Zeros(4092).Add(pcx).bytes;
  const int64_t pixels = 14 + 40 + 4 * 256;
  const struct {
    const Bytes& file;
    int64_t refused;
    const char* part;
  } cases[] = {
      {bmp, 14, "info header"},
      {bmp, pixels, "pixels"},
      {array_bmp, 28, "info header in an array"},
      {array_bmp, 14 + pixels, "pixels in an array"},
      {dcx, std::ssize(dcx) - 3 * 256 - 1, "palette at the end of a page"},
  };
  const std::string path = TempPath("file");
  TR_RedirectIO(nullptr, nullptr, nullptr, SeekAnywhereElse, nullptr);
  for (const auto& [file, refused, part] : cases) {
    WriteWholeFile(path, file);
    g_refused_position = -1;
    EXPECT_TRUE(SamePicture(LoadPicture(path), PictureOf(bitmap)));
    g_refused_position = static_cast<LONG>(refused);
    Bitmap loaded;
    EXPECT_EQ(TR_LoadBitmap(path.c_str(), &loaded, 0, ORDER_ANY), ERR_SEEK) << part;
  }
}

TEST(FormatReader, DeliversExactlyTheSizeAskedFor) {
  Bitmap bitmap =
      MakeBitmap(Draw(300, 300, [](int x, int y) { return RGB(x < 150 ? 0 : 255, y < 150 ? 0 : 255, 0); }));
  const std::string path = SaveAs("a.bmp", bitmap, FMT_BMP);
  for (const auto& [width, height] : {std::pair{2, 1}, {29, 31}, {300, 301}, {701, 650}}) {
    Bitmap wanted;
    TR_InitBitmap(&wanted, width, height, 24);
    wanted.Order = ORDER_RGB;
    RowLog log;
    ASSERT_EQ(TR_LoadBMPFile(path.c_str(), &wanted, RowLog::Callback, 32, &log), SUCCESS);
    ASSERT_EQ(std::pair(log.rows[0].size(), log.rows.size()), (std::pair<size_t, size_t>(4 * width, height)));
    EXPECT_THAT(Bytes(log.rows.back().end() - 4, log.rows.back().end()), testing::ElementsAre(255, 0, 0, 0));
  }
}

TEST(FormatReader, LetsTheCallbackFillStorageThatTheCallerBrought) {
  Bitmap bitmap = RandomBitmap(6, 4, {4}), wanted = RandomBitmap(12, 8, {8}, 2);
  const auto store = [](BitmapHandle* target, void* row, int, void* next) WINAPI {
    return TR_PutBitmapRow(target, row, (*static_cast<int*>(next))++, target->BytesPerLine) > 0 ? SUCCESS : 0;
  };
  const std::string path = SaveAs("a.bmp", bitmap, FMT_BMP);
  int next = 0;
  TR_AccessBitmap(&wanted);
  EXPECT_EQ(TR_LoadBMPFile(path.c_str(), &wanted, store, 24, &next), ERR_BAD_BPP);  // no room
  ASSERT_EQ(TR_LoadBMPFile(path.c_str(), &wanted, store, 8, &next), SUCCESS);
  const Picture small = PictureOf(bitmap);
  EXPECT_TRUE(
      SamePicture(PictureOf(wanted), Draw(12, 8, [&](int x, int y) { return small.at(x / 2, y / 2); })));
}

TEST(FormatReader, ChecksItsArgumentsAndItsFormat) {
  Bitmap bitmap = RandomBitmap(6, 4, {8}), loaded;
  const std::string path = SaveAs("a.gif", bitmap, FMT_GIF);
  RowLog log;
  EXPECT_EQ(TR_LoadBMPFile(nullptr, &loaded, RowLog::Callback, 2, &log), ERR_BAD_BPP);
  EXPECT_EQ(TR_LoadBMPFile(nullptr, &loaded, RowLog::Callback, 8, &log), ERR_NO_FILE_NAME);
  EXPECT_EQ(TR_LoadBMPBitmap(path.c_str(), &loaded), ERR_UNKNOWN_FORMAT);
  ASSERT_EQ(TR_LoadGIFBitmap(path.c_str(), &loaded), SUCCESS);
  EXPECT_TRUE(SamePicture(PictureOf(loaded), PictureOf(bitmap)));
  EXPECT_TRUE(loaded.Flags & BMF_OWN_PALETTE);
}

}  // namespace
}  // namespace truv::test
