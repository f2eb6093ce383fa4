/*
 * Decodes JPEG data from memory and compares rows, colors, batches and status codes with values
 * worked out by hand or taken from a second decoding. Many inputs are assembled by Stream from
 * quantization tables, Huffman tables and scan bytes, so that a single field can be odd or wrong;
 * the others come from Compress. Decompress collects what the row callback receives, and a few
 * tests call the library directly to preset the bitmap record or to stop early. The callback line
 * count, the custom quantization table and the gray palette mode are global settings, so a test
 * that depends on one sets it first.
 */
#include "tests/codec/jpeg_support.h"

namespace truv::test {
namespace {

// A flat block of value v with step s lies v * s / 8 levels from 128. For Cb 200 and step 2 that
// is 178, 50 above the middle: blue is 128 + 1.772 * 50 = 216, green 128 - 0.344 * 50 = 110. A
// luma of 255 shows as 254, but a value beyond the range clamps to 255, which is odd.
TEST(JpegDecompress, ColorsHaveEvenLevelsAndSaturate) {
  const struct {
    uint8_t step;
    int y, cb, cr;
    COLORREF color;
  } cases[] = {{2, 0, 200, 0, RGB(128, 110, 216)},                                         // Cb is 178
               {2, 0, 0, 200, RGB(198, 92, 128)},     {4, 254, 0, 0, RGB(254, 254, 254)},  // Y is 255
               {5, 254, 0, 0, RGB(255, 255, 255)},    {8, -128, -128, 0, RGB(0, 44, 0)},
               {8, 128, 128, 128, RGB(255, 120, 255)}};
  for (const auto& c : cases) {
    const Stream stream = {.samplings = {0x11, 0x11, 0x11},
                           .tables = Segment(0xDB, QuantTable(0, c.step)),
                           .scan = Join({Flat(c.y), Flat(c.cb), Flat(c.cr)})};
    EXPECT_TRUE(SamePicture(Shown(stream.Build()), Draw(8, 8, [&](int, int) { return c.color; })))
        << "case " << &c - cases;
  }
  // Sampling 1x2 puts two luma blocks in front of Cb and Cr, hence four blocks in the scan. The
  // chroma is that of the first case above, yet green and blue come out as 111 and 217.
  const Stream tall = {.samplings = {0x12, 0x11, 0x11}, .scan = Join({Flat(0), Flat(0), Flat(200), Flat(0)})};
  EXPECT_EQ(Shown(tall.Build()).at(0, 0), RGB(128, 111, 217)) << "1x2 has odd levels too";
}

TEST(JpegDecompress, OdditiesOfOtherWritersAreTolerated) {
  // The two tables differ in their steps, so a decoder that mixes them up or loses one shows other
  // colors.
  const Bytes luma = QuantTable(0, 2), chroma = QuantTable(1, 4);
  const Stream plain = {.samplings = {0x11, 0x11, 0x11},
                        .tables = Segment(0xDB, Join({luma, chroma})),
                        .scan = Join({Flat(130), Flat(-140), Flat(150)})};
  const auto with_tables = [&](const Bytes& tables) {
    Stream stream = plain;
    stream.tables = tables;
    return stream.Build();
  };
  Bytes wrapper = Join({{0x18, 0, 0x9C}, Bytes(60), Text("[JPEGr")}),
        wrapped = with_tables(Join({Segment(0xFE, {}), plain.tables}));
  // A scan header for three components takes 14 bytes: marker 2, length 2, component count 1, two
  // bytes per component and 3 at the end. The comment therefore lands right before the
  // entropy-coded data.
  wrapped.insert(wrapped.begin() + FindSegment(wrapped, 0xDA) + 14, {0xFF, 0xFE, 0, 3, 'x'});

  const std::pair<const char*, Bytes> cases[] = {
      {"table 1 before table 0", with_tables(Join({Segment(0xDB, chroma), Segment(0xDB, luma)}))},
      {"a table outside the length", with_tables(Join({Segment(0xDB, luma), chroma}))},
      {"fill bytes", with_tables(Join({{0xFF, 0xFF}, plain.tables}))},
      {"a thumbnail in front",
       with_tables(Join({Segment(0xE1, Join({Stream().Build(), Bytes(3000)})), plain.tables}))},
      {"a wrapper", Join({Bytes(128, 7), plain.Build()})},
      {"a comment after the scan header", Join({wrapper, wrapped})},
      {"bytes after the end", Join({plain.Build(), Bytes(50, 1)})},
      {"no end marker", Slice(plain.Build(), 0, plain.Build().size() - 2)}};
  // None of these changes touches the coded blocks, so all of the files must show exactly what the
  // plain one shows. The thumbnail is a complete stream inside a segment, which has to be skipped
  // and not decoded.
  for (const auto& [name, file] : cases) EXPECT_TRUE(SamePicture(Shown(file), Shown(plain.Build()))) << name;

  // In a scan with one component a unit is a single block, whatever sampling the frame header
  // declares. One block therefore fills the 8 x 8 picture, and its last pixel is 128 + 200 * 2 / 8
  // = 178.
  EXPECT_EQ(Shown(Stream{.samplings = {0x22}, .scan = Flat(200)}.Build()).at(7, 7), RGB(178, 178, 178));
}

TEST(JpegDecompress, MarkersInTheScanRestartIt) {
  const Bytes quant = Stream().tables, restart = {0xFF, 0xD0}, up = Flat(160);  // by 40 levels
  // A restart sets the prediction back to 0, so the next raised block is at 168 again instead of
  // climbing on to 208. With an interval of 2 the six blocks are 168, 208, 168 and 208, 168, 208.
  // In the second case a zero block takes 2 bytes, so 2 + 14 blocks precede the first marker, and
  // the 17th block follows it directly. An unexpected marker leaves the rest of its block row at
  // 128 and continues with the next row.
  const struct {
    const char* name;
    Stream stream;
    Bytes levels;  // of the last three blocks of the first row, and the first of the second
  } cases[] = {
      {"declared",
       {24,
        16,
        {0x11},
        Join({quant, Segment(0xDD, {0, 2})}),
        Join({up, up, restart, up, up, {0xFF}, restart, up, up})},
       {168, 208, 168, 208}},
      {"implied by stray bytes after a comment",
       {136,
        16,
        {0x11},
        Join({quant, Segment(0xFE, {}), {1, 2}}),
        Join({up, up, Bytes(28), restart, up, Bytes(30), restart, Bytes(4)})},
       {208, 208, 168, 168}},
      {"unexpected", {24, 16, {0x11}, quant, Join({up, restart, up, up, up})}, {168, 128, 128, 168}}};
  for (const auto& [name, stream, levels] : cases) {
    const Decoded decoded = Decompress(stream.Build(), stream.width, 16, {8});
    ASSERT_EQ(decoded.result, SUCCESS) << name;
    const Bytes& row = decoded.rows[0];
    // Blocks are 8 pixels wide, so -24, -16 and -8 are the left edges of the last three. Row 8 is
    // the first of the second block row.
    EXPECT_EQ((Bytes{row.end()[-24], row.end()[-16], row.end()[-8], decoded.rows[8][0]}), levels) << name;
  }
}

TEST(JpegDecompress, WhatCannotBeDecodedIsRefused) {
  const Bytes good = Stream{.samplings = {0x11, 0x11, 0x11}, .scan = Bytes(6)}.Build();
  // The offset counts from the 0xFF of the marker. In the frame header 7 and 8 are the width, 11
  // the luma sampling, 12 its table number and 14 the sampling of the second component. The
  // segment is looked up in the intact file and the byte changed in a copy, so the cases do not
  // affect one another.
  const auto changed = [&](int marker, int offset, uint8_t value) {
    Bytes file = good;
    file[FindSegment(good, marker) + offset] = value;
    return file;
  };
  // Changing 0xC4 to 0xE5 turns the Huffman segment into an application segment, which is skipped,
  // so no table gets defined. The table with too many codes claims three codes of 1 bit, where two
  // are possible. In the Adobe segment the last byte is the color transform, and 0 there means
  // RGB.
  const std::tuple<const char*, Bytes, int> cases[] = {
      {"progressive", changed(0xC0, 1, 0xC2), ERR_UNKNOWN_FORMAT},
      {"no width", changed(0xC0, 8, 0), ERR_UNKNOWN_FORMAT},
      {"four components", Stream{.samplings = Bytes(4, 0x11)}.Build(), ERR_UNKNOWN_FORMAT},
      {"3x1", changed(0xC0, 11, 0x31), ERR_CODEC_SAMPLING},
      {"chroma with two blocks", changed(0xC0, 14, 0x21), ERR_CODEC_SAMPLING},
      {"an undefined table", changed(0xC0, 12, 3), ERR_CODEC_QUANT_TABLE},
      {"an impossible table", changed(0xC0, 12, 4), ERR_UNKNOWN_FORMAT},
      {"16-bit steps", changed(0xDB, 4, 0x10), ERR_UNKNOWN_FORMAT},
      {"too many symbols", changed(0xC4, 20, 255), ERR_UNKNOWN_FORMAT},
      {"no Huffman tables", changed(0xC4, 1, 0xE5), ERR_CODEC_DC_TABLE},
      {"more codes than fit",
       Join({Slice(good, 0, FindSegment(good, 0xC0)), Segment(0xC4, Join({{0x11, 3}, Bytes(18)})),
             Slice(good, FindSegment(good, 0xC0), 99)}),
       ERR_CODEC_AC_TABLE},
      {"a scan for each component", changed(0xDA, 4, 1), ERR_UNKNOWN_FORMAT},
      {"a short scan header", Slice(good, 0, FindSegment(good, 0xDA) + 6), ERR_CODEC_SEGMENT_LENGTH},
      {"RGB", Join({{0xFF, 0xD8}, Segment(0xEE, Join({Text("Adobe"), Bytes(7)})), Slice(good, 2, 999)}),
       ERR_UNKNOWN_FORMAT}};
  for (const auto& [name, file, result] : cases) {
    const Decoded decoded = Decompress(file, 8, 8);
    EXPECT_EQ(decoded.result, result) << name;
    // A refusal has to come before the callback sees a row.
    EXPECT_TRUE(decoded.rows.empty()) << name;
  }
  FileInfoRecord info;
  // A start marker and a segment of length 4 look like a JPEG, but after the segment's two data
  // bytes comes a 7 where the next marker should be.
  const Bytes lookalike = Join({Bytes(40, 7), {0xFF, 0xD8, 0xFF, 0xE0, 0, 4}, Bytes(40, 7)});
  EXPECT_EQ(TR_FileInfoMemory(lookalike.data(), &info, static_cast<LONG>(lookalike.size())),
            ERR_UNKNOWN_FORMAT);
}

// Some writers leave frequencies out with a step of 0. Compressing with one stays refused.
TEST(JpegDecompress, AStepOfZeroLeavesItsFrequencyOut) {
  // With steps of 16 a gray of 100 is coded without loss: (100 - 128) * 8 / 16 = -14. Any
  // difference found later therefore comes from the changed table.
  std::vector<int> steps(64, 16);
  TR_LoadCustomQTable(steps.data());
  const Picture flat = Draw(16, 16, [](int, int) { return RGB(100, 100, 100); });
  const Bytes files[] = {Compress(flat, CMP_OWN, 0), Compress(flat, CMP_JFIF_1X1, 10),
                         Compress(flat, CMP_TIFJ_1X1, 10)};
  steps[5] = 0;
  TR_LoadCustomQTable(steps.data());  // which only a file of our own takes
  for (Bytes file : files) {
    const Bytes stored(64, 16);
    // A file that stores its table contains 64 bytes of 16 in a row, and its copy is patched at
    // the place that matches steps[5]. Where nothing is found, the table loaded above supplies the
    // 0.
    const auto table = std::ranges::search(file, stored);
    if (!table.empty()) table[5] = 0;
    EXPECT_TRUE(SamePicture(Shown(file), flat)) << file.size() << " bytes";
  }
  // The custom table applies to the whole process, so later tests would otherwise compress with
  // it.
  TR_LoadCustomQTable(nullptr);
}

// Corrupt data can carry a coefficient past the end of its block, up to place 78. It is still written in the
// block: from 64 on onto places 0..13 of the coded order, at 78 onto 63. Zeros that run past the end write
// nothing.
TEST(JpegDecompress, ARunPastTheEndOfABlockStaysInsideIt) {
  // After the DC value, code 1 stands for 16 zeros and code 2 for 15 zeros and a value of 4 bits.
  const Bytes huffman =
      Segment(0xC4, Join({EightBitCodes(0x00, {0, 8}), EightBitCodes(0x10, {0x00, 0xF0, 0xF4})}));
  // The DC code 1 announces 8 bits, and 160 * 2 / 8 gives 40 levels. Coefficients start at place
  // 1, so three runs of 16 lead to 49.
  const Bytes up_by_40 = {1, 160}, to_49 = {1, 1, 1};
  // From 49, 15 zeros lead to 64, where the value 15 replaces the DC value: 128 + 3 = 131. In the
  // other case 16 zeros lead to 65 and store nothing, so the block stays at 128 + 40 = 168.
  const std::tuple<const char*, Bytes, uint8_t> cases[] = {
      {"15 at 64, in place of the DC value", Join({up_by_40, to_49, {2, 0xF0}}), 131},  // 15 x 2 / 8 levels
      {"zeros to 65", Join({up_by_40, to_49, {1}}), 168}};
  for (const auto& [name, scan, level] : cases) {
    const Decoded decoded = Decompress(Stream{.scan = scan, .huffman = huffman}.Build(), 8, 8, {8});
    ASSERT_EQ(decoded.result, SUCCESS) << name;
    EXPECT_EQ(decoded.rows, std::vector(8, Bytes(8, level))) << name;
  }
}

// A DC code of 16 bits and its value of 11 take 27 bits, more than a 32-bit word holds from bit 6 of a
// byte on. Blocks of 3 bits in front move them to every place in a byte. The first long value takes the
// prediction to -1024 (a block too dark to show), the second back up to 27: with a step of 8, 27 levels
// above the middle, and a lost bit of either value would show there.
TEST(JpegDecompress, LongCodesWithLongValuesDecodeAtEveryBitPosition) {
  // An index is the code length less one. Codes are assigned in order of length, so after the
  // 1-bit code 0 the 16-bit code is a 1 followed by fifteen zeros.
  Bytes dc_counts(16), ac_counts(16);
  dc_counts[0] = dc_counts[15] = 1;  // codes 0 and 1000000000000000
  ac_counts[1] = 1;                  // 00 ends a block
  const Bytes huffman = Segment(0xC4, Join({{0x00}, dc_counts, {0, 11}, {0x10}, ac_counts, {0x00}}));
  // Blocks of 3 bits start the long code at bit 0, 3, 6, 1, 4, 7, 2 and 5 of a byte, which is all
  // eight positions.
  for (int zeros = 0; zeros < 8; ++zeros) {
    std::string bits;
    for (int i = 0; i < zeros; ++i) bits += "0 00 ";
    // An 11-bit value that begins with 0 is negative, less 2047: 1023 - 2047 = -1024. The second
    // begins with 1 and is taken as it stands, 1024 + 27 = 1051.
    bits += "1000000000000000 01111111111 00 1000000000000000 10000011011 00";  // -1024, +1051
    Bytes scan;
    for (const uint8_t byte : PackedBits(bits)) {
      scan.push_back(byte);
      // In a scan 0xFF introduces a marker, so a data byte of that value must be followed by 0.
      if (byte == 0xFF) scan.push_back(0);
    }
    const int width = 8 * (zeros + 2);
    const Stream stream = {.width = static_cast<uint8_t>(width),
                           .tables = Segment(0xDB, QuantTable(0, 8)),
                           .scan = scan,
                           .huffman = huffman};
    const Decoded decoded = Decompress(stream.Build(), width, 8, {8});
    ASSERT_EQ(decoded.result, SUCCESS) << zeros;
    for (const Bytes& row : decoded.rows) {
      // The blocks in front must stay at 128, and the last must be 128 + 27 = 155. The block
      // between them is too dark to show and is not compared.
      ASSERT_EQ(Slice(row, 0, 8 * zeros), Bytes(8 * zeros, 128)) << zeros << " blocks in front";
      ASSERT_EQ(Slice(row, width - 8, 8), Bytes(8, 155)) << zeros << " blocks in front";
    }
  }
}

TEST(JpegDecompress, DataThatEndsEarlyGivesTheWholeRowsAndAnError) {
  // A batch of up to 100 rows would hold the whole picture, so the rows finished before the data
  // end must still be handed over when the error occurs.
  TR_SetCallbackLine(100);
  for (const int type : {CMP_OWN, CMP_JFIF_1X1, CMP_TIFJ_1X1}) {
    const Bytes file = Compress(Photograph(24, 32), type, 2);
    const Decoded whole = Decompress(file, 24, 32),
                  cut = Decompress(Slice(file, 0, file.size() - 30), 24, 32);
    EXPECT_EQ(cut.result, ERR_CODEC_EOF);
    // The missing 30 bytes spoil the last 8 rows. The 24 above them must equal those of the full
    // decoding.
    EXPECT_EQ(cut.rows, std::vector(whole.rows.begin(), whole.rows.begin() + 24));
  }
}

TEST(JpegDecompress, TilesAreJoined) {
  const auto little = [](std::initializer_list<size_t> values) {
    Bytes bytes;
    for (const size_t value : values) {
      bytes = Join({bytes, {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8), 0, 0}});
    }
    return bytes;
  };
  // A file with one piece has one offset and one byte count, 8 bytes, between the fixed part and
  // the scan. Four tiles need 4 offsets and 4 counts of 4 bytes, 32 in all.
  constexpr size_t kTileArrays = 1194, kScan = kTileArrays + 8, kFirstTile = kTileArrays + 32;
  const Picture picture = Photograph(24, 20);
  std::vector<Bytes> tiles;
  for (int i = 0; i < 4; ++i) {
    // Four tiles of 16 x 16 cover 32 x 32, more than the picture's 24 x 20. Beyond its edge the
    // last column and row repeat, which matters for the blocks holding rows 16 to 19: they must
    // match those of the file compressed in one piece.
    const Picture tile = Draw(16, 16, [&](int x, int y) {
      return picture.at(std::min(i % 2 * 16 + x, 23), std::min(i / 2 * 16 + y, 19));
    });
    tiles.push_back(Slice(Compress(tile, CMP_TIFJ_1X1, 10), kScan, 9999));
  }
  const Bytes whole = Compress(picture, CMP_TIFJ_1X1, 10);
  const size_t a = tiles[0].size(), b = tiles[1].size(), c = tiles[2].size(), d = tiles[3].size();
  // The tiles are stored in the order 0, 3, 1, 2, while the arrays list them as 0, 1, 2, 3. A
  // decoder that reads straight on instead of using the offsets swaps parts of the picture.
  Bytes file = Join({Slice(whole, 0, kTileArrays),
                     little({kFirstTile, kFirstTile + a + d, kFirstTile + a + d + b, kFirstTile + a}),
                     little({a, b, c, d}), tiles[0], tiles[3], tiles[1], tiles[2]});
  // The value field of an entry is at 10 + 12 * index + 8. Just the low 16 bits of a value are
  // written, which is enough for the sizes and offsets here.
  const auto set_entry = [&](int index, size_t value) {
    std::ranges::copy(little({value}), file.begin() + 18 + 12 * index);
  };
  set_entry(11, 16);
  set_entry(12, 16);
  // The byte counts follow the four offsets, 16 bytes further on.
  set_entry(14, kTileArrays + 16);
  EXPECT_EQ(Decompress(file, 24, 20).rows, Decompress(whole, 24, 20).rows);

