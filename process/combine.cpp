// Raster operations between two rectangles: bitwise, by a truth table, or arithmetic.

#include "kernel/bit_run.h"

namespace truv {
namespace {

// Bit 2 s + d of a truth table is the result for source bit s and destination bit d.
constexpr int kSourceTable = 0b1100, kDestinationTable = 0b1010, kAllOnes = 0b1111;

// The operation sits in bits 8 to 11, above the source treatment in bits 0 to 3 and the
// destination treatment in bits 4 to 7. The result treatment starts at bit 12.
constexpr UINT kOperationMask = 0x0F00;

// `table` already includes the three treatments, so the treatments matter again only when
// `arithmetic` is set.
struct Combination {
  int operation;                    // CB_OP_ value
  int source, destination, result;  // each a treatment, numbered like the CB_SRC_ values
  int table;                        // the bitwise counterpart of it all
  bool arithmetic;
};

// Applies a treatment to a truth table instead of to pixels: NOT turns the source table 0b1100
// into 0b0011, and the constants ignore the table.
int Treat(int table, int treatment) {
  switch (treatment) {
    case CB_SRC_NOT: return table ^ kAllOnes;
    case CB_SRC_0: return 0;
    case CB_SRC_1: return kAllOnes;
    default: return table;
  }
}

// What an operation amounts to when each operand is a single bit. CB_OP_SUBSRC gives 0b1010 &
// 0b0011 = 0b0010, set only where d is 1 and s is 0. CB_OP_ADD, CB_OP_AVG and CB_OP_MAX fall to
// the default, an OR.
int BitwiseCounterpart(int operation, int d, int s) {
  switch (operation) {
    case CB_OP_AND:
    case CB_OP_MUL:
    case CB_OP_MIN: return d & s;
    case CB_OP_XOR: return d ^ s;
    case CB_OP_SUBSRC: return d & ~s;
    case CB_OP_SUBDST: return s & ~d;
    case CB_OP_DIVSRC: return d;
    case CB_OP_DIVDST: return s;
    default: return d | s;
  }
}

// Compares the half of the table for s = 1 with the half for s = 0. For AND, 0b1000, they are 0b10
// and 0b00, so the source matters; for 0b1010 they are equal.
bool DependsOnSource(int table) { return table >> 2 != (table & 0b0011); }
// The same test for d: the shift lays the entries for d = 1, bits 1 and 3, over those for d = 0,
// bits 0 and 2.
bool DependsOnDestination(int table) { return (table >> 1 & 0b0101) != (table & 0b0101); }

int DecodeCombineFlags(UINT flags, bool one_bit, Combination& how) {
  how.operation = flags & kOperationMask;
  how.source = flags & 15;
  how.destination = flags >> 4 & 15;
  // Not masked, so that stray bits above the result's field make it too large and the check below
  // refuses them.
  how.result = flags >> 12;
  if (how.operation > CB_OP_MAX || std::max({how.source, how.destination, how.result}) > CB_SRC_1) {
    return ERR_INVALID_PARAMETER;
  }
  const int d = Treat(kDestinationTable, how.destination), s = Treat(kSourceTable, how.source);
  how.table = Treat(BitwiseCounterpart(how.operation, d, s), how.result);

  // The counterpart of a division names the dividend alone.
  const bool divides = how.operation == CB_OP_DIVSRC || how.operation == CB_OP_DIVDST;
  const int operands = DependsOnSource(how.table) + DependsOnDestination(how.table);
  // Apart from division, arithmetic is used only if both operands still matter. With CB_SRC_0 as
  // the source, CB_OP_ADD has the table 0b1010 | 0 = 0b1010, which depends on one operand, so the
  // bitwise path handles it. One-bit pixels take that path too.
  how.arithmetic = !one_bit && how.operation >= CB_OP_ADD && operands == (divides ? 1 : 2);
  return SUCCESS;
}

// Spreads each table entry over a byte and so handles eight bits at once. For XOR, 0b0110, only_d
// and only_s are 0xFF, which leaves (s & ~d) | (~s & d). If the table does not depend on the
// source, the contents of `s` have no effect.
void CombineBits(int table, uint8_t* d, const uint8_t* s, size_t count) {
  const auto mask = [&](int bit) -> uint8_t { return table >> bit & 1 ? 0xFF : 0; };
  const uint8_t neither = mask(0), only_d = mask(1), only_s = mask(2), both = mask(3);
  for (size_t i = 0; i < count; ++i) {
    d[i] = (s[i] & ((d[i] & both) | (~d[i] & only_s))) | (~s[i] & ((d[i] & only_d) | (~d[i] & neither)));
  }
}

// Applies `calculate(d, s)` to each field of `Bits` bits.
template <int Bits, class Calculate>
void CombineFields(uint8_t* d, const uint8_t* s, size_t bytes, Calculate calculate) {
  // Five-bit fields lie three to a 16-bit word, at shifts 0, 5 and 10. The word's top bit belongs
  // to no field and comes out as 0.
  constexpr int kWordBits = Bits == 5 ? 16 : 8, kMax = (1 << Bits) - 1;
  for (size_t i = 0; i < bytes / (kWordBits / 8); ++i) {
    const int d_word = GetValue<kWordBits>(d, i), s_word = GetValue<kWordBits>(s, i);
    uint32_t word = 0;
    for (int shift = 0; shift + Bits <= kWordBits; shift += Bits) {
      word |= calculate(d_word >> shift & kMax, s_word >> shift & kMax) << shift;
    }
    PutValue<kWordBits>(d, i, word);
  }
}

// Treats kMax as one, so products and quotients stay on the field's scale: with 8 bits, 128 times
// 128 gives 16384 / 255 = 64.
template <int Bits>
void CalculateFields(int operation, uint8_t* destination, const uint8_t* source, size_t bytes) {
  static constexpr int kMax = (1 << Bits) - 1;
  // 100 over 200 gives 100 * 255 / 200 = 127. Dividing by zero gives kMax, even for zero over
  // zero.
  static constexpr auto divide = [](int a, int b) { return b == 0 ? kMax : std::min(a * kMax / b, kMax); };
  const auto each = [&](auto calculate) { CombineFields<Bits>(destination, source, bytes, calculate); };
  switch (operation) {
    case CB_OP_ADD: return each([](int d, int s) { return std::min(d + s, kMax); });
    case CB_OP_SUBSRC: return each([](int d, int s) { return std::max(d - s, 0); });
    case CB_OP_SUBDST: return each([](int d, int s) { return std::max(s - d, 0); });
    case CB_OP_MUL: return each([](int d, int s) { return d * s / kMax; });
    case CB_OP_DIVSRC: return each([](int d, int s) { return divide(d, s); });
    case CB_OP_DIVDST: return each([](int d, int s) { return divide(s, d); });
    case CB_OP_AVG: return each([](int d, int s) { return (d + s) / 2; });
    case CB_OP_MIN: return each([](int d, int s) { return std::min(d, s); });
    case CB_OP_MAX: return each([](int d, int s) { return std::max(d, s); });
  }
}

// Uses up the source bytes.
void CombineBytes(const Combination& how, int bpp, uint8_t* destination, uint8_t* source, size_t count) {
  // The table has the treatments built in, so this path must leave before the inversions below.
  if (!how.arithmetic) return CombineBits(how.table, destination, source, count);
  if (how.source == CB_SRC_NOT) InvertBytes(source, count);
  if (how.destination == CB_SRC_NOT) InvertBytes(destination, count);
  // Depths 8, 24 and 32 are all calculated byte by byte, and 8-bit palette indexes are treated as
  // plain numbers.
  const auto calculate = bpp == 4 ? CalculateFields<4> : bpp == 16 ? CalculateFields<5> : CalculateFields<8>;
  calculate(how.operation, destination, source, count);
  if (how.result == CB_SRC_NOT) InvertBytes(destination, count);
}

// The two rectangles along one axis.
struct Overlap {
  int to;
  int from;
  int length;
};

// Trims both ranges by the same amount, which keeps source and destination lined up. To -3, from
// 2, length 10 with sizes 100 and 8 gives first = 3 and end = 6, hence to 0, from 5, length 3. A
// negative length or no overlap gives length 0. The sums are 64-bit so that extreme coordinates
// cannot overflow.
Overlap Clip(Overlap wanted, int destination_size, int source_size) {
  const int64_t to = wanted.to, from = wanted.from;
  const int64_t first = std::max({int64_t{0}, -to, -from});
  const int64_t end = std::min({int64_t{wanted.length}, destination_size - to, source_size - from});
  if (first >= end) return {};
  return {static_cast<int>(to + first), static_cast<int>(from + first), static_cast<int>(end - first)};
}

// A null source means that the operation does not read one; the operand's contents then do not
// matter.
int CombineRects(const Combination& how, BitmapHandle& destination, BitmapHandle* source, Overlap columns,
                 Overlap rows) {
  const int bpp = destination.BitsPerPixel;
  const BitRun to = RunOfPixels(columns.to, columns.length, bpp);
  const BitRun from = RunOfPixels(columns.from, columns.length, bpp);
  Buffer<> operand;
  TRY(operand.Allocate(int64_t{kLineUpSlack} + std::max(to.bytes, from.bytes)));
  BitmapRows to_rows(destination), from_rows(source ? *source : destination);
  TRY(to_rows.status);
  TRY(from_rows.status);

  // Within one bitmap, every source row must be read before it is overwritten.
  const bool backwards = rows.to > rows.from;
  return ForEachRow(rows.length, kFullProgress, [&](int step) {
    // Moving rows 0 to 4 down to 2 to 6 runs from i = 4 to 0, so row 2 is read before it is
    // overwritten.
    const int i = backwards ? rows.length - 1 - step : step;
    // The source row is copied before the destination row is edited, so the two may overlap within
    // one row. The copy is also renewed for each row, because CombineBytes may invert it.
    if (source) LineUpRun(FetchRow(from_rows, rows.from + i), from, to.lead, operand.data());
    TRY(from_rows.status);
    EditRun(FetchRow(to_rows, rows.to + i), to,
            [&](uint8_t* bytes) { CombineBytes(how, bpp, bytes, operand.data(), to.bytes); });
    return StoreRow(to_rows, rows.to + i);
  });
}

}  // namespace
}  // namespace truv

