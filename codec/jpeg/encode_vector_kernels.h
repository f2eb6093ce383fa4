// The encoder's vector kernels, written once over a set of 16-bit lane operations `Isa`: SSE2, or AVX2 with
// two 128-bit halves that each do what one SSE2 register does. Only the files of the kernels include this,
// each for its own instruction set, so everything here has internal linkage.

#pragma once

#include <truv.h>

#include <bit>
#include <utility>

#include "codec/jpeg/encode_kernels.h"

namespace truv::jpeg {
namespace {

// ---- The forward transform and quantiser ----

// In 1/32768, as in the plain code.
constexpr int16_t kCos8th = 30274, kCos4th = 23170, kSin8th = 12540;
constexpr int kHalf = 16384;

// (value x factor + Round) >> 15 from the two halves of the product, which wraps as the plain one does. What
// the rounding carries out of the low half, and the bit below the high half, are the top two bits of the
// low half plus Round, which the unsigned average takes without losing its 17th bit.
template <class Isa, int Round>
inline typename Isa::V Times(typename Isa::V value, typename Isa::V factor) {
  if constexpr (Round == kHalf && Isa::kHasRoundedProduct) return Isa::RoundedProduct(value, factor);
  const auto high = Isa::MulHigh(value, factor), low = Isa::MulLow(value, factor);
  const auto carry = Isa::template ShiftRightLogical<14>(Isa::AverageUnsigned(low, Isa::Set(Round - 1)));
  return Isa::Add(Isa::Add(high, high), carry);
}

// The same for a value whose magnitude is at most `Bound` (0 for any value). A value that can be moved up far
// enough without losing bits needs only the high half of its product: with value x 2^(16 - s) for Round =
// 2^s that is value x factor / 2^s rounded down, from which rounding at 2^s and cutting to 15 bits is one
// more addition and shift. With a rounded product it is value x 2^(14 - s) that has to fit.
template <class Isa, int Round, int Bound>
inline typename Isa::V NarrowTimes(typename Isa::V value, typename Isa::V factor) {
  constexpr int kSpare = std::countr_zero(unsigned{Round});
  if constexpr (Bound == 0) {
    return Times<Isa, Round>(value, factor);
  } else if constexpr (Isa::kHasRoundedProduct && Bound < 2 << kSpare) {
    if constexpr (kSpare == 14) return Isa::RoundedProduct(value, factor);
    constexpr int kUp = 14 - kSpare;
    return Isa::template ShiftRight<kUp>(Isa::RoundedProduct(Isa::template ShiftLeft<kUp>(value), factor));
  } else if constexpr (Bound < 1 << (kSpare - 1)) {
    const auto floor = Isa::MulHigh(Isa::template ShiftLeft<16 - kSpare>(value), factor);
    return Isa::template ShiftRight<15 - kSpare>(Isa::Add(floor, Isa::Set(1)));
  } else {
    return Times<Isa, Round>(value, factor);
  }
}

template <class Isa>
inline typename Isa::V HalfDifference(typename Isa::V a, typename Isa::V b) {
  return Isa::template ShiftRight<1>(Isa::Sub(a, b));
}

// Of each 8 x 8 block that a register holds a line of.
template <class Isa>
inline void Transpose(typename Isa::V (&x)[kBlockSide]) {
  typename Isa::V a[kBlockSide], b[kBlockSide];
  for (int i = 0; i < kBlockSide; i += 2) {
    a[i] = Isa::UnpackLow16(x[i], x[i + 1]);
    a[i + 1] = Isa::UnpackHigh16(x[i], x[i + 1]);
  }
  for (int i = 0; i < kBlockSide; i += 4) {
    b[i] = Isa::UnpackLow32(a[i], a[i + 2]);
    b[i + 1] = Isa::UnpackHigh32(a[i], a[i + 2]);
    b[i + 2] = Isa::UnpackLow32(a[i + 1], a[i + 3]);
    b[i + 3] = Isa::UnpackHigh32(a[i + 1], a[i + 3]);
  }
  for (int i = 0; i < kBlockSide / 2; ++i) {
    x[2 * i] = Isa::UnpackLow64(b[i], b[i + 4]);
    x[2 * i + 1] = Isa::UnpackHigh64(b[i], b[i + 4]);
  }
}

// One pass of the plain code, over the lines of `x`, in place. `Bound`, when not 0, is at least the magnitude
// of every input, and lets the products of the values that stay small be taken with fewer instructions.
template <class Isa, int FirstRound, int LastRound, int Bound>
inline void ForwardPass(typename Isa::V (&x)[kBlockSide]) {
  using V = typename Isa::V;
  const auto sum = Isa::Add, difference = Isa::Sub;
  // Bounds of the differences of two inputs, of c - d, and of p + m4 and p - m4 (p is at most 2 x Bound,
  // m4 at most 3 x Bound / 2).
  constexpr int kOnce = 2 * Bound, kTwice = 4 * Bound, kOdd = 2 * Bound + 3 * Bound / 2;
  const V a = sum(x[0], x[7]), b = sum(x[3], x[4]), c = sum(x[1], x[6]), d = sum(x[2], x[5]);
  const V t7 = difference(x[0], x[7]), t6 = difference(x[1], x[6]);
  const V t5 = difference(x[2], x[5]), t4 = difference(x[3], x[4]);
  const V cos4th = Isa::Set(kCos4th);

  x[0] = sum(sum(a, b), sum(c, d));
  x[4] = difference(sum(a, b), sum(c, d));
  const V even_middle = HalfDifference<Isa>(difference(a, b), difference(c, d));
  const V even_offset = NarrowTimes<Isa, kHalf, kTwice>(difference(c, d), cos4th);
  x[2] = sum(even_middle, even_offset);
  x[6] = difference(even_middle, even_offset);

  const V p = HalfDifference<Isa>(t6, t5), q = HalfDifference<Isa>(t7, t4);
  const V m5 = NarrowTimes<Isa, FirstRound, kOnce>(t5, cos4th),
          m4 = NarrowTimes<Isa, FirstRound, kOnce>(t4, cos4th);
  const V middle35 = HalfDifference<Isa>(difference(q, m5), difference(p, m4));
  const V offset35 = NarrowTimes<Isa, kHalf, kOdd>(difference(p, m4), Isa::Set(kSin8th));
  x[3] = sum(middle35, offset35);
  x[5] = difference(middle35, offset35);
  const V middle17 = HalfDifference<Isa>(sum(q, m5), sum(p, m4));
  const V offset17 = NarrowTimes<Isa, LastRound, kOdd>(sum(p, m4), Isa::Set(kCos8th));
  x[1] = sum(middle17, offset17);
  x[7] = difference(middle17, offset17);
}

// `load(row)` gives a line of samples, `reciprocals(row)` its quantiser line, `store(row, coefficients)`
// takes the result, for as many blocks as a register has lines of.
template <class Isa, class Load, class Reciprocals, class Store>
inline void ForwardDct(Load load, Reciprocals reciprocals, Store store) {
  typename Isa::V x[kBlockSide];
  for (int row = 0; row < kBlockSide; ++row) x[row] = Isa::template ShiftRight<5>(load(row));
  Transpose<Isa>(x);
  ForwardPass<Isa, kHalf / 2, kHalf / 8, -(INT16_MIN >> 5)>(x);
  Transpose<Isa>(x);
  ForwardPass<Isa, kHalf / 16, kHalf, 0>(x);
  for (int row = 0; row < kBlockSide; ++row) store(row, Times<Isa, kHalf>(x[row], reciprocals(row)));
}

// ---- Colour conversion ----

// A share (see Share) in 16-bit lanes: with w = value - 128 and the weight's magnitude `whole` + `fraction` /
// 65536, the truncated product is w x whole + floor(w x fraction / 65536), plus 1 when w is negative. The
// fraction is rounded up, and may be negative, so that it fits 16 bits.
struct Term {
  int16_t whole = 0;
  int16_t fraction = 0;  // 0 when the product is always whole
  bool negative = false;
};

constexpr Term MakeTerm(int weight, int pixels) {
  constexpr int kOne = 10000, kFractionOne = 65536;
  // Not std::abs, which is constexpr only from C++23 on.
  const int scaled = (weight < 0 ? -weight : weight) * (128 / pixels), rest = scaled % kOne;
  Term term = {static_cast<int16_t>(scaled / kOne), 0, weight < 0};
  if (rest == 0) return term;
  int fraction = (rest * kFractionOne + kOne - 1) / kOne;
  if (fraction > INT16_MAX) {
    fraction -= kFractionOne;
    ++term.whole;
  }
  term.fraction = static_cast<int16_t>(fraction);
  return term;
}

constexpr int Apply(Term term, int w) {
  int product = w * term.whole;
  if (term.fraction) product += (w * term.fraction >> 16) + (w < 0);
  return term.negative ? -product : product;
}

// The lane form holds for every channel value.
constexpr bool AgreesWithShares(int weight, int pixels) {
  for (int value = 0; value < 256; ++value) {
    if (Apply(MakeTerm(weight, pixels), value - 128) != Share(weight, value, pixels)) return false;
  }
  return true;
}

static_assert([] {
  for (const ColorWeights& channel : {kRedWeights, kGreenWeights, kBlueWeights}) {
    for (const int pixels : {1, 2, 4}) {
      if (!AgreesWithShares(channel.y, 1) || !AgreesWithShares(channel.cb, pixels) ||
          !AgreesWithShares(channel.cr, pixels)) {
        return false;
      }
    }
  }
  return true;
}());

// A constant that the compiler may not see: it would rather multiply by it in a chain of shifts and
// additions, which costs more instructions and registers than the one multiplication.
template <class V>
inline V Opaque(V value) {
  __asm__("" : "+x"(value));
  return value;
}

template <class Isa, Term T>
inline typename Isa::V AddShare(typename Isa::V sum, typename Isa::V w, typename Isa::V negatives) {
  const auto whole = Isa::Set(T.whole);
  auto product = Isa::MulLow(w, std::has_single_bit(unsigned(T.whole)) ? whole : Opaque(whole));
  if constexpr (T.fraction != 0) {
    product = Isa::Sub(Isa::Add(product, Isa::MulHigh(w, Isa::Set(T.fraction))), negatives);
  }
  return T.negative ? Isa::Sub(sum, product) : Isa::Add(sum, product);
}

// The weights of the channels in the order of the bytes of a pixel.
template <int Order>
constexpr ColorWeights kByPlace[3] = {Order == ORDER_BGR ? kBlueWeights : kRedWeights, kGreenWeights,
                                      Order == ORDER_BGR ? kRedWeights : kBlueWeights};

// Adds the shares of one channel of the pixels of a register, given as value - 128, to their Y, Cb and Cr.
// A channel at a time keeps fewer values live than a component at a time.
template <class Isa, int Order, int PixelsPerChroma, int Place>
inline void AddChannel(typename Isa::V w, typename Isa::V& y, typename Isa::V& cb, typename Isa::V& cr) {
  constexpr ColorWeights kWeights = kByPlace<Order>[Place];
  const auto negatives = Isa::template ShiftRight<15>(w);
  y = AddShare<Isa, MakeTerm(kWeights.y, 1)>(y, w, negatives);
  cb = AddShare<Isa, MakeTerm(kWeights.cb, PixelsPerChroma)>(cb, w, negatives);
  cr = AddShare<Isa, MakeTerm(kWeights.cr, PixelsPerChroma)>(cr, w, negatives);
}

// Given the pixels of each 128-bit half in three or four registers, one after the other, each step
// interleaves the two halves of the sequence as bytes. Three steps leave the bytes of the even pixels in its
// first half and those of the odd ones in its second, eight of each channel in turn: blue, green, red (and
// the fourth byte) of pixels 0, 2, ..., 14, then the same of pixels 1, 3, ..., 15.
template <class Isa>
inline void SplitChannels(typename Isa::V (&x)[3], std::integral_constant<int, 24>) {
  for (int step = 0; step < 3; ++step) {
    const auto next_a = Isa::UnpackLow8(x[0], Isa::template BytesDown<8>(x[1]));
    const auto next_b = Isa::UnpackHigh8(x[0], Isa::template BytesUp<8>(x[2]));
    x[2] = Isa::UnpackLow8(x[1], Isa::template BytesDown<8>(x[2]));
    x[0] = next_a;
    x[1] = next_b;
  }
}

template <class Isa>
inline void SplitChannels(typename Isa::V (&x)[4], std::integral_constant<int, 32>) {
  for (int step = 0; step < 3; ++step) {
    const auto next_a = Isa::UnpackLow8(x[0], x[2]), next_b = Isa::UnpackHigh8(x[0], x[2]);
    x[2] = Isa::UnpackLow8(x[1], x[3]);
    x[3] = Isa::UnpackHigh8(x[1], x[3]);
    x[0] = next_a;
    x[1] = next_b;
  }
}

// A ColorSampler. The instruction set loads the pixels of each 128-bit half and stores the samples of two
// registers, whose halves hold eight pixels each, in the order of the pixels.
// `PixelsPerChroma` pixels in the colour order `Order` make one chroma sample.
template <class Isa, int Bpp, int Order, int PixelsPerChroma>
int SampleColor(const uint8_t* pixels, int count, int16_t* luma, int16_t* cb, int16_t* cr,
                bool begins_chroma) {
  using V = typename Isa::V;
  constexpr int kStep = Isa::kPixelsPerStep, kBytes = Bpp / 8;
  int done = 0;
  for (; done + kStep <= count; done += kStep, pixels += kStep * kBytes, luma += kStep) {
    V channel[kBytes];
    Isa::LoadPixels(pixels, channel);
    SplitChannels<Isa>(channel, std::integral_constant<int, Bpp>());
    // Of the even pixels, then of the odd ones; the chroma of neighbouring pairs adds up as it goes.
    constexpr int kChromaSums = PixelsPerChroma == 1 ? 2 : 1;
    V y[2], blue[kChromaSums], red[kChromaSums];
    for (int i = 0; i < kChromaSums; ++i) blue[i] = red[i] = Isa::Zero();
    for (int odd = 0; odd < 2; ++odd) {
      const V zero = Isa::Zero(), middle = Isa::Set(128);
      const auto w_of = [&](int place) {
        const int at = odd * kBytes * 8 + place * 8;  // in the sequence, in bytes
        const V bytes = channel[at / 16];
        return Isa::Sub(at % 16 ? Isa::UnpackHigh8(bytes, zero) : Isa::UnpackLow8(bytes, zero), middle);
      };
      V& chroma_blue = blue[kChromaSums == 1 ? 0 : odd];
      V& chroma_red = red[kChromaSums == 1 ? 0 : odd];
      y[odd] = Isa::Zero();
      [&]<int... Place>(std::integer_sequence<int, Place...>) {
        (AddChannel<Isa, Order, PixelsPerChroma, Place>(w_of(Place), y[odd], chroma_blue, chroma_red), ...);
      }
      (std::make_integer_sequence<int, 3>());
    }
    const auto store_in_order = [](int16_t* at, V even, V odd) {
      Isa::StoreInOrder(at, Isa::UnpackLow16(even, odd), Isa::UnpackHigh16(even, odd));
    };
    store_in_order(luma, y[0], y[1]);
    if constexpr (PixelsPerChroma == 1) {
      store_in_order(cb, blue[0], blue[1]);
      store_in_order(cr, red[0], red[1]);
      cb += kStep, cr += kStep;
    } else {
      V blue_sums = blue[0], red_sums = red[0];
      if (!begins_chroma) {
        blue_sums = Isa::Add(blue_sums, Isa::Load(cb));
        red_sums = Isa::Add(red_sums, Isa::Load(cr));
      }
      Isa::Store(cb, blue_sums);
      Isa::Store(cr, red_sums);
      cb += kStep / 2, cr += kStep / 2;
    }
  }
  return done;
}

template <class Isa>
ColorSampler ChooseColorSampler(int bpp, int order, int pixels) {
  const auto by_pixels = [&]<int Bpp, int Order>() -> ColorSampler {
    return pixels == 1   ? SampleColor<Isa, Bpp, Order, 1>
           : pixels == 2 ? SampleColor<Isa, Bpp, Order, 2>
                         : SampleColor<Isa, Bpp, Order, 4>;
  };
  if (bpp != 24 && bpp != 32) return nullptr;
  const auto by_order = [&]<int Bpp>() {
    return order == ORDER_BGR ? by_pixels.template operator()<Bpp, ORDER_BGR>()
                              : by_pixels.template operator()<Bpp, ORDER_RGB>();
  };
  return bpp == 24 ? by_order.template operator()<24>() : by_order.template operator()<32>();
}

}  // namespace
}  // namespace truv::jpeg
