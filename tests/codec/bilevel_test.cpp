#include "tests/codec/streams.h"
#include "tests/support/pictures.h"

namespace truv::test {
namespace {

constexpr int kHeaderSize = 24;
constexpr RGBQUAD kWhiteFirst[] = {{255, 255, 255, 0}, {0, 0, 0, 0}};

const char* Path() {
  static const std::string path = TempPath("page.cmp");
  return path.c_str();
}

// Top-down, with 0 for white.
Bitmap FromBits(const BitRows& rows) {
  Bitmap bitmap;
  EXPECT_EQ(TR_CreateBitmap(&bitmap, STORAGE_AUTO, rows[0].size(), rows.size(), 1, ORDER_BGR, kWhiteFirst,
                            VIEW_TOP_DOWN),
            SUCCESS);
  TR_AccessBitmap(&bitmap);
  for (int y = 0; y < bitmap.Height; ++y) {
    const Bytes row = PackBitRow(rows[y]);
    TR_PutBitmapRow(&bitmap, row.data(), y, row.size());
  }
  TR_ReleaseBitmap(&bitmap);
  return bitmap;
}

int Save(Bitmap&& bitmap, int mode = 0) { return TR_SaveBitmap(Path(), &bitmap, FMT_CMP_1BIT, 1, mode); }

Bytes SavedStream() {
  const Bytes file = ReadWholeFile(Path());
  return {file.begin() + kHeaderSize, file.end()};
}

Bytes LoadedBytes() {
  Bitmap bitmap;
  Bytes bytes;
  EXPECT_EQ(TR_DecompressBitmap1Bit(Path(), &bitmap), SUCCESS);
  for (int y = 0; y < bitmap.Height; ++y) std::ranges::copy(RowOf(bitmap, y), std::back_inserter(bytes));
  return bytes;
}

Bytes MakeFile(int width, uint8_t height, uint8_t flags, uint8_t mode, const Bytes& stream) {
  Bytes file = {
      'T',    'R', 'U', 'V',   0,    1, 3, 0, 0, 2, 0, 3, 0, 0, 0, 0, uint8_t(width), uint8_t(width >> 8),
      height, 0,   1,   flags, mode, 0};
  std::ranges::copy(stream, std::back_inserter(file));
  return file;
}

// Spaces are for the reader.
Bytes Bits(std::string_view text) {
  Bytes bits;
  for (const char digit : text) {
    if (digit != ' ') bits.push_back(digit == '1');
  }
  return bits;
}

TEST(Bilevel, WritesTheFilesWorkedOutByHand) {
  // In a new tree the escape is 1. A stream ends with as much of 01000100 as makes whole bytes.
  const struct {
    BitRows rows;
    int mode;
    const char* stream;
  } kCases[] = {
      // A new pair: a new half, V0, and the same half again.
      {{Bits("11111111")}, 0, "1 1 0100 01  01000100"},
      // Horizontal and V0; then the runs 2 and 3, each new to the tree of its colour.
      {{Bits("11000111")}, 0, "1 1 1001 00 0100  1 000010  1 000011  010001"},
      // A long V0 run and the V0 that fills up the pair; then the count, 23.
      {BitRows(23, Bits("11111111")), 0, "1 1 1011 00 0100  1 010111  01000"},
      // V4 and a long run; its count, 64, has only the end symbol's leaf. The last row stays open, so the
      // V0 that ends it fills up the last pair.
      {BitRows(33, Bits("11110000")), 0, "1 1 1000 00 1011  0  1 00 0100 001"},
      // The flag of the first pair comes first; the odd last row has none.
      {BitRows(3, Bits("11111111")), 2, "0  1 1 0100 01  01  01000"},
  };
  for (const auto& [rows, mode, stream] : kCases) {
    ASSERT_EQ(Save(FromBits(rows), mode), SUCCESS);
    EXPECT_EQ(ReadWholeFile(Path()), MakeFile(8, rows.size(), 0x61, mode, PackBitRow(Bits(stream))))
        << stream;
    EXPECT_EQ(LoadedBytes(), Bytes(rows.size(), PackBitRow(rows[0])[0])) << stream;
  }
}

TEST(Bilevel, EveryModeKeepsItsBytesAndItsPixels) {
  const struct {
    uint32_t stream, pixels;
  } kModes[] = {
      {0x93F5A4AD, 0x85EA4EE1}, {0x1C1614AD, 0xBB44E37E}, {0x39B8008B, 0xF58968DD}, {0xFDC2201B, 0xF58968DD}};
  for (int mode = 0; mode < 4; ++mode) {
    ASSERT_EQ(Save(FromBits(Blots(1100, 60, 139, 1)), mode), SUCCESS);
    EXPECT_EQ(Fingerprint(SavedStream()), kModes[mode].stream) << mode;
    EXPECT_EQ(Fingerprint(LoadedBytes()), kModes[mode].pixels) << mode;
  }
}

// Rows of fewer than 39 pixels are too narrow to be cleaned, so every pair loses its first row.
TEST(Bilevel, RebuildsTheRowThatIsLeftOut) {
  const Bytes above = Bits("11110000 00001111 11111111"), below = Bits("11111110 00000000 00111111");
  ASSERT_EQ(Save(FromBits({above, above, Bytes(24), below}), 2), SUCCESS);
  const Bytes loaded = LoadedBytes();
  EXPECT_EQ(Bytes(loaded.begin() + 6, loaded.end()), (Bytes{0xFC, 0x03, 0xFF, 0xFE, 0x00, 0x3F}));
}

TEST(Bilevel, ShortRunAtTheEndOfAFirstRowSurvivesTheLossyModes) {
  for (int mode = 1; mode < 4; ++mode) {
    ASSERT_EQ(Save(FromBits({Bits("11111100")}), mode), SUCCESS);
    EXPECT_EQ(LoadedBytes(), Bytes{0xFC}) << mode;
  }
}

TEST(Bilevel, ReadsTheOlderVariant) {
  // Horizontal and V0; a run of 512 as 32, 16 and a top part of 1 in three bits; a run to the end.
  const Bytes stream = PackBitRow(Bits("1 1 1001 00 0100  1 100000 1 10000 1 001  1 000000"));
  WriteWholeFile(Path(), MakeFile(520, 1, 0x00, 0, stream));
  Bytes expected(64, 0xFF);
  expected.push_back(0);
  EXPECT_EQ(LoadedBytes(), expected);
}

TEST(Bilevel, PictureSurvivesAnyLayoutAndPalette) {
  constexpr RGBQUAD kCreamFirst[] = {{230, 240, 250, 0}, {20, 0, 0, 0}};
  const Picture page = TextPage(70, 33);
  for (const int view : {VIEW_TOP_DOWN, VIEW_BOTTOM_UP}) {
    for (const RGBQUAD* palette : {kWhiteFirst, kCreamFirst, static_cast<const RGBQUAD*>(nullptr)}) {
      ASSERT_EQ(Save(MakeBitmap(page, {1, view}, palette)), SUCCESS);
      FileInfoRecord info;
      ASSERT_EQ(TR_FileInfo(Path(), &info), SUCCESS);
      EXPECT_EQ(std::tuple(info.Format, info.Width, info.Height, info.BitsPerPixel, info.ViewPerspective),
                std::tuple(FMT_CMP, 70, 33, 1, view));
      Bitmap loaded, reused = RandomBitmap(70, 33, {1});
      ASSERT_EQ(TR_LoadBitmap(Path(), &loaded, 24, ORDER_BGR), SUCCESS);
      ASSERT_EQ(TR_DecompressBitmap1Bit(Path(), &reused), SUCCESS);
      EXPECT_TRUE(SamePicture(PictureOf(loaded), page));
      EXPECT_TRUE(SamePicture(PictureOf(reused), page));
    }
  }
  Bitmap deep = MakeBitmap(page), loaded;
  ASSERT_EQ(TR_SaveBitmap(Path(), &deep, FMT_CMP_1BIT, 0, 0), SUCCESS);
  ASSERT_EQ(TR_DecompressBitmap1Bit(Path(), &loaded), SUCCESS);
  EXPECT_TRUE(SamePicture(PictureOf(loaded), page));
}

TEST(Bilevel, RefusesWhatItCannotHoldAndLeavesTheFile) {
  const auto with_run = [](int width, int zeros) {
    Bytes row(width, 1);
    std::fill_n(row.begin(), zeros, 0);
    return BitRows{row};
  };
  const BitRows widest = with_run(65535, 32767);
  ASSERT_EQ(Save(FromBits(widest)), SUCCESS);
  EXPECT_EQ(Save(FromBits(with_run(65535, 32768))), ERR_BAD_SIZE);
  EXPECT_EQ(Save(FromBits(with_run(65536, 0))), ERR_BAD_SIZE);
  EXPECT_EQ(Save(FromBits(with_run(8, 0)), 4), ERR_BAD_QUALITY);
  EXPECT_EQ(Save(FromBits(with_run(8, 0)), -1), ERR_BAD_QUALITY);
  EXPECT_TRUE(LoadedBytes() == PackBitRow(widest[0]));
}

TEST(Bilevel, RefusesOtherFilesAndOtherBitmaps) {
  Bitmap bitmap, narrow = RandomBitmap(7, 2, {1}), low = RandomBitmap(8, 1, {1}),
                 deep = RandomBitmap(8, 2, {8});
  ASSERT_EQ(Save(RandomBitmap(8, 2, {1})), SUCCESS);
  EXPECT_EQ(TR_DecompressBitmap1Bit(Path(), &narrow), ERR_BAD_SIZE);
  EXPECT_EQ(TR_DecompressBitmap1Bit(Path(), &low), ERR_BAD_SIZE);
  EXPECT_EQ(TR_DecompressBitmap1Bit(Path(), &deep), ERR_BAD_BPP);
  EXPECT_EQ(TR_DecompressBitmap1Bit(TempPath("missing").c_str(), &bitmap), ERR_UNKNOWN_FORMAT);
  ASSERT_EQ(TR_SaveBitmap(Path(), &deep, FMT_BMP, 0, 0), SUCCESS);
  EXPECT_EQ(TR_DecompressBitmap1Bit(Path(), &bitmap), ERR_BAD_BPP);
  ASSERT_EQ(TR_SaveBitmap(Path(), &low, FMT_BMP, 0, 0), SUCCESS);
  EXPECT_EQ(TR_DecompressBitmap1Bit(Path(), &bitmap), 0);
}

TEST(Bilevel, LoadsATiffAsTheTiffLoaderDoes) {
  const Picture page = TextPage(70, 33);
  Bitmap saved = MakeBitmap(page, {1}, kWhiteFirst), loaded;
  ASSERT_EQ(TR_CompressBitmap1Bit(&saved, Path(), FMT_TIFF_G4), SUCCESS);
  ASSERT_EQ(TR_DecompressBitmap1Bit(Path(), &loaded), SUCCESS);
  EXPECT_TRUE(SamePicture(PictureOf(loaded), page));
  EXPECT_EQ(loaded.Order, ORDER_BGR);
  EXPECT_EQ(loaded.Flags & (BMF_OWN_PALETTE | BMF_GRAY_PALETTE), UINT{BMF_OWN_PALETTE | BMF_GRAY_PALETTE});
}

TEST(Bilevel, ReportsDamage) {
  const struct {
    uint8_t mode;
    const char* stream;
    int result;
  } kCases[] = {
      {0, "", ERR_READ},
      {0, "1 1 0100 01", ERR_READ},          // two rows of the three
      {0, "1 1 0100 00 1100  00000000", 0},  // V0, then the event 12
      {0, "1 1 0100 00 0100  00000000", 0},  // a half that is announced as new twice
      {4, "1 1 0100 01  01000100", ERR_BAD_QUALITY},
  };
  for (const auto& [mode, stream, result] : kCases) {
    WriteWholeFile(Path(), MakeFile(8, 3, 0x40, mode, PackBitRow(Bits(stream))));
    Bitmap bitmap;
    EXPECT_EQ(TR_DecompressBitmap1Bit(Path(), &bitmap), result) << stream;
    EXPECT_FALSE(bitmap.Flags & BMF_ALLOCATED);
  }
}

TEST(Bilevel, RunsAndOffsetsStayInsideTheRow) {
  const struct {
    const char* stream;
    Bytes rows;
  } kCases[] = {
      {"1 1 1001 00 0100  1 111111 1 01111  1 000001", {0xFF}},            // runs of 511 and 1
      {"1 1 1001 00 0100  1 000101  1 111111 1 01111", {0xF8}},            // runs of 5 and 511
      {"1 1 1001 00 0000  1 000111  1 000000", {0xFE, 0xFF}},              // four to the right of column 7
      {"1 1 1001 00 1000  1 000001  1 000000  1 0100 1 0100", {0x80, 0}},  // four to the left of column 1
  };
  for (const auto& [stream, rows] : kCases) {
    WriteWholeFile(Path(), MakeFile(8, rows.size(), 0x40, 0, PackBitRow(Bits(stream))));
    EXPECT_EQ(LoadedBytes(), rows) << stream;
  }
}

}  // namespace
}  // namespace truv::test
