// The engine alone, for the many images and the long streams that files would make slow.

#include <gtest/gtest.h>

#include "codec/bilevel/decoder.h"
#include "codec/bilevel/encoder.h"
#include "tests/codec/streams.h"

namespace truv::test {
namespace {

using namespace bilevel;

struct Coded {
  Bytes stream;
  std::vector<Bytes> references;  // for each row, the one that the encoder went on from
};

Coded Encode(const BilevelImage& image, const BitRows& rows) {
  BilevelEncoder encoder;
  EXPECT_EQ(StartBilevelEncoder(encoder, image), SUCCESS);
  Coded coded;
  const auto keep = [&](Row row) {
    Bytes pixels(image.width);
    for (int x = 0; x < image.width; ++x) pixels[x] = row[x];
    coded.references.push_back(PackBitRow(pixels));
  };
  for (int y = 0; y < image.height; ++y) {
    EXPECT_EQ(EncodeBilevelRow(encoder, PackBitRow(rows[y]).data()), SUCCESS);
    // The encoder is a row behind, and catches up on the last.
    if (y > 0) keep(y + 1 < image.height ? encoder.rows.above : encoder.rows.current);
  }
  keep(encoder.rows.above);
  std::ranges::copy(TakeBytes(encoder.events.out), std::back_inserter(coded.stream));
  return coded;
}

testing::AssertionResult StaysInStep(const BitRows& rows, int mode, const Coded& coded) {
  const BilevelImage image = {static_cast<int>(rows[0].size()), static_cast<int>(rows.size()), mode};
  std::span<const uint8_t> rest = coded.stream;
  const auto next_byte = [](void* source) {
    auto& bytes = *static_cast<decltype(rest)*>(source);
    return bytes.empty() ? -1 : std::exchange(bytes, bytes.subspan(1))[0];
  };
  BilevelDecoder decoder;
  EXPECT_EQ(StartBilevelDecoder(decoder, image, {next_byte, &rest}), SUCCESS);
  for (int y = 0; y < image.height; ++y) {
    Bytes row(coded.references[y].size());
    const int result = DecodeBilevelRow(decoder, row.data());
    const bool was_rebuilt = decoder.below_is_ready;
    if (result != SUCCESS ||
        (!was_rebuilt && row != (mode == kExactMode ? PackBitRow(rows[y]) : coded.references[y]))) {
      return testing::AssertionFailure()
             << "row " << y << " of " << image.width << " x " << image.height << ", mode " << mode;
    }
  }
  return testing::AssertionSuccess();
}

TEST(BilevelEngine, DecoderStaysInStepAtEverySmallSize) {
  unsigned seed = 0;
  for (int width = 1; width <= 70; ++width) {
    for (const int height : {1, 2, 3, 4, 5, 6, 9, 40}) {
      seed += 1000;
      for (const BitRows& rows :
           {Blots(width, height, 1, seed), Blots(width, height, 2, seed), Blots(width, height, 9, seed),
            BitNoise(width, height, seed), BitRows(height, Bytes(width, 0))}) {
        for (int mode = kExactMode; mode <= kLastMode; ++mode) {
          ASSERT_TRUE(StaysInStep(rows, mode, Encode({width, height, mode}, rows))) << "seed " << seed;
        }
      }
    }
  }
}

// Rows that repeat make V0 runs of every length, and pair flags that wait behind a single event.
TEST(BilevelEngine, DecoderStaysInStepOverRepeatedRows) {
  for (int height = 1; height <= 140; ++height) {
    for (const int drift : {0, 1}) {
      BitRows rows(height, Bytes(200, 1));
      for (int y = 0; y < height; ++y) std::fill(rows[y].begin() + 10 + drift * y, rows[y].end(), 0);
      for (int mode = kExactMode; mode <= kLastMode; ++mode) {
        ASSERT_TRUE(StaysInStep(rows, mode, Encode({200, height, mode}, rows))) << "drift " << drift;
      }
    }
  }
}

// Every pair of a narrow image rebuilt, and an odd last row; cleaning and simplifying in each lossy mode;
// noise that leaves few rows as they were; and many changes between rows in the exact mode.
TEST(BilevelEngine, EveryModeKeepsItsBytesAtOtherSizes) {
  const struct {
    BitRows rows;
    int mode;
    uint32_t fingerprint;
    size_t size;
  } kCases[] = {
      {Blots(24, 9, 4, 7), 2, 0x2740848F, 11},     {Blots(77, 16, 20, 5), 1, 0x4CA94D79, 91},
      {BitNoise(45, 6, 9), 2, 0x06F3F7BE, 32},     {Blots(45, 30, 8, 11), 3, 0xDEB96AB2, 76},
      {Blots(150, 40, 30, 2), 0, 0xEC73E87B, 471},
  };
  for (const auto& [rows, mode, fingerprint, size] : kCases) {
    const BilevelImage image = {static_cast<int>(rows[0].size()), static_cast<int>(rows.size()), mode};
    const Coded coded = Encode(image, rows);
    EXPECT_EQ(coded.stream.size(), size) << image.width << " x " << image.height << ", mode " << mode;
    EXPECT_EQ(Fingerprint(coded.stream), fingerprint)
        << image.width << " x " << image.height << ", mode " << mode;
    EXPECT_TRUE(StaysInStep(rows, mode, coded));
  }
}

TEST(BilevelEngine, StreamLongEnoughToRebuildATreeKeepsItsBytes) {
  const BitRows rows = BitNoise(1000, 700, 1);
  const Coded coded = Encode({1000, 700}, rows);
  EXPECT_EQ(Fingerprint(coded.stream), 0xE413CA69u);
  EXPECT_TRUE(StaysInStep(rows, kExactMode, coded));
}

}  // namespace
}  // namespace truv::test
