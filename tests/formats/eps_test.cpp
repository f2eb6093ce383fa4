// Encapsulated PostScript: the text that is written, and the programs in which an image is found.

#include "tests/formats/tiff_files.h"
#include "tests/support/files.h"

namespace truv::test {
namespace {

Bytes Program(const std::string& body) { return FileBuilder().Text("%!PS-Adobe-2.0\n" + body).bytes; }

// The factor 171 makes the second row start with AB and AC, which lets the text checks tell the
// start of a row from the rest of a long one.
Picture Grays(int width, int height) {
  return Draw(width, height, [](int x, int y) { return (x + 171 * y) % 256 * RGB(1, 1, 1); });
}

TEST(Eps, WritesSixtyPixelsToTheLineAndReadsThemBack) {
  // The text has to start with the top row, 00, whichever way the bitmap is stored.
  for (const int view : {VIEW_TOP_DOWN, VIEW_BOTTOM_UP}) {
    for (const int width : {1, 60, 100}) {
      Bitmap bitmap = MakeBitmap(Grays(width, 50), {24, view});
      const Bytes file = Save(bitmap, FMT_EPS, 8);
      Bitmap loaded = Load(file);
      EXPECT_TRUE(SamePicture(PictureOf(loaded), Grays(width, 50))) << width;

      const std::string text(file.begin(), file.end());
      const auto has = [&](const char* part) { return text.find(part) != text.npos; };
      EXPECT_TRUE(has("\r\ndopic\r\n00") && text.ends_with("\r\n%%Trailer\r\nshowpage\r\n"));
      // A full line of 60 pixels ends in 3B. The break after it and the break after the row
      // together leave an empty line.
      EXPECT_EQ(has("3A3B\r\n\r\nABAC"), width == 60);
      // The 61st pixel, 3C, goes on a new line. At 1.25 points per pixel the box is 125 by 62.5,
      // with the half dropped.
      EXPECT_EQ(has("3A3B\r\n3C3D") && has("\r\n%%BoundingBox: 0 0 125 62\r\n"), width == 100);
      // The depth asked for is refused even though it is the bitmap's own.
      EXPECT_EQ(TR_SaveEPSBitmap(TempPath("a.eps").c_str(), &bitmap, 24), ERR_BAD_BPP);
    }
  }
}

// Each body gives a 2 by 2 image, and checking its second row also shows that the data was found
// at the right place. The cases cover spaces between digits, names defined twice or through
// others, a size taken from the matrix when the operands are 0, and "image" within a comment. In
// the last one the missing pixel of a row already begun reads as 0.
TEST(Eps, FindsTheImageAndItsOperands) {
  const struct {
    const char* body;
    int bpp;
    Bytes last_row;
  } kCases[] = {
      {"2 2 8 [2 0 0 -2 0 2] {currentfile s readhexstring pop} image\n0102 a\r\nB\tcd", 8, {0xAB, 0xCD}},
      {"2 2 1\n[2 0 0 -2 0 2]\n{read} image\n80 40", 1, {0x40}},
      {"2 2 4 matrix {read} image\n12 3F", 4, {0x3F}},
      {"2 2 8 matrix {read} false 3 colorimage\n000000000000 010203040506", 24, {1, 2, 3, 4, 5, 6}},
      {"/w 9 def /w 2 def /h w def\n/go {gsave w h 8 m {read} image grestore} bind def\ngo\n00000102",
       8,
       {1, 2}},
      {"/bd {bind def} bind def\n/p {pop} bd\n2 2 8 m p image\n00000102", 8, {1, 2}},
      {"0 0 8 [2 0 0 -2 0 2] {read} image\n00000102", 8, {1, 2}},
      {"%%Title: /an/image\n(1/2/96) show\n2 2 8 m {read} image\n00000102", 8, {1, 2}},
      {"2 2 8 m {read} image\n000001\n%%Trailer\n", 8, {1, 0}},
  };
  for (const auto& [body, bpp, last_row] : kCases) {
    SCOPED_TRACE(body);
    Bitmap bitmap = Load(Program(body));
    ASSERT_EQ(std::tuple(bitmap.Width, bitmap.Height, bitmap.BitsPerPixel), std::tuple(2, 2, bpp));
    EXPECT_EQ(RowOf(bitmap, 1), last_row);
  }
}

// Names that are undefined or defined through themselves must end in an error, not a loop.
// 4294967298 is 2 to the 32nd plus 2, which would pass for a width of 2 if cut to 32 bits. In the
// last case the a and e of "Trailer" are hex digits, yet must not be taken for the third row.
TEST(Eps, RefusesWhatItCannotDecodeAndAlwaysEnds) {
  const std::pair<std::string, int> kCases[] = {
      {"0 0 moveto showpage\n", ERR_UNKNOWN_FORMAT},
      {"w 2 8 m {read} image\n00000000", ERR_UNKNOWN_FORMAT},
      {"/a b def /b a def\nx a 8 m {read} image\n00000000", ERR_UNKNOWN_FORMAT},
      {"/a {a} def\na\n", ERR_UNKNOWN_FORMAT},
      {"0 0 8 [0 0 0 0 0 0] {read} image\n00", ERR_UNKNOWN_FORMAT},
      {"4294967298 1 8 m {read} image\n0000", ERR_UNKNOWN_FORMAT},
      {"1 1 2 m {read} image\n00", ERR_UNKNOWN_FORMAT},
      {"1 1 8 m {r} {g} {b} true 3 colorimage\n000000", ERR_UNKNOWN_FORMAT},
      {"1 1 4 m {read} false 3 colorimage\n0000", ERR_UNKNOWN_FORMAT},
      {std::string(5000, 'a') + "\n1 1 8 m {read} image\n00", ERR_UNKNOWN_FORMAT},
      {"1 3 8 m {read} image\n0102", ERR_READ},
      {"1 3 8 m {read} image\n0102\n%%Trailer\nshowpage\n", ERR_READ},
  };
  for (const auto& [body, result] : kCases) {
    // The name of 5000 letters is cut short in the message.
    EXPECT_EQ(LoadResult(Program(body)), result) << body.substr(0, 60);
  }
}

TEST(Eps, TakesNoFileShorterThanTheBinaryHeader) {
  // Four line ends make 29 bytes and five make 30, the length of the binary header of a DOS file.
  const std::string program = "%!PS\n1 1 8 m {r} image\n7F";  // 25 bytes
  EXPECT_EQ(LoadResult(FileBuilder().Text(program).Text("\n\n\n\n").bytes), ERR_UNKNOWN_FORMAT);
  Bitmap bitmap = Load(FileBuilder().Text(program).Text("\n\n\n\n\n").bytes);
  EXPECT_EQ(RowOf(bitmap, 0), Bytes{0x7F});
}

TEST(Eps, ReadsTheTiffPreviewOfADosFile) {
  Bitmap preview = RandomBitmap(19, 11, {8});
  const Bytes tiff = Save(preview, FMT_TIFF_LZW);
  EXPECT_TRUE(EndsEveryLzwStrip(tiff));
  const auto dos_file = [&](int offset) {
    // The program starts at 30, right after the header, and is 5 bytes long, which puts the
    // preview at 35. The two zeros mean that there is no metafile.
    const Bytes header = FileBuilder().Little32({0xC6D3D0C5, 30, 5, 0, 0, offset, std::ssize(tiff)}).bytes;
    return FileBuilder().Add(header).Little16({0xFFFF}).Text("%!PS\n").Add(tiff).Zeros(9).bytes;
  };
  EXPECT_EQ(InfoOf(dos_file(35)).Format, FMT_EPS_TIFF);
  // Offsets inside a TIFF count from its own start, so the reader has to add 35 to them. The nine
  // bytes after the preview must not disturb it.
  Bitmap loaded = Load(dos_file(35));
  EXPECT_TRUE(SamePicture(PictureOf(loaded), PictureOf(preview)));
  // No preview, the place of the program text, and a position far beyond the end.
  for (const int offset : {0, 30, 1 << 30}) {
    EXPECT_EQ(LoadResult(dos_file(offset)), ERR_UNKNOWN_FORMAT) << offset;
  }
}

}  // namespace
}  // namespace truv::test
