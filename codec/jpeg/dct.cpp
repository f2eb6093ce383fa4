// A pass transforms the eight columns of a block side by side, in nothing but 16-bit operations, so that it
// compiles to one vector instruction for each. Rows are done by transposing. All sums wrap.

#include "codec/jpeg/dct.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace truv::jpeg {
namespace {

// In 1/32768.
constexpr int kCos8th = 30274;  // of pi/8
constexpr int kCos4th = 23170;  // of pi/4
constexpr int kSin8th = 12540;
constexpr int kHalf = 16384;

// The factor that a pass leaves out of frequency k: cos(k pi/16), and for 0 the same as for 4.
constexpr double kScale[kBlockSide] = {0.70710679065997,   0.9807852804032304, 0.9238795325112867,
                                       0.8314696123025452, 0.7071067811865476, 0.5555702330196023,
                                       0.3826834323650898, 0.1950903220161283};

// `value` with the factors of a place in the block, rounded to a 15-bit multiplier.
int16_t Scaled(double value, int place) {
  const double scaled = value * kScale[place / kBlockSide] * kScale[place % kBlockSide];
  return static_cast<int16_t>(std::min(scaled + 0.5, 32767.0));
}

// (value x factor + Round) >> Shift, put together from the two halves of the product.
template <int Round = kHalf, int Shift = 15>
inline int16_t Times(int16_t value, int16_t factor) {
  constexpr int kSpare = std::countr_zero(unsigned{Round});  // bits that cannot carry into the result
  const int16_t high = value * factor >> 16;
  const uint16_t low = unsigned{static_cast<uint16_t>(value)} * static_cast<uint16_t>(factor);
  const uint16_t rounded = (low >> kSpare) + 1;
  return (high << (16 - Shift)) + (rounded >> (Shift - kSpare));
}

inline int16_t HalfDifference(int16_t a, int16_t b) { return static_cast<int16_t>(a - b) >> 1; }

// Interleaves the upper half of a block with the lower.
inline Block Riffle(const Block& in) {
  constexpr int kHalfBlock = kBlockSize / 2;
  Block out;
#pragma GCC unroll 4
  for (int i = 0; i < kHalfBlock; ++i) {
    out[2 * i] = in[i];
    out[2 * i + 1] = in[kHalfBlock + i];
  }
  return out;
}

inline Block Transpose(const Block& block) { return Riffle(Riffle(Riffle(block))); }

// The two passes differ in how they round the products of the odd frequencies.
template <int FirstRound, int LastRound>
inline Block ForwardPass(const Block& in) {
  Block out;
#pragma GCC unroll 1
  for (int column = 0; column < kBlockSide; ++column) {
    const auto x = [&](int row) { return in[row * kBlockSide + column]; };
    const auto put = [&](int first, int second, int16_t middle, int16_t offset) {
      out[first * kBlockSide + column] = middle + offset;
      out[second * kBlockSide + column] = middle - offset;
    };
    const int16_t a = x(0) + x(7), b = x(3) + x(4), c = x(1) + x(6), d = x(2) + x(5);
    put(0, 4, a + b, c + d);
    put(2, 6, HalfDifference(a - b, c - d), Times(c - d, kCos4th));

    const int16_t t7 = x(0) - x(7), t6 = x(1) - x(6), t5 = x(2) - x(5), t4 = x(3) - x(4);
    const int16_t p = HalfDifference(t6, t5), q = HalfDifference(t7, t4);
    const int16_t m5 = Times<FirstRound>(t5, kCos4th), m4 = Times<FirstRound>(t4, kCos4th);
    put(3, 5, HalfDifference(q - m5, p - m4), Times(p - m4, kSin8th));
    put(1, 7, HalfDifference(q + m5, p + m4), Times<LastRound>(p + m4, kCos8th));
  }
  return out;
}

// 2 x difference x factor / 32768, rounded. The difference of two 16-bit values may need 17 bits, and keeps
// them: the product is taken in 32 bits, of which the result is the 16 bits at 14..29 of half of it.
inline int16_t TwiceTimes(int32_t difference, int16_t factor) {
  return static_cast<int16_t>((difference * factor + kHalf / 2) >> 14);
}

// The column pass, which comes first, cuts x3 - x5 to 16 bits before its product; stored pictures were
// decoded so.
template <bool ColumnPass>
inline Block InversePass(const Block& in) {
  Block out;
#pragma GCC unroll 1
  for (int column = 0; column < kBlockSide; ++column) {
    const auto x = [&](int row) { return in[row * kBlockSide + column]; };
    const auto put = [&](int row, int16_t even, int16_t odd) {
      out[row * kBlockSide + column] = even + odd;
      out[(7 - row) * kBlockSide + column] = even - odd;
    };
    const int32_t d35 = x(3) - x(5);
    const int16_t a0 = x(0) + x(4), a4 = x(0) - x(4), a2 = x(2) + x(6), a1 = x(1) + x(7), a3 = x(3) + x(5);
    const int16_t e = TwiceTimes(x(2) - x(6), kCos4th) - a2;
    const int16_t f = TwiceTimes(ColumnPass ? static_cast<int16_t>(d35) : d35, kSin8th) - a3;
    const int16_t g = TwiceTimes(x(1) - x(7), kCos8th) - a1;
    const int16_t b1 = a1 + a3, b7 = g + f;
    put(0, a0 + a2, b1);
    put(1, a4 + e, b7);
    put(2, a4 - e, Times(2 * (a1 - a3), kCos4th) - b7);
    put(3, a0 - a2, Times(2 * (g - f), kCos4th) - b1);
  }
  return out;
}

// The passes leave 32 x (level - 128).
inline int16_t ToSample(int16_t value) {
  constexpr int16_t kLowest = INT16_MIN / 8, kHighest = INT16_MAX / 8;
  const int16_t low_bits = value > kHighest ? 7 : 0;
  return std::min(std::max(value, kLowest), kHighest) * 8 | low_bits;
}

constexpr size_t kRowBytes = kBlockSide * sizeof(int16_t);

}  // namespace