using namespace truv;

int WINAPI TR_CombineBitmap(BitmapHandle* destination, int x, int y, int width, int height,
                            BitmapHandle* source, int source_x, int source_y, UINT flags) {
  if (!IsAllocated(destination)) return ERR_INVALID_PARAMETER;
  Combination how;
  TRY(DecodeCombineFlags(flags, destination->BitsPerPixel == 1, how));
  // This table reproduces the destination, so nothing would change.
  if (!how.arithmetic && how.table == kDestinationTable) return ReportNoWork();

  const bool reads_source = how.arithmetic || DependsOnSource(how.table);
  if (reads_source && (!IsAllocated(source) || source->BitsPerPixel != destination->BitsPerPixel)) {
    return ERR_INVALID_PARAMETER;
  }
  // Without a source, the destination stands in with its own coordinates, and Clip then limits by
  // the destination alone.
  const BitmapHandle& limit = reads_source ? *source : *destination;
  const Overlap columns = Clip({x, reads_source ? source_x : x, width}, destination->Width, limit.Width);
  const Overlap rows = Clip({y, reads_source ? source_y : y, height}, destination->Height, limit.Height);
  if (columns.length == 0 || rows.length == 0) return ReportNoWork();
  return CombineRects(how, *destination, reads_source ? source : nullptr, columns, rows);
}
