#include "tests/support/files.h"

namespace truv::test {
namespace {

constexpr int kGray = 0, kRgb = 2, kIndexed = 3, kGrayAlpha = 4, kRgbAlpha = 6;

Bytes Chunk(std::string_view name, const Bytes& data) {
  const Bytes body = FileBuilder().Text(name).Add(data).bytes;
  uint32_t crc = ~0u;
  for (const uint8_t byte : body) {
    crc ^= byte;
    for (int bit = 0; bit < 8; ++bit) crc = crc >> 1 ^ (crc & 1 ? 0xEDB88320 : 0);
  }
  return FileBuilder().Big32({std::ssize(data)}).Add(body).Big32({~crc}).bytes;
}

// A zlib stream of one stored block.
Bytes Stored(const Bytes& data) {
  int64_t low = 1, high = 0;
  for (const uint8_t byte : data) low = (low + byte) % 65521, high = (high + low) % 65521;
  const int64_t size = std::ssize(data);
  return FileBuilder().Add({0x78, 0x01, 1}).Little16({size, ~size}).Add(data).Big16({high, low}).bytes;
}

struct Header {
  int width, height;
  uint8_t depth, type, interlace = 0, compression = 0;
};

// Each of the `lines` starts with its filter byte.
Bytes PngFile(const Header& header, const Bytes& lines, const Bytes& chunks = {}) {
  FileBuilder fields;
  fields.Big32({header.width, header.height});
  fields.Add({header.depth, header.type, header.compression, 0, header.interlace});
  FileBuilder file;
  file.Text("\x89PNG\r\n\x1A\n").Add(Chunk("IHDR", fields.bytes)).Add(chunks);
  return file.Add(Chunk("IDAT", Stored(lines))).Add(Chunk("IEND", {})).bytes;
}

TEST(Png, DeliversEveryKindOfSampleAtABitmapDepth) {
  const Bytes palette = FileBuilder()
                            .Add(Chunk("PLTE", {1, 2, 3, 4, 5, 6, 7, 8, 9}))
                            .Add(Chunk("tRNS", {0}))
                            .Add(Chunk("zTXt", {'x', 0, 0, 0xDE, 0xAD}))
                            .bytes;
  const struct {
    uint8_t depth, type;
    Bytes line;
    int bpp;
    Bytes row;
    COLORREF second_pixel;
  } cases[] = {
      {1, kGray, {0, 0x40}, 1, {0x40}, RGB(255, 255, 255)},
      {2, kGray, {0, 0x60}, 8, {85, 170}, RGB(170, 170, 170)},
      {4, kGray, {0, 0x1F}, 4, {0x1F}, RGB(255, 255, 255)},
      {16, kGray, {0, 1, 2, 3, 4}, 8, {1, 3}, RGB(3, 3, 3)},
      {2, kIndexed, {0, 0x60}, 8, {1, 2}, RGB(7, 8, 9)},
      {8, kIndexed, {0, 1, 200}, 8, {1, 200}, RGB(0, 0, 0)},
      {8, kGrayAlpha, {0, 1, 2, 3, 4}, 32, {1, 1, 1, 2, 3, 3, 3, 4}, RGB(3, 3, 3)},
      {16, kRgb, {0, 1, 9, 2, 9, 3, 9, 4, 9, 5, 9, 6, 9}, 24, {1, 2, 3, 4, 5, 6}, RGB(4, 5, 6)},
      {8, kRgbAlpha, {0, 1, 2, 3, 4, 5, 6, 7, 8}, 32, {1, 2, 3, 4, 5, 6, 7, 8}, RGB(5, 6, 7)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "type " << +c.type << ", depth " << +c.depth);
    const Bytes file = PngFile({2, 1, c.depth, c.type}, c.line, c.type == kIndexed ? palette : Bytes{});
    EXPECT_EQ(InfoOf(file).BitsPerPixel, c.bpp);
    Bitmap bitmap = Load(file);
    ASSERT_EQ(bitmap.BitsPerPixel, c.bpp);
    EXPECT_EQ(RowOf(bitmap, 0), c.row);
    EXPECT_EQ(PictureOf(bitmap).at(1, 0), c.second_pixel);
  }
}

TEST(Png, StreamsRowsFromTheTopUntilTheDataOrTheCallbackEndsIt) {
  const std::vector<Bytes> rows = {{1, 2}, {3, 4}, {5, 6}};
  const Bytes plain = PngFile({2, 3, 8, kGray}, {0, 1, 2, 0, 3, 4, 0, 5, 6});
  const struct {
    const char* name;
    Bytes file;
    int result, row_count;
    size_t stop_after = SIZE_MAX;
  } cases[] = {
      {"interlaced", PngFile({2, 3, 8, kGray, 1}, {0, 1, 0, 5, 0, 2, 0, 6, 0, 3, 4}), SUCCESS, 3},
      {"no end chunk", Bytes(plain.begin(), plain.end() - 12), SUCCESS, 3},
      {"cut in the last row", Bytes(plain.begin(), plain.end() - 22), ERR_READ, 2},
      {"a stream of one row", PngFile({2, 3, 8, kGray}, {0, 1, 2}), ERR_READ, 1},
      {"an unknown filter", PngFile({2, 3, 8, kGray}, {0, 1, 2, 9, 3, 4, 0, 5, 6}), ERR_UNKNOWN_FORMAT, 1},
      {"stopped", plain, -77, 2, 2},
  };
  for (const auto& c : cases) {
    RowLog log = {.stop_after = c.stop_after, .stop_value = -77};
    Bitmap bitmap;
    EXPECT_EQ(TR_LoadMemory(c.file.data(), &bitmap, 0, ORDER_ANY, 0, RowLog::Callback, &log, c.file.size()),
              c.result)
        << c.name;
    EXPECT_EQ(log.rows, std::vector(rows.begin(), rows.begin() + c.row_count)) << c.name;
  }
}

TEST(Png, RefusesHeadersThatMakeNoSense) {
  const std::pair<Header, int> cases[] = {
      {{1, 1, 8, 5}, ERR_UNKNOWN_FORMAT},
      {{1, 1, 8, kGray, 0, 1}, ERR_UNKNOWN_FORMAT},
      {{1, 1, 8, kGray, 7}, ERR_UNKNOWN_FORMAT},
      {{1, 1, 8, kIndexed}, ERR_UNKNOWN_FORMAT},
      {{1, 1, 3, kGray}, ERR_BAD_BPP},
      {{INT32_MAX / 8, 1, 8, kGray}, ERR_READ},
      {{1000, INT32_MAX, 8, kGray}, ERR_BAD_SIZE},
  };
  for (const auto& [header, result] : cases) EXPECT_EQ(LoadResult(PngFile(header, {0, 0})), result);
}

TEST(Png, SavedFileEndsWithItsTime) {
  Bitmap bitmap = RandomBitmap(3, 2, {24});
  const Bytes file = Save(bitmap, FMT_PNG);
  EXPECT_EQ(std::string(file.end() - 27, file.end() - 23), "tIME");
  EXPECT_STREQ(InfoOf(file).Compression, "ZIPLIB");
}

}  // namespace
}  // namespace truv::test
