// The engine alone, for the many images and the long streams that files would make slow.

#include <gtest/gtest.h>

#include "codec/bilevel/decoder.h"
#include "codec/bilevel/encoder.h"
#include "tests/codec/streams.h"
#include "tests/support/tools.h"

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

// Calls `take(y, row, was_rebuilt)` with each row as the decoder gives it, and stops at a failure.
template <class Take>
int DecodeRows(const BilevelImage& image, std::span<const uint8_t> stream, Take take) {
  const auto next_byte = [](void* source) {
    auto& bytes = *static_cast<decltype(stream)*>(source);
    return bytes.empty() ? -1 : std::exchange(bytes, bytes.subspan(1))[0];
  };
  BilevelDecoder decoder;
  EXPECT_EQ(StartBilevelDecoder(decoder, image, {next_byte, &stream}), SUCCESS);
  for (int y = 0; y < image.height; ++y) {
    Bytes row(PackedRowBytes(image.width, 1));
    TRY(DecodeBilevelRow(decoder, row.data()));
    if (!take(y, row, decoder.below_is_ready)) return ERR_READ;
  }
  return SUCCESS;
}

testing::AssertionResult StaysInStep(const BitRows& rows, int mode, const Coded& coded) {
  const BilevelImage image = {static_cast<int>(rows[0].size()), static_cast<int>(rows.size()), mode};
  int row_out_of_step = -1;
  const auto is_in_step = [&](int y, const Bytes& row, bool was_rebuilt) {
    if (was_rebuilt || row == (mode == kExactMode ? PackBitRow(rows[y]) : coded.references[y])) return true;
    row_out_of_step = y;
    return false;
  };
  if (DecodeRows(image, coded.stream, is_in_step) == SUCCESS) return testing::AssertionSuccess();
  return testing::AssertionFailure() << (row_out_of_step < 0 ? "a failure before row " : "row ")
                                     << row_out_of_step << " of " << image.width << " x " << image.height
                                     << ", mode " << mode;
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

// Black marks on white, one to a bit.
BitRows TextRows(int width, int height, unsigned seed) {
  const Picture page = TextPage(width, height, seed);
  BitRows rows(height, Bytes(width));
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) rows[y][x] = page.at(x, y) != RGB(255, 255, 255);
  }
  return rows;
}

Bytes WithLine(const std::string& line, const Bytes& bytes) {
  Bytes file(line.begin(), line.end());
  file.push_back('\n');
  file.insert(file.end(), bytes.begin(), bytes.end());
  return file;
}

// The model in tests/codec/models was written apart from the library, from the format's description.
TEST(BilevelEngine, AgreesWithAnIndependentModelOnEveryBit) {
  const std::string folder = TempPath("bilevel_model");
  ASSERT_TRUE(RunTool("rm -rf " + folder + " && mkdir " + folder));
  unsigned seed = 0;
  // Widths at either side of a byte, of the columns that the lossy rules leave alone, and of a padded row.
  for (const int width : {1, 3, 8, 9, 20, 24, 31, 32, 39, 41, 63, 64, 100, 333}) {
    for (const int height : {1, 2, 3, 5, 8, 31}) {
      ++seed;
      const BitRows pictures[] = {Blots(width, height, 3, seed), Blots(width, height, 12, seed),
                                  BitNoise(width, height, seed), TextRows(width, height, seed),
                                  BitRows(height, Bytes(width, 0))};
      for (size_t picture = 0; picture < std::size(pictures); ++picture) {
        const BitRows& rows = pictures[picture];
        Bytes packed;
        for (const Bytes& row : rows) std::ranges::copy(PackBitRow(row), std::back_inserter(packed));
        for (int mode = kExactMode; mode <= kLastMode; ++mode) {
          const BilevelImage image = {width, height, mode};
          const Coded coded = Encode(image, rows);
          Bytes decoded;
          const auto keep = [&](int, const Bytes& row, bool) {
            std::ranges::copy(row, std::back_inserter(decoded));
            return true;
          };
          ASSERT_EQ(DecodeRows(image, coded.stream, keep), SUCCESS);
          const std::string name = folder + "/" + std::to_string(seed) + "_" + std::to_string(picture) + "_" +
                                   std::to_string(mode);
          const std::string line =
              std::to_string(width) + " " + std::to_string(height) + " " + std::to_string(mode);
          WriteWholeFile(name + ".rows", WithLine(line, packed));
          WriteWholeFile(name + ".stream", coded.stream);
          WriteWholeFile(name + ".decoded", decoded);
        }
      }
    }
  }
  std::string report;
  EXPECT_TRUE(RunTool("python3 tests/codec/models/compare.py bilevel " + folder, &report));
  EXPECT_NE(report.find("1680 compared, 0 differences"), std::string::npos) << report;
}

TEST(BilevelEngine, StreamLongEnoughToRebuildATreeKeepsItsBytes) {
  const BitRows rows = BitNoise(1000, 700, 1);
  const Coded coded = Encode({1000, 700}, rows);
  EXPECT_EQ(Fingerprint(coded.stream), 0xE413CA69u);
  EXPECT_TRUE(StaysInStep(rows, kExactMode, coded));
}

}  // namespace
}  // namespace truv::test
