/*
 * Pixels are compressed into memory and read back, and the result is held against the input,
 * against pinned fingerprints or against a stream worked out by hand. A Stream keeps the written
 * bytes and hands itself to the codec as the callbacks' user pointer, so it must outlive the run.
 * Compress and Decompress go through the start, the row calls and the end. The row and end calls
 * name no stream: they act on the run started last, which is why each run is closed before the
 * next test.
 */
#include <algorithm>
#include <random>

#include "tests/codec/streams.h"
#include "tests/support/pictures.h"

namespace truv::test {
namespace {

// The header as the stream made by hand shows it: 4 bytes of magic, width at 4, height at 8, depth
// at 12 and the size of the user data at 16, least byte first. User data follows at 28, before the
// compressed bytes.
constexpr int kHeaderSize = 28;

BitmapHandle Describe(int width, int height, int bpp) {
  BitmapHandle bitmap;
  EXPECT_EQ(TR_InitBitmap(&bitmap, width, height, bpp), SUCCESS);
  // Without this flag an 8-bit bitmap is refused with ERR_BAD_BPP, as RefusesUnusableStarts
  // checks.
  if (bpp == 8) bitmap.Flags |= BMF_GRAY_PALETTE;
  return bitmap;
}

// Rows are packed without padding: 37 pixels of 24 bits take 111 bytes. The division rounds down,
// so 4 pixels of 1 bit give 0.
UINT RowBytes(const BitmapHandle& bitmap) { return bitmap.Width * bitmap.BitsPerPixel / 8; }

// Both ends of a stream in memory. The callbacks answer 0, which must not stop anything.
struct Stream {
  static int WINAPI Write(void* data, UINT count, void* user) {
    Stream& stream = *static_cast<Stream*>(user);
    stream.bytes.insert(stream.bytes.end(), static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + count);
    stream.writes.push_back(count);
    return 0;
  }

  static int WINAPI Read(void* data, UINT count, void* user) {
    Stream& stream = *static_cast<Stream*>(user);
    // At the end of the stream less than asked for is copied, down to nothing, and the codec is
    // not told. The position never passes the size, so the subtraction cannot wrap.
    count = std::min<size_t>(count, stream.bytes.size() - stream.position);
    std::copy_n(stream.bytes.data() + stream.position, count, static_cast<uint8_t*>(data));
    stream.position += count;
    return 0;
  }

  int StartWriting(BitmapHandle bitmap, UINT bytes_per_call, const Bytes& user_data = {}) {
    return TR_StartCompressData(&bitmap, Write, bytes_per_call, buffer.size(), buffer.data(),
                                user_data.size(), user_data.data(), this);
  }

  int StartReading(BitmapHandle& bitmap, UINT bytes_per_call, UINT* size = nullptr,
                   void* user_data = nullptr) {
    // Reading begins at the first byte again, so one stream can be opened many times.
    position = 0;
    return TR_StartDecompressData(&bitmap, Read, buffer.size(), buffer.data(), bytes_per_call, size,
                                  user_data, this);
  }

  // Holds only compressed bytes if the stream was written without user data; otherwise that data
  // comes first.
  Bytes Body() const { return {bytes.begin() + kHeaderSize, bytes.end()}; }

