// The encoder's colour conversion and its search for coefficients with SSE2.

#if defined(__SSE2__)

#include <emmintrin.h>

#include <truv.h>

#include <cstdlib>
#include <utility>

#include "codec/jpeg/encode_kernels.h"

namespace truv::jpeg {
namespace {

// ---- Colour conversion ----

// A share (see Share) as 16-bit vector arithmetic: with w = value - 128 and the weight's magnitude
// `whole` + `fraction` / 65536, the truncated product is w x whole + floor(w x fraction / 65536), plus 1 when
// w is negative. The fraction is rounded up, and may be negative, so that it fits 16 bits.
struct Term {
  int16_t whole = 0;
  int16_t fraction = 0;  // 0 when the product is always whole
  bool negative = false;
};

constexpr Term MakeTerm(int weight, int pixels) {
  constexpr int kOne = 10000, kFractionOne = 65536;
  const int scaled = std::abs(weight) * (128 / pixels), rest = scaled % kOne;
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

// The vector form holds for every channel value.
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

template <Term T>
inline __m128i AddShare(__m128i sum, __m128i w, __m128i negatives) {
  __m128i product = _mm_mullo_epi16(w, _mm_set1_epi16(T.whole));
  if constexpr (T.fraction != 0) {
    product =
        _mm_sub_epi16(_mm_add_epi16(product, _mm_mulhi_epi16(w, _mm_set1_epi16(T.fraction))), negatives);
  }
  return T.negative ? _mm_sub_epi16(sum, product) : _mm_add_epi16(sum, product);
}

// The weights of the channels in the order of the bytes of a pixel.
template <int Order>
constexpr ColorWeights kByPlace[] = {Order == ORDER_BGR ? kBlueWeights : kRedWeights, kGreenWeights,
                                     Order == ORDER_BGR ? kRedWeights : kBlueWeights};

// Y, Cb and Cr of eight pixels, each channel given as value - 128.
template <int Order, int PixelsPerChroma>
inline void ConvertEight(const __m128i (&w)[3], __m128i& y, __m128i& cb, __m128i& cr) {
  const __m128i negatives[] = {_mm_srai_epi16(w[0], 15), _mm_srai_epi16(w[1], 15), _mm_srai_epi16(w[2], 15)};
  y = cb = cr = _mm_setzero_si128();
  [&]<int... Place>(std::integer_sequence<int, Place...>) {
    ((y = AddShare<MakeTerm(kByPlace<Order>[Place].y, 1)>(y, w[Place], negatives[Place])), ...);
    ((cb = AddShare<MakeTerm(kByPlace<Order>[Place].cb, PixelsPerChroma)>(cb, w[Place], negatives[Place])),
     ...);
    ((cr = AddShare<MakeTerm(kByPlace<Order>[Place].cr, PixelsPerChroma)>(cr, w[Place], negatives[Place])),
     ...);
  }
  (std::make_integer_sequence<int, 3>());
}

// Each step interleaves the two halves of the sequence, as bytes; four of them sort the sequence by channel.
inline void SplitChannels(const uint8_t* pixels, __m128i (&channel)[3], std::integral_constant<int, 24>) {
  const auto at = [&](int i) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(pixels) + i); };
  __m128i a = at(0), b = at(1), c = at(2);
  for (int step = 0; step < 4; ++step) {
    const __m128i next_a = _mm_unpacklo_epi8(a, _mm_srli_si128(b, 8));
    const __m128i next_b = _mm_unpackhi_epi8(a, _mm_slli_si128(c, 8));
    c = _mm_unpacklo_epi8(b, _mm_srli_si128(c, 8));
    a = next_a;
    b = next_b;
  }
  channel[0] = a, channel[1] = b, channel[2] = c;
}

inline void SplitChannels(const uint8_t* pixels, __m128i (&channel)[3], std::integral_constant<int, 32>) {
  const auto at = [&](int i) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(pixels) + i); };
  __m128i a = at(0), b = at(1), c = at(2), d = at(3);
  for (int step = 0; step < 4; ++step) {
    const __m128i next_a = _mm_unpacklo_epi8(a, c), next_b = _mm_unpackhi_epi8(a, c);
    c = _mm_unpacklo_epi8(b, d);
    d = _mm_unpackhi_epi8(b, d);
    a = next_a;
    b = next_b;
  }
  channel[0] = a, channel[1] = b, channel[2] = c;
}

// The sums of neighbouring pairs.
inline __m128i SumPairs(__m128i low, __m128i high) {
  const __m128i ones = _mm_set1_epi16(1);
  return _mm_packs_epi32(_mm_madd_epi16(low, ones), _mm_madd_epi16(high, ones));
}

