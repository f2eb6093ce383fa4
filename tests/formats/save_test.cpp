// The save dispatch, and the places other than a named file that images go to and come from.

#include <gmock/gmock.h>

#include <cstring>

#include "tests/support/files.h"

namespace truv::test {
namespace {

// The file is loaded again before the next call overwrites the same name, so each picture belongs
// to its own save. EXPECT_EQ does not stop here: after a failed save the load still runs on
// whatever the name holds.
Picture SavedPicture(BitmapHandle& bitmap, int bpp, UINT flags) {
  EXPECT_EQ(TR_SaveFile(TempPath("a.bmp").c_str(), &bitmap, FMT_BMP, bpp, 0, flags, nullptr, nullptr),
            SUCCESS);
  return LoadPicture(TempPath("a.bmp"));
}

// The reference for SavedPicture: the same reduction to 8 bits asked for directly. The shift binds
// before the or, so the dither method lands in its own bits beside the palette mode.
Picture Reduced(BitmapHandle& bitmap, UINT mode, int method) {
  Bitmap reduced;
  EXPECT_EQ(TR_ColorResBitmap(&bitmap, &reduced, 8, mode | method << CRF_DITHER_SHIFT, nullptr, 0, nullptr,
                              nullptr),
            SUCCESS);
  return PictureOf(reduced);
}

TEST(Save, FlagsChooseThePalette) {
  // The photograph has to lose colours to fit 8 bits, while the indexed bitmap already fits, which
  // gives the flag a different effect on each.
  Bitmap photo = MakeBitmap(Photograph(40, 30)), indexed = RandomBitmap(40, 30, {8});
  EXPECT_TRUE(
      SamePicture(SavedPicture(photo, 8, 0), Reduced(photo, CRF_FIXED_PALETTE, DITHER_FLOYD_STEINBERG)));
  EXPECT_TRUE(SamePicture(SavedPicture(photo, 8, SVF_OPTIMIZED_PALETTE),
                          Reduced(photo, CRF_OPTIMIZED_PALETTE, DITHER_FLOYD_STEINBERG)));
  // A depth of 0 keeps the bitmap's own 8 bits. With the flag its own palette survives untouched;
  // without it even an indexed bitmap is moved to the fixed palette, with ordered dithering
  // instead of Floyd-Steinberg.
  EXPECT_TRUE(SamePicture(SavedPicture(indexed, 0, SVF_OPTIMIZED_PALETTE), PictureOf(indexed)));
  EXPECT_TRUE(SamePicture(SavedPicture(indexed, 0, 0), Reduced(indexed, CRF_FIXED_PALETTE, DITHER_ORDERED)));
}

TEST(Save, TheFormatsOwnSaversKeepTheColoursOfABitmapAtItsOwnDepth) {
  using Saver = int (*)(const char*, BitmapHandle*);
  // Lambdas without captures turn into plain function pointers, so one table can hold savers whose
  // arguments differ, such as the BMP one with its extra last argument.
  const std::pair<const char*, Saver> savers[] = {
      {"bmp", [](const char* name, BitmapHandle* bitmap) { return TR_SaveBMPBitmap(name, bitmap, 0, 1); }},
      {"pcx", [](const char* name, BitmapHandle* bitmap) { return TR_SavePCXBitmap(name, bitmap, 0); }},
      {"ras", [](const char* name, BitmapHandle* bitmap) { return TR_SaveRASBitmap(name, bitmap, 0); }},
      {"pct", [](const char* name, BitmapHandle* bitmap) { return TR_SavePCTBitmap(name, bitmap, 0); }},
      {"wpg", [](const char* name, BitmapHandle* bitmap) { return TR_SaveWPGBitmap(name, bitmap, 0); }},
  };
  for (const int bpp : {4, 8}) {
    // At 4 bits a row of 21 pixels is 84 bits, or ten and a half bytes, so the savers also meet a
    // row that ends inside a byte.
    Bitmap indexed = RandomBitmap(21, 5, {bpp});
    for (const auto& [extension, save] : savers) {
      const std::string path = TempPath(std::string("own.") + extension);
      ASSERT_EQ(save(path.c_str(), &indexed), SUCCESS) << extension << bpp;
      EXPECT_TRUE(SamePicture(LoadPicture(path), PictureOf(indexed))) << extension << bpp;
    }
  }
}

struct RowFeed {
  // Static, because the library takes a plain function; the feed itself comes back through `user`.
  // The row is noted and filled in before the stop is considered, so the row at `stop_at` is also
  // in `asked`.
  static int WINAPI Callback(BitmapHandle*, void* buffer, int row, int, void* user) {
    RowFeed& feed = *static_cast<RowFeed*>(user);
    feed.asked.push_back(row);
    const Bytes bytes = RowOf(*feed.pixels, row);
    std::memcpy(buffer, bytes.data(), bytes.size());
    return row == feed.stop_at ? -200 : SUCCESS;
  }

