// Packed DIBs, against bytes laid out by hand.

#include <algorithm>
#include <climits>
#include <cstring>

#include "tests/display/blocks.h"

namespace truv::test {
namespace {

// `rest` is all that follows the header: the colour table, if there is one, and then the rows,
// with their padding to four bytes written out by the caller.
template <class Header>
Bytes Packed(const Header& header, const Bytes& rest) {
  Bytes bytes(sizeof header + rest.size());
  std::memcpy(bytes.data(), &header, sizeof header);
  std::ranges::copy(rest, bytes.begin() + sizeof header);
  return bytes;
}

// The rows are taken to be the last `bits_size` bytes, so whatever lies between them and the
// header is left for the conversion to interpret. `bits_size` must be above 0, as the end of the
// vector can't be dereferenced.
int Convert(Bitmap& bitmap, const Bytes& dib, size_t bits_size) {
  return TR_ConvertFromDIB(&bitmap, reinterpret_cast<const BITMAPINFO*>(dib.data()),
                           &*(dib.end() - bits_size));
}

TEST(Dib, IsWrittenBottomUpInBlueGreenRed) {
  const Picture picture = {1, 2, {RGB(255, 0, 0), RGB(0, 255, 0)}};
  const RGBQUAD palette[2] = {{0, 0, 255, 0}, {0, 255, 0, 0}};
  // The green lower row comes first as 0, 255, 0 and a byte of padding, then the red one as 0, 0,
  // 255. Resolutions are in pixels per metre, rounded: 300 / 0.0254 is 11811 and 96 / 0.0254 is
  // 3780.
  const Bytes direct =
      Packed(BITMAPINFOHEADER{40, 1, 2, 1, 24, BI_RGB, 8, 11811, 3780}, {0, 255, 0, 0, 0, 0, 255, 0});
  // The same picture through a table of red and green. The lower row is 0x80, whose top bit
  // selects entry 1, and the upper row is 0.
  const Bytes indexed = Packed(BITMAPINFOHEADER{40, 1, 2, 1, 1, BI_RGB, 8, 11811, 3780, 2},
                               {0, 0, 255, 0, 0, 255, 0, 0, 0x80, 0, 0, 0, 0, 0, 0, 0});
  for (const Layout layout : AllLayouts()) {
    // Only two blocks are laid out by hand: one for 1 bit, and one for the layouts above 8 bits,
    // which are all written at 24.
    if (layout.bpp == 4 || layout.bpp == 8) continue;
    Bitmap bitmap = MakeBitmap(picture, layout, palette);
    bitmap.XResolution = 300, bitmap.YResolution = 96;
    EXPECT_EQ(TakeBlock(TR_ConvertToDIB(&bitmap)), layout.bpp == 1 ? indexed : direct) << layout;
    // The Change form has to come second, since it takes the bitmap's memory with it. The Convert
    // form leaves the bitmap usable, and fails once the memory is gone.
    EXPECT_EQ(TakeBlock(TR_ChangeToDIB(&bitmap)), layout.bpp == 1 ? indexed : direct) << layout;
    EXPECT_FALSE(bitmap.Flags & BMF_ALLOCATED);
    EXPECT_EQ(TR_ConvertToDIB(&bitmap), nullptr);
  }
}

TEST(Dib, EveryLayoutSurvivesTheRoundTrip) {
  for (const Layout layout : AllLayouts()) {
    Bitmap bitmap = RandomBitmap(13, 5, layout), copy;
    // 98 dots per inch are stored as 3858 per metre, which is 97.99 on the way back, so reading
    // must round and not cut off.
    bitmap.XResolution = 204, bitmap.YResolution = 98;
    ASSERT_EQ(TR_ChangeFromDIB(&copy, TR_ConvertToDIB(&bitmap)), SUCCESS);
    EXPECT_TRUE(SamePicture(PictureOf(copy), PictureOf(bitmap))) << layout;
    // 16 and 32 bits also come back as 24, the one depth that is written above 8.
    EXPECT_EQ(copy.BitsPerPixel, layout.bpp > 8 ? 24 : layout.bpp);
    EXPECT_EQ(std::pair(copy.XResolution, copy.YResolution), std::pair(204, 98));
  }
}

TEST(Dib, ReadsEveryKindOfHeaderAndColourTable) {
  const Picture expected = {1, 2, {RGB(6, 5, 4), RGB(3, 2, 1)}};
  // The part of a 108-byte header beyond the first 40 is left at zero, and the rows follow it. A
  // reader that assumed 40 bytes would take these zeros for pixels.
  Bytes long_header(108 - 40);
  long_header.insert(long_header.end(), {1, 2, 3, 0, 4, 5, 6, 0});
  const auto counted = [](WORD bpp, DWORD count) {
    return BITMAPINFOHEADER{40, 1, 2, 1, bpp, BI_RGB, 0, 0, 0, count};
  };
  // Every case holds the same two pixels. A core header's table has three bytes an entry, the
  // others four, of which the last is ignored. A table longer than the depth can use is skipped
  // but cut to 2 colours, and one at 24 bits is skipped whole. The count of 256 has no table
  // behind it in the block, so the pixels follow the header. A negative height puts the upper row
  // first.
  const struct {
    const char* name;
    int colors_used;
    Bytes dib;
  } cases[] = {
      {"core", 2, Packed(BITMAPCOREHEADER{12, 1, 2, 1, 1}, {1, 2, 3, 4, 5, 6, 0, 0, 0, 0, 0x80, 0, 0, 0})},
      {"short table", 2, Packed(counted(8, 2), {1, 2, 3, 9, 4, 5, 6, 9, 0, 0, 0, 0, 1, 0, 0, 0})},
      {"long table", 2,
       Packed(counted(1, 3), {1, 2, 3, 0, 4, 5, 6, 0, 7, 7, 7, 0, 0, 0, 0, 0, 0x80, 0, 0, 0})},
      {"table at 24 bits", 0, Packed(counted(24, 1), {7, 7, 7, 0, 1, 2, 3, 0, 4, 5, 6, 0})},
      {"stale count", 0, Packed(counted(24, 256), {1, 2, 3, 0, 4, 5, 6, 0})},
      {"top-down", 0, Packed(BITMAPINFOHEADER{40, 1, -2, 1, 24}, {4, 5, 6, 0, 1, 2, 3, 0})},
      {"long header", 0, Packed(BITMAPINFOHEADER{108, 1, 2, 1, 24}, long_header)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Bitmap changed, converted;
    ASSERT_EQ(TR_ChangeFromDIB(&changed, MakeBlock(c.dib)), SUCCESS);
    // One pixel a row makes four bytes with padding at each of these depths, so the two rows are
    // always the last 8 bytes.
    ASSERT_EQ(Convert(converted, c.dib, 8), SUCCESS);
    EXPECT_TRUE(SamePicture(PictureOf(changed), expected));
    EXPECT_TRUE(SamePicture(PictureOf(converted), expected));
    EXPECT_EQ(changed.ColorsUsed, c.colors_used);
    EXPECT_EQ(std::pair(changed.XResolution, converted.YResolution), std::pair(96, 96));  // the screen's
  }
}

TEST(Dib, OneThatIsRefusedStaysTheCallers) {
  // The forms check in different orders: two planes with RLE8 fail on the planes in one and on the
  // compression in the other. INT_MIN is a top-down height that can't be negated. A count of
  // 0x40000001 entries takes 0x100000004 bytes, which is only 4 in 32 bits and would seem to fit,
  // and a header size of 0xFFFFFFF0 wraps as easily when something is added to it.
  const struct {
    BITMAPINFOHEADER header;
    // A case without the last value has 0 there, and the Convert form is not tried with it.
    int changed, converted;
  } cases[] = {
      {{40, 0, 2, 1, 24}, ERR_INVALID_PARAMETER, ERR_BAD_SIZE},
      {{40, -1, 2, 1, 24}, ERR_BAD_SIZE, ERR_BAD_SIZE},
      {{40, 1, INT_MIN, 1, 24}, ERR_BAD_SIZE, ERR_BAD_SIZE},
      {{40, 65536, 65536, 1, 24}, ERR_BAD_SIZE, ERR_BAD_SIZE},
      {{40, 1, 2, 2, 8, BI_RLE8}, ERR_DIB_PLANES, ERR_COMPRESSED_BITS},
      {{40, 1, 2, 1, 32, BI_BITFIELDS}, ERR_COMPRESSED_BITS, ERR_COMPRESSED_BITS},
      {{40, 1, 2, 1, 2}, ERR_DIB_BITCOUNT, ERR_BAD_BPP},
      {{40, 1, 2, 1, 16}, ERR_DIB_BITCOUNT, SUCCESS},
      // These do not fit their block, whose size only the Change form knows.
      {{40, 1, 5, 1, 24}, ERR_INVALID_PARAMETER},
      {{40, 1, 2, 1, 4}, ERR_INVALID_PARAMETER},
      {{40, 1, 2, 1, 8, BI_RGB, 0, 0, 0, 0x40000001}, ERR_INVALID_PARAMETER},
      {{0xFFFFFFF0, 1, 2, 1, 24}, ERR_INVALID_PARAMETER},
      {{20, 1, 2, 1, 24}, ERR_INVALID_PARAMETER},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(&c - cases);
    // 16 bytes follow each header. Five rows of four bytes need 20, and the full table of a 4-bit
    // DIB needs 64, so neither fits.
    const Bytes dib = Packed(c.header, Bytes(16, 7));
    const HGLOBAL block = MakeBlock(dib);
    Bitmap bitmap;
    EXPECT_EQ(TR_ChangeFromDIB(&bitmap, block), c.changed);
    // After the refusal the block must be neither freed nor altered, byte for byte.
    EXPECT_EQ(TakeBlock(block), dib);
    if (c.converted == 0) continue;
    EXPECT_EQ(Convert(bitmap, dib, 16), c.converted);
  }
  Bitmap bitmap;
  EXPECT_EQ(TR_ChangeFromDIB(&bitmap, nullptr), ERR_INVALID_PARAMETER);
}

// While an access is open the bitmap's memory may be in use, so the Change form returns null and
// must leave the bitmap allocated.
TEST(Dib, AnAccessedBitmapIsNotGivenUp) {
  Bitmap bitmap = RandomBitmap(3, 3, {});
  TR_AccessBitmap(&bitmap);
  bitmap.Flags |= BMF_ACCESSED;  // also on disk
  EXPECT_EQ(TR_ChangeToDIB(&bitmap), nullptr);
  EXPECT_TRUE(bitmap.Flags & BMF_ALLOCATED);
}

}  // namespace
}  // namespace truv::test
