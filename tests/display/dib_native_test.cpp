// Packed DIBs against the BMP files of another program, which are a file header and a packed DIB.

#include <cstring>

#include "tests/display/blocks.h"
#include "tests/support/tools.h"

namespace truv::test {
namespace {

// A BMP file header is 14 bytes: 2 of type, 4 of file size, 4 reserved and 4 for the offset of the
// pixels. The packed DIB follows at once, so one test adds this much and the other skips it.
constexpr size_t kFileHeaderSize = 14;

// A BMP file around a packed DIB with a 40-byte header.
Bytes FileOf(HGLOBAL dib) {
  const Bytes packed = TakeBlock(dib);
  BITMAPINFOHEADER header;
  std::memcpy(&header, packed.data(), sizeof header);
  const auto put32 = [](Bytes& bytes, uint32_t value) {
    // The lowest byte goes first, as the format wants: 0x12345678 is appended as 78 56 34 12.
    for (int shift = 0; shift < 32; shift += 8) bytes.push_back(static_cast<uint8_t>(value >> shift));
  };
  Bytes file = {'B', 'M'};
  put32(file, static_cast<uint32_t>(kFileHeaderSize + packed.size()));
  put32(file, 0);
  // The pixels start after both headers and the colour table. A 4-bit DIB with 16 colours has them
  // at 14 + 40 + 64 = 118. This relies on biClrUsed holding the real number of entries: a 0 that
  // stood for a full table would put the offset inside the table.
  put32(file, static_cast<uint32_t>(kFileHeaderSize + sizeof header + header.biClrUsed * sizeof(RGBQUAD)));
  file.insert(file.end(), packed.begin(), packed.end());
  return file;
}

// At 13 pixels wide a row needs padding: 39 bytes become 40 at 24 bits, so a wrong row length
// shears the picture.
TEST(Dib, AnotherProgramReadsWhatIsExported) {
  const std::string path = TempPath("ours.bmp");
  for (const Layout layout : AllLayouts()) {
    Bitmap bitmap = RandomBitmap(13, 5, layout);
    // Two different values, so that exchanged axes show up.
    bitmap.XResolution = 300, bitmap.YResolution = 200;
    WriteWholeFile(path, FileOf(TR_ConvertToDIB(&bitmap)));
    EXPECT_TRUE(SamePicture(ReadWithImageMagick(path), PictureOf(bitmap))) << layout;
    std::string resolution;
    ASSERT_TRUE(RunTool("identify -units PixelsPerInch -format '%x %y' " + path, &resolution));
    EXPECT_EQ(resolution, "300 200") << layout;
  }
}

TEST(Dib, TakesWhatAnotherProgramWrites) {
  const std::string picture = TempPath("photo.ppm"), path = TempPath("theirs.bmp");
  WritePpm(picture, Photograph(13, 5));
  const struct {
    const char* options;
    int result;
    // The refused cases leave this and the next member at zero, as the loop goes on before it
    // reads them.
    int bpp;
    bool resolution;  // the 40-byte header has one, the others are given the screen's
  } cases[] = {
      {"-type truecolor BMP3:", SUCCESS, 24, true},
      {"-type palette -compress none BMP3:", SUCCESS, 8, true},
      {"-colors 16 -type palette -compress none BMP3:", SUCCESS, 4, true},
      {"-monochrome BMP3:", SUCCESS, 1, true},
      {"-type palette BMP2:", SUCCESS, 8, false},
      {"-type truecolor BMP:", SUCCESS, 24, false},
      {"-type palette BMP3:", ERR_COMPRESSED_BITS},
      {"-alpha set -channel A -evaluate set 50% BMP:", ERR_COMPRESSED_BITS},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.options);
    // The options end with the output format, such as "BMP3:", and the path is joined straight to
    // it.
    ASSERT_TRUE(RunTool("convert " + picture + " -density 300x200 -units PixelsPerInch " + c.options + path));
    const Bytes file = ReadWholeFile(path);
    const Bytes packed(file.begin() + kFileHeaderSize, file.end());
    Bitmap changed, converted;
    const HGLOBAL block = MakeBlock(packed);
    ASSERT_EQ(TR_ChangeFromDIB(&changed, block), c.result);
    if (c.result != SUCCESS) {
      // A refused block still belongs to the caller and is freed here. After a success the test
      // leaves the block alone.
      GlobalFree(block);
      continue;
    }
    const Picture expected = ReadWithImageMagick(path);
    EXPECT_TRUE(SamePicture(PictureOf(changed), expected));
    EXPECT_EQ(changed.BitsPerPixel, c.bpp);
    const int dpi[2] = {c.resolution ? 300 : 96, c.resolution ? 200 : 96};
    EXPECT_EQ(std::pair(changed.XResolution, changed.YResolution), std::pair(dpi[0], dpi[1]));
    // The first byte is the low byte of the header's size, which is 12 for a core header.
    if (packed[0] == sizeof(BITMAPCOREHEADER)) continue;  // the public form wants a BITMAPINFO
    // The offset of the pixels is at byte 10 of the file, lowest byte first: 54, or 14 + 40, for a
    // 40-byte header without a table. The pixels are then taken from `file` and the header from
    // `packed`, so the conversion can't count on the two being adjacent.
    const size_t bits = file[10] | file[11] << 8 | file[12] << 16 | file[13] << 24;
    ASSERT_EQ(TR_ConvertFromDIB(&converted, reinterpret_cast<const BITMAPINFO*>(packed.data()), &file[bits]),
              SUCCESS);
    EXPECT_TRUE(SamePicture(PictureOf(converted), expected));
  }
}

}  // namespace
}  // namespace truv::test
