// The fax coders against streams spelt out from T.4 and T.6, and a CALS file whose coder cannot start.

#include <random>
#include <set>

#include "formats/fax/decoder.h"
#include "formats/fax/encoder.h"
#include "formats/fax/tables.h"
#include "tests/standin/standin.h"
#include "tests/support/files.h"

namespace truv::test {
namespace {

using enum FaxCoding;
using Rows = std::vector<std::string>;  // '#' is black, '.' white

// Packs '0', '1', '.' and '#'; 'E' is an EOL.
Bytes Pack(const std::string& text) {
  // Rows and code streams share this packing, first symbol in the top bit and the last byte filled
  // with zeros. "0111 10" gives 0x78.
  Bytes bytes;
  int count = 0;
  for (const char symbol : text) {
    if (symbol == ' ') continue;
    for (const char bit : symbol == 'E' ? "000000000001" : std::string(1, symbol)) {
      if (count % 8 == 0) bytes.push_back(0);
      bytes.back() |= (bit == '1' || bit == '#') << (7 - count++ % 8);
    }
  }
  return bytes;
}

Bytes Encode(const FaxParams& params, const Rows& rows) {
  Bytes coded;
  // The encoder hands over its output in pieces, which are joined here.
  const auto append = [](void* target, std::span<const uint8_t> bytes) {
    std::ranges::copy(bytes, std::back_inserter(*static_cast<Bytes*>(target)));
    return SUCCESS;
  };
  FaxEncoder encoder;
  EXPECT_EQ(StartFaxEncode(encoder, params, {append, &coded}), SUCCESS);
  for (const std::string& row : rows) EXPECT_EQ(EncodeFaxRow(encoder, Pack(row).data()), SUCCESS);
  EXPECT_EQ(EndFaxPage(encoder), SUCCESS);
  return coded;
}

// Feeds the decoder one byte at a time. Returns the rows before the first error, and the last result.
std::pair<Rows, int> Decode(const FaxParams& params, const Bytes& coded, size_t height) {
  std::span<const uint8_t> rest = coded;
  // Gives one byte however much room there is, so codes that span bytes must survive between
  // calls. A return of 0 means the end of the data.
  const auto take = [](void* source, std::span<uint8_t> bytes) -> size_t {
    auto& left = *static_cast<std::span<const uint8_t>*>(source);
    if (left.empty()) return 0;
    bytes[0] = left[0];
    left = left.subspan(1);
    return 1;
  };
  FaxDecoder decoder;
  EXPECT_EQ(StartFaxDecode(decoder, params, {take, &rest}), SUCCESS);
  Rows rows;
  // The buffer starts as ones, so bits that the decoder fails to write in the first row show up.
  for (Bytes row(PackedRowBytes(params.width, 1), 0xFF); rows.size() < height;) {
    // The last argument tells the decoder that this is the final row wanted.
    const int result = DecodeFaxRow(decoder, row.data(), rows.size() + 1 == height);
    if (result != SUCCESS) return {rows, result};
    std::string& text = rows.emplace_back();
    for (int x = 0; x < params.width; ++x) text += row[x / 8] & 0x80 >> x % 8 ? '#' : '.';
    // Packing the visible pixels again leaves zeros after them, so stray bits beyond the width
    // make the two differ.
    EXPECT_EQ(Pack(text), row) << "bits beyond the width";
  }
  return {rows, SUCCESS};
}

// Each stream must be what the encoder writes and must decode to the same rows. A row starts with
// a white run, so "##..." opens with white 0. In Modified Huffman each row starts on a new byte,
// and 3000 white is 2560 + 384 + 56. The first flag reverses the bits of each byte, and the second
// adds zeros so that an EOL ends on a byte. In the two-dimensional case the first and fifth rows
// are coded on their own, marked by a 1 after the EOL.
TEST(FaxCoders, WriteAndReadTheCodesOfTheRecommendations) {
  const struct {
    FaxParams params;
    Rows rows;
    const char* bits;
  } cases[] = {
      {{kModifiedHuffman, 5}, {"##...", "....#"}, "00110101 11 1000 00  1011 010"},
      {{kModifiedHuffman, 3000}, {std::string(3000, '.')}, "000000011111 00110111 01011001"},
      {{kModifiedHuffman, 2}, {".."}, "0111"},
      {{kModifiedHuffman, 2, true}, {".."}, "0000 1110"},
      {{kT4OneDimensional, 5}, {"..###"}, "E 0111 10 EEEEEE"},
      {{kT4OneDimensional, 5, false, true}, {"..###"}, "0000E 0111 10 000000E 0000E 0000E 0000E 0000E 0000E"},
      {{kT4TwoDimensional, 2}, Rows(6, ".."), "E1 0111 E01 E01 E01 E1 0111 E01 E1E1E1E1E1E1"},
      {{kT6, 12},
       {".##....#....", "......####..", "###......###"},
       "001 000111 11 001 1011 010 1  0001 010 000011 1  001 00110101 10 0000011 000011 EE"},
  };
  for (const auto& [params, rows, bits] : cases) {
    EXPECT_EQ(Encode(params, rows), Pack(bits)) << bits;
    EXPECT_EQ(Decode(params, Pack(bits), rows.size()), std::pair(rows, SUCCESS)) << bits;
  }
}

// Rows are 8 pixels wide. A damaged T.4 row keeps the pixels before the fault, is filled with
// white, and reading goes on at the next EOL. For "empty runs" the two black runs around a white 0
// must join, since the next row repeats the first with three V0 codes, for the changes at 2, 6 and
// the end. For "long run is dropped", 2 + 8 pixels do not fit and the row stays white.
TEST(FaxCoders, ReadUncompressedModeAndDamagedLines) {
  const struct {
    const char* what;
    FaxCoding coding;
    const char* bits;
    Rows rows;
    int error = SUCCESS;  // of the row after those
  } cases[] = {
      {"uncompressed, then black",
       kT6,
       "0000001111 1 01 00000001 1 1  1 1 1 1 1 1",
       {"#.#.####", "#.#.####"}},
      {"uncompressed, then white", kT6, "0000001111 000001 1 0000001 0 1", {".....#.."}},
      {"EOL in uncompressed", kT4TwoDimensional, "E0 0000001111 01 E1 1110 11", {".#......", "......##"}},
      {"other extension", kT4TwoDimensional, "E0 000010 010 0000001001 E1 10011", {"......#.", "........"}},
      {"junk and fill", kT4OneDimensional, "1101 00000E 1110 11 101 0000E 10011", {"......##", "........"}},
      {"short line", kT4OneDimensional, "E 0111 11 E 1110 11", {"..##....", "......##"}},
      {"bad code", kT4OneDimensional, "E 0111 11 000000001 1011 E 1110 11", {"..##....", "......##"}},
      {"long run is cut", kT4OneDimensional, "E 0111 000000011111 10", {"..######"}},
      {"long run is dropped", kModifiedHuffman, "0111 000101 000000 1110 11", {"........", "......##"}},
      {"empty runs", kT6, "001 0111 11 001 00110101 11 1  1 1 1", {"..####..", "..####.."}},
      {"change left of a0", kT6, "010 0000010 1", {"........"}},
      {"early end of block", kT6, "000010 1 EE", {"......##", "........"}},
      {"short last row", kT4OneDimensional, "E 10011 0E 0111 11", {"........", "..##...."}},
      {"no EOL", kT4OneDimensional, "10011 10011", {}, ERR_FAX_NO_DATA},
      {"no more rows", kT6, "1111 1111", Rows(8, "........"), ERR_FAX_NO_DATA},
      {"EOL in a 2-D row", kT4TwoDimensional, "E1 10011 E0 010 E1 10011", {"........"}, ERR_FAX_EOL_IN_ROW},
      {"bad Modified Huffman", kModifiedHuffman, "10011 000 0111 E", {"........"}, ERR_FAX_BAD_CODE},
  };
  for (const auto& [what, coding, bits, rows, error] : cases) {
    // One row more is asked for where an error is expected, so that the decoder reaches it.
    EXPECT_EQ(Decode({coding, 8}, Pack(bits), rows.size() + (error != SUCCESS)), std::pair(rows, error))
        << what;
  }
}

// The module's tables are read a byte at a time from a start state: the bit where a code begins, plus 8 for a
// black run. The symbols that they give and the state after one are fixed; the states between are not.
TEST(FaxCoders, StateTablesGiveTheSymbolsOfT4) {
  // Fills the tables that the loop reads, and TR_Free1BitTable releases them at the end.
  ASSERT_EQ(TR_Create1BitTable(), SUCCESS);
  // White codes count from 2 and black ones from 106. Lengths 0 to 63 have their own number, then
  // each further 64 adds one, so 1728 is 63 + 27 = 90. After a make-up code the colour stays,
  // while after a final length it changes: white 2 takes four bits and leads to state 4 + 8 only
  // once black is due, which the next state leaves to the caller.
  const struct {
    int machine, state;
    Bytes bytes;
    int symbol, next;
  } cases[] = {
      {fax::kRunMachine, 0, {0x35}, 2 + 0, 0},              // white 0, 00110101
      {fax::kRunMachine, 0, {0x70}, 2 + 2, 4},              // white 2, 0111
      {fax::kRunMachine, 0, {0x4D, 0x80}, 2 + 90, 1},       // white 1728, 010011011
      {fax::kRunMachine, 0, {0x01, 0x00}, 2 + 91, 3},       // 1792, 00000001000
      {fax::kRunMachine, 8, {0x0D, 0xC0}, 106 + 0, 2},      // black 0, 0000110111
      {fax::kRunMachine, 11, {0x18}, 106 + 2, 5},           // black 2 from bit 3, 11
      {fax::kRunMachine, 15, {0x00, 0x80}, 106 + 1, 2},     // black 1 from bit 7, 010
      {fax::kRunMachine, 0, {0x00, 0x80}, 1, 1},            // 8 zeros and a 1
      {fax::kRunMachine, 4, {0x00, 0x00, 0x01}, 210, 0},    // EOL after fill
      {fax::kModeMachine, 0, {0x80}, 6, 1},                 // V0, 1
      {fax::kModeMachine, 5, {0x01}, 2, 0},                 // horizontal, 001
      {fax::kModeMachine, 0, {0x10}, 1, 4},                 // pass, 0001
      {fax::kModeMachine, 0, {0x04}, 3, 7},                 // VL3, 0000010
      {fax::kModeMachine, 0, {0x06}, 9, 7},                 // VR3, 0000011
      {fax::kModeMachine, 0, {0x03, 0xC0}, 10, 2},          // uncompressed, 0000001111
      {fax::kModeMachine, 0, {0x02}, 11, 0},                // another extension, 00000010
      {fax::kModeMachine, 0, {0x00}, 12, 7},                // the zeros of an EOL
      {fax::kUncompressedMachine, 0, {0x08}, 6, 5},         // 4 white, 1 black: 00001
      {fax::kUncompressedMachine, 0, {0x04}, 7, 6},         // 5 white: 000001
      {fax::kUncompressedMachine, 0, {0x00, 0x80}, 10, 1},  // exit after 2 white: 000000001
      {fax::kUncompressedMachine, 0, {0x00, 0x00}, 14, 3},  // 11 zeros
  };
  for (const auto& [machine, start, bytes, symbol, next] : cases) {
    const fax::StateTables tables = fax::g_machines[machine];
    int state = start, found = fax::kNoSymbol;
    for (size_t i = 0; i < bytes.size() && found == fax::kNoSymbol; ++i) {
      // A state has 256 entries, one for each byte value. No symbol means that the code goes on in
      // the next byte.
      found = tables.symbols[256 * state + bytes[i]];
      state = tables.next_states[256 * state + bytes[i]];
    }
    EXPECT_EQ(std::pair(found, state), std::pair(symbol, next)) << machine << ", " << start;
  }
  TR_Free1BitTable();
}

TEST(FaxCoders, KeepRowsOfAnyWidthAndDensity) {
  std::mt19937 random(1);
  // 64 is the first length that needs a make-up code, and 40001 is far more than the longest one,
  // 2560, can cover at once.
  for (const int width : {1, 63, 64, 65, 40001}) {
    Rows rows;
    // The longest run of each row. With 1 the pixels alternate, which gives the most changes, and
    // the last row puts such a pattern below a sparse one.
    for (const unsigned longest : {1, 1, 2, 2, 9, 9, 9000, 1}) {
      std::string& row = rows.emplace_back();
      for (int color = random() % 2; std::ssize(row) < width; color ^= 1) {
        row.append(1 + random() % longest, ".#"[color]);
      }
      // Cuts off what the last run added beyond the width.
      row.resize(width);
    }
    for (const FaxCoding coding : {kModifiedHuffman, kT4OneDimensional, kT4TwoDimensional, kT6}) {
      // Odd widths also use the reversed bit order, so both orders are covered.
      const FaxParams params = {coding, width, width % 2 == 1};
      // Compared as a plain truth, so a failure names the width and coding without printing rows
      // of 40001 pixels.
      EXPECT_TRUE(Decode(params, Encode(params, rows), rows.size()) == std::pair(rows, SUCCESS))
          << width << " wide, coding " << static_cast<int>(coding);
    }
  }
}

// Every other failure to allocate gives ERR_NO_MEMORY, or is got round.
TEST(FaxCoders, ACalsFileAnswersZeroWhenItsCoderCannotStart) {
  Bitmap bitmap = MakeBitmap(TextPage(40, 9), {1});
  const std::string path = TempPath("a.cal");
  WriteWholeFile(path, Save(bitmap, FMT_CALS));
  // Loading comes first, while the file is still whole, because the saves that fail later write to
  // the same path.
  for (const bool saving : {false, true}) {
    std::set<int> results;
    // Fails one allocation after another until a run finishes without reaching the chosen one.
    // That last result is not recorded.
    for (int n = 1;; ++n) {
      Bitmap loaded;
      standin::FailAllocation(n);
      const int result =
          saving ? TR_SaveCALSBitmap(path.c_str(), &bitmap) : TR_LoadCALSBitmap(path.c_str(), &loaded);
      const bool failed = standin::AllocationFailed();
      // Disarmed before the insert, which allocates too.
      standin::FailAllocation(0);
      if (!failed) break;
      results.insert(result);
    }
    // At least one failure must give the 0, and the next check limits the others to the three
    // known answers.
    EXPECT_THAT(results, testing::Contains(0)) << saving;
    EXPECT_THAT(results, testing::Each(testing::AnyOf(SUCCESS, ERR_NO_MEMORY, 0))) << saving;
  }
}

}  // namespace
}  // namespace truv::test
