/*
 * Runs image files through the calls that compress and decompress them, and judges the result by
 * reading it back from disk. A test builds a picture, saves it under a temporary path, converts
 * it, then compares the file's record and its decoded pixels with what went in. Tables of function
 * pointers send several formats through one loop. Where source and target are the same path, the
 * conversion destroys its own input, so the loops write the file anew for each round. Refused
 * inputs are checked by their status code and by what they leave on disk.
 */
#include <filesystem>

#include "tests/codec/jpeg_support.h"
#include "tests/formats/tiff_files.h"

namespace truv::test {
namespace {

using Compressor = decltype(&TR_CompressBMP);
using Decompressor = decltype(&TR_DecompressBMP);

// TR_CompressTGA takes a sixth argument, so it cannot stand in the case tables itself. This
// wrapper has the type of Compressor, ignores its own fifth argument and passes 0 and 1 in the
// last two places.
int WINAPI CompressTga(const char* source, const char* target, int type, int quality, int) {
  return TR_CompressTGA(source, target, type, quality, 0, 1);
}

// EXPECT_EQ does not end the function, so after a failure the record is still returned. Zeroing it
// first gives the caller's comparisons defined values.
FileInfoRecord InfoOf(const std::string& path) {
  FileInfoRecord info = {};
  EXPECT_EQ(TR_FileInfo(path.c_str(), &info), SUCCESS);
  return info;
}

Picture ShownAt(const std::string& path) { return Shown(ReadWholeFile(path)); }

TEST(JpegConvert, AFileIsCompressedUprightEvenOntoItself) {
  const struct {
    Compressor compress;
    int format, bpp;
    bool gray = false;
  } cases[] = {{TR_CompressBMP, FMT_BMP, 24},      {TR_CompressBMP, FMT_BMP, 8, true},
               {TR_CompressPCX, FMT_PCX, 8},       {TR_CompressPCX, FMT_PCX, 24},
               {TR_CompressGIF, FMT_GIF, 8},       {CompressTga, FMT_TGA, 16},
               {TR_CompressTIF, FMT_TIFF_LZW, 24}, {TR_CompressALL, FMT_PCX, 4},
               {TR_CompressALL, FMT_BMP, 8, true}};
  const std::string path = TempPath("onto");
  for (const auto& c : cases) {
    for (const int type : {CMP_OWN, CMP_JFIF_1X1, CMP_TIFJ_1X1}) {
      SCOPED_TRACE(testing::Message() << "case " << &c - cases << ", type " << type);
      Bitmap bitmap = c.gray ? GrayBitmap(Gradient(13, 32)) : MakeBitmap(Gradient(13, 32), {c.bpp});
      ASSERT_EQ(TR_SaveBitmap(path.c_str(), &bitmap, c.format, 0, 0), SUCCESS);
      // The TIFF has to be examined here, because the next call overwrites it.
      if (c.format == FMT_TIFF_LZW) {
        EXPECT_TRUE(EndsEveryLzwStrip(ReadWholeFile(path)));
      }
      ASSERT_EQ(c.compress(path.c_str(), path.c_str(), type, 2, 0), SUCCESS);
      // Gray input stays at 8 bits; the 4-, 8- and 16-bit color cases all become 24.
      EXPECT_EQ(InfoOf(path).BitsPerPixel, c.gray ? 8 : 24);
      // The bitmap already has the reduced depth of its case, so color lost on the way to 4 or 8
      // bits does not count towards the limit of 4.
      EXPECT_LT(MeanDifference(ShownAt(path), PictureOf(bitmap)), 4);
    }
  }
}

TEST(JpegConvert, APageGoesToThe1BitCodecOrBecomesGray) {
  const std::string source = TempPath("page.tif"), target = TempPath("page.cmp");
  const Picture page = TextPage(40, 24);
  Bitmap bitmap = MakeBitmap(page, {1});
  ASSERT_EQ(TR_SaveBitmap(source.c_str(), &bitmap, FMT_TIFF, 1, 0), SUCCESS);
  // CMP_OWN keeps the page at 1 bit and without loss, while the JFIF file holds 8-bit grays up to
  // 4 levels off. The first element spells out the tuple type that the braces after it take over.
  for (const auto& [type, bpp, tolerance] : {std::tuple(CMP_OWN, 1, 0), {CMP_JFIF_2X2, 8, 4}}) {
    ASSERT_EQ(TR_CompressALL(source.c_str(), target.c_str(), type, 2, 0), SUCCESS);
    EXPECT_EQ(InfoOf(target).BitsPerPixel, bpp);
    EXPECT_TRUE(SamePicture(ShownAt(target), page, tolerance));
  }
}

TEST(JpegConvert, AFailedCompressionLeavesNoTargetAndAnIdleCodec) {
  const std::string source = TempPath("failing.bmp"), target = TempPath("failing.cmp");
  Bitmap bitmap = MakeBitmap(Gradient(13, 32));
  ASSERT_EQ(TR_SaveBitmap(source.c_str(), &bitmap, FMT_BMP, 4, 0), SUCCESS);
  EXPECT_EQ(TR_CompressBMP(source.c_str(), target.c_str(), CMP_OWN, 10, 0), ERR_NOT_SUPPORTED);
  ASSERT_EQ(TR_SaveBitmap(source.c_str(), &bitmap, FMT_BMP, 24, 0), SUCCESS);
  EXPECT_EQ(TR_CompressGIF(source.c_str(), target.c_str(), CMP_OWN, 10, 0), ERR_UNKNOWN_FORMAT);
  EXPECT_EQ(TR_DecompressBMP(source.c_str(), target.c_str(), 24), ERR_UNKNOWN_FORMAT);
  // A row of 13 pixels takes 39 bytes, padded to 40, so 32 rows need 1280 bytes besides the
  // headers. Cutting at 900 keeps the headers and ends among the pixels, so the error comes from
  // reading rows and not from identifying the file.
  WriteWholeFile(source, Slice(ReadWholeFile(source), 0, 900));
  EXPECT_EQ(TR_CompressBMP(source.c_str(), target.c_str(), CMP_OWN, 10, 0), ERR_READ);
  // One check covers all the failed calls above. It must come before the next call, which does
  // write the target and so shows that the codec can be used again.
  EXPECT_FALSE(std::filesystem::exists(target));
  EXPECT_EQ(TR_CompressBitmap(&bitmap, target.c_str(), CMP_OWN, 10, 0), SUCCESS);
}

TEST(JpegConvert, AlphaGoesToAFileBesideTheTarget) {
  // The folder name has a dot of its own: for the target "/bare", a search for the last dot in the
  // whole path would cut the name at "a" instead of appending .ALF.
  const std::string source = TempPath("alpha.tga"), folder = TempPath("a.b");
  // A directory that already has the alpha file's name makes creating that file fail. The call
  // also creates the folder itself.
  std::filesystem::create_directories(folder + "/taken.ALF");
  // An uncompressed TGA of 2 x 2 pixels with 32 bits, 8 of them alpha. The fourth byte of each
  // pixel is its alpha, here 1 to 4, and these must arrive in file order.
  WriteWholeFile(
      source,
      Join({{0, 0, 2}, Bytes(9), {2, 0, 2, 0, 32, 8}, {0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0, 4}}));
  for (const auto& [target, alpha] : {std::pair("/x.y.cmp", "/x.y.ALF"), {"/bare", "/bare.ALF"}}) {
    ASSERT_EQ(CompressTga(source.c_str(), (folder + target).c_str(), CMP_OWN, 10, 0), SUCCESS);
    EXPECT_EQ(ReadWholeFile(folder + alpha), (Bytes{1, 2, 3, 4}));
  }
  EXPECT_EQ(CompressTga(source.c_str(), (folder + "/taken.cmp").c_str(), CMP_OWN, 10, 0), ERR_CREATE);
  // The alpha file would get the target's own name, differing in case alone, so the call is
  // refused.
  EXPECT_EQ(CompressTga(source.c_str(), (folder + "/same.alf").c_str(), CMP_OWN, 10, 0),
            ERR_INVALID_PARAMETER);
}

TEST(JpegConvert, AFileIsDecompressedUprightEvenOntoItself) {
  const struct {
    Decompressor decompress;
    // What a code stands for depends on the function: 0 yields 8 bits from the TGA, PCX and GIF
    // calls, while the BMP call takes 108 for an 8-bit OS/2 file.
    int code, format, bpp;
    double color_error, gray_error;
  } cases[] = {
      {TR_DecompressTGA, 0, FMT_TGA, 8, 22, 0},         {TR_DecompressTGA, 1, FMT_TGA, 16, 4, 4},
      {TR_DecompressTGA, 3, FMT_TGA, 32, 0, 0},         {TR_DecompressBMP, 4, FMT_BMP, 4, 110, 7},
      {TR_DecompressBMP, 24, FMT_BMP, 24, 0, 0},        {TR_DecompressBMP, 108, FMT_BMP_OS2, 8, 22, 0},
      {TR_DecompressBMP, 193, FMT_BMP_OS2_2, 24, 0, 0}, {TR_DecompressPCX, 11, FMT_PCX, 24, 0, 0},
      {TR_DecompressPCX, 0, FMT_PCX, 8, 7, 7},          {TR_DecompressGIF, 0, FMT_GIF, 8, 7, 7},
      {TR_DecompressTIF, 7, FMT_TIFF, 8, 22, 0},        {TR_DecompressTIF, 16, FMT_TIFF, 16, 4, 4},
      {TR_DecompressALL, 32, FMT_TIFF, 24, 0, 0}};
  const std::string path = TempPath("back");
  const Bytes files[] = {Compress(MakeBitmap(Gradient(9, 40)), CMP_OWN, 0).bytes,
                         Compress(Gradient(9, 40), CMP_TIFJ_2X2, 5),
                         Compress(GrayBitmap(Gradient(9, 40)), CMP_JFIF_1X1, 5).bytes};
  for (const auto& c : cases) {
    for (const Bytes& file : files) {
      SCOPED_TRACE(testing::Message() << "case " << &c - cases << ", file " << &file - files);
      WriteWholeFile(path, file);
      ASSERT_EQ(c.decompress(path.c_str(), path.c_str(), c.code), SUCCESS);
      EXPECT_EQ(std::pair(int{InfoOf(path).Format}, InfoOf(path).BitsPerPixel), std::pair(c.format, c.bpp));
      // The reference is the decoded compressed file, so JPEG loss is left out and the limits
      // measure the change of depth alone. They are 0 at 24 and 32 bits. The third file is the
      // gray one, recognized by its address, which works because the loop takes references.
      EXPECT_LE(MeanDifference(ShownAt(path), Shown(file)),
                &file == &files[2] ? c.gray_error : c.color_error);
    }
  }

  // The loop left a TIFF under this path. With a valid compressed file back in place, the code is
  // the one thing to refuse.
  WriteWholeFile(path, files[0]);
  const std::pair<Decompressor, int> refused[] = {
      {TR_DecompressALL, 99}, {TR_DecompressTGA, 4}, {TR_DecompressBMP, 132}, {TR_DecompressTIF, 30}};
  for (const auto& [decompress, code] : refused) {
    EXPECT_EQ(decompress(path.c_str(), path.c_str(), code), ERR_INVALID_PARAMETER);
  }
}

TEST(JpegConvert, ADecompressedTiffKeepsTheRowOrderAndHasStripsBelow8K) {
  // A row of 128 pixels at 16 bits takes 256 bytes, so 31 rows make 7936 bytes and 32 would reach
  // 8192. The strip count is height / 31 + 1, which gives 2 for both 31 and 32 rows. The CMP_OWN
  // case gets one row per strip instead.
  const struct {
    int type, view, height, rows_per_strip, strips;
  } cases[] = {{CMP_OWN, VIEW_BOTTOM_UP, 30, 1, 30},
               {CMP_TIFJ_1X1, VIEW_TOP_DOWN, 31, 31, 2},  // the second is empty
               {CMP_TIFJ_1X1, VIEW_BOTTOM_UP, 32, 31, 2}};
  const std::string path = TempPath("strips");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.height);
    const Bytes file = Compress(MakeBitmap(Gradient(128, c.height), {24, c.view}), c.type, 5).bytes;
    WriteWholeFile(path, file);
    EXPECT_EQ(InfoOf(path).ViewPerspective, c.view);
    ASSERT_EQ(TR_DecompressTIF(path.c_str(), path.c_str(), 16), SUCCESS);
    EXPECT_EQ(InfoOf(path).ViewPerspective, c.view);
    EXPECT_TRUE(SamePicture(ShownAt(path), Shown(file), 7));

