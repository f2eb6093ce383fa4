/*
 * Codes symbols and plain bits by narrowing an integer interval, symbols in proportion to adaptive
 * frequencies, and decodes them by following the same narrowing. After each step Renormalize
 * doubles the interval; the encoder turns each doubling into a bit written or left pending, the
 * decoder into a bit read. Both sides have to make matching calls with models in the same state.
 */
#include "codec/lossless/arithmetic.h"

#include <algorithm>
#include <utility>

namespace truv::lossless {
namespace {

constexpr uint32_t kQuarter = 1 << (kCodeBits - 2);
constexpr uint32_t kHalf = 2 * kQuarter;

// An interval is always wider than this, so every symbol gets a share; and their product fits 32 bits.
constexpr int kMaxTotal = kQuarter - 1;

// ---- The model ----

void SumFrequencies(AdaptiveModel& model) {
  for (int i = model.count; i > 0; --i) model.cumulative[i - 1] = model.cumulative[i] + model.frequency[i];
}

void UpdateAdaptiveModel(AdaptiveModel& model, int symbol) {
  if (model.cumulative[0] >= kMaxTotal) {
    // Rounding up keeps a frequency of 1 at 1, so no symbol loses its share, while the 0 of symbol
    // 0 stays 0.
    for (uint16_t& frequency : model.frequency) frequency = (frequency + 1) / 2;
    SumFrequencies(model);
  }
  // Moves the value to the first rank of equal frequency, which keeps the order descending: with
  // 3, 2, 2, 1 a hit on symbol 3 goes to rank 2 and gives 3, 3, 2, 1. Symbol 0 stops the search.
  int rank = symbol;
  while (model.frequency[rank - 1] == model.frequency[rank]) --rank;
  std::swap(model.value_of[rank], model.value_of[symbol]);
  model.symbol_of[model.value_of[rank]] = rank;
  model.symbol_of[model.value_of[symbol]] = symbol;
  ++model.frequency[rank];
  for (int i = 0; i < rank; ++i) ++model.cumulative[i];
}

// ---- The interval ----

void NarrowToSymbol(Interval& interval, const AdaptiveModel& model, int symbol) {
  const uint32_t range = interval.high - interval.low, total = model.cumulative[0];
  // Symbol 1 gets the top share. `low` must change last, as both bounds are measured from its old
  // value.
  interval.high = interval.low + range * model.cumulative[symbol - 1] / total;
  interval.low += range * model.cumulative[symbol] / total;
}

uint32_t Middle(const Interval& interval) { return interval.low + (interval.high - interval.low) / 2; }

void NarrowToBit(Interval& interval, bool bit) { (bit ? interval.high : interval.low) = Middle(interval); }

// Doubles the interval for as long as it lies within the lower, the upper or the middle half of the range.
// Calls `shift(start)` with the start of that half each time.
template <class Shift>
void Renormalize(Interval& interval, Shift shift) {
  auto [low, high] = interval;
  for (;;) {
    // If no half holds the interval, it spans kHalf and is wider than kQuarter, which kMaxTotal
    // relies on.
    const uint32_t start = high <= kHalf ? 0 : low >= kHalf ? kHalf : kQuarter;
    if (low < start || high > start + kHalf) break;
    shift(start);
    low = 2 * (low - start);
    high = 2 * (high - start);
  }
  interval = {low, high};
}

// ---- Bits ----

void PutBit(ArithmeticEncoder& coder, bool bit) {
  coder.byte = coder.byte << 1 | bit;
  // The marker reaches bit 8 after eight bits, and the cast drops it.
  if (coder.byte > 0xFF) LosslessPutByte(coder.out, static_cast<uint8_t>(std::exchange(coder.byte, 1)));
}

void SettleBit(ArithmeticEncoder& coder, bool bit) {
  PutBit(coder, bit);
  for (; coder.pending_bits > 0; --coder.pending_bits) PutBit(coder, !bit);
}

void ShiftOut(ArithmeticEncoder& coder) {
  Renormalize(coder.interval, [&](uint32_t start) {
    if (start == kQuarter) {
      // The bit is still unknown; two such doublings followed by a 0 are written as 011.
      ++coder.pending_bits;
    } else {
      SettleBit(coder, start == kHalf);
    }
  });
}

uint32_t GetBit(ArithmeticDecoder& coder) {
  if (coder.bits_left == 0) {
    coder.byte = LosslessGetByte(coder.in);
    coder.bits_left = 8;
  }
  return coder.byte >> --coder.bits_left & 1;
}

void ShiftIn(ArithmeticDecoder& coder) {
  // Code and interval double alike, and a new low bit of 1 still leaves `code` below `high`.
  Renormalize(coder.interval, [&](uint32_t start) { coder.code = 2 * (coder.code - start) + GetBit(coder); });
}

}  // namespace

AdaptiveModel::AdaptiveModel(int value_count) : count(value_count) {
  for (int value = 0; value < count; ++value) {
    symbol_of[value] = value + 1;
    value_of[value + 1] = value;
    frequency[value + 1] = 1;
  }
  SumFrequencies(*this);
}

void EncodeModelSymbol(ArithmeticEncoder& coder, AdaptiveModel& model, int value) {
  const int symbol = model.symbol_of[value];
  NarrowToSymbol(coder.interval, model, symbol);
  ShiftOut(coder);
  UpdateAdaptiveModel(model, symbol);
}

void EncodeEvenBits(ArithmeticEncoder& coder, uint32_t bits, int count) {
  for (int i = 0; i < count; ++i) {
    NarrowToBit(coder.interval, bits >> i & 1);
    ShiftOut(coder);
  }
}

void EndArithmeticEncoder(ArithmeticEncoder& coder) {
  // Two more bits name a quarter that lies inside the interval, whatever follows them.
  ++coder.pending_bits;
  // After Renormalize either `low` is below kQuarter and `high` above kHalf, giving 01, or `high`
  // is above three quarters, giving 10.
  SettleBit(coder, coder.interval.low >= kQuarter);
  while (coder.byte != 1) PutBit(coder, false);
  Transfer(coder.out, coder.out.position);
}

void StartArithmeticDecoder(ArithmeticDecoder& coder) {
  for (int i = 0; i < kCodeBits; ++i) coder.code = 2 * coder.code + GetBit(coder);
}

int DecodeModelSymbol(ArithmeticDecoder& coder, AdaptiveModel& model) {
  const auto [low, high] = coder.interval;
  const uint16_t* cumulative = model.cumulative.data();
  // Inverts the division in NarrowToSymbol. With four values of frequency 1, the full interval and
  // code 40000, this is 160003 / 131072 = 1, so symbol 3, whose share is 32768 to 65536.
  const uint32_t target = ((coder.code - low + 1) * cumulative[0] - 1) / (high - low);
  const auto is_above = [=](uint32_t sum) { return sum > target; };
  const int symbol = std::partition_point(cumulative + 1, cumulative + model.count, is_above) - cumulative;
  const int value = model.value_of[symbol];
  NarrowToSymbol(coder.interval, model, symbol);
  ShiftIn(coder);
  UpdateAdaptiveModel(model, symbol);
  return value;
}

uint32_t DecodeEvenBits(ArithmeticDecoder& coder, int count) {
  uint32_t bits = 0;
  for (int i = 0; i < count; ++i) {
    const bool bit = coder.code < Middle(coder.interval);
    bits |= uint32_t{bit} << i;
    NarrowToBit(coder.interval, bit);
    ShiftIn(coder);
  }
  return bits;
}

}  // namespace truv::lossless