Block MakeReciprocals(const QuantTable& steps) {
  constexpr int kGain[kBlockSide] = {4, 1, 2, 1, 4, 1, 2, 1};  // of a forward pass, besides 1 / kScale
  Block reciprocals;
  for (int k = 0; k < kBlockSize; ++k) {
    const int place = kZigZag[k];
    reciprocals[place] =
        Scaled(32768.0 / (kGain[place / kBlockSide] * kGain[place % kBlockSide] * steps[k]), place);
  }
  return reciprocals;
}

void ForwardDct8x8(const int16_t* samples, size_t stride, const Block& reciprocals, Block& coefficients) {
  Block block;
  for (int row = 0; row < kBlockSide; ++row) {
    std::memcpy(&block[row * kBlockSide], samples + row * stride, kRowBytes);
  }
  for (int16_t& sample : block) sample >>= 5;
  const Block rows = ForwardPass<kHalf / 2, kHalf / 8>(Transpose(block));
  const Block both = ForwardPass<kHalf / 16, kHalf>(Transpose(rows));
  for (int i = 0; i < kBlockSize; ++i) coefficients[i] = Times(both[i], reciprocals[i]);
}

Dequantizers MakeDequantizers(const QuantTable& steps) {
  Dequantizers table;
  for (int k = 0; k < kBlockSize; ++k) {
    const int headroom = std::countl_zero(steps[k]);
    table[k] = {Scaled((steps[k] << headroom) * 128.0, kZigZag[k]), static_cast<uint8_t>(11 - headroom),
                kZigZag[k]};
  }
  return table;
}

void InverseDct8x8Plain(const Block& coefficients, int16_t* samples, size_t stride) {
  Block block = Transpose(InversePass<false>(Transpose(InversePass<true>(coefficients))));
  for (int16_t& value : block) value = ToSample(value);
  for (int row = 0; row < kBlockSide; ++row) {
    std::memcpy(samples + row * stride, &block[row * kBlockSide], kRowBytes);
  }
}

void InverseDctFlatPlain(int16_t dc, int16_t* samples, size_t stride) {
  for (int row = 0; row < kBlockSide; ++row) std::fill_n(samples + row * stride, kBlockSide, ToSample(dc));
}

}  // namespace truv::jpeg