inline __m128i Load(const int16_t* at) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(at)); }
inline void Store(int16_t* at, __m128i value) { _mm_storeu_si128(reinterpret_cast<__m128i*>(at), value); }

// ---- Coefficients ----

// For each byte of the mask of places in the block, the bits of those places in the zig-zag sequence.
constexpr auto kSequenceBitsOfPlaces = [] {
  std::array<uint8_t, kBlockSize> order = {};
  for (int k = 0; k < kBlockSize; ++k) order[kZigZag[k]] = static_cast<uint8_t>(k);
  std::array<std::array<uint64_t, 256>, kBlockSize / 8> bits = {};
  for (int part = 0; part < kBlockSize / 8; ++part) {
    for (int byte = 0; byte < 256; ++byte) {
      for (int i = 0; i < 8; ++i) {
        if (byte >> i & 1) bits[part][byte] |= uint64_t{1} << order[part * 8 + i];
      }
    }
  }
  return bits;
}();

}  // namespace

template <int Bpp, int Order, int PixelsPerChroma>
int SampleColorSse2(const uint8_t* pixels, int count, int16_t* luma, int16_t* cb, int16_t* cr,
                    bool begins_chroma) {
  constexpr int kStep = 16;
  int done = 0;
  for (; done + kStep <= count; done += kStep, pixels += kStep * Bpp / 8, luma += kStep) {
    __m128i channel[3];
    SplitChannels(pixels, channel, std::integral_constant<int, Bpp>());
    __m128i y[2], blue[2], red[2];
    for (int half = 0; half < 2; ++half) {
      const __m128i zero = _mm_setzero_si128(), middle = _mm_set1_epi16(128);
      const auto unpack = [&](__m128i bytes) {
        return half ? _mm_unpackhi_epi8(bytes, zero) : _mm_unpacklo_epi8(bytes, zero);
      };
      const __m128i w[] = {_mm_sub_epi16(unpack(channel[0]), middle),
                           _mm_sub_epi16(unpack(channel[1]), middle),
                           _mm_sub_epi16(unpack(channel[2]), middle)};
      ConvertEight<Order, PixelsPerChroma>(w, y[half], blue[half], red[half]);
      Store(luma + 8 * half, y[half]);
    }
    if constexpr (PixelsPerChroma == 1) {
      for (int half = 0; half < 2; ++half) {
        Store(cb + 8 * half, blue[half]);
        Store(cr + 8 * half, red[half]);
      }
      cb += kStep, cr += kStep;
    } else {
      __m128i blue_sums = SumPairs(blue[0], blue[1]), red_sums = SumPairs(red[0], red[1]);
      if (!begins_chroma) {
        blue_sums = _mm_add_epi16(blue_sums, Load(cb));
        red_sums = _mm_add_epi16(red_sums, Load(cr));
      }
      Store(cb, blue_sums);
      Store(cr, red_sums);
      cb += kStep / 2, cr += kStep / 2;
    }
  }
  return done;
}

#define TRUV_SAMPLER(Bpp, Order, Pixels) \
  template int SampleColorSse2<Bpp, Order, Pixels>(const uint8_t*, int, int16_t*, int16_t*, int16_t*, bool);
#define TRUV_SAMPLERS(Bpp, Order) \
  TRUV_SAMPLER(Bpp, Order, 1) TRUV_SAMPLER(Bpp, Order, 2) TRUV_SAMPLER(Bpp, Order, 4)
TRUV_SAMPLERS(24, ORDER_BGR)
TRUV_SAMPLERS(24, ORDER_RGB)
TRUV_SAMPLERS(32, ORDER_BGR)
TRUV_SAMPLERS(32, ORDER_RGB)
#undef TRUV_SAMPLERS
#undef TRUV_SAMPLER

CoefficientBits FindCoefficientsSse2(const Block& block) {
  const __m128i zero = _mm_setzero_si128();
  uint64_t sequence = 0;
  for (int part = 0; part < kBlockSize / 16; ++part) {
    const __m128i first = Load(&block[16 * part]), second = Load(&block[16 * part + 8]);
    const __m128i zeros = _mm_packs_epi16(_mm_cmpeq_epi16(first, zero), _mm_cmpeq_epi16(second, zero));
    const unsigned present = ~_mm_movemask_epi8(zeros);
    sequence |= kSequenceBitsOfPlaces[2 * part][present & 0xFF] |
                kSequenceBitsOfPlaces[2 * part + 1][present >> 8 & 0xFF];
  }
  return {static_cast<uint32_t>(sequence) & ~1u, static_cast<uint32_t>(sequence >> 32)};
}

}  // namespace truv::jpeg

#endif