  set_entry(11, 12);
  EXPECT_EQ(Decompress(file, 24, 20).result, ERR_CODEC_NO_TILE_HEIGHT);
  // Entry 11 still holds the bad 12, so the different error shows that this entry is judged before
  // the tile size.
  set_entry(15, 1);
  EXPECT_EQ(Decompress(file, 24, 20).result, ERR_UNKNOWN_FORMAT) << "a JPEGProc as other programs write it";
}

// ---- The rows that the callback gets ----

TEST(JpegDecompress, RowsHaveTheDepthOrderAndAlignmentAskedFor) {
  const Bytes file =
      Stream{3, 2, {0x11, 0x11, 0x11}, Stream().tables, Join({Flat(0), Flat(200), Flat(0)})}.Build();
  // The color is the 128, 110, 216 of a Cb at 178. Rows asked for with 16 bits arrive with 3 bytes
  // a pixel, and 9 bytes are padded to 12 by the alignment of 4. An 8-bit pixel holds 3 bits of
  // red, 3 of green and 2 of blue: red 128 - 8 = 120 gives 011, while 136 and 140 give 100.
  const std::pair<DecodeOptions, Bytes> cases[] = {
      {{24, ORDER_RGB}, {128, 110, 216, 128, 110, 216, 128, 110, 216}},
      {{16, ORDER_BGR, 4}, {216, 110, 128, 216, 110, 128, 216, 110, 128, 0, 0, 0}},
      {{32, ORDER_BGR}, {216, 110, 128, 0, 216, 110, 128, 0, 216, 110, 128, 0}},
      // The matrix adds 8, -8 and 12 in its second row.
      {{8, ORDER_BGR, 4}, {0b100'011'11, 0b011'011'11, 0b100'011'11, 0}}};
  for (const auto& [options, second_row] : cases) {
    const Decoded decoded = Decompress(file, 3, 2, options);
    ASSERT_EQ(decoded.result, SUCCESS);
    EXPECT_EQ(decoded.rows.at(1), second_row) << options.bpp;
    EXPECT_EQ((decoded.bitmap.Flags & BMF_FIXED_PALETTE) != 0, options.bpp == 8);
  }
  EXPECT_EQ(Decompress(file, 3, 2, {1}).result, ERR_BAD_BPP);
  EXPECT_EQ(Decompress(file, 3, 2, {24, ORDER_ANY}).result, ERR_INVALID_PARAMETER);
  EXPECT_EQ(Decompress(file, 3, 2, {24, ORDER_RGB, -1}).result, ERR_INVALID_PARAMETER);
  EXPECT_EQ(Decompress(file, 0, 2).result, ERR_INVALID_PARAMETER);
}

TEST(JpegDecompress, GraysGetTheRampOrTheFixedPalette) {
  const Bytes file = Stream{.scan = Flat(200)}.Build();
  // Both modes set the gray flag. The ramp reproduces the level 178 exactly, while the fixed
  // palette has so few levels that up to 80 is allowed. The last round leaves the global setting
  // off.
  for (const bool fixed : {true, false}) {
    TR_SetGrayFixedPalette(fixed);
    Bitmap bitmap;
    ASSERT_EQ(TR_DecompressBitmapMemory(file.data(), &bitmap, 8, static_cast<LONG>(file.size())), SUCCESS);
    EXPECT_EQ(bitmap.Flags & (BMF_FIXED_PALETTE | BMF_GRAY_PALETTE),
              UINT(fixed ? BMF_FIXED_PALETTE | BMF_GRAY_PALETTE : BMF_GRAY_PALETTE));
    EXPECT_TRUE(SamePicture(PictureOf(bitmap), Shown(file), fixed ? 80 : 0));
  }
}

// The record is filled beforehand with values that neither the file nor the decoder would supply,
// so a field that was left alone can be told from one that was written. At 24 bits the origin, the
// resolution and the header depth are replaced; at 8 bits they survive.
TEST(JpegDecompress, ColorsDitheredTo8BitsChangeOnlyThePaletteFlagsAndViewOfTheRecord) {
  Bitmap source = MakeBitmap(Gradient(8, 8));
  source.XResolution = 300;
  source.YResolution = 72;
  const Bytes file = Compress(std::move(source), CMP_JFIF_1X1, 10).bytes;
  for (const int bpp : {8, 24}) {
    Decoded decoded;
    BitmapHandle& bitmap = decoded.bitmap;
    TR_InitBitmap(&bitmap, 8, 8, bpp);
    bitmap.Order = ORDER_BGR;
    bitmap.ViewPerspective = VIEW_TOP_DOWN;
    bitmap.Flags |= BMF_GRAY_PALETTE;
    bitmap.OriginX = 3;
    bitmap.OriginY = 4;
    bitmap.XResolution = bitmap.YResolution = 96;
    bitmap.InfoHeader.biBitCount = 32;
    // The callback works on rows of 8 pixels, which take 8 bytes at 8 bits and 24 bytes at 24.
    decoded.stride = bpp == 8 ? 8 : 24;
    ASSERT_EQ(TR_DecompressMemory(file.data(), &bitmap, RecordRows, bpp, &decoded, 0,
                                  static_cast<LONG>(file.size())),
              SUCCESS);
    EXPECT_EQ(bitmap.ViewPerspective, VIEW_BOTTOM_UP);
    if (bpp == 8) {
      EXPECT_EQ(bitmap.Flags & (BMF_FIXED_PALETTE | BMF_GRAY_PALETTE), UINT{BMF_FIXED_PALETTE});
      EXPECT_EQ(std::tuple(bitmap.OriginX, bitmap.OriginY, bitmap.XResolution, bitmap.YResolution,
                           int{bitmap.InfoHeader.biBitCount}),
                std::tuple(3, 4, 96, 96, 32));
    } else {
      EXPECT_EQ(std::tuple(bitmap.OriginX, bitmap.OriginY, bitmap.XResolution, bitmap.YResolution,
                           int{bitmap.InfoHeader.biBitCount}),
                std::tuple(0, 0, 300, 72, 24));
    }
  }
}

// The decoder must hand back the callback's own number, not one of its error codes.
int WINAPI Stop(BitmapHandle*, void*, int, void*) { return -777; }

TEST(JpegDecompress, BatchesFollowTheCallbackLineSetting) {
  // With 2x1 sampling a unit is 8 rows high, and a limit of 5 splits it into 5 + 3. A limit of 18
  // takes two whole units, 16 rows, because a third would make 24. Enlarged rows fill batches up
  // to the limit. Half-height data yield 16 rows a unit and are not split, even with a limit of 5.
  const struct {
    int type, quality, lines, height;
    std::vector<int> batches;
  } cases[] = {{CMP_JFIF_2X1, 10, 5, 20, {5, 3, 5, 3, 4}},
               {CMP_JFIF_2X1, 10, 18, 20, {16, 4}},
               {CMP_JFIF_2X2, 10, INT_MAX, 20, {20}},
               {CMP_JFIF_2X1, 10, 18, 40, {18, 18, 4}},  // enlarged
               {CMP_OWN, 150, 5, 20, {16, 4}}};          // half height
  for (const auto& c : cases) {
    EXPECT_EQ(TR_SetCallbackLine(c.lines), c.lines);
    EXPECT_EQ(Decompress(Compress(Gradient(8, 20), c.type, c.quality), 8, c.height).batches, c.batches);
  }
  EXPECT_EQ(TR_SetCallbackLine(0), ERR_INVALID_PARAMETER);

  Decoded loaded;
  const Bytes file = Compress(Gradient(8, 70), CMP_JFIF_1X1, 10);
  EXPECT_EQ(TR_LoadMemory(file.data(), &loaded.bitmap, 0, ORDER_BGR, 0, RecordRows, &loaded,
                          static_cast<LONG>(file.size())),
            SUCCESS);
  // The setting is still 5 from the last case, but loading delivers rows in batches of up to 32.
  EXPECT_EQ(loaded.batches, (std::vector{32, 32, 6}));
  EXPECT_EQ(
      TR_DecompressMemory(file.data(), &loaded.bitmap, Stop, 24, nullptr, 0, static_cast<LONG>(file.size())),
      -777);
}

// Keeps the first batch before stopping. A positive result such as 9 ends the decoding just as a
// negative one does.
int WINAPI RecordThenStop(BitmapHandle* bitmap, void* rows, int count, void* user) {
  RecordRows(bitmap, rows, count, user);
  return 9;
}

// Rows that reached the callback can still be shown once it stops the decoding or the data end: the record
// keeps their palette until it is freed.
TEST(JpegDecompress, RowsThatTheCallbackHadKeepTheirPalette) {
  // Batches of 8 out of 40 rows ensure that the callback can stop long before the end.
  TR_SetCallbackLine(8);
  const Bytes file = Compress(GrayBitmap(Photograph(16, 40)), CMP_JFIF_1X1, 2).bytes;
  std::vector<COLORREF> ramp;
  for (int i = 0; i < 256; ++i) ramp.push_back(RGB(i, i, i));
  for (const bool stopped : {true, false}) {
    Decoded decoded;
    TR_InitBitmap(&decoded.bitmap, 16, 40, 8);
    decoded.stride = 16;
    const Bytes& input = stopped ? file : Slice(file, 0, file.size() - 30);
    const DecodeRowCallback callback = stopped ? RecordThenStop : RecordRows;
    EXPECT_EQ(TR_DecompressMemory(input.data(), &decoded.bitmap, callback, 8, &decoded, 0,
                                  static_cast<LONG>(input.size())),
              stopped ? 9 : ERR_CODEC_EOF);
    // This proves that decoding really ended midway. Without it, the palette check could pass on a
    // complete picture or on none.
    EXPECT_TRUE(!decoded.rows.empty() && decoded.rows.size() < 40u) << decoded.rows.size() << " rows";
    EXPECT_EQ(PaletteColors(decoded.bitmap), ramp) << (stopped ? "stopped" : "cut");
  }
}

TEST(JpegDecompress, ResizingRepeatsAndDropsPixels) {
  const Bytes file = Compress(GrayBitmap(Photograph(20, 18)), CMP_JFIF_1X1, 2).bytes;
  const Decoded full = Decompress(file, 20, 18, {8});
  // Halving keeps the even pixels.
  for (const auto& [width, height] : {std::pair(10, 9), {40, 9}, {10, 54}, {20 * 260, 18}}) {
    std::vector<Bytes> expected(height, Bytes(width));
    for (int y = 0; y < height; ++y) {
      // Integer division picks the source pixel: at width 10, x = 3 takes column 3 * 20 / 10 = 6.
      for (int x = 0; x < width; ++x) expected[y][x] = full.rows[y * 18 / height][x * 20 / width];
    }
    EXPECT_EQ(Decompress(file, width, height, {8}).rows, expected) << width << " x " << height;
  }
  // These heights are no simple ratio of 18, so just the number of rows delivered is checked.
  for (const int height : {1, 7, 17, 19, 301}) {
    EXPECT_EQ(std::ssize(Decompress(file, 13, height).rows), height);
  }
}

TEST(JpegDecompress, HalfHeightRowsAreInterpolatedWithinAnMcuRow) {
  // Of 21 rows, 10 are stored, and doubling them gives 20.
  const Picture picture = Gradient(9, 21);
  const Bytes file = Compress(picture, CMP_OWN, 101);
  EXPECT_LT(MeanDifference(Shown(file), Gradient(9, 20)), 3);
  const std::vector<Bytes> rows = Decompress(file, 9, 20).rows;
  ASSERT_EQ(rows.size(), 20u);
  for (int y = 1; y < 20; y += 2) {
    // An odd row is the average of its neighbors, rounded down. Eight stored rows make 16, so row
    // 15 has no lower neighbor in its unit and row 19 none in the picture. Both repeat the row
    // above, since (a + a) / 2 is a.
    const Bytes& below = y == 15 || y == 19 ? rows[y - 1] : rows[y + 1];
    for (size_t i = 0; i < below.size(); ++i) ASSERT_EQ(rows[y][i], (rows[y - 1][i] + below[i]) / 2) << y;
  }
}

// ---- Identifying and loading ----

TEST(JpegDecompress, FilesAreIdentifiedAndDescribed) {
  Bitmap source = MakeBitmap(Gradient(9, 21));
  source.XResolution = 300;
  source.YResolution = 72;
  const Bytes own = Compress(std::move(source), CMP_OWN, 150).bytes,
              jfif = Compress(std::move(source), CMP_JFIF_2X2, 10).bytes;
  // The last 12 bytes are a trailer: four little-endian 16-bit numbers and the text. 44 + 1 * 256
  // is the resolution 300, and the third number, 5, must come back as Extra1.
  const Bytes other_trailer =
      Join({Slice(own, 0, own.size() - 12), {44, 1, 72, 0, 5, 0, 6, 0}, Text("TRUV")});
  // The file information gives a resolution of 0 for the JFIF file, although loading it below
  // yields 300 by 72. The height of 20 is that of the half-height file.
  const std::tuple<Bytes, int, std::string, int, int, int> cases[] = {
      {own, FMT_CMP, "TRUV", 20, 300, 0},
      {other_trailer, FMT_CMP, "TRUV", 20, 300, 5},
      {jfif, FMT_JFIF, "JPEG", 21, 0, 0}};
  for (const auto& [file, format, compression, height, x_resolution, extra] : cases) {
    FileInfoRecord info;
    ASSERT_EQ(TR_FileInfoMemory(file.data(), &info, static_cast<LONG>(file.size())), SUCCESS);
    EXPECT_EQ(std::tuple(info.Format, std::string(info.Compression), info.Width, info.Height,
                         info.BitsPerPixel, info.ViewPerspective, info.XResolution, info.Extra1),
              std::tuple(format, compression, 9, height, 24, VIEW_BOTTOM_UP, x_resolution, extra));

    Bitmap loaded;
    ASSERT_EQ(Load(file, loaded, 8), SUCCESS);
    EXPECT_EQ(std::tuple(loaded.Format, loaded.XResolution, loaded.YResolution), std::tuple(format, 300, 72));
    EXPECT_FALSE(loaded.Flags & BMF_GRAY_PALETTE);
    EXPECT_EQ(RowOf(loaded, 5), Decompress(file, 9, height, {8}).rows.at(5));
  }
}

TEST(JpegDecompress, ABitmapIsMadeToFitWhateverItHeld) {
  const Bytes file = Compress(Gradient(13, 18), CMP_JFIF_1X1, 2);
  const std::string path = TempPath("fit.jpg");
  WriteWholeFile(path, file);
  // One bitmap has the wrong size, the other the right size but the wrong depth, view and color
  // order, so neither can be filled as it is.
  Bitmap from_file = MakeBitmap(Gradient(3, 3)),
         from_memory = MakeBitmap(Gradient(13, 18), {1, VIEW_BOTTOM_UP, ORDER_RGB});
  // From a file the bitmap takes memory, or fails where bitmaps can only go to disk.
  Bitmap probe;
  // The answer depends on the machine, so both outcomes are accepted below, each with its own
  // status and flags.
  const bool in_memory =
      TR_CreateBitmap(&probe, STORAGE_MEMORY, 1, 1, 24, ORDER_BGR, nullptr, VIEW_TOP_DOWN) == SUCCESS;
  // Asking for 24 bits twice covers a bitmap that already fits. Four levels of blue lie 85 apart,
  // which explains the tolerance at 8 bits.
  for (const auto& [bpp, tolerance] : {std::pair(8, 85), {16, 7}, {24, 0}, {24, 0}}) {
    ASSERT_EQ(TR_DecompressBitmapMemory(file.data(), &from_memory, bpp, static_cast<LONG>(file.size())),
              SUCCESS);
    EXPECT_EQ(int{from_memory.InfoHeader.biBitCount}, bpp);
    EXPECT_TRUE(SamePicture(PictureOf(from_memory), Shown(file), tolerance));
    ASSERT_EQ(TR_DecompressBitmap(path.c_str(), &from_file, bpp), in_memory ? SUCCESS : ERR_NO_MEMORY);
    // Where no memory can be had, the old 3 x 3 bitmap is gone too, and neither flag is set.
    EXPECT_EQ(from_file.Flags & (BMF_ALLOCATED | BMF_DISK), UINT(in_memory ? BMF_ALLOCATED : 0));
    if (!in_memory) continue;
    EXPECT_EQ(from_file.BitsPerPixel, bpp);
    EXPECT_TRUE(SamePicture(PictureOf(from_file), PictureOf(from_memory)));
  }
  // The rectangle includes its edges, so 18 rows and 13 columns end at 17 and 12.
  EXPECT_EQ(std::pair(from_memory.DisplayRect.top, from_memory.DisplayRect.right),
            std::pair(LONG{17}, LONG{12}));
  EXPECT_EQ(TR_DecompressBitmap(path.c_str(), &from_file, 32), ERR_BAD_BPP);
  EXPECT_EQ(TR_DecompressBitmapMemory(file.data(), &from_memory, 24, static_cast<LONG>(file.size() - 20)),
            ERR_CODEC_EOF);
  // After data that end early the bitmap is released, so the caller does not keep a partly filled
  // picture.
  EXPECT_FALSE(from_memory.Flags & BMF_ALLOCATED);
}

}  // namespace
}  // namespace truv::test
