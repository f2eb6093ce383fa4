// The lossless stream against a model of it that was written apart from the library, from the format's
// description. The model is slow, so the images are small.

#include <random>

#include "tests/codec/streams.h"
#include "tests/support/pictures.h"
#include "tests/support/tools.h"

namespace truv::test {
namespace {

int WINAPI Append(void* bytes, UINT count, void* user) {
  auto& stream = *static_cast<Bytes*>(user);
  stream.insert(stream.end(), static_cast<uint8_t*>(bytes), static_cast<uint8_t*>(bytes) + count);
  return 0;
}

Bytes CompressedStream(BitmapHandle bitmap, const Bytes& pixels, UINT buffer_size) {
  const UINT row_bytes = bitmap.Width * bitmap.BitsPerPixel / 8;
  Bytes buffer(buffer_size), stream;
  EXPECT_EQ(TR_StartCompressData(&bitmap, Append, row_bytes, buffer_size, buffer.data(), 0, nullptr, &stream),
            SUCCESS);
  for (int y = 0; y < bitmap.Height; ++y) EXPECT_EQ(TR_CompressData(&pixels[y * row_bytes]), SUCCESS);
  TR_EndCompressData();
  return stream;
}

// The bytes of a picture, as grey or in the order blue, green, red.
Bytes BytesOf(const Picture& picture, int bpp) {
  Bytes bytes;
  for (const COLORREF color : picture.pixels) {
    if (bpp == 8) {
      bytes.push_back(GetGValue(color));
    } else {
      bytes.insert(bytes.end(), {GetBValue(color), GetGValue(color), GetRValue(color)});
    }
  }
  return bytes;
}

TEST(LosslessModel, AgreesWithAnIndependentModelOnEveryByte) {
  const std::string folder = TempPath("lossless_model");
  ASSERT_TRUE(RunTool("rm -rf " + folder + " && mkdir " + folder));
  int count = 0;
  for (const int bpp : {8, 24}) {
    // Widths about a block of 64 bytes, and heights about a group of 8 rows.
    for (const int width : {1, 2, 5, 17, 64, 65, 130}) {
      for (const int height : {1, 2, 7, 8, 9, 23}) {
        const size_t size = size_t{1} * width * height * bpp / 8;
        std::minstd_rand random(++count);
        Bytes noise(size), sparse(size), solid(size, 0x90), ramp(size);
        for (size_t i = 0; i < size; ++i) {
          noise[i] = random();
          sparse[i] = random() % 9 == 0 ? 0xFF : 0;
          ramp[i] = i / 3 * 5 + random() % 4;
        }
        const Bytes pictures[] = {noise,
                                  sparse,
                                  solid,
                                  ramp,
                                  BytesOf(Photograph(width, height), bpp),
                                  BytesOf(TextPage(width, height, count), bpp)};
        // Two of them for each size, in turn.
        for (const size_t picture : {count % std::size(pictures), (count + 3) % std::size(pictures)}) {
          BitmapHandle bitmap;
          ASSERT_EQ(TR_InitBitmap(&bitmap, width, height, bpp), SUCCESS);
          bitmap.Flags |= bpp == 8 ? BMF_GRAY_PALETTE : 0;
          const std::string name = folder + "/" + std::to_string(count) + "_" + std::to_string(picture);
          const std::string line = std::to_string(width) + " " + std::to_string(height) + " " +
                                   std::to_string(bpp) + " " + std::to_string(bitmap.Order) + "\n";
          Bytes image(line.begin(), line.end());
          image.insert(image.end(), pictures[picture].begin(), pictures[picture].end());
          WriteWholeFile(name + ".image", image);
          WriteWholeFile(name + ".stream", CompressedStream(bitmap, pictures[picture], 1 + count % 7));
        }
      }
    }
  }
  std::string report;
  EXPECT_TRUE(RunTool("python3 tests/codec/models/compare.py lossless " + folder, &report));
  EXPECT_NE(report.find("168 compared, 0 differences"), std::string::npos) << report;
}

}  // namespace
}  // namespace truv::test
