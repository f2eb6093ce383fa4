/*
 * Checks JPEG compression in the library's own, JFIF and TIFF forms, through the buffered calls
 * and through whole-file saves, and then the stamps that files can carry. A test draws a small
 * picture, compresses it, and either decodes the result to compare pictures or checks exact bytes.
 * In a buffered run a start fixes type, quality and buffer size, rows go in call by call, a
 * callback gathers the output in blocks, and an end call closes the run. One run at a time holds
 * the codec, for compressing and decompressing alike, and a loaded custom table stays in force for
 * later calls, so a test has to end its run and unload its table.
 */
#include <filesystem>

#include "tests/codec/jpeg_support.h"

namespace truv::test {
namespace {

using namespace std::string_view_literals;

// Lowest byte first, so 44, 1, 0, 0 reads as 300. On a short file at() throws and fails the test,
// where [] would read past the end.
uint32_t Little32(const Bytes& file, size_t at) {
  return file.at(at) | file.at(at + 1) << 8 | file.at(at + 2) << 16 | file.at(at + 3) << 24;
}

TEST(JpegCompress, EveryTypeKeepsThePictureFromEveryLayout) {
  const Picture picture = Gradient(19, 21);
  for (const Layout layout : AllLayouts()) {
    if (layout.bpp < 16) continue;
    for (int type = CMP_OWN; type <= CMP_TIFJ_2X1; ++type) {
      const Bytes file = Compress(MakeBitmap(picture, layout), type, 4, 8).bytes;
      // A 16-bit pixel has fewer than eight bits for a channel, so part of the picture is lost
      // before it is coded, and twice the difference is allowed.
      EXPECT_TRUE(SamePicture(Shown(file), picture, layout.bpp == 16 ? 14 : 7))
          << layout << ", type " << type;
    }
  }
}

TEST(JpegCompress, EveryTypeKeepsGrays) {
  Bitmap gray = GrayBitmap(Photograph(19, 21));
  for (int type = CMP_OWN; type <= CMP_TIFJ_2X1; ++type) {
    Bitmap loaded;
    ASSERT_EQ(
        Load(Compress(GrayBitmap(Photograph(19, 21)), type, type == CMP_OWN ? QF_PRESET_1 : 2).bytes, loaded),
        SUCCESS);
    EXPECT_EQ(loaded.BitsPerPixel, 8);
    EXPECT_TRUE(loaded.Flags & BMF_GRAY_PALETTE);
    EXPECT_LT(MeanDifference(PictureOf(loaded), PictureOf(gray)), 1.7) << type;
  }
}

TEST(JpegCompress, QualityDecidesTheOwnHeader) {
  // In colour, qualities 0 to 95 are stored with 6 added, so 48 gives 54; 101 and 255 are stored
  // halved and rounded down, as 50 and 127. The pairs 7 and 8, 48 and 49, 94 and 95 stand on
  // either side of a change in the flags. Where the flags are 0x80 the header counts 16 rows, half
  // of the 33 rounded down, while the width stays 5.
  const struct {
    int quality;
    bool gray;
    uint8_t stored, flags, height;
  } cases[] = {{0, false, 6, 0x20, 33},    {7, false, 13, 0x20, 33},   {8, false, 14, 0, 33},
               {48, false, 54, 0, 33},     {49, false, 55, 0x10, 33},  {94, false, 100, 0x10, 33},
               {95, false, 101, 0, 33},    {101, false, 50, 0x80, 16}, {255, false, 127, 0x80, 16},
               {-1, false, 5, 0x20, 33},   {-5, false, 45, 0x10, 33},  {-9, false, 93, 0x80, 16},
               {151, true, 150, 0x60, 33}, {60, true, 66, 0x60, 33}};
  for (const auto& c : cases) {
    Bitmap bitmap = c.gray ? GrayBitmap(Gradient(5, 33)) : MakeBitmap(Gradient(5, 33));
    bitmap.XResolution = 300;
    bitmap.YResolution = 72;
    const Bytes file = Compress(std::move(bitmap), CMP_OWN, c.quality).bytes;
    const Bytes depth_and_order = c.gray ? Bytes{8, 0x20} : Bytes{24, 0};
    EXPECT_EQ(
        Slice(file, 0, 24),
        Join({Text("TRUV"), {0, 0, c.flags}, Bytes(9), {5, 0, c.height, 0}, depth_and_order, {c.stored, 0}}))
        << c.quality;
    // The trailer holds the resolutions, low byte first: 44 + 1 x 256 = 300, then 72.
    EXPECT_EQ(Slice(file, file.size() - 12, 12), Join({Text("TRUV"), {44, 1, 72, 0}, Bytes(4)}));
  }
}

TEST(JpegCompress, AFlatGrayBlockIsCodedAsTheStandardSays) {
  // JPEG takes 128 from each sample, which leaves 10 everywhere. The 3 x 2 pixels have to be
  // extended to 8 x 8 with the same gray, or the block would need AC values too.
  Bitmap bitmap = GrayBitmap(Draw(3, 2, [](int, int) { return RGB(138, 138, 138); }));
  bitmap.XResolution = 300;
  bitmap.YResolution = 72;
  const Bytes file = Compress(std::move(bitmap), CMP_JFIF_2X2, 50).bytes;
  // The sv suffix keeps the zeros inside these strings, which would otherwise end them. JFIF
  // stores numbers high byte first, so 300 is 01 2C here.
  EXPECT_EQ(Slice(file, 0, 63), Join({Text("\xFF\xD8\xFF\xE0\0\x10JFIF\0\1\0\1\1\x2C\0\x48\0\0"sv),
                                      Text("\xFF\xFE\0\x1FTRUV Imaging Works Co. V1.01\0"sv),
                                      {0xFF, 0xDB, 0, 67, 0, 16, 11, 12, 14, 12}}));
  // The DC value is 8 x 10 / 16 = 5: size 3 is 100, then 101, the end of the block 1010, and zeros.
  EXPECT_EQ(Slice(file, FindSegment(file, 0xC0), 99), Join({{0xFF, 0xC0, 0, 11, 8, 0, 2, 0, 3, 1, 1, 0x11, 0},
                                                            {0xFF, 0xDA, 0, 8, 1, 1, 0, 0, 63, 0},
                                                            {0b1001'0110, 0b1000'0000, 0xFF, 0xD9}}));
}

TEST(JpegCompress, TheTiffLayoutIsTheOneThatStoredFilesHave) {
  Bitmap bitmap = MakeBitmap(Gradient(20, 9));
  bitmap.XResolution = 300;
  const std::string path = TempPath("layout.tif");
  ASSERT_EQ(TR_SaveBitmap(path.c_str(), &bitmap, FMT_TIFF_JPEG_2X1, 24, 20), SUCCESS);
  const Bytes file = ReadWholeFile(path);

  // The offsets follow from the sizes. The directory starts at 8 and takes 2 + 24 x 12 + 4 bytes,
  // up to 302. The quantization offsets at 348 take 12 bytes and their three tables 3 x 64, up to
  // 552; the DC ones 12 + 3 x 28, up to 648; the AC ones 12 + 3 x 178, up to 1194. A new entry
  // therefore moves everything behind it. Entries are compared in stored order, in which 274 comes
  // after 521.
  const uint32_t entries[][4] = {
      {254, 4, 1, 0}, {256, 4, 1, 20},    {257, 4, 1, 9},       {258, 3, 3, 302},  {259, 4, 1, 6},
      {262, 3, 1, 6}, {277, 3, 1, 3},     {282, 5, 1, 332},     {283, 5, 1, 340},  {284, 3, 1, 1},
      {296, 3, 1, 2}, {322, 3, 1, 65535}, {323, 3, 1, 65535},   {324, 4, 1, 1194}, {325, 4, 1, 1198},
      {512, 3, 1, 0}, {515, 3, 1, 0},     {519, 4, 3, 348},     {520, 4, 3, 552},  {521, 4, 3, 648},
      {274, 3, 1, 3}, {528, 3, 1, 2},     {530, 3, 2, 0x10002}, {532, 4, 6, 308}};
  EXPECT_EQ(Slice(file, 0, 10), Text("II*\0\x08\0\0\0\x18\0"sv));
  size_t at = 10;
  for (const auto& [tag, type, count, value] : entries) {
    // Tag and type are 16 bits each, so one read covers both: tag 256 of type 4 reads as 0x40100.
    // The value 0x10002 of tag 530 is likewise two numbers, 2 and then 1.
    EXPECT_EQ(std::tuple(Little32(file, at), Little32(file, at + 4), Little32(file, at + 8)),
              std::tuple(tag | type << 16, count, value));
    at += 12;
  }
  EXPECT_EQ(Slice(file, 332, 8), (Bytes{0, 0, 0, 0, 0, 0xC0, 0x72, 0x40})) << "300.0";
  // The offset and the length of the coded data stand just before it, at 1194 and 1198, so the
  // data begins at 1202 and runs to the end of the file.
  EXPECT_EQ(Little32(file, 1194), 1202u);
  EXPECT_EQ(Little32(file, 1198), file.size() - 1202);
}

TEST(JpegCompress, BlocksAreFullAndTheBytesDoNotDependOnTheBufferSize) {
  const Output by_16 = Compress(MakeBitmap(Photograph(33, 40)), CMP_JFIF_2X2, 10);
  for (const int rows : {8, 24, 48}) {
    EXPECT_EQ(Compress(MakeBitmap(Photograph(33, 40)), CMP_JFIF_2X2, 10, rows).bytes, by_16.bytes);
  }
  // Only the last block may be short: 1,234 bytes would have to come as twelve blocks of 100 and a
  // rest of 34. A block sent early would lower the count of full ones.
  EXPECT_EQ(std::count(by_16.blocks.begin(), by_16.blocks.end(), 100u),
            static_cast<int>(by_16.bytes.size() / 100));

  // The whole small file before the trailer fits in the first block; the 12 bytes of the trailer
  // then come one at a time.
  const Output own = Compress(MakeBitmap(Gradient(8, 8)), CMP_OWN, 10);
  EXPECT_EQ(std::vector(own.blocks.begin() + 1, own.blocks.end()), std::vector(12, 1u)) << "the trailer";
}

TEST(JpegCompress, UnusableOptionsAreRefusedBeforeAnyOutput) {
  const struct {
    int result, type, quality, rows = 16, width = 10, height = 20, bpp = 24, order = ORDER_BGR;
  } cases[] = {{ERR_UNKNOWN_FORMAT, 7, 10},
               {ERR_BAD_QUALITY, CMP_OWN, -10},
               {ERR_BAD_QUALITY, CMP_OWN, 256},
               {ERR_BAD_QUALITY, CMP_JFIF_1X1, -1},
               {ERR_CODEC_QFACTOR, CMP_JFIF_1X1, 0},
               {ERR_BAD_SIZE, CMP_JFIF_1X1, 10, 12},
               {ERR_BAD_SIZE, CMP_JFIF_1X1, 10, 0},
               {ERR_BAD_SIZE, CMP_OWN, 60, 8},
               {ERR_BAD_SIZE, CMP_OWN, 150, 8},
               {ERR_BAD_SIZE, CMP_OWN, 10, 16, 10, 20, 8},  // its rows count as 24-bit
               {ERR_BAD_SIZE, CMP_OWN, 10, 16, 10, 65536},
               {ERR_CODEC_IMAGE, CMP_OWN, 10, 16, 0},
               {ERR_CODEC_IMAGE, CMP_OWN, 10, 16, 21846},
               {ERR_BAD_BPP, CMP_OWN, 10, 16, 10, 20, 4},
               {ERR_INVALID_PARAMETER, CMP_OWN, 10, 16, 10, 20, 24, ORDER_ANY}};
  for (const auto& c : cases) {
    BitmapHandle bitmap;
    TR_InitBitmap(&bitmap, c.width, c.height, c.bpp);
    bitmap.Order = c.order;
    Output output;
    EXPECT_EQ(Start(bitmap, output, c.type, c.quality, c.rows), c.result) << "case " << &c - cases;
    // A refusal has to come before the first block goes out. It must also leave no run behind, or
    // the next case would get ERR_CODEC_BUSY in place of its own result.
    EXPECT_TRUE(output.bytes.empty());
    EXPECT_EQ(TR_CompressBuffer(output.buffer.data()), ERR_CODEC_NOT_STARTED);
  }
}

TEST(JpegCompress, RowsAndOutputAreCheckedFirstThenTheSizeThenTheTables) {
  // Nearly every case has two faults, and the result tells which is found first. Quality 0 alone
  // gives ERR_CODEC_QFACTOR, but with 12 rows it gives ERR_BAD_SIZE and with a width of 0
  // ERR_CODEC_IMAGE. Zero rows alone give ERR_BAD_SIZE, but without an output buffer
  // ERR_NO_MEMORY.
  const struct {
    int result, type, quality, rows, width, height;
    bool output = true;
  } cases[] = {{ERR_BAD_SIZE, CMP_JFIF_1X1, 0, 12, 10, 20},  // quality 0 has no tables
               {ERR_NO_MEMORY, CMP_JFIF_1X1, 0, 16, 10, 20, false},
               {ERR_NO_MEMORY, CMP_JFIF_1X1, 10, 0, 10, 20, false},
               {ERR_BAD_SIZE, CMP_OWN, 10, 12, 21846, 20},  // a row of 65,538 bytes
               {ERR_NO_MEMORY, CMP_OWN, 10, 16, 10, 65536, false},
               {ERR_NO_MEMORY, CMP_OWN, 60, 8, 10, 20, false},  // 2x2, which needs 16 rows
               {ERR_CODEC_IMAGE, CMP_JFIF_1X1, 0, 16, 0, 20}};
  for (const auto& c : cases) {
    BitmapHandle bitmap;
    TR_InitBitmap(&bitmap, c.width, c.height, 24);
    bitmap.Order = ORDER_BGR;
    Output output;
    EXPECT_EQ(TR_StartCompressBuffer(&bitmap, Collect, c.rows * c.width * 3, 100,
                                     c.output ? output.buffer.data() : nullptr, c.type, c.quality, &output),
              c.result)
        << "case " << &c - cases;
    EXPECT_EQ(TR_CompressBuffer(output.buffer.data()), ERR_CODEC_NOT_STARTED);
  }
}

TEST(JpegCompress, OnlyATopDownBitmapIsMarkedFirstRowTop) {
  // The mark is byte 21 of the header, just after the depth. View values such as 1 and 3 count as
  // not top-down.
  for (const auto& [view, orientation] :
       {std::pair(VIEW_TOP_DOWN, 0x20), {VIEW_BOTTOM_UP, 0}, {1, 0}, {3, 0}}) {
    Bitmap bitmap = MakeBitmap(Gradient(8, 8));
    bitmap.ViewPerspective = view;
    EXPECT_EQ(Compress(std::move(bitmap), CMP_OWN, 10).bytes.at(21), orientation) << view;
  }
}

TEST(JpegCompress, ARunIsExclusiveAndMustBeFinished) {
  const Bytes file = Compress(Gradient(8, 8), CMP_OWN, 10), rows(16 * 8 * 3);
  // Forty rows take three buffers of 16, so the single one given below leaves the run unfinished.
  Bitmap bitmap = MakeBitmap(Gradient(8, 40));
  Output output, other;
  ASSERT_EQ(Start(bitmap, output, CMP_OWN, 10), SUCCESS);
  EXPECT_EQ(Start(bitmap, other, CMP_JFIF_1X1, 10), ERR_CODEC_BUSY);
  EXPECT_EQ(TR_CompressBitmap(&bitmap, TempPath("busy").c_str(), CMP_OWN, 10, 0), ERR_CODEC_BUSY);
  EXPECT_EQ(Decompress(file, 8, 8).result, ERR_CODEC_BUSY);
  // A null buffer is refused without harm to the run, which takes the next buffer as usual.
  EXPECT_EQ(TR_CompressBuffer(nullptr), ERR_NO_MEMORY);
  EXPECT_EQ(TR_CompressBuffer(rows.data()), SUCCESS);
  // Ending early reports the missing rows, yet still writes the trailer and frees the codec, as
  // the decompression below shows. The second end gets the same answer because no run is left.
  EXPECT_EQ(TR_EndCompressBuffer(), ERR_CODEC_NOT_FINISHED);
  EXPECT_EQ(Slice(output.bytes, output.bytes.size() - 12, 4), Text("TRUV"));
  EXPECT_EQ(TR_EndCompressBuffer(), ERR_CODEC_NOT_FINISHED);
  EXPECT_EQ(Decompress(file, 8, 8).result, SUCCESS);
}

// The codec stays taken after the last row, until the run is ended: a second start must not end the first
// run, nor begin a file of its own.
TEST(JpegCompress, ARunGivenAllItsRowsStaysBusyUntilItIsEnded) {
  const Picture picture = Gradient(8, 32);
  const Bytes rows(16 * 8 * 3), other_file = Compress(Gradient(8, 8), CMP_OWN, 10);
  for (const int type : {CMP_OWN, CMP_JFIF_2X1}) {
    SCOPED_TRACE(testing::Message() << "type " << type);
    Bitmap a = MakeBitmap(picture, {24, VIEW_TOP_DOWN}), b = MakeBitmap(Gradient(8, 16));
    a.XResolution = 300;
    a.YResolution = 72;
    Output first, second;
    ASSERT_EQ(Start(a, first, type, 10), SUCCESS);
    GiveAllRows(a);  // in two buffers
    // Kept to show that none of the refused calls below adds a byte to the first run's output.
    const Bytes written = first.bytes;
    EXPECT_EQ(Start(b, second, CMP_OWN, 10), ERR_CODEC_BUSY);
    EXPECT_EQ(TR_CompressBitmap(&b, TempPath("busy").c_str(), CMP_OWN, 10, 0), ERR_CODEC_BUSY);
    EXPECT_EQ(Decompress(other_file, 8, 8).result, ERR_CODEC_BUSY);
    EXPECT_EQ(TR_CompressBuffer(rows.data()), ERR_CODEC_NOT_STARTED);
    EXPECT_TRUE(second.bytes.empty());
    EXPECT_EQ(first.bytes, written);

    EXPECT_EQ(TR_EndCompressBuffer(), SUCCESS);
    EXPECT_EQ(TR_EndCompressBuffer(), ERR_CODEC_NOT_FINISHED) << "nothing left to end";
    EXPECT_TRUE(second.bytes.empty());
    const Bytes& file = first.bytes;
    // The own type gets its trailer only from the end call. A JFIF file already has its end marker
    // once the last rows are in, so ending it adds nothing.
    if (type == CMP_OWN) {
      EXPECT_EQ(Slice(file, written.size(), 12), Join({Text("TRUV"), {44, 1, 72, 0}, Bytes(4)}));
      EXPECT_EQ(file.size(), written.size() + 12);
    } else {
      EXPECT_EQ(Slice(file, file.size() - 2, 2), (Bytes{0xFF, 0xD9}));
      EXPECT_EQ(file.size(), written.size());
    }
    EXPECT_TRUE(SamePicture(Shown(file), picture, 7));
    EXPECT_TRUE(SamePicture(Shown(Compress(Gradient(8, 16), type, 10)), Gradient(8, 16), 7)) << "afterwards";
  }
}

// A start that fails leaves nothing running, whether it failed before the header or in it; a run that a
// callback stopped holds the codec until it is ended.
TEST(JpegCompress, AFailedStartLeavesTheCodecFreeAndAStoppedRunHoldsIt) {
  const Bytes file = Compress(Gradient(8, 8), CMP_OWN, 10), rows(16 * 8 * 3);
  Bitmap bitmap = MakeBitmap(Gradient(8, 16));
  // The first case fails on its quality, before any output. In the others the callback refuses: a
  // JFIF header is longer than a block of 100 bytes, so the callback is called during the start,
  // and its answer becomes the result.
  for (const auto& [answer, quality, result] :
       {std::tuple(SUCCESS, 256, ERR_BAD_QUALITY), {0, 10, 0}, {-200, 10, -200}}) {
    Output refused = {.answer = answer};
    EXPECT_EQ(Start(bitmap, refused, CMP_JFIF_1X1, quality), result);
    EXPECT_EQ(TR_CompressBuffer(rows.data()), ERR_CODEC_NOT_STARTED);
    EXPECT_EQ(TR_EndCompressBuffer(), ERR_CODEC_NOT_FINISHED);
    EXPECT_EQ(Decompress(file, 8, 8).result, SUCCESS) << result;
  }

  Output stopped = {.answer = 0}, other;
  ASSERT_EQ(Start(bitmap, stopped, CMP_OWN, 10), SUCCESS);
  EXPECT_EQ(TR_CompressBuffer(rows.data()), 0);
  EXPECT_EQ(Start(bitmap, other, CMP_OWN, 10), ERR_CODEC_BUSY);
  EXPECT_EQ(Decompress(file, 8, 8).result, ERR_CODEC_BUSY);
  // With the callback accepting again, the trailer can be seen to arrive, though the run still
  // counts as unfinished.
  stopped.answer = SUCCESS;
  const size_t before_trailer = stopped.bytes.size();
  EXPECT_EQ(TR_EndCompressBuffer(), ERR_CODEC_NOT_FINISHED);
  EXPECT_EQ(Slice(stopped.bytes, before_trailer, 4), Text("TRUV"));
  EXPECT_TRUE(other.bytes.empty());
  EXPECT_EQ(Decompress(file, 8, 8).result, SUCCESS);
}

TEST(JpegCompress, TheCallbackStopsARun) {
  Bitmap bitmap = MakeBitmap(Gradient(8, 8));
  // Only the low 16 bits of the answer come back, with their sign: 0x1FF38 ends in FF38, which is
  // -200. The answer 0x10001 has 1 in its low half and is reported as ERR_WRITE.
  for (const auto& [answer, result] : {std::pair(0, 0), {0x1FF38, -200}, {0x10001, ERR_WRITE}}) {
    Output output = {.answer = answer};
    EXPECT_EQ(Start(bitmap, output, CMP_JFIF_1X1, 10), result) << "in the header";
    ASSERT_EQ(Start(bitmap, output, CMP_OWN, 10), SUCCESS);
    const Bytes rows(16 * 8 * 3);
    EXPECT_EQ(TR_CompressBuffer(rows.data()), result);
    EXPECT_EQ(TR_CompressBuffer(rows.data()), ERR_CODEC_NOT_STARTED);
    // The callback still refuses, so the trailer fails as well, but the codec is free for the next
    // start.
    EXPECT_EQ(TR_EndCompressBuffer(), ERR_WRITE);
  }
}

TEST(JpegCompress, ACustomTableServesEveryComponentInBothDirections) {
  // Only the low byte of an entry counts: 0x101 serves as 1, as the stored table shows further
  // down, while 256 has a low byte of 0 and is refused.
  std::vector<int> table(64, 0x101);
  table[1] = 3;
  const Picture picture = Photograph(16, 16);
  EXPECT_EQ(TR_LoadCustomQTable(table.data()), table.data());
  const Bytes jfif = Compress(picture, CMP_JFIF_1X1, 200), own = Compress(picture, CMP_OWN, 0);
  // This has to be decoded while the table is loaded. An own file does not carry the table, so
  // once it is unloaded the same bytes show another picture, whereas the JFIF file brings its
  // table along.
  const Picture from_own = Shown(own);

  table[9] = 256;
  TR_LoadCustomQTable(table.data());
  Bitmap bitmap = MakeBitmap(picture);
  Output output;
  EXPECT_EQ(Start(bitmap, output, CMP_OWN, 10), ERR_CODEC_QUANT_TABLE);
  TR_LoadCustomQTable(nullptr);

  EXPECT_EQ(Slice(jfif, FindSegment(jfif, 0xDB) + 2, 6), (Bytes{0, 67, 0, 1, 3, 1}));
  EXPECT_TRUE(SamePicture(Shown(jfif), picture, 8));
  EXPECT_TRUE(SamePicture(from_own, Shown(jfif)));
  EXPECT_FALSE(SamePicture(Shown(own), picture, 8));
}

TEST(JpegCompress, ABitmapIsSavedTopFirstInGrayOrColor) {
  const RGBQUAD grays[16] = {{0, 0, 0}, {255, 255, 255}};
  // The flag decides, not the depth: four bits with BMF_GRAY_PALETTE are saved as gray, and
  // without it as 24-bit colour.
  const struct {
    Layout layout;
    bool gray_palette;
    int bpp;
  } cases[] = {{{1}, false, 8},
               {{4}, true, 8},
               {{4}, false, 24},
               {{8}, false, 24},
               {{32, VIEW_BOTTOM_UP, ORDER_RGB}, false, 24}};
  const std::string path = TempPath("bitmap.jpg");
  for (const auto& c : cases) {
    Bitmap bitmap = MakeBitmap(Gradient(20, 48), c.layout, c.gray_palette ? grays : nullptr), loaded;
    if (c.gray_palette) bitmap.Flags |= BMF_GRAY_PALETTE;
    ASSERT_EQ(TR_CompressBitmap(&bitmap, path.c_str(), CMP_JFIF_1X1, 2, 0), SUCCESS);
    ASSERT_EQ(Load(ReadWholeFile(path), loaded), SUCCESS);
    EXPECT_EQ(std::pair(loaded.BitsPerPixel, loaded.ViewPerspective), std::pair(c.bpp, VIEW_TOP_DOWN))
        << c.layout;
    // Compared with the bitmap and not with the gradient, so that what a palette has already lost
    // does not count.
    EXPECT_LT(MeanDifference(PictureOf(loaded), PictureOf(bitmap)), 2) << c.layout;
  }
}

TEST(JpegCompress, ARefusedSaveCreatesNoFile) {
  const std::string path = TempPath("refused");
  Bitmap small = MakeBitmap(Gradient(8, 8)), tall;
  ASSERT_EQ(TR_CreateBitmap(&tall, STORAGE_AUTO, 1, 65536, 24, ORDER_BGR, nullptr, VIEW_TOP_DOWN), SUCCESS);
  EXPECT_EQ(TR_SaveBitmap(path.c_str(), &tall, FMT_JFIF, 24, 10), ERR_BAD_SIZE);
  EXPECT_EQ(TR_SaveBitmap(path.c_str(), &small, FMT_JFIF, 24, 1), ERR_BAD_QUALITY);
  EXPECT_EQ(TR_SaveBitmap(path.c_str(), &small, FMT_CMP, 16, 10), ERR_BAD_BPP);
  EXPECT_EQ(TR_CompressBitmapWithStamp(&small, path.c_str(), CMP_OWN, 10, 3, 8, 24, 0), ERR_BAD_SIZE);
  EXPECT_EQ(TR_CompressBitmapWithStamp(&small, path.c_str(), CMP_OWN, 10, 8, 8, 16, 0),
            ERR_INVALID_PARAMETER);
  // 148 x 148 x 3 is 65,712 bytes, more than the 16-bit length of a JPEG segment can count; 147 x
  // 147 would take 64,827.
  EXPECT_EQ(TR_CompressBitmapWithStamp(&small, path.c_str(), CMP_JFIF_1X1, 10, 148, 148, 24, 0),
            ERR_BAD_SIZE);
  EXPECT_FALSE(std::filesystem::exists(path));
}

// Pure colours, which every palette keeps, in stripes that survive halving.
Picture Quarters(int width, int height) {
  // From the top left: yellow, green, red and black, so a swap of rows, columns or channels shows.
  return Draw(width, height,
              [=](int x, int y) { return RGB(x < width / 2 ? 255 : 0, y < height / 2 ? 255 : 0, 0); });
}

TEST(JpegStamp, ComesBackAndLeavesThePictureAlone) {
  const struct {
    Layout layout;
    int bpp, dither;
  } cases[] = {{{24, VIEW_BOTTOM_UP, ORDER_RGB}, 24, 0},
               {{16}, 24, 0},
               {{8}, 24, 0},
               {{32}, 8, 1},
               {{24}, 8, 0},
               {{4}, 8, 0}};
  const std::string path = TempPath("stamped");
  for (const int type : {CMP_OWN, CMP_JFIF_1X1}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(testing::Message() << c.layout << " to " << c.bpp << ", type " << type);
      Bitmap bitmap = MakeBitmap(Quarters(12, 8), c.layout), stamp;
      ASSERT_EQ(TR_CompressBitmapWithStamp(&bitmap, path.c_str(), type, 2, 6, 4, c.bpp, c.dither), SUCCESS);
      ASSERT_EQ(TR_GetCompressFileStamp(path.c_str(), &stamp), SUCCESS);
      EXPECT_EQ(stamp.BitsPerPixel, c.bpp);
      EXPECT_TRUE(SamePicture(PictureOf(stamp), Quarters(6, 4), 7));

      const Bytes file = ReadWholeFile(path);
      EXPECT_LT(MeanDifference(Shown(file), Quarters(12, 8)), 3);
      if (c.bpp != 24) continue;
      // An own stamp follows the 24-byte header as width, height, depth and pixels. In JFIF it has
      // a segment of its own after the first 20 bytes, with the code 0x13 at 29. Both begin with
      // the yellow corner, blue first and top row first, whatever the layout of the bitmap.
      EXPECT_EQ(Slice(file, type == CMP_OWN ? 24 : 29, 6),
                type == CMP_OWN ? (Bytes{6, 4, 24, 0, 255, 255}) : (Bytes{0x13, 6, 4, 0, 255, 255}));
    }
  }
}

TEST(JpegStamp, IsReportedMissingOrShort) {
  const std::string path = TempPath("unstamped");
  Bitmap stamp, bitmap = MakeBitmap(Gradient(8, 8));
  EXPECT_EQ(TR_GetCompressFileStamp(path.c_str(), &stamp), ERR_UNKNOWN_FORMAT);
  for (const int type : {CMP_OWN, CMP_JFIF_1X1, CMP_TIFJ_1X1}) {
    WriteWholeFile(path, Compress(Gradient(8, 8), type, 10));
    EXPECT_EQ(TR_GetCompressFileStamp(path.c_str(), &stamp), ERR_NO_STAMP);
  }
  ASSERT_EQ(TR_CompressBitmapWithStamp(&bitmap, path.c_str(), CMP_OWN, 10, 8, 8, 24, 0), SUCCESS);
  // The stamp would end at 24 + 3 + 8 x 8 x 3 = 219, so a cut at 100 falls among its pixels.
  WriteWholeFile(path, Slice(ReadWholeFile(path), 0, 100));
  EXPECT_EQ(TR_GetCompressFileStamp(path.c_str(), &stamp), ERR_READ);
  EXPECT_FALSE(stamp.Flags & BMF_ALLOCATED);
}

}  // namespace
}  // namespace truv::test