  BitmapHandle* pixels;
  // Rows count from 0, so -1 matches none and the feed runs to the end.
  int stop_at = -1;
  std::vector<int> asked;
};

TEST(Save, AsksACallbackForStoredRowsInTheFormatsOrder) {
  // The pixels are stored bottom row first, so stored row 2 is the top of the picture. BMP files
  // begin with the bottom row and ask for 0, 1, 2; PCX files begin with the top one and ask for 2,
  // 1, 0.
  Bitmap pixels = RandomBitmap(7, 3, {32, VIEW_BOTTOM_UP, ORDER_BGR}), description;
  TR_InitBitmap(&description, 7, 3, 32);
  const std::string path = TempPath("fed");
  for (const auto& [format, order] : {std::pair{FMT_BMP, std::vector{0, 1, 2}}, {FMT_PCX, {2, 1, 0}}}) {
    // Row 1 is the second one asked for in either order, so the stop comes in the middle of the
    // file, and the callback's -200 must come back unchanged as the result of the save.
    RowFeed feed = {&pixels}, stopping = {&pixels, 1};
    ASSERT_EQ(TR_SaveFile(path.c_str(), &description, format, 24, 0, 0, RowFeed::Callback, &feed), SUCCESS);
    EXPECT_EQ(feed.asked, order);
    EXPECT_TRUE(SamePicture(LoadPicture(path), PictureOf(pixels)));
    EXPECT_EQ(TR_SaveFile(path.c_str(), &description, format, 24, 0, 0, RowFeed::Callback, &stopping), -200);
  }
}

TEST(Save, GivesACallbackRoomForTheRowLengthOfItsRecord) {
  Bitmap pixels = RandomBitmap(5, 3, {24}), description;
  TR_InitBitmap(&description, 5, 3, 24);
  description.BytesPerLine = 64;  // more than the rows need, which the callback is told to fill
  // Five pixels of 24 bits need 15 bytes, and the rest of the 64 is filled with 0xEE. A row buffer
  // sized from the width alone would be overrun here, and filler taken for pixels would spoil the
  // comparison below.
  const auto fill = [](BitmapHandle* bitmap, void* buffer, int row, int, void* user) WINAPI {
    const Bytes bytes = RowOf(*static_cast<BitmapHandle*>(user), row);
    std::fill_n(std::copy(bytes.begin(), bytes.end(), static_cast<uint8_t*>(buffer)),
                bitmap->BytesPerLine - bytes.size(), 0xEE);
    return SUCCESS;
  };
  const std::string path = TempPath("long.bmp");
  ASSERT_EQ(TR_SaveFile(path.c_str(), &description, FMT_BMP, 24, 0, 0, fill, &pixels), SUCCESS);
  EXPECT_TRUE(SamePicture(LoadPicture(path), PictureOf(pixels)));
}

TEST(Save, RefusesBeforeItTouchesTheFile) {
  // One more than 65,536, so a width cut to the 16 bits that these formats have for it would come
  // out as a plausible 1.
  Bitmap wide = RandomBitmap(65537, 1, {8});
  const std::string path = TempPath("kept");
  WriteWholeFile(path, {1, 2, 3});
  for (const int format : {FMT_BMP_OS2, FMT_GIF, FMT_PCX, FMT_TGA}) {
    EXPECT_EQ(TR_SaveBitmap(path.c_str(), &wide, format, 0, 0), ERR_BAD_SIZE) << format;
  }
  // The bitmap is still too wide, yet a format that cannot be saved is reported as such and not as
  // a bad size.
  for (const int format : {0, 7, FMT_PCD}) {
    EXPECT_EQ(TR_SaveBitmap(path.c_str(), &wide, format, 0, 0), ERR_NOT_SUPPORTED);
  }
  EXPECT_THAT(ReadWholeFile(path), testing::ElementsAre(1, 2, 3));
  // A Windows BMP has 32 bits for its width, so the size passes and the missing folder is what
  // fails.
  EXPECT_EQ(TR_SaveBitmap(TempPath("no/such/folder").c_str(), &wide, FMT_BMP, 0, 0), ERR_CREATE);
}

TEST(Save, KnowsTheFormatOnlyOnceTheCopyIsMade) {
  constexpr int kNoFormat = 99;
  Bitmap bitmap = RandomBitmap(40, 30, {24});
  const std::string path = TempPath("none");
  {
    // Going from 24 to 8 bits reports progress, and the log's 5 ends the save before the unknown
    // format is noticed. The block ends the log's life before the next save.
    const ProgressLog stopping(0, 5);
    EXPECT_EQ(TR_SaveFile(path.c_str(), &bitmap, kNoFormat, 8, 0, 0, nullptr, nullptr), 5);
  }
  TR_AccessBitmap(&bitmap);
  EXPECT_EQ(TR_SaveFile(path.c_str(), &bitmap, kNoFormat, 24, 0, 0, nullptr, nullptr), ERR_NOT_SUPPORTED);
  // The access taken above is given up even though the save failed.
  EXPECT_FALSE(bitmap.Flags & BMF_ACCESSED);
}

TEST(Convert, ResizesOnlyWhenGivenBothSides) {
  Bitmap bitmap = RandomBitmap(8, 6, {24});
  const std::string in = TempPath("in.tga"), out = TempPath("out.pcx");
  ASSERT_EQ(TR_SaveTGABitmap(in.c_str(), &bitmap, 24), SUCCESS);
  // A width of 16 without a height leaves the picture at 8 x 6. This comparison has to come before
  // TR_SizeBitmap changes the bitmap in place.
  ASSERT_EQ(TR_ConvertFile(in.c_str(), out.c_str(), FMT_PCX, 0, 0, 16, 0), SUCCESS);
  EXPECT_TRUE(SamePicture(LoadPicture(out), PictureOf(bitmap)));
  ASSERT_EQ(TR_FileConvert(in.c_str(), out.c_str(), FMT_PCX, 16, 12, 0, 0), SUCCESS);
  ASSERT_EQ(TR_SizeBitmap(&bitmap, 16, 12), SUCCESS);
  EXPECT_TRUE(SamePicture(LoadPicture(out), PictureOf(bitmap)));
}

TEST(VirtualFiles, MemoryAndAWindowHoldTheSameBytesAsAFile) {
  Bitmap bitmap = RandomBitmap(301, 250, {8}), loaded;
  const std::string plain = TempPath("plain.pcx"), host = TempPath("host");
  ASSERT_EQ(TR_SavePCXBitmap(plain.c_str(), &bitmap, 8), SUCCESS);
  const Bytes file = ReadWholeFile(plain);
  EXPECT_EQ(Save(bitmap, FMT_PCX), file);

  // Room for the image at 1000 and for 1000 bytes of 'x' on either side, which show any write
  // outside the window.
  WriteWholeFile(host, Bytes(file.size() + 2000, 'x'));
  OFSTRUCT reopen;
  const HFILE handle = OpenFile(host.c_str(), &reopen, OF_READWRITE);
  LONG size = 0;
  EXPECT_EQ(
      TR_SaveFileOffset(handle, 1000, &size, &bitmap, FMT_PCX, 0, 0, SVF_OPTIMIZED_PALETTE, nullptr, nullptr),
      SUCCESS);
  // The palette is found from the end of the window, not from that of the file.
  EXPECT_EQ(TR_LoadFileOffset(handle, 1000, size, &loaded, 0, ORDER_ANY, LOAD_ALLOCATE | LOAD_STORE, nullptr,
                              nullptr),
            SUCCESS);
  EXPECT_EQ(_lclose(handle), 0);
  EXPECT_EQ(ReadWholeFile(host), FileBuilder().Add(Bytes(1000, 'x')).Add(file).Add(Bytes(1000, 'x')).bytes);
  EXPECT_TRUE(SamePicture(PictureOf(loaded), PictureOf(bitmap)));
}

int WINAPI ReadScrambled(int file, void* buffer, UINT count) {
  const int got = _lread(file, buffer, std::min(count, 100u));  // a little at a time, like a pipe
  // The exclusive or undoes itself, so the same step scrambles and restores. A failed read gives
  // -1, which skips the loop and is passed on.
  for (int i = 0; i < got; ++i) static_cast<uint8_t*>(buffer)[i] ^= 0x55;
  return got;
}

int WINAPI WriteScrambled(int file, const void* buffer, UINT count) {
  // The caller's buffer is const, so a copy is scrambled.
  std::string bytes(static_cast<const char*>(buffer), count);
  for (char& byte : bytes) byte ^= 0x55;
  return _lwrite(file, bytes.data(), count);
}

TEST(VirtualFiles, TheCallersFunctionsSeeEveryByteAndOutliveAMemoryFile) {
  Bitmap bitmap = RandomBitmap(90, 70, {8});
  const std::string path = TempPath("scrambled");
  TR_RedirectIO(nullptr, ReadScrambled, WriteScrambled, nullptr, nullptr);
  // Saved to memory while the functions are in place, the bytes come out plain and are scrambled
  // here by hand. The named file saved next must match them, which shows that the memory file has
  // put the caller's functions back.
  Bytes expected = Save(bitmap, FMT_GIF);
  for (uint8_t& byte : expected) byte ^= 0x55;
  ASSERT_EQ(TR_SaveGIFBitmap(path.c_str(), &bitmap, 8), SUCCESS);
  EXPECT_EQ(ReadWholeFile(path), expected);
  EXPECT_TRUE(SamePicture(LoadPicture(path), PictureOf(bitmap)));
}

}  // namespace
}  // namespace truv::test