  Bytes buffer = Bytes(100);
  Bytes bytes;
  std::vector<UINT> writes;
  size_t position = 0;
};

void Compress(Stream& stream, const BitmapHandle& bitmap, const Bytes& pixels, int rows_per_call = 1,
              const Bytes& user_data = {}) {
  const UINT step = rows_per_call * RowBytes(bitmap);
  ASSERT_EQ(stream.StartWriting(bitmap, step, user_data), SUCCESS);
  // The last call may have fewer rows left than a step: 393 rows in fives end with 3. Only a
  // pointer is passed, so the codec has to stop at the image's height by itself.
  for (size_t at = 0; at < pixels.size(); at += step) ASSERT_EQ(TR_CompressData(&pixels[at]), SUCCESS);
  TR_EndCompressData();
}

// Nothing after a failure.
Bytes Decompress(Stream& stream, BitmapHandle bitmap, int rows_per_call = 1) {
  const UINT step = rows_per_call * RowBytes(bitmap);
  Bytes pixels(bitmap.Height * RowBytes(bitmap));
  // A failed start skips the loop but still reaches the end call. The bitmap is a copy, so
  // whatever the start writes into it is lost to the caller.
  int result = stream.StartReading(bitmap, step);
  for (size_t at = 0; at < pixels.size() && result == SUCCESS; at += step) {
    result = TR_DecompressData(&pixels[at]);
  }
  TR_EndDecompressData();
  if (result == SUCCESS) return pixels;
  EXPECT_EQ(result, ERR_READ);
  return {};
}

// Noise, a curve, specks on black, a repeating ramp and noise again, changing every `stretch` bytes.
Bytes Medley(int count, int stretch, unsigned seed = 1) {
  std::minstd_rand random(seed);
  Bytes bytes(count);
  // 64 bits are needed for the square below: at 58,949 it is about 3.5 billion, too much for an
  // int.
  for (int64_t i = 0; i < count; ++i) {
    // The seed also picks the first pattern: 1 begins with noise, 2 with the curve, 3 with the
    // specks, 4 with the ramp. Remainders 0 and 4 both fall to the default, noise.
    switch ((i / stretch + seed - 1) % 5) {
      case 1: bytes[i] = i * i / 97 + random() % 3; break;
      case 2: bytes[i] = random() % 50 == 0 ? 64 : 0; break;
      case 3: bytes[i] = i % 37 * 4; break;
      default: bytes[i] = random();
    }
  }
  return bytes;
}

TEST(Lossless, WritesTheStreamWorkedOutByHand) {
  // One black pixel is the block 0100 00100 (shift 8), 100 (order 0), 1 (no low bits), 1 (zero): the literals
  // 0x42 and 0x4C. They narrow the interval to 113852..114109 and then to 103877..104006.
  BitmapHandle bitmap = Describe(1, 1, 8);
  bitmap.Order = ORDER_BGR;
  Stream stream = {.buffer = Bytes(16)};
  // The 14 bits of the block are filled up with two zeros to give the two literals. Header, user
  // data and body make 28 + 2 + 3 = 33 bytes, which a buffer of 16 hands over as 16, 16 and 1.
  Compress(stream, bitmap, {0}, 1, {'h', 'i'});
  EXPECT_EQ(stream.bytes, (Bytes{'K', 'Z', 'R', 'W', 1, 0, 0, 0, 1, 0, 0, 0,   8,   0,    0,    0,   2,
                                 0,   0,   0,   0,   0, 0, 0, 1, 0, 0, 0, 'h', 'i', 0xDE, 0xCB, 0x00}));
  EXPECT_EQ(stream.writes, (std::vector<UINT>{16, 16, 1}));
}

// Long enough for the window to wrap and for the model to halve its counts.
TEST(Lossless, LongStreamsKeepTheirBytes) {
  // The same 58,950 bytes serve as 393 grey rows and as 131 rows in colour, both 150 pixels wide.
  const Bytes pixels = Medley(150 * 393, 5000);
  for (const auto& [bpp, fingerprint] : {std::pair{8, 0x0E76283Au}, {24, 0xC62769E1u}}) {
    const BitmapHandle bitmap = Describe(150, 393 * 8 / bpp, bpp);
    Stream stream;
    Compress(stream, bitmap, pixels, 5);
    EXPECT_EQ(Fingerprint(stream.Body()), fingerprint) << bpp;
    EXPECT_TRUE(Decompress(stream, bitmap, 11) == pixels) << bpp;
  }
}

// A short last group of planes and a short last block; long matches of one level; a single column; three rows
// that each fill one block.
TEST(Lossless, KeepsItsBytesAtTheEdgesOfGroupsAndBlocks) {
  const struct {
    int bpp, width, height;
    Bytes pixels;
    uint32_t fingerprint;
    size_t size;
  } kCases[] = {
      {24, 37, 13, Medley(37 * 13 * 3, 100, 3), 0xBDBEFC8F, 1249},
      {8, 300, 40, Bytes(300 * 40, 200), 0xD573A5DE, 28},
      {24, 1, 9, Medley(27, 27, 2), 0x752F0E16, 13},
      {8, 64, 3, Medley(192, 64, 4), 0xC5956F37, 170},
  };
  for (const auto& [bpp, width, height, pixels, fingerprint, size] : kCases) {
    const BitmapHandle bitmap = Describe(width, height, bpp);
    // Smaller than the header, so even that crosses several buffers.
    Stream stream = {.buffer = Bytes(7)};
    // All rows go in with one call and come out one by one below; the grouping of calls must not
    // show in the stream.
    Compress(stream, bitmap, pixels, height);
    EXPECT_EQ(stream.Body().size(), size) << width << " x " << height << " x " << bpp;
    EXPECT_EQ(Fingerprint(stream.Body()), fingerprint) << width << " x " << height << " x " << bpp;
    EXPECT_TRUE(Decompress(stream, bitmap, 1) == pixels) << width << " x " << height << " x " << bpp;
  }
}

TEST(Lossless, RestoresEverySmallSizeThroughAnyBuffer) {
  unsigned seed = 0;
  for (const int bpp : {8, 24}) {
    for (const int width : {1, 2, 3, 7, 8, 21, 22, 63, 64, 65}) {
      for (int height = 1; height <= 17; ++height) {
        const BitmapHandle bitmap = Describe(width, height, bpp);
        const Bytes pixels = Medley(height * RowBytes(bitmap), 300, ++seed);
        // Buffers of 1, 10, 19 and 28 bytes in turn, the last just as long as the header. The rows
        // per call vary too and may exceed the height, as with 2 rows for an image of 1.
        Stream stream = {.buffer = Bytes(1 + seed % 4 * 9)};
        Compress(stream, bitmap, pixels, 1 + seed % 3);
        ASSERT_EQ(Decompress(stream, bitmap, 1 + seed % 11), pixels)
            << width << " x " << height << " x " << bpp;
      }
    }
  }
}

TEST(Lossless, SolidImagesShrinkToAlmostNothing) {
  const BitmapHandle bitmap = Describe(200, 200, 24);
  for (const uint8_t level : {0, 128, 255}) {
    const Bytes pixels(200 * 200 * 3, level);
    Stream stream;
    Compress(stream, bitmap, pixels);
    EXPECT_LT(stream.bytes.size(), 400u);
    EXPECT_TRUE(Decompress(stream, bitmap) == pixels) << int{level};
  }
}

TEST(Lossless, CarriesUserDataAndColorOrder) {
  // The target is copied before the order changes, so ORDER_RGB can only reach it from the stream.
  BitmapHandle source = Describe(4, 3, 24), target = source;
  source.Order = ORDER_RGB;
  const Bytes pixels = Medley(36, 36), note = Medley(250, 250, 6);
  Stream stream;
  Compress(stream, source, pixels, 1, note);
  EXPECT_EQ(Decompress(stream, target), pixels) << "with the user data skipped";

  Bytes received(note.size());
  UINT size = 0;
  // Called directly and not through Decompress, which would read into a copy and lose the order.
  ASSERT_EQ(stream.StartReading(target, 12, &size, received.data()), SUCCESS);
  EXPECT_EQ(size, note.size());
  EXPECT_EQ(received, note);
  EXPECT_EQ(target.Order, ORDER_RGB);
  TR_EndDecompressData();
}

TEST(Lossless, IsIdentifiedButNotLoaded) {
  Stream stream;
  Compress(stream, Describe(5, 3, 24), Bytes(45), 1, Bytes(7));
  const std::string path = TempPath("stream.bin");
  WriteWholeFile(path, stream.bytes);
  FileInfoRecord info;
  ASSERT_EQ(TR_FileInfo(path.c_str(), &info), SUCCESS);
  // The reported header size includes the 7 bytes of user data.
  EXPECT_EQ(std::tuple(info.Format, info.Width, info.Height, info.BitsPerPixel, info.Order, info.HeaderSize),
            std::tuple(FMT_LOSSLESS_STREAM, 5, 3, 24, ORDER_BGR, kHeaderSize + 7));
  EXPECT_STREQ(info.Compression, "TRUV NOLOSS");
  Bitmap bitmap;
  EXPECT_EQ(TR_LoadBitmap(path.c_str(), &bitmap, 0, ORDER_ANY), ERR_NOT_SUPPORTED);

  stream.bytes[4] = 0;  // the width
  WriteWholeFile(path, stream.bytes);
  EXPECT_EQ(TR_FileInfo(path.c_str(), &info), ERR_UNKNOWN_FORMAT);
}

TEST(Lossless, RefusesUnusableStarts) {
  BitmapHandle colored = Describe(4, 4, 8);
  colored.Flags = 0;
  Stream stream, no_buffer = {.buffer = {}};
  EXPECT_EQ(stream.StartWriting(colored, 4), ERR_BAD_BPP);
  EXPECT_EQ(stream.StartWriting(Describe(4, 4, 32), 16), ERR_BAD_BPP);
  // A row has 12 bytes here, and 16 is no whole number of rows.
  EXPECT_EQ(stream.StartWriting(Describe(4, 4, 24), 16), ERR_INVALID_PARAMETER);
  EXPECT_EQ(stream.StartWriting(Describe(4, 4, 24), 0), ERR_INVALID_PARAMETER);
  EXPECT_EQ(stream.StartWriting(Describe(0, 4, 24), 12), ERR_INVALID_PARAMETER);
  EXPECT_EQ(no_buffer.StartWriting(Describe(4, 4, 24), 12), ERR_INVALID_PARAMETER);

  Compress(stream, Describe(4, 4, 8), Bytes(16));
  // 12 bytes are whole rows for the first three, of 2, 4 and 12 bytes, so it is the mismatch with
  // the header that refuses them.
  for (BitmapHandle other : {Describe(2, 4, 8), Describe(4, 5, 8), Describe(4, 4, 24), Describe(4, 4, 1)}) {
    EXPECT_EQ(stream.StartReading(other, 12), ERR_READ);
  }
  EXPECT_EQ(stream.StartReading(colored, 5), ERR_INVALID_PARAMETER);
  for (const int at : {0, 19}) {  // the magic, and 2 GB of user data
    // Flipping the same bit twice restores the stream for the next round.
    stream.bytes[at] ^= 0x80;
    EXPECT_EQ(stream.StartReading(colored, 4), ERR_READ);
    stream.bytes[at] ^= 0x80;
  }
}

TEST(Lossless, RowsNeedARunningStreamAndEndWithTheImage) {
  Bytes row(4);
  Stream stream;
  EXPECT_EQ(TR_DecompressData(row.data()), ERR_CODEC_NOT_STARTED);
  ASSERT_EQ(stream.StartWriting(Describe(4, 9, 8), 4), SUCCESS);
  ASSERT_EQ(stream.StartWriting(Describe(4, 1, 8), 4), SUCCESS);  // abandons the first
  EXPECT_EQ(TR_CompressData(nullptr), ERR_INVALID_PARAMETER);
  EXPECT_EQ(TR_CompressData(row.data()), SUCCESS);
  EXPECT_EQ(TR_CompressData(row.data()), SUCCESS);
  // The one write came with the image's only row. The abandoned run wrote nothing, and the surplus
  // row was accepted without adding anything.
  EXPECT_EQ(stream.writes.size(), 1u);
  TR_EndCompressData();
  EXPECT_EQ(TR_CompressData(row.data()), ERR_CODEC_NOT_STARTED);
}

TEST(Lossless, DamagedStreamsEndInAnErrorAtWorst) {
  const BitmapHandle bitmap = Describe(30, 20, 24);
  Stream sound;
  Compress(sound, bitmap, Medley(1800, 300));
  std::minstd_rand random(1);
  for (int i = 0; i < 100; ++i) {
    Stream stream = sound;
    // Only the body is hit, and the flipped bit moves from 0 to 7 with the rounds. The generator's
    // fixed seed makes each failure repeatable.
    stream.bytes[kHeaderSize + random() % (stream.bytes.size() - kHeaderSize)] ^= 1 << i % 8;
    // Wrong pixels are acceptable; Decompress itself fails the test on a result other than SUCCESS
    // or ERR_READ.
    Decompress(stream, bitmap);
  }
  // Nothing but 1-bits decodes to an endless run of zeros, which is no Rice code.
  std::fill(sound.bytes.begin() + kHeaderSize, sound.bytes.end(), 0xFF);
  EXPECT_TRUE(Decompress(sound, bitmap).empty());
}

}  // namespace
}  // namespace truv::test
