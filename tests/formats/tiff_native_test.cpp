// TIFF, against libtiff's tools.

#include <algorithm>
#include <cstdio>
#include <span>

#include "tests/formats/tiff_files.h"
#include "tests/support/tools.h"

namespace truv::test {
namespace {

// Its width is no multiple of 8, and its last rows have runs beyond the longest make-up code.
Picture FaxPage() {
  // 2701 is 8 * 337 + 5, so each row ends five pixels into its last byte.
  const Picture text = TextPage(2701, 40);
  return Draw(2701, 44, [&](int x, int y) {
    // Rows 40 and 42 are one white run of 2701 pixels. Rows 41 and 43 begin with black runs of
    // 2641 and 2643, which take a second make-up code after the one for 2560.
    return y < 40 ? text.at(x, y) : x < 2600 + y && y % 2 ? 0 : 0xFFFFFF;
  });
}

TEST(TiffTools, ReadEveryCompressionOverSeveralPages) {
  // Pages are appended, so the file must not be left over from another test.
  const std::string path = TempPath("pages.tif"), copy = TempPath("copy.tif");
  std::remove(path.c_str());
  std::vector<Picture> pages;
  const auto append = [&](Bitmap bitmap, int compression) {
    EXPECT_EQ(TR_SaveMultiTIFBitmap(path.c_str(), &bitmap, bitmap.BitsPerPixel, compression), SUCCESS);
    pages.push_back(PictureOf(bitmap));
  };
  // The six bilevel pages must come first: the check of tiffinfo's report below looks at the first
  // six pages only.
  for (int compression = 0; compression <= 5; ++compression) append(MakeBitmap(FaxPage(), {1}), compression);
  for (const int bpp : {4, 8, 24}) {
    for (const int compression : {0, 1}) append(RandomBitmap(201, 100, {bpp}), compression);
  }

  EXPECT_TRUE(EndsEveryLzwStrip(ReadWholeFile(path)));
  // convert numbers its files from 0 in page order, so file i belongs to pages[i].
  ASSERT_TRUE(RunTool("tiff2rgba -n -c none " + path + " " + copy + " && convert " + copy +
                      " -strip -depth 8 " + copy + "%d.ppm"));
  for (size_t i = 0; i < pages.size(); ++i) {
    EXPECT_TRUE(SamePicture(ReadPpm(copy + std::to_string(i) + ".ppm"), pages[i])) << i;
  }
  std::string report;
  // Six pages give seven lines: a scheme for each, and a 2-d line for compression 3, whose options
  // tiffinfo prints after its scheme. head drops the lines of the deeper pages, and tr turns line
  // ends into commas.
  ASSERT_TRUE(
      RunTool("tiffinfo " + path + " 2>&1 | grep -E -o 'Scheme: .*|2-d' | head -7 | tr '\\n' ,", &report));
  EXPECT_EQ(report,
            "Scheme: None,Scheme: LZW,Scheme: CCITT RLE,Scheme: CCITT Group 3,2-d,Scheme: CCITT Group 3,"
            "Scheme: CCITT Group 4,");
}

TEST(TiffTools, WriteWhatWeRead) {
  const std::string plain = TempPath("plain.tif"), coded = TempPath("coded.tif");
  const struct {
    Picture picture;
    int bpp;
    std::vector<std::string> codings;
  } cases[] = {
      {FaxPage(), 1, {"none", "packbits", "lzw", "g3", "g3:2d", "g3:2d:fill", "g4"}},
      {Photograph(101, 90), 24, {"none", "none -p separate", "packbits", "lzw", "lzw:2"}},
  };
  for (const auto& [picture, bpp, codings] : cases) {
    Bitmap bitmap = MakeBitmap(picture, {bpp});
    WriteWholeFile(plain, Save(bitmap, FMT_TIFF));
    for (const std::string& coding : codings) {
      // At 7 rows a strip the 44 rows of the fax page make seven strips, the last of two rows.
      // 1000 is more rows than either picture has, so nothing is cut. Byte order and bit order
      // change along with the strips.
      for (const char* layout : {" -L -f msb2lsb -r 7 ", " -B -f lsb2msb -r 1000 "}) {
        ASSERT_TRUE(RunTool("tiffcp -c " + coding + layout + plain + " " + coded));
        // The comparison is with the drawn picture, not with the plain file, so it covers what the
        // library wrote as well as what it reads.
        EXPECT_TRUE(SamePicture(LoadPicture(coded), picture)) << coding << layout;
      }
    }
  }
}

// Narrow pages are where a coder that counts whole bytes of a row loses its last pixels.
TEST(TiffTools, AgreeOnBilevelPagesOfEveryWidth) {
  const std::string ours = TempPath("narrow.tif"), copy = TempPath("narrow.ppm");
  const std::string pbm = TempPath("narrow.pbm"), theirs = TempPath("theirs.tif");
  // A run of up to 63 pixels takes a terminating code alone, so 63 and 65 lie on either side of
  // the first make-up code. 1729 is one more than 1728, the longest make-up code of the basic T.4
  // tables.
  for (const int width : {1, 5, 9, 17, 63, 65, 1729}) {
    const Picture picture = Draw(width, 23, [&](int x, int y) {
      // A diagonal moves the edges from row to row, rows 10 to 12 are black from end to end, and
      // row 5 has a second dot. At 17 wide, row 5 is black at 5 * 17 / 23 = 3 and at 17 / 2 = 8.
      // At 1 wide each row is black.
      return x == y * width / 23 || (y >= 10 && y <= 12) || (y == 5 && x == width / 2) ? 0 : 0xFFFFFF;
    });
    Bitmap bitmap = MakeBitmap(picture, {1});
    for (int compression = 0; compression <= 5; ++compression) {
      ASSERT_EQ(TR_SaveTIFBitmap(ours.c_str(), &bitmap, 1, compression), SUCCESS);
      if (compression == 1) {
        EXPECT_TRUE(EndsEveryLzwStrip(ReadWholeFile(ours))) << width << " wide";
      }
      ASSERT_TRUE(RunTool("tiff2rgba -c none " + ours + " " + theirs + " && convert " + theirs +
                          " -strip -depth 8 " + copy));
      EXPECT_TRUE(SamePicture(ReadPpm(copy), picture)) << width << " wide, compression " << compression;
    }
    // Now the library is the reader. The picture is written afresh over the last PPM that convert
    // made, so what libtiff codes does not depend on the library's own TIFF output.
    WritePpm(copy, picture);
    ASSERT_TRUE(RunTool("convert " + copy + " " + pbm));
    // The 23 rows make five strips at 5 rows each, the last of 3 rows, and eight strips at 3 rows
    // each, the last of 2.
    for (const char* coding : {"-g3", "-g3 -2d -rowsperstrip 5", "-g3 -fill", "-g4 -rowsperstrip 3",
                               "-packbits", "-lzw -msb2lsb", "-none"}) {
      ASSERT_TRUE(RunTool(std::string("pnmtotiff ") + coding + " " + pbm + " >" + theirs));
      EXPECT_TRUE(SamePicture(LoadPicture(theirs), picture)) << width << " wide, " << coding;
    }
  }
}

// The noise fills the table; the flat rows that turn grainy make the ratio fall. The rows of noise and greys
// end where the end code is read wider than the last code, or comes after a clear code; the one 341 wide,
// beside them, ends otherwise.
TEST(TiffTools, MakeTheSameLzwCodes) {
  const Picture noise = Photograph(300, 200);
  std::vector<std::pair<Picture, int>> cases = {
      {Draw(300, 200, [&](int x, int y) { return y < 30 || (y > 120 && x % 50 == 0) ? noise.at(x, y) : 0; }),
       24},
      {NoiseThenLevels(341, 170), 8},
      {TextPage(203, 50), 1},
      {Photograph(101, 60), 4},
  };
  // These are the rows that Tiff.EndsAnLzwStripWithTheEndCodeAtTheWidthThatReadersHaveReached
  // saves and loads; here their codes are held against libtiff's.
  for (const auto [width, noisy, bpp] : kLzwEdgeRows) cases.emplace_back(NoiseThenLevels(width, noisy), bpp);
  const std::string ours = TempPath("lzw.tif"), theirs = TempPath("again.tif");
  for (const auto& [picture, bpp] : cases) {
    SCOPED_TRACE(testing::Message() << picture.width << " x " << picture.height << " at " << bpp << " bits");
    Bitmap bitmap = MakeBitmap(picture, {bpp});
    const Bytes file = Save(bitmap, FMT_TIFF_LZW);
    WriteWholeFile(ours, file);
    ASSERT_TRUE(RunTool("tiffcp -c lzw " + ours + " " + theirs));
    const Bytes other = ReadWholeFile(theirs);
    const std::vector<LzwPageStrip> mine = LzwStripsOf(file), libtiffs = LzwStripsOf(other);
    // This has to be an ASSERT, since the lines below take the first strip of both files.
    ASSERT_EQ(std::pair(mine.size(), libtiffs.size()), std::pair(size_t{1}, size_t{1}));
    // The coded bytes are compared, not the pixels, so the clear codes must fall at the same
    // places too: one sent a code earlier would still decode to the same picture.
    EXPECT_TRUE(std::ranges::equal(mine[0].bytes, libtiffs[0].bytes))
        << mine[0].bytes.size() << " bytes against " << libtiffs[0].bytes.size();
    EXPECT_TRUE(EndsEveryLzwStrip(file));
    EXPECT_TRUE(EndsEveryLzwStrip(other));
  }
}

// libtiff reads strips whose table of 12-bit codes fills up as they are defined, in both bit orders.
TEST(TiffTools, ReadAFullTableOfTwelveBitCodesAlike) {
  const std::vector<FullTableCase> cases = FullTableCases();
  const std::string list = TempPath("full.txt"), pages = TempPath("full.tif"), copy = TempPath("full.gray");
  std::string paths;
  std::vector<Bytes> rows;
  for (size_t i = 0; i < cases.size(); ++i) {
    const std::string path = TempPath("full" + std::to_string(i) + ".tif");
    // FullTableFile adds to rows, one entry for each strip, so rows runs on through all the files
    // in the order of their pages.
    WriteWholeFile(path, FullTableFile(cases[i], rows));
    paths += path + "\n";
  }
  WriteWholeFile(list, Bytes(paths.begin(), paths.end()));
  ASSERT_TRUE(
      RunTool("tiffcp -c none $(cat " + list + ") " + pages + " && convert " + pages + " gray:" + copy));
  const Bytes theirs = ReadWholeFile(copy);
  // `at` counts the bytes of libtiff's grey output used so far, and `row` the strips; neither
  // starts again with a new file.
  size_t at = 0, row = 0;
  for (const FullTableCase& test : cases) {
    for (size_t strip = 0; strip < test.strips.size(); ++strip, ++row) {
      // The minimum keeps the iterators inside theirs. If the output is too short, the two ranges
      // differ in length and std::equal returns false.
      const size_t size = std::min(rows[row].size(), theirs.size() - at);
      EXPECT_TRUE(
          std::equal(rows[row].begin(), rows[row].end(), theirs.begin() + at, theirs.begin() + at + size))
          << test.name << ", older kind " << test.older_kind;
      at += size;
    }
  }
  // Bytes left over would mean that the tools gave more pixels than the strips hold.
  EXPECT_EQ(at, theirs.size());
}

// A map whose values are 8-bit levels shifted up shows each colour up to a level dark.
TEST(TiffTools, ShowTheColoursOfAMapExactly) {
  const std::string path = TempPath("mapped.tif");
  for (const int bpp : {4, 8}) {
    for (const int format : {FMT_TIFF, FMT_TIFF_LZW}) {
      Bitmap bitmap = RandomBitmap(300, 4, {bpp});
      // A level of 255 stored as 255 << 8 = 65280 comes back as 65280 / 257, or 254; stored as 255
      // * 257 = 65535 it comes back as 255.
      ASSERT_EQ(TR_SaveBitmap(path.c_str(), &bitmap, format, bpp, 0), SUCCESS);
      EXPECT_TRUE(SamePicture(ReadWithImageMagick(path), PictureOf(bitmap)))
          << bpp << " bits, format " << format;
    }
  }
}

TEST(TiffTools, FindEveryCommentUnderItsTag) {
  // The position of a name is the number of its comment slot, so the order matters. Each comment
  // is the name of its own tag.
  const std::vector<std::string> names = {"Artist",       "Copyright", "DateTime", "ImageDescription",
                                          "HostComputer", "Make",      "Model",    "DocumentName",
                                          "PageName",     "Software"};
  for (UINT slot = 0; slot < names.size(); ++slot) {
    // The size counts the terminating zero.
    TR_SetComment(slot, names[slot].c_str(), names[slot].size() + 1);
  }
  Bitmap bitmap = RandomBitmap(9, 9, {4});
  WriteWholeFile(TempPath("noted.tif"), Save(bitmap, FMT_TIFF));
  // Comments are kept between calls and not with a bitmap, so they would go into files that later
  // tests save.
  for (UINT slot = 0; slot < names.size(); ++slot) TR_SetComment(slot, nullptr, 0);

  std::string report;
  ASSERT_TRUE(RunTool("tiffinfo " + TempPath("noted.tif"), &report));
  for (const std::string& name : names) {
    EXPECT_NE(report.find(name + ": " + name + "\n"), report.npos) << report;
  }
}

}  // namespace
}  // namespace truv::test
