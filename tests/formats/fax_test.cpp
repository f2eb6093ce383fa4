// Headerless fax, WFX, IOCA and CALS files.

#include <gmock/gmock.h>

#include <algorithm>

#include "tests/support/files.h"

namespace truv::test {
namespace {

// Tests headerless fax, WFX, IOCA and CALS on small pictures, comparing files with expected bytes
// and loaded pixels with drawn ones. Input files are assembled piece by piece, so that a single
// field or record can be varied while the coded rows stay valid. The load-info callback and the
// selected page outlast a call: tests set them before loading, and those that install a callback
// remove it at the end.
constexpr COLORREF kInk = RGB(0, 0, 0), kPaper = RGB(255, 255, 255);

// Two rows of 8 pixels, of which the first has ink in columns 2 and 3 and the second none.
const Bytes kT6 = {0x2F, 0xC6};  // horizontal, white 2, black 2, V0; pass, V0
// The same two rows in another coding, for the IOCA image with 0x80 as its compression and the
// CALS file of rtype 2; both must load as TwoRows().
const Bytes kT4 = {0x00, 0x17, 0xEC, 0x00, 0x66};

// `x / 2 == 1` picks columns 2 and 3, and `negative` swaps the colours, so TwoRows(1, true) is all
// ink but for two paper pixels in the second row.
Picture TwoRows(int inked_row = 0, bool negative = false) {
  return Draw(8, 2, [=](int x, int y) { return (y == inked_row && x / 2 == 1) != negative ? kInk : kPaper; });
}

Picture Shown(const Bytes& file) {
  Bitmap bitmap = Load(file);
  return PictureOf(bitmap);
}

// Both ends are clamped to the file, so a piece that reaches past the end comes out shorter, or
// empty. The callers that cut data into equal pieces rely on this for the last one.
Bytes Part(const Bytes& file, size_t start, size_t size) {
  return {file.begin() + std::min(start, file.size()), file.begin() + std::min(start + size, file.size())};
}

// ---- Headerless ----

LoadInfoRecord g_description;
int WINAPI Describe(int, LoadInfoRecord* info) { return *info = g_description, SUCCESS; }

TEST(FaxHeaderless, IsReadAsTheApplicationDescribesIt) {
  const Bytes file = FileBuilder().Text("abc").Add(kT6).bytes;
  EXPECT_EQ(LoadResult(file), ERR_UNKNOWN_FORMAT);
  // The setter returns the callback it replaces, so nullptr also shows that no earlier test left
  // one installed.
  EXPECT_EQ(TR_SetLoadInfoCallback(Describe), nullptr);

  // The data starts at offset 3, behind "abc". The extra 0x100 in the format must not show in the
  // format reported below.
  g_description = {0x100 | FMT_FAX_G4, 8, 2, 1, 204, 98, 3, LIF_TOP_DOWN | LIF_RGB_ORDER};
  const FileInfoRecord info = InfoOf(file);
  EXPECT_EQ(std::tuple(info.Format, info.Order, info.YResolution), std::tuple(FMT_FAX_G4, ORDER_RGB, 98));
  EXPECT_STREQ(info.Compression, "CCITT Group 4 Fax");
  EXPECT_EQ(Load(file).YResolution, 98);
  EXPECT_TRUE(SamePicture(Shown(file), TwoRows()));

  // Only the flags change, so the offset of 3 still applies and three zero bytes lead the file.
  // 0xF4, 0x63 are the bytes of kT6 with their bits mirrored. Without LIF_TOP_DOWN the first coded
  // row is the bottom one, hence ink row 1, and black as zero gives the negative.
  g_description.Flags = LIF_BLACK_IS_ZERO | LIF_LSB_FIRST;
  EXPECT_TRUE(SamePicture(Shown({0, 0, 0, 0xF4, 0x63}), TwoRows(1, true)));

  // The data is good for two rows of one bit, so each error comes from the description: a format
  // with a header of its own, a depth of 8, nine rows, or a negative offset.
  for (const auto& [description, result] :
       {std::pair<LoadInfoRecord, int>{{FMT_WFX_G3, 8, 2, 1}, ERR_UNKNOWN_FORMAT},
        {{FMT_FAX_G4, 8, 2, 8}, ERR_INVALID_PARAMETER},
        {{FMT_FAX_G4, 8, 9, 1, 0, 0, 3}, ERR_FAX_NO_DATA},
        {{FMT_FAX_G4, 8, 2, 1, 0, 0, -1}, ERR_FAX_NO_DATA}}) {
    g_description = description;
    EXPECT_EQ(LoadResult(file), result);
  }
  EXPECT_EQ(TR_SetLoadInfoCallback(nullptr), Describe);
}

int WINAPI Decline(int, LoadInfoRecord*) { return -1; }

TEST(FaxHeaderless, StaysUnknownWhenTheApplicationDeclines) {
  TR_SetLoadInfoCallback(Decline);
  EXPECT_EQ(LoadResult(kT6), ERR_UNKNOWN_FORMAT);
  TR_SetLoadInfoCallback(nullptr);
}

TEST(FaxTables, SurviveTooManyReleasesEvenDuringALoad) {
  Bitmap bitmap = MakeBitmap(TwoRows(), {1});
  const Bytes file = Save(bitmap, FMT_CALS);
  // Runs during the load and releases the table three times per call, so the decoder has to go on
  // after its table was given up more often than it was taken.
  const LoadRowCallback release = [](BitmapHandle*, void*, int, void*) WINAPI {
    for (int i = 0; i < 3; ++i) TR_Free1BitTable();
    return SUCCESS;
  };
  Bitmap streamed;
  EXPECT_EQ(TR_LoadMemory(file.data(), &streamed, 0, ORDER_ANY, 0, release, nullptr, file.size()), SUCCESS);
  EXPECT_TRUE(SamePicture(Shown(file), TwoRows()));
  EXPECT_EQ(TR_Create1BitTable(), SUCCESS);
}

// ---- WFX ----

int WINAPI FetchRow(BitmapHandle* source, void* buffer, int row, int, void* bad_row) {
  // The row is copied before the check, so the failing row is filled in too. Rows count from 0, so
  // a `bad_row` of -1 matches none; the 0 returned on failure becomes the result of the save.
  std::ranges::copy(RowOf(*source, row), static_cast<uint8_t*>(buffer));
  return row == *static_cast<int*>(bad_row) ? 0 : SUCCESS;
}

// Saves through a callback, which keeps the picture from being fitted to a page. It fails at `bad_row`.
int SaveWfx(const std::string& path, const Picture& picture, int format, UINT flags, int bad_row = -1) {
  Bitmap bitmap = MakeBitmap(picture, {1, VIEW_TOP_DOWN});
  return TR_SaveFile(path.c_str(), &bitmap, format, 1, 0, flags, FetchRow, &bad_row);
}

TEST(FaxWfx, PageHasHeaderDataAndPreview) {
  // Half-black blocks; one with 15 pixels, whose error blackens the block of 10 beside it but not one alone.
  const Picture picture = Draw(263, 35, [](int x, int y) {
    return (y < 8 && x < 32) || (y == 16 && ((x > 128 && x < 154) || x / 10 == 21)) ? kInk : kPaper;
  });
  const std::string path = TempPath("one.wfx");
  ASSERT_EQ(SaveWfx(path, picture, FMT_WFX_G4, 0), SUCCESS);
  const Bytes file = ReadWholeFile(path);
  const int64_t preview = file.size() - 4;
  FileBuilder header;
  // Byte 101, which the next test reads as the page count, follows from these sizes: 3 + 4 + 1 +
  // 81 + 12. The whole header fills 128 bytes, where the data begins. The width is 256 although
  // the picture has 263 columns.
  header.Add({0x0B, 0x23, 0x64}).Little16({256, 35}).Add({1}).Zeros(81).Little32({128, 0, preview});
  header.Little16({1}).Zeros(10).Add({2, 2, 1}).Little32({preview - 128}).Add({0, 0, 1}).Zeros(5);
  EXPECT_EQ(Part(file, 0, 128), header.bytes);
  EXPECT_EQ(file[128], 0x64);  // horizontal mode and the start of white 0, from the low end
  // Each bit covers 16 x 16 pixels and is zero for black, so 256 x 35 gives two rows of 16 bits.
  // Columns 0 to 31 clear the first two. In the second row only bit 9 is clear: columns 144 to 159
  // hold ten ink pixels and get the error of the fifteen before them, while the ten at column 210
  // stay white.
  EXPECT_EQ(Part(file, preview, 4), (Bytes{0x3F, 0xFF, 0xFF, 0xBF}));
  EXPECT_TRUE(SamePicture(Shown(file), Draw(256, 35, [&](int x, int y) { return picture.at(x, y); })));
  EXPECT_EQ(SaveWfx(path, TwoRows(), FMT_WFX_G4, 0), ERR_BAD_SIZE);
}

TEST(FaxWfx, AppendsPagesAndSurvivesAFailedOne) {
  const std::string path = TempPath("pages.wfx");
  // What is there is no WFX file, so the first append has to replace it; `starts` therefore begins
  // at 0.
  WriteWholeFile(path, Bytes(5000, 'x'));
  const Picture pages[] = {TextPage(160, 20, 1), TextPage(32, 40, 2), TextPage(48, 9, 3)};
  const Picture noise = Draw(2048, 40, [](int x, int) { return x % 2 ? kInk : kPaper; });
  std::vector<size_t> starts = {0};
  for (int i = 0; i < 3; ++i) {
    if (i == 2) {
      // Row 39 is the last one, so the save fails after nearly all rows were fetched. The count
      // must still be 2, and the next page must begin where the file ended before the failure.
      EXPECT_EQ(SaveWfx(path, noise, FMT_WFX_G3, SVF_APPEND_PAGE, 39), 0);
      EXPECT_EQ(ReadWholeFile(path)[101], 2);
    }
    ASSERT_EQ(SaveWfx(path, pages[i], FMT_WFX_G3 + i % 2, SVF_APPEND_PAGE), SUCCESS);
    if (i < 2) starts.push_back(ReadWholeFile(path).size());
  }
  const Bytes file = ReadWholeFile(path);
  for (const int number : {0, 1, 2, 3, 9}) {
    // Page 0 gives the first page and 9 the last. Every page's header must hold the final count of
    // 3, so an append also updates the earlier headers.
    const int i = std::clamp(number, 1, 3) - 1;
    SelectPage(number);
    EXPECT_EQ(file[starts[i] + 101], 3);
    EXPECT_EQ(std::pair(InfoOf(file).PageNumber, +InfoOf(file).Format), std::pair(i + 1, FMT_WFX_G3 + i % 2));
    EXPECT_TRUE(SamePicture(Shown(file), pages[i])) << number;
  }
}

TEST(FaxWfx, PictureIsFittedToTheTopOfAWhitePage) {
  const struct {
    Layout layout;
    // At 100 dpi, 34 * 204 / 100 gives 69 and 22 * 196 / 100 gives 43. A dpi of 0 counts as 150:
    // 46 x 28. At 2 dpi the width would be 3468, so it is cut to 1728 and the height shrinks
    // along, from 2156 to 1074.
    int dpi, width, height;  // of the ink on the page
  } cases[] = {{{24}, 0, 46, 28}, {{1, VIEW_TOP_DOWN}, 100, 69, 43}, {{1}, 2, 1728, 1074}};
  for (const auto& [layout, dpi, width, height] : cases) {
    Bitmap bitmap = MakeBitmap(Draw(34, 22, [](int, int) { return kInk; }), layout);
    bitmap.XResolution = bitmap.YResolution = dpi;
    // This must come before TR_NormalizeWFXBitmap, which changes `bitmap` in place; saving has to
    // fit the picture by itself.
    Bitmap saved = Load(Save(bitmap, FMT_WFX_G4, 1));
    const ProgressLog progress;
    ASSERT_EQ(TR_NormalizeWFXBitmap(&bitmap, nullptr), SUCCESS);
    EXPECT_THAT(progress.reports, testing::IsEmpty());
    const int left = (1728 - width) / 2;
    for (Bitmap* page : {&bitmap, &saved}) {
      EXPECT_EQ(std::tuple(page->Width, page->Height, page->XResolution, page->YResolution),
                std::tuple(1728, (height + 127) / 128 * 128, 204, 196));
      for (const int y : {0, height - 1, height}) {
        const int row = page->ViewPerspective == VIEW_BOTTOM_UP ? page->Height - 1 - y : y;
        for (const int x : {0, left, left + width - 1, std::min(left + width, 1727)}) {
          const bool inked = y < height && x >= left && x < left + width;
          EXPECT_EQ(TR_GetPixelColor(page, row, x), inked ? kInk : kPaper) << dpi << ": " << x << ", " << y;
        }
      }
    }
  }
}

// ---- IOCA ----

Bytes StructuredField(int id, const Bytes& contents, uint8_t flags = 0) {
  return FileBuilder()
      .Big16({8 + std::ssize(contents)})
      .Add({0xD3})
      .Big16({id})
      .Add({flags, 0, 0})
      .Add(contents)
      .bytes;
}

// An image of 8 x 2 pixels, cut into structured fields of three bytes and an extension each.
Bytes IocaImage(const Bytes& parameters, const Bytes& coded) {
  FileBuilder segment;
  segment.Add({0x70, 0, 0x91, 1, 0xFF, 0x94, 9, 1}).Big16({800, 400, 8, 2}).Add(parameters);
  // An empty data segment goes before each coded byte, so the reader must carry its place in the
  // bit stream across segments, even those that hold nothing.
  for (const uint8_t byte : coded) segment.Add({0xFE, 0x92, 0, 0, 0xFE, 0x92, 0, 1, byte});
  segment.Add({0x93, 0, 0x71, 0});
  FileBuilder file = {StructuredField(0xA8FB, {})};
  for (size_t i = 0; i < segment.bytes.size(); i += 3) {
    file.Add(StructuredField(0xEEFB, FileBuilder{{1, 0xEE}}.Add(Part(segment.bytes, i, 3)).bytes, 1));
  }
  return file.bytes;
}

TEST(FaxIoca, ReadsPagesWhoseFieldsAreCutAnywhere) {
  const Bytes file = FileBuilder{IocaImage({0x95, 2, 0x80, 1, 0x97, 1, 0}, kT4)}
                         .Add(IocaImage({0x95, 3, 0x82, 3, 1, 0x9B, 1, 1}, {0xF4, 0x63}))
                         .bytes;
  // 800 and 400 dots per ten centimetres are 203.2 and 101.6 per inch, of which the fraction is
  // dropped.
  EXPECT_EQ(std::pair(InfoOf(file).XResolution, InfoOf(file).YResolution), std::pair(203, 101));
  EXPECT_TRUE(SamePicture(Shown(file), TwoRows()));
  SelectPage(7);
  EXPECT_EQ(InfoOf(file).PageNumber, 2);
  EXPECT_TRUE(SamePicture(Shown(file), TwoRows(1, true)));

  // The horizontal mode and its two runs take 3 + 4 + 2 = 9 bits, so a single byte ends inside the
  // first row.
  EXPECT_EQ(LoadResult(IocaImage({0x95, 2, 0x82, 1}, {0x2F})), ERR_FAX_NO_DATA);
  for (const Bytes& parameters : {Bytes{},
                                  {0x95, 2, 0x83, 1},
                                  {0x95, 2, 0x82, 2},
                                  {0x95, 3, 0x82, 1, 2},
                                  {0x95, 2, 0x82, 1, 0x96, 1, 8},
                                  {0x95, 2, 0x82, 1, 0x98, 0}}) {
    EXPECT_EQ(LoadResult(IocaImage(parameters, kT6)), ERR_UNKNOWN_FORMAT)
        << testing::PrintToString(parameters);
  }
}

TEST(FaxIoca, WritesTheBareStreamInFieldsOf8176Bytes) {
  Bitmap bitmap = MakeBitmap(Draw(600, 60, [](int x, int) { return x % 2 ? kInk : kPaper; }), {1});
  bitmap.XResolution = 300;
  bitmap.YResolution = 200;
  const Bytes coded = Save(bitmap, FMT_FAX_G3_1D);
  // A white run of one takes six bits and a black one three, so 60 rows of 300 pairs need over
  // 20000 bytes. That makes three data fields, the last one shorter.
  ASSERT_GT(coded.size(), 2 * 8176u);
  const Bytes size = FileBuilder{{0}}.Big16({3000, 2000, 600, 60}).bytes;
  FileBuilder file = {StructuredField(0xA6FB, size)};
  file.Add(StructuredField(
      0xEEFB,
      FileBuilder{{0x70, 0, 0x91, 1, 0xFF, 0x94, 9}}.Add(size).Add({0x95, 3, 0x80, 1, 0, 0x96, 1, 1}).bytes));
  for (size_t i = 0; i < coded.size(); i += 8176) {
    const Bytes piece = Part(coded, i, 8176);
    file.Add(StructuredField(0xEEFB, FileBuilder().Big16({0xFE92, std::ssize(piece)}).Add(piece).bytes));
  }
  file.Add(StructuredField(0xEEFB, {0x93, 0, 0x71, 0}));
  EXPECT_TRUE(Save(bitmap, FMT_ICA_G3_1D) == file.bytes);
  EXPECT_TRUE(SamePicture(Shown(file.bytes), PictureOf(bitmap)));
}

// ---- CALS ----

// The header that is written for 8 x 2 pixels, with one record (counted from 1) replaced.
Bytes CalsFile(const Bytes& coded, size_t number = 0, const char* replacement = "") {
  FileBuilder file;
  for (const char* text : {"srcdocid: NONE", "dstdocid: NONE", "txtfilid: NONE", "figid: NONE",
                           "srcgph: NONE", "doccls: UNCLASS", "rtype: 1", "rorient: 000,270",
                           "rpelcnt: 00008,00002", "rdensty: 0200", "notes: NONE"}) {
    const size_t end = file.bytes.size() + 128;
    // The resize pads each record with zeros to 128 bytes. `end` is 128 for the first record, so a
    // `number` of 0 replaces nothing. Eleven texts and five blank records make the sixteen.
    file.Text(end == 128 * number ? replacement : text).Text("\n").bytes.resize(end);
  }
  return file.Zeros(5 * 128).Add(coded).bytes;
}

TEST(FaxCals, WritesSixteenRecordsAndAT6Stream) {
  Bitmap bitmap = MakeBitmap(TwoRows());
  const std::string path = TempPath("page.cal");
  ASSERT_EQ(TR_SaveCALSBitmap(path.c_str(), &bitmap), SUCCESS);
  // After kT6 come two end-of-line codes of 12 bits, which close a T.6 stream. The first starts in
  // the unused last bit of 0xC6.
  EXPECT_EQ(ReadWholeFile(path), CalsFile({0x2F, 0xC6, 0x00, 0x20, 0x02}));

  Bitmap wide;
  // The size record has five digits for each number, and 100000 needs six.
  ASSERT_EQ(TR_CreateBitmap(&wide, STORAGE_AUTO, 100000, 1, 1, ORDER_RGB, nullptr, VIEW_TOP_DOWN), SUCCESS);
  EXPECT_EQ(TR_SaveCALSBitmap(path.c_str(), &wide), ERR_BAD_SIZE);
}

TEST(FaxCals, ParsesItsRecords) {
  // Each case replaces one record and keeps the rest valid. 4294967304 is 2^32 + 8, which would
  // pass for the right width of 8 if it wrapped to 32 bits.
  const struct {
    size_t number;
    const char* record;
    int result;
    Bytes coded = kT6;
  } cases[] = {
      {9, "rpelcnt;[8]\t2", SUCCESS},
      {10, "anything", SUCCESS},
      {10, "rdensity: 0200", SUCCESS},
      {7, "rtype: 2", SUCCESS, kT4},
      {5, "anything", ERR_UNKNOWN_FORMAT},
      {11, " ", ERR_READ},
      {9, "rpelcnt: 8", ERR_READ},
      {9, "rpelcnt: 17x8,2", ERR_UNKNOWN_FORMAT},
      {9, "rpelcnt: 4294967304,2", ERR_UNKNOWN_FORMAT},
      {9, "notes: no size", ERR_UNKNOWN_FORMAT},
  };
  const std::string path = TempPath("parsed.cal");
  for (const auto& [number, record, result, coded] : cases) {
    WriteWholeFile(path, CalsFile(coded, number, record));
    Bitmap bitmap;
    RowLog log;
    EXPECT_EQ(TR_LoadCALSFile(path.c_str(), &bitmap, RowLog::Callback, 1, &log), result) << record;
    // Ink is a one bit here, so columns 2 and 3 give 0x30. A load that fails must not have
    // delivered any row.
    EXPECT_EQ(log.rows, (result == SUCCESS ? std::vector<Bytes>{{0x30}, {0}} : std::vector<Bytes>{}))
        << record;
  }
}

}  // namespace
}  // namespace truv::test