    // The directory follows the 8-byte header: 2 bytes of entry count, then 12 bytes per entry.
    // Within an entry the count is at 4 and the value at 8. Both are little-endian and below 256
    // here, so the low byte is enough.
    constexpr int kStripOffsetsEntry = 10 + 6 * 12, kRowsPerStripEntry = 10 + 9 * 12;
    const Bytes tiff = ReadWholeFile(path);
    EXPECT_EQ(tiff.at(kStripOffsetsEntry + 4), c.strips);
    EXPECT_EQ(tiff.at(kRowsPerStripEntry + 8), c.rows_per_strip);
  }
}

TEST(JpegConvert, ConvertFileCompressesDirectlyUnlessThatWouldMakeAnUpsideDownJfif) {
  const std::string source = TempPath("direct.bmp"), target = TempPath("direct.out");
  Bitmap bitmap = MakeBitmap(Gradient(13, 20));
  ASSERT_EQ(TR_SaveBitmap(source.c_str(), &bitmap, FMT_BMP, 24, 0), SUCCESS);
  // View and depth tell which way was taken. Direct compression keeps the BMP's bottom-up rows and
  // 24 bits, whatever depth is asked for. The other way gives top-down rows and the 8 bits
  // requested; naming a width leads there, even the picture's own 13.
  const struct {
    int format, width, view, bpp;
  } cases[] = {{FMT_CMP_ALIAS, 0, VIEW_BOTTOM_UP, 24},
               {FMT_CMP, 13, VIEW_TOP_DOWN, 8},
               {FMT_JFIF_2X2, 0, VIEW_TOP_DOWN, 8}};
  for (const auto& c : cases) {
    ASSERT_EQ(TR_ConvertFile(source.c_str(), target.c_str(), c.format, 8, 5, c.width, 0), SUCCESS);
    EXPECT_EQ(std::pair(InfoOf(target).ViewPerspective, InfoOf(target).BitsPerPixel),
              std::pair(c.view, c.bpp));
  }
}

}  // namespace
}  // namespace truv::test
