// Windows metafiles, as far as they need no playing. The screen has 1024 x 768 pixels.

#include "tests/formats/metafiles.h"

namespace truv::test {
namespace {

TEST(Wmf, TheSizeComesFromTheWindowOrTheBoundingBox) {
  // The record gives the height before the width, and the last one counts. 997 x -2000 becomes
  // 1000 x 2000: signs are dropped and widths rounded up to a multiple of 4. 1010 x 3000 is fitted
  // to the screen's height, 1010 * 768 / 3000 = 258, then rounded up to 260. A placeable box
  // includes both its edges and fills the screen without that rounding: -10 to 0 by -10 to 19 is
  // 11 x 30, and 11 * 768 / 30 gives 281.
  const std::tuple<Bytes, int, int> kCases[] = {
      {StandardMetafile({{kSetWindowExt, 800, 1000}}), 1000, 800},
      {StandardMetafile({{kSetWindowExt, 5, 5}, {kSetWindowExt, -2000, 997}}), 1000, 2000},
      {StandardMetafile({{kSetWindowExt, 1500, 3000}}), 1024, 512},
      {StandardMetafile({{kSetWindowExt, 3000, 1010}}), 260, 768},
      {StandardMetafile({}), 0, 0},
      {PlaceableMetafile({0, 0, 1440, 720}), 1024, 512},
      {PlaceableMetafile({-10, -10, 0, 19}), 281, 768},
  };
  for (const auto& [file, width, height] : kCases) {
    const FileInfoRecord info = InfoOf(file);
    EXPECT_EQ(std::tuple(info.Format, info.Width, info.Height, info.BitsPerPixel),
              std::tuple(FMT_WMF, width, height, 24));
  }
}

TEST(Wmf, RefusesDamagedFiles) {
  // The header takes 18 bytes and the first record 10, so the second starts at byte 28 with its
  // size in words, as four bytes. Clearing byte 28 makes that size 0, and 0x80 in byte 31 makes it
  // huge.
  const Bytes sound = StandardMetafile({{kSetWindowExt, 8, 8}, {0x0103, 1}});
  const auto changed = [&](int offset, uint8_t value) {
    Bytes file = sound;
    file[offset] = value;
    return file;
  };
  const std::tuple<const char*, Bytes, int> kCases[] = {
      {"no window", StandardMetafile({}), ERR_BAD_SIZE},
      {"no width", StandardMetafile({{kSetWindowExt, 3000, 0}}), ERR_BAD_SIZE},
      {"empty box", PlaceableMetafile({5, 0, 4, 9}), ERR_BAD_SIZE},
      {"cut short", Bytes(sound.begin(), sound.end() - 6), ERR_READ},
      {"record of no size", changed(28, 0), ERR_UNKNOWN_FORMAT},
      {"record beyond the file", changed(31, 0x80), ERR_READ},
  };
  for (const auto& [what, file, result] : kCases) EXPECT_EQ(LoadResult(file), result) << what;
}

TEST(Wmf, WritesOneDibAndItsPalette) {
  Bitmap color = MakeBitmap(Draw(1, 2, [](int, int y) { return RGB(1, 2, 3 + y); }));
  FileBuilder expected;
  // Sizes are in words: 9 for the header, then 4 + 5 + 5 + 5 + 36 + 3 for the records, 67
  // together.
  expected.Little16({1, 9, 0x300, 67, 0, 0, 36, 0, 0}).Little16({4, 0, 0x103, 1, 5, 0, 0x20E, 2, 1});
  expected.Little16({5, 0, 0x20C, 2, 1, 5, 0, 0x20B, 0, 0})
      .Little16({36, 0, 0xD33, 0, 2, 0, 0, 0, 2, 1, 0, 0});
  // The lower row comes first, and each row of 3 bytes is padded to 4.
  expected.Little32({40, 1, 2, 24 << 16 | 1, 0, 8, 0, 0, 0, 0, 0x010204, 0x010203}).Little16({3, 0, 0});
  EXPECT_EQ(Save(color, FMT_WMF), expected.bytes);

  Bitmap indexed = RandomBitmap(1, 2, {8});
  const Bytes file = Save(indexed, FMT_WMF);
  const auto holds = [&](int word, std::initializer_list<int64_t> words) {
    const Bytes part = FileBuilder().Little16(words).bytes;
    return std::equal(part.begin(), part.end(), &file.at(2 * word));
  };
  EXPECT_TRUE(holds(3, {1103, 0, 1, 548, 0}));
  EXPECT_TRUE(holds(28, {517, 0, 0xF7, 0x300, 256}));
  // The palette record starts at word 28 and has 517 words, hence 545. The bitmap's 548 are 12 +
  // 20 for the headers, 512 for 256 colors and 4 for two rows.
  EXPECT_TRUE(holds(545, {4, 0, 0x234, 0, 3, 0, 0x139, 548, 0, 0xD33}));

  // One more than a signed 16-bit coordinate can hold.
  Bitmap wide = RandomBitmap(32768, 1, {8});
  EXPECT_EQ(TR_SaveWMFBitmap(TempPath("a.wmf").c_str(), &wide, 8), ERR_BAD_SIZE);
  EXPECT_EQ(TR_SaveWMFBitmap(TempPath("a.wmf").c_str(), &indexed, 4), ERR_BAD_BPP);
}

}  // namespace
}  // namespace truv::test
