// Photoshop, Sun raster, PICT, WPG, Microsoft Paint, GEM IMG and MacPaint: files made by hand, and the bytes
// that the writers make.

#include <algorithm>

#include "tests/support/files.h"

namespace truv::test {
namespace {

using Rows = std::vector<Bytes>;

// Puts nothing between the parts, so any count or length byte has to be part of what the caller
// passes.
Bytes Join(const Rows& parts) {
  FileBuilder joined;
  for (const Bytes& part : parts) joined.Add(part);
  return joined.bytes;
}

// Of the three length-prefixed sections after the header, the first and last are empty and the
// middle one holds four 0xFF bytes, so a reader reaches the `packed` word only by skipping each
// section by its length. The data goes channel by channel: {1, 2, 3, 4, 5, 6} for 3 channels of 1
// x 2 pixels has both reds first and decodes to the rows {1, 3, 5} and {2, 4, 6}. When `packed` is
// 1, the data has to begin with a 16-bit byte count for each row of each channel.
Bytes Psd(int mode, int channels, int depth, int width, int height, int packed, const Bytes& data) {
  FileBuilder file;
  file.Text("8BPS").Big16({1, 0, 0, 0, channels}).Big32({height, width}).Big16({depth, mode});
  return file.Big32({0, 4, -1, 0}).Big16({packed}).Add(data).bytes;
}

// The field for the data length stays 0, so a reader has to work the length out from the other
// fields. The caller pads each row to 16 bits, and gives the map as all reds, then all greens,
// then all blues.
Bytes Ras(int width, int height, int bpp, int type, const Bytes& data, const Bytes& map = {},
          int map_type = 1) {
  return FileBuilder()
      .Big32({0x59A66A95, width, height, bpp, 0, type, map_type, std::ssize(map)})
      .Add(map)
      .Add(data)
      .bytes;
}

// Up to 8 bits, it has two colours.
Bytes Pict(int width, int height, int bpp, int row_bytes, const Bytes& data, int frame_height = 0) {
  // The same rectangle serves as clip region, bitmap bounds, source and destination, so nothing is
  // scaled or cut off.
  const Bytes rect = FileBuilder().Big16({0, 0, height, width}).bytes;
  FileBuilder file;
  // The frame starts at (-5, -3) instead of the origin, so the size must come from the differences
  // of its edges. A `frame_height` above `height` makes a picture that its one bitmap does not
  // fill.
  file.Zeros(514).Big16({-3, -5, (frame_height ? frame_height : height) - 3, width - 5, 0x11, 0x2FF, 0xC00});
  file.Zeros(24).Big16({1, 10}).Add(rect);
  bpp > 8 ? file.Big16({0x9A, 0, 0xFF}) : file.Big16({0x98});
  // The top bit of the row length marks a pixel map, so it has to be masked off before the length
  // is used.
  file.Big16({0x8000 | row_bytes}).Add(rect).Big16({0, bpp > 8 ? 4 : 0}).Zeros(14);
  // The colour count is stored less one: the 1 here stands for two entries, (0x11, 0x22, 0x33) and
  // black, with each component in the high byte of a word.
  bpp > 8 ? file.Big16({32, bpp / 8, 8}).Zeros(12)
          : file.Big16({bpp, 1, bpp}).Zeros(18).Big16({1, 0, 0x1100, 0x2200, 0x3300, 1, 0, 0, 0});
  return file.Add(rect).Add(rect).Zeros(2).Add(data).bytes;
}

// The signature, the offset 16, the three type and version bytes and five zeros fill exactly 16
// bytes, so the offset points at `records`. These have to end with the type and length of a bitmap
// record, because its fields follow directly.
Bytes Wpg(int width, int height, int bpp, const Bytes& data, const Bytes& records = {11, 0}) {
  FileBuilder file;
  file.Text("\xFFWPC").Little32({16}).Add({1, 22, 1}).Zeros(5).Add(records);
  return file.Little16({width, height, bpp, 75, 75}).Add(data).bytes;
}

// The header is 32 bytes. For the run-coded kind, `data` starts with a table of one 16-bit length
// per row; the tests put {9, 9} there, which fits none of their rows, so decoding must not depend
// on it.
Bytes Msp(const char* key, int width, int height, const Bytes& data) {
  return FileBuilder().Text(key).Little16({width, height}).Zeros(24).Add(data).bytes;
}

// The header says it is 9 words long, and its last word, -1, is an extra one: records start at
// byte 18 only for a reader that uses the stated length. The pattern length is 2 bytes.
Bytes Img(int planes, int width, int height, const Bytes& data) {
  return FileBuilder().Big16({1, 9, planes, 2, 85, 85, width, height, -1}).Add(data).bytes;
}

// Without a MacBinary header, and with one row of its own before `more` rows of 0x0F.
Bytes Mac(const Bytes& row, int more) {
  // The version and 508 zeros make up the 512 bytes before the rows. 0xB9 repeats its byte 257 -
  // 185 = 72 times, which is one row of 576 pixels.
  return FileBuilder().Big32({2}).Zeros(508).Add(row).Add(Join(Rows(more, {0xB9, 0x0F}))).bytes;
}

// Three outcomes recur. A file that ends early gives ERR_READ after its complete rows have been
// delivered. A row whose records do not match its length gives 0 and no row. The last row is
// treated more gently in some formats: "WPG long last row" drops the surplus byte, and "MSP short
// last row" fills the missing one with 0. Run codes count as 257 - code even for 128, so 128, 7 is
// 129 sevens in "PSD with a mask", and 128, 5, 176, 5 is 129 + 81 = 210 bytes in the PICT count
// cases.
TEST(RasterFormats, DecodeEveryKindOfRecordAndStopAtDamage) {
  // The first record has the long form of length: 0xFF, then a word with its top bit set, then the
  // low word, 2. Its two data bytes are 16, the type that ends a file, so a reader that gets the
  // length wrong stops there. Type 20 is a bitmap with 10 more bytes, the 0xEE ones, before its
  // size.
  const Bytes wpg_records = Join({{1, 0xFF, 0x00, 0x80, 2, 0, 16, 16, 20, 0}, Bytes(10, 0xEE)});
  // `rows` holds what the callback should have received, without padding. "RAS runs" shows the
  // padding at work: 0x80, 0 is a single 0x80, then come 5 and four sevens, which makes 6 bytes
  // for a row of 5 pixels. In "IMG planes" the first plane gives the highest bit of each pixel:
  // 0x80, 0x40, 0x20 and 0x90 make the pixels 9, 4, 2 and 1. In "WPG repeats" the pair 0, 1 adds
  // two copies of the row before it, one more than its count.
  const struct {
    const char* name;
    Bytes file;
    int result;
    Rows rows;
  } cases[] = {
      {"PSD plain", Psd(3, 3, 8, 1, 2, 0, {1, 2, 3, 4, 5, 6}), SUCCESS, {{1, 3, 5}, {2, 4, 6}}},
      {"PSD cut", Psd(3, 3, 8, 1, 2, 0, {1, 2, 3, 4, 5}), ERR_READ, {{1, 3, 5}}},
      {"PSD with a mask", Psd(1, 2, 8, 129, 1, 1, {0, 2, 0, 2, 128, 7, 128, 9}), SUCCESS, {Bytes(129, 7)}},
      {"PSD long row", Psd(1, 1, 8, 2, 1, 1, {0, 2, 0xFE, 7}), 0},
      {"PSD short row", Psd(1, 1, 8, 3, 1, 1, {0, 2, 0xFF, 7}), 0},
      {"PSD of 16 bits", Psd(1, 1, 16, 1, 1, 0, {1, 2}), ERR_UNKNOWN_FORMAT},
      {"PSD without its palette", Psd(2, 1, 8, 1, 1, 0, Bytes(800)), ERR_UNKNOWN_FORMAT},
      {"PSD in CMYK", Psd(4, 4, 8, 1, 1, 0, Bytes(4)), ERR_UNKNOWN_FORMAT},

      {"RAS runs",
       Ras(5, 2, 8, 2, {0x80, 0, 5, 0x80, 3, 7, 1, 2, 3, 4, 5}),
       SUCCESS,
       {{0x80, 5, 7, 7, 7}, {1, 2, 3, 4, 5}}},
      {"RAS run across rows", Ras(2, 2, 8, 2, {0x80, 3, 7}), 0},
      {"RAS cut in a run", Ras(2, 2, 8, 2, {1, 2, 0x80, 1}), ERR_READ, {{1, 2}}},
      {"RAS red first", Ras(1, 1, 24, 3, {1, 2, 3, 0}, {9, 9, 9}), SUCCESS, {{3, 2, 1}}},
      {"RAS raw map", Ras(2, 1, 8, 1, {1, 2}, {9, 9, 9}, 2), ERR_UNKNOWN_FORMAT},
      {"RAS wider than any image", Ras(-1, 1, 8, 1, Bytes(8)), ERR_BAD_SIZE},

      {"PICT padded rows",
       Pict(3, 2, 8, 8, {2, 0xF9, 1, 6, 2, 1, 0, 1, 0xFC, 9}),
       SUCCESS,
       {{1, 1, 1}, {1, 0, 1}}},
      {"PICT unpacked", Pict(3, 2, 8, 4, {1, 0, 1, 9, 0, 1, 1, 9, 0, 0xFF}), SUCCESS, {{1, 0, 1}, {0, 1, 1}}},
      {"PICT cut", Pict(3, 2, 8, 3, {2, 0xFE, 1, 2}), ERR_READ, {{1, 1, 1}}},
      {"PICT byte count", Pict(70, 1, 24, 280, {4, 128, 5, 176, 5}), SUCCESS, {Bytes(210, 5)}},
      {"PICT word count", Pict(70, 1, 24, 280, {0, 4, 128, 5, 176, 5}), SUCCESS, {Bytes(210, 5)}},
      {"PICT alpha", Pict(2, 1, 32, 8, {9, 7, 1, 2, 3, 4, 5, 6, 7, 8}), SUCCESS, {{7, 5, 3, 1, 8, 6, 4, 2}}},
      {"PICT in bands", Pict(8, 1, 8, 8, {2, 0xF9, 1, 0, 0, 0x98}, 2), ERR_UNKNOWN_FORMAT},

      {"WPG records",
       Wpg(6, 1, 8, {0x82, 5, 0x80, 2, 2, 1, 2}, wpg_records),
       SUCCESS,
       {{5, 5, 255, 255, 1, 2}}},
      {"WPG repeats", Wpg(1, 4, 8, {1, 5, 0, 1, 1, 6}), SUCCESS, {{5}, {5}, {5}, {6}}},
      {"WPG long row", Wpg(1, 2, 8, {0x82, 5, 1, 6}), 0},
      {"WPG long last row", Wpg(1, 2, 8, {1, 6, 0x82, 5}), SUCCESS, {{6}, {5}}},
      {"WPG cut", Wpg(1, 3, 8, {1, 6, 0}), ERR_READ, {{6}}},
      {"WPG ends first", Wpg(1, 1, 8, {1, 6}, {16, 0, 11, 0}), ERR_UNKNOWN_FORMAT},

      {"MSP records", Msp("LinM", 32, 1, {9, 9, 0, 2, 7, 0, 0, 9, 2, 1, 2}), SUCCESS, {{7, 7, 1, 2}}},
      {"MSP version 1", Msp("DanM", 16, 2, {1, 2, 3, 4}), SUCCESS, {{1, 2}, {3, 4}}},
      {"MSP long row", Msp("LinS", 8, 1, {9, 9, 2, 1, 2}), 0},
      {"MSP short last row", Msp("LinS", 16, 1, {9, 9, 2, 1}), SUCCESS, {{1, 0}}},

      {"IMG records",
       Img(1, 64, 1, {0x81, 2, 0, 2, 4, 5, 0x80, 1, 6}),
       SUCCESS,
       {{255, 0, 0, 4, 5, 4, 5, 6}}},
      {"IMG repeats", Img(1, 8, 3, {0, 0, 0xFF, 2, 0x81, 1}), SUCCESS, {{255}, {255}, {0}}},
      {"IMG planes", Img(4, 4, 1, {0x80, 4, 0x80, 0x40, 0x20, 0x90}), SUCCESS, {{0x94, 0x21}}},
      {"IMG long pattern", Img(1, 24, 1, {0, 2, 4, 5}), 0},
      {"IMG cut", Img(1, 16, 2, {0x82, 0, 1}), ERR_READ, {{255, 255}}},
      {"IMG of 19 bytes", Img(1, 8, 1, {0x81}), ERR_UNKNOWN_FORMAT},
      {"IMG of 20 bytes", Img(1, 8, 1, {0x81, 0}), SUCCESS, {{255}}},

      {"MAC", Mac({}, 720), SUCCESS, Rows(720, Bytes(72, 0x0F))},
      {"MAC cut", Mac({}, 100), ERR_READ, Rows(100, Bytes(72, 0x0F))},
      {"MAC long row", Mac({0xB8, 1}, 719), 0},
  };
  for (const auto& c : cases) {
    RowLog log;
    Bitmap bitmap;
    EXPECT_EQ(TR_LoadMemory(c.file.data(), &bitmap, 0, ORDER_ANY, 0, RowLog::Callback, &log, c.file.size()),
              c.result)
        << c.name;
    // Compared after failures too, since rows delivered before the damage count as part of the
    // result.
    EXPECT_EQ(log.rows, c.rows) << c.name;
  }
}

TEST(RasterFormats, SunRasterGivesDeepPixelsTheirMapAsAPalette) {
  const Bytes map = {10, 20, 30, 40, 50, 60};  // the reds, greens and blues of two colours
  const std::string path = TempPath("deep.ras");
  for (const int bpp : {24, 32}) {
    // At 24 bits the fourth byte is the padding of the row, and at 32 bits it belongs to the
    // pixel.
    const Bytes pixel = {1, 2, 3, 4};
    WriteWholeFile(path, Ras(1, 1, bpp, 1, pixel, map));
    for (const bool own_function : {true, false}) {
      Bitmap bitmap;
      ASSERT_EQ(own_function ? TR_LoadRASBitmap(path.c_str(), &bitmap)
                             : TR_LoadBitmap(path.c_str(), &bitmap, 0, ORDER_ANY),
                SUCCESS);
      EXPECT_EQ(RowOf(bitmap, 0), Bytes(pixel.begin(), pixel.begin() + bpp / 8));
      EXPECT_EQ(bitmap.ColorsUsed, 2);
      PALETTEENTRY entries[3] = {};
      // Asks for three entries so that a palette larger than the map's two colours would show.
      ASSERT_EQ(GetPaletteEntries(bitmap.Palette, 0, 3, entries), 2u) << bpp;
      EXPECT_EQ(RGB(entries[0].peRed, entries[0].peGreen, entries[0].peBlue), RGB(10, 30, 50));
      EXPECT_EQ(RGB(entries[1].peRed, entries[1].peGreen, entries[1].peBlue), RGB(20, 40, 60));
    }
  }
}

// Covers how stored values turn into colours, which the row comparisons above cannot see. In "RAS
// 300 colours" the greens start at byte 300, a third of the map, and a reader that assumed 256
// would take 1 for green. "WPG map from 255" names two entries from index 255 on, so the second
// lies beyond a palette of 256 while the first must still arrive. In "IMG planes" the 3 clears
// three planes and 0x81 sets the last, which makes index 1.
TEST(RasterFormats, GiveTheFirstPixelItsColor) {
  const std::tuple<const char*, Bytes, COLORREF> cases[] = {
      {"PSD bitmap", Psd(0, 1, 1, 1, 1, 0, {0}), RGB(255, 255, 255)},
      {"RAS 1 bit, set for black", Ras(1, 1, 1, 1, {0x80, 0}), RGB(0, 0, 0)},
      {"RAS 1 bit, clear for white", Ras(1, 1, 1, 1, {0x7F, 0}), RGB(255, 255, 255)},
      {"RAS grey", Ras(1, 1, 8, 1, {77, 0}), RGB(77, 77, 77)},
      {"RAS 300 colours", Ras(1, 1, 8, 1, {0, 0}, Join({Bytes(300, 1), Bytes(300, 2), Bytes(300, 3)})),
       RGB(1, 2, 3)},
      {"PICT", Pict(8, 1, 8, 8, {2, 0xF9, 0}), RGB(0x11, 0x22, 0x33)},
      {"WPG map from 255", Wpg(1, 1, 8, {1, 255}, {14, 10, 255, 0, 2, 0, 1, 2, 3, 4, 5, 6, 11, 0}),
       RGB(1, 2, 3)},
      {"WPG 1 bit", Wpg(1, 1, 1, {1, 0}, {14, 7, 0, 0, 1, 0, 200, 0, 0, 11, 0}), RGB(255, 255, 255)},
      {"IMG planes", Img(4, 8, 1, {3, 0x81}), RGB(255, 0, 0)},
  };
  for (const auto& [name, file, color] : cases) {
    Bitmap bitmap = Load(file);
    EXPECT_EQ(PictureOf(bitmap).pixels.at(0), color) << name;
  }
}

// One row of these bytes, 0 for black.
Bitmap BitmapOfRow(const Bytes& row, int bpp) {
  // Entry i is grey level i, so a byte of the row can serve both as pixel index and as colour.
  RGBQUAD grays[256];
  for (int i = 0; i < 256; ++i) grays[i] = {BYTE(i), BYTE(i), BYTE(i), 0};
  const auto color = [&](int x, int) {
    return bpp == 8 ? row[x] * 0x010101 : (row[x / 8] >> (7 - x % 8) & 1) * 0xFFFFFF;
  };
  // The width follows from the depth: 330 bytes are 330 pixels at 8 bits and 2640 at 1 bit. Only
  // these two depths are provided for.
  return MakeBitmap(Draw(row.size() * 8 / bpp, 1, color), {bpp}, bpp == 8 ? grays : nullptr);
}

TEST(RasterFormats, WriteTheirHeadersAndSplitRunsAtTheirOwnLimits) {
  // No two neighbours in 1 to 128 are equal, so this stretch has to be stored literally and is one
  // byte longer than PackBits puts in a literal here.
  Bytes counting(128);
  for (int i = 0; i < 128; ++i) counting[i] = static_cast<uint8_t>(i + 1);
  const auto part = [&](int first, int end) {
    return Bytes(counting.begin() + first, counting.begin() + end);
  };
  const Bytes row = Join({Bytes(200, 0xFF), counting, {9, 9}});
  // 200 bytes of 0xFF become runs of 257 - 0x82 = 127 and 257 - 0xB8 = 73. The literal takes 127
  // bytes, and the 128 left over shares a second literal with the two nines. That makes 2 + 2 +
  // 128 + 4 = 136 bytes, the row count expected for PSD and PICT.
  const Bytes pack_bits = Join({{0x82, 0xFF, 0xB8, 0xFF, 126}, part(0, 127), {2, 128, 9, 9}});
  // The comparison runs from `offset` to the end of the file, so closing records are checked as
  // well. The limits differ by format: WPG splits the 200 into 126 + 74 and the 128 into 125 + 3,
  // while MSP and IMG split them into 127 + 73 and 126 + 2. Stored lengths must agree with that:
  // the 146 for WPG is 10 bytes of fields and 136 of records, and the 139 for MSP is its one row.
  const struct {
    int format, bpp;
    size_t offset;
    Bytes rest;
  } cases[] = {
      {FMT_PSD, 8, 12,
       FileBuilder().Big16({1, 0, 1, 0, 330, 8, 1}).Zeros(12).Big16({1, 136}).Add(pack_bits).bytes},
      {FMT_PCT, 8, 2688, Join({{0, 136}, pack_bits, {0, 0xFF}})},
      {FMT_RAS, 1, 4, FileBuilder().Big32({2640, 1, 1, 330, 1, 1, 6}).Big16({255, 255, 255}).Add(row).bytes},
      {FMT_WPG, 1, 24,
       Join({{14, 10, 0, 0, 2, 0, 0, 0, 0, 255, 255, 255, 11, 0xFF, 0, 0x80, 146, 0},
             FileBuilder().Little16({2640, 1, 1, 75, 75}).bytes,
             {0xFE, 0xFF, 0xCA, 0xFF, 125},
             part(0, 125),
             {3, 126, 127, 128, 0x82, 9, 16, 0}})},
      {FMT_MSP, 1, 24,
       Join({{0xB2, 0x3A},
             Bytes(6),
             {139, 0, 0, 127, 0xFF, 0, 73, 0xFF, 126},
             part(0, 126),
             {2, 127, 128, 0, 2, 9}})},
      // A picture of fewer than four lines starts with a record that shows its first line once.
      {FMT_IMG, 1, 0,
       Join({FileBuilder().Big16({1, 8, 1, 1, 85, 85, 2640, 1}).bytes,
             {0, 0, 0xFF, 1, 0xFF, 0xC9, 0x80, 126},
             part(0, 126),
             {0x80, 2, 127, 128, 0, 2, 9}})},
  };
  for (const auto& c : cases) {
    Bitmap bitmap = BitmapOfRow(row, c.bpp);
    const Bytes file = Save(bitmap, c.format);
    // Keeps the iterator arithmetic below inside the file if a writer produces too little.
    ASSERT_GT(file.size(), c.offset);
    EXPECT_EQ(Bytes(file.begin() + c.offset, file.end()), c.rest) << "format " << c.format;
  }
}

// QuickDraw reads a row of fewer than 8 bytes as it stands, and opcodes start on a word.
TEST(RasterFormats, PictStoresRowsShorterThanEightBytesAsTheyAre) {
  // The first of each pair is the row, the second all that follows the colour table. Rows of 3 and
  // 7 bytes get one byte of padding before the closing 0, 0xFF. The row of 8 is packed: 9 bytes
  // follow the count, namely 7 for a literal of eight and the eight bytes.
  const std::pair<Bytes, Bytes> cases[] = {
      {{1, 2, 3}, {1, 2, 3, 0, 0, 0xFF}},
      {{1, 2, 3, 4, 5, 6, 7}, {1, 2, 3, 4, 5, 6, 7, 0, 0, 0xFF}},
      {{1, 2, 3, 4, 5, 6, 7, 8}, {9, 7, 1, 2, 3, 4, 5, 6, 7, 8, 0, 0xFF}},
  };
  constexpr size_t kFirstRow = 2688;  // behind a table of 256 colours
  for (const auto& [row, rest] : cases) {
    Bitmap bitmap = BitmapOfRow(row, 8);
    const Bytes file = Save(bitmap, FMT_PCT);
    ASSERT_GT(file.size(), kFirstRow);
    EXPECT_EQ(Bytes(file.begin() + kFirstRow, file.end()), rest) << row.size();
    Bitmap loaded = Load(file);
    EXPECT_EQ(RowOf(loaded, 0), row);
  }
  // As some writers store them, packed.
  const Bytes packed = Pict(3, 1, 8, 3, {4, 2, 1, 2, 3, 0, 0xFF});
  // Read as it stands, this row would come out as {4, 2, 1}, so the loader has to recognise the
  // packed form in spite of the short row.
  Bitmap loaded = Load(packed);
  EXPECT_EQ(RowOf(loaded, 0), Bytes({1, 2, 3}));
}

TEST(RasterFormats, KeepThePictureWhateverTheOrderOfItsGrays) {
  // The first palette has white before black, and the second starts with a dark grey of 20 instead
  // of black. The entries not listed are zero, hence black.
  const RGBQUAD palettes[][256] = {{{255, 255, 255, 0}, {0, 0, 0, 0}}, {{20, 20, 20, 0}, {255, 255, 255, 0}}};
  const std::pair<int, int> cases[] = {{FMT_PSD, 8}, {FMT_PSD, 1}, {FMT_WPG, 1}, {FMT_MSP, 1}, {FMT_IMG, 1}};
  for (const RGBQUAD* palette : palettes) {
    for (const auto& [format, bpp] : cases) {
      Bitmap bitmap = MakeBitmap(TextPage(21, 5), {bpp}, palette);
      Bitmap loaded = Load(Save(bitmap, format));
      // Compares with the page and not with the bitmap, so a writer that copied the bits without
      // regard to the palette would give a negative here.
      EXPECT_TRUE(SamePicture(PictureOf(loaded), TextPage(21, 5))) << "format " << format << " at " << bpp;
    }
  }
}

// Stands in for pixel data, so that very large pictures can be saved from a bitmap that was only
// initialised. It relies on BytesPerLine being set and on a buffer of at least that size.
int WINAPI BlankRow(BitmapHandle* bitmap, void* buffer, int, int, void*) {
  std::fill_n(static_cast<uint8_t*>(buffer), bitmap->BytesPerLine, 0);
  return SUCCESS;
}

// The limits come from field widths. A PICT row of 8191 pixels takes 4 x 8191 = 32764 bytes, while
// 8192 would reach 0x8000, the bit that marks a pixel map. A PSD row of 65023 bytes that does not
// compress needs 512 literal codes, which gives 65535, the most that its 16-bit count holds; one
// pixel more gives 65536. MacPaint refuses 100 x 100 here, where a callback supplies the rows.
TEST(RasterFormats, SaveUpToTheSizeThatTheirFieldsHold) {
  const std::string path = TempPath("large");
  const struct {
    int format, bpp, width, height, result;
  } cases[] = {
      {FMT_PCT, 24, 8191, 1, SUCCESS},      {FMT_PCT, 24, 8192, 1, ERR_BAD_SIZE},
      {FMT_PCT, 1, 1, 32768, ERR_BAD_SIZE}, {FMT_PSD, 8, 65023, 1, SUCCESS},
      {FMT_PSD, 8, 65024, 1, ERR_BAD_SIZE}, {FMT_MSP, 1, 8, 17000, SUCCESS},
      {FMT_RAS, 1, 65536, 1, ERR_BAD_SIZE}, {FMT_IMG, 1, 16, 4, SUCCESS},
      {FMT_MAC, 1, 100, 100, ERR_BAD_SIZE},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "format " << c.format << ", " << c.width << " x " << c.height);
    Bitmap bitmap;
    ASSERT_EQ(TR_InitBitmap(&bitmap, c.width, c.height, c.bpp), SUCCESS);
    EXPECT_EQ(TR_SaveFile(path.c_str(), &bitmap, c.format, 0, 0, SVF_OPTIMIZED_PALETTE, BlankRow, nullptr),
              c.result);
    if (c.result == SUCCESS) {
      EXPECT_EQ(LoadResult(ReadWholeFile(path)), SUCCESS);
    }
  }
}

TEST(RasterFormats, HaveFunctionsOfTheirOwn) {
  const std::string path = TempPath("own");
  const struct {
    int format;
    // The lambdas add the depth argument that some of the save functions take, so all of them can
    // be called with a path and a bitmap.
    std::function<int(const char*, BitmapHandle*)> save, load;
    decltype(&TR_LoadRASFile) stream;
  } cases[] = {
      {FMT_RAS, [](auto... to) { return TR_SaveRASBitmap(to..., 8); }, TR_LoadRASBitmap, TR_LoadRASFile},
      {FMT_PCT, [](auto... to) { return TR_SavePCTBitmap(to..., 24); }, TR_LoadPCTBitmap, TR_LoadPCTFile},
      {FMT_WPG, [](auto... to) { return TR_SaveWPGBitmap(to..., 4); }, TR_LoadWPGBitmap, TR_LoadWPGFile},
      {FMT_MSP, TR_SaveMSPBitmap, TR_LoadMSPBitmap, TR_LoadMSPFile},
      {FMT_IMG, TR_SaveIMGBitmap, TR_LoadIMGBitmap, TR_LoadIMGFile},
  };
  for (const auto& c : cases) {
    Bitmap bitmap = MakeBitmap(TextPage(24, 6), {1}), loaded, streamed;
    ASSERT_EQ(c.save(path.c_str(), &bitmap), SUCCESS) << c.format;
    ASSERT_EQ(c.load(path.c_str(), &loaded), SUCCESS) << c.format;
    EXPECT_EQ(loaded.Format, c.format);
    // The tolerance of 7 leaves room for small colour differences, as some of these functions save
    // the 1-bit picture at another depth.
    EXPECT_TRUE(SamePicture(PictureOf(loaded), TextPage(24, 6), 7)) << c.format;
    RowLog log;
    EXPECT_EQ(c.stream(path.c_str(), &streamed, RowLog::Callback, 24, &log), SUCCESS) << c.format;
    // The rows were requested at 24 bits, so 24 x 6 pixels of 3 bytes must arrive whatever depth
    // the file has.
    EXPECT_EQ(Join(log.rows).size(), 24u * 6 * 3) << c.format;
    EXPECT_EQ(c.stream(nullptr, &streamed, RowLog::Callback, 24, &log), ERR_OPEN) << c.format;
  }
}

TEST(RasterFormats, MacPaintStretchesACopyToItsPageAndNamesTheFile) {
  const std::string path = TempPath("CAT.MAC");
  const char* name = path.c_str();
  // Stretched from 72 to 576 pixels, each column becomes 8 wide, so the two black ones fill
  // exactly two bytes of a row.
  Bitmap bitmap = MakeBitmap(Draw(72, 2, [](int x, int) { return x < 2 ? 0 : 0xFFFFFF; }), {1});
  const std::function<int()> saves[] = {
      [&] { return TR_SaveMACBitmap(name, &bitmap); },
      [&] { return TR_SaveBitmap(name, &bitmap, FMT_MAC, 0, 0); },
      [&] { return TR_SaveFile(name, &bitmap, FMT_MAC, 1, 0, SVF_OPTIMIZED_PALETTE, nullptr, nullptr); },
  };
  // The name's length, the name and its zeros fill the first 65 bytes, the type and creator
  // follow, and 567 zeros complete 128 + 512 = 640 bytes before the rows. A set bit is black:
  // 0xFF, 0xFF is a run of two black bytes, and 0xBB, 0 is 257 - 187 = 70 white ones.
  FileBuilder expected;
  expected.Big16({7})
      .Text("CAT.MAC")
      .Zeros(56)
      .Text("PNTGMPNT")
      .Zeros(567)
      .Add(Join(Rows(720, {0xFF, 0xFF, 0xBB, 0})));
  for (const auto& save : saves) {
    ASSERT_EQ(save(), SUCCESS);
    EXPECT_EQ(ReadWholeFile(path), expected.bytes);
    // The stretching must not touch the caller's bitmap, which the next save uses again.
    EXPECT_EQ(bitmap.Width, 72);
  }
  Bitmap loaded;
  ASSERT_EQ(TR_LoadMACBitmap(name, &loaded), SUCCESS);
  EXPECT_EQ(RowOf(loaded, 719), Join({{0xFF, 0xFF}, Bytes(70)}));
}

TEST(RasterFormats, MacPaintTakesAPageThatDoesNotCompress) {
  // Each group of three takes four bytes when packed, two for the single 0x12 and two for the pair
  // of 0x34. The row thus grows from 72 to 96 bytes, and the output must have room for more than
  // the plain page.
  const Bytes row = Join(Rows(24, {0x12, 0x34, 0x34}));
  Bitmap bitmap = BitmapOfRow(row, 1);
  const Bytes file = Save(bitmap, FMT_MAC);
  EXPECT_EQ(file.size(), 640u + 96 * 720);
  Bitmap loaded = Load(file);
  // The source has 0 for black and the loaded page has 1, so the bytes come back inverted: 0x12 as
  // 0xED and 0x34 as 0xCB.
  EXPECT_EQ(RowOf(loaded, 719), Join(Rows(24, {0xED, 0xCB, 0xCB})));
}

}  // namespace
}  // namespace truv::test
