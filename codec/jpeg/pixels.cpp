#include "codec/jpeg/pixels.h"

#include <bit>

#include "kernel/pixel.h"

namespace truv::jpeg {
namespace {

// A chroma sample's top ten bits, which count quarter levels, choose what it adds to two channels.
constexpr int kChromaShift = 6;

struct Terms {
  int16_t main;  // blue for Cb, red for Cr
  int16_t green;
};

// The weights are in units of 10^-8. Each channel gets half a level, once, for rounding.
constexpr auto MakeTerms(int64_t main_weight, int64_t green_weight, int green_rounding) {
  constexpr int64_t kOne = 100'000'000;
  std::array<Terms, (0x10000 >> kChromaShift)> table = {};
  for (int i = 0; i < std::ssize(table); ++i) {
    const int chroma = static_cast<int16_t>(i << kChromaShift) / 2;  // in 1/128 level
    table[i] = {static_cast<int16_t>((64 * kOne + main_weight * chroma) / kOne),
                static_cast<int16_t>((green_rounding * kOne + green_weight * chroma) / kOne)};
  }
  return table;
}

constexpr auto kCbTerms = MakeTerms(177'000'000, -34'370'000, 64);
constexpr auto kCrTerms = MakeTerms(140'199'995, -71'430'000, 0);

// The vector code's terms of the chroma samples, from the first on; returns how many. A build without a
// vector unit has none.
#ifdef __SSE2__
int MakeVectorChromaTerms(const int16_t* cb, const int16_t* cr, int count, int16_t* red, int16_t* green,
                          int16_t* blue) {
#if TRUV_JPEG_AVX2
  if (UseAvx2()) return MakeChromaTermsAvx2(cb, cr, count, red, green, blue);
#endif
  if (UseSse2()) return MakeChromaTermsSse2(cb, cr, count, red, green, blue);
  return 0;
}
#else
constexpr int MakeVectorChromaTerms(const auto&...) { return 0; }
#endif

// Once for each line of chroma, whatever the number of pixels that it covers.
void LookUpChroma(PixelMaker& maker, const Band& band) {
  const int16_t *cb = Line(band[1], maker.chroma_line), *cr = Line(band[2], maker.chroma_line);
  int16_t *red = maker.terms[0].data(), *green = maker.terms[1].data(), *blue = maker.terms[2].data();
  const int count = static_cast<int>(band[1].stride);
  const int done = MakeVectorChromaTerms(cb, cr, count, red, green, blue);
  for (int i = done; i < count; ++i) {
    const Terms of_cb = kCbTerms[static_cast<uint16_t>(cb[i]) >> kChromaShift];
    const Terms of_cr = kCrTerms[static_cast<uint16_t>(cr[i]) >> kChromaShift];
    red[i] = of_cr.main;
    green[i] = static_cast<int16_t>(of_cb.green + of_cr.green);
    blue[i] = of_cb.main;
  }
}

// The level of luma + term, saturated, in 16-bit operations: the sum of a luma, which is never negative, can
// only wrap upwards, so its sign bit means too dark with a negative term and too bright with any other.
inline uint16_t Level(int16_t luma, int16_t term, int16_t level_mask) {
  const int16_t sum = luma + term;
  const int16_t level = static_cast<uint16_t>(sum) >> 7 & level_mask;
  const int16_t too_dark = static_cast<int16_t>(sum & term) >> 15;
  return std::min<int16_t>(level, 255) & ~too_dark;
}

ColorLine PrepareColors(PixelMaker& maker, const Band& band, int line) {
  const Frame& frame = *maker.frame;
  const auto [across, down] = frame.sampling;
  if (std::exchange(maker.chroma_line, line / down) != line / down) LookUpChroma(maker, band);
  const bool bgr = maker.order == ORDER_BGR;
  // Levels below 255 are even, except with 1x2 sampling. Stored pictures have always been shown so.
  return {Line(band[0], line),
          maker.terms[bgr ? 2 : 0].data(),
          maker.terms[1].data(),
          maker.terms[bgr ? 0 : 2].data(),
          frame.width,
          std::countr_zero(static_cast<unsigned>(across)),
          static_cast<int16_t>(frame.sampling == k1x2 ? 0x1FF : 0x1FE)};
}

// From pixel `first` on.
void MakeColors(const ColorLine& line, int first, uint32_t* pixels) {
  for (int x = first; x < line.width; ++x) {
    const int16_t luma = (line.luma[x] >> 1) + 128 * 128;
    const int chroma = x >> line.spread;
    const uint16_t first_two = Level(luma, line.first[chroma], line.level_mask) |
                               Level(luma, line.second[chroma], line.level_mask) << 8;
    pixels[x] = first_two | Level(luma, line.third[chroma], line.level_mask) << 16;
  }
}

inline uint8_t GrayOf(int16_t sample) { return static_cast<uint8_t>((sample >> 8) + 128); }

// Each pixel but the last is written with its fourth byte, which the next one covers.
void PackTo24Bits(const uint32_t* pixels, int width, uint8_t* out) {
  if (width == 0) return;
#pragma GCC unroll 4
  for (int x = 0; x < width - 1; ++x) std::memcpy(out + 3 * x, &pixels[x], sizeof(uint32_t));
  PutValue<24>(out, width - 1, pixels[width - 1]);
}

// The vector code's pixels of the line, from the first on; returns how many.
#ifdef __SSE2__
int MakeVectorPixels(const ColorLine& colors, const int16_t* luma, int width, int bytes_per_pixel, bool gray,
                     uint8_t* out) {
#if TRUV_JPEG_AVX2
  if (UseAvx2()) {
    return gray ? MakeGraysAvx2(luma, width, bytes_per_pixel, out)
                : MakeColorsAvx2(colors, bytes_per_pixel, out);
  }
#endif
  if (UseSse2()) {
    return gray ? MakeGraysSse2(luma, width, bytes_per_pixel, out)
                : MakeColorsSse2(colors, bytes_per_pixel, out);
  }
  return 0;
}
#else
constexpr int MakeVectorPixels(const auto&...) { return 0; }
#endif

}  // namespace

int StartPixelMaker(PixelMaker& maker, const Frame& frame, int bpp, int order) {
  maker.frame = &frame;
  maker.bpp = bpp;
  maker.order = order;
  for (Buffer<int16_t>& terms : maker.terms) TRY(terms.Allocate(McusAcross(frame) * kBlockSide));
  return maker.pixels.Allocate(frame.width);
}

void MakePixels(PixelMaker& maker, const Band& band, int line, uint8_t* out) {
  const int width = maker.frame->width, bytes_per_pixel = maker.bpp / 8;
  const int16_t* luma = Line(band[0], line);
  const bool gray = maker.frame->gray;
  const ColorLine colors = gray ? ColorLine{} : PrepareColors(maker, band, line);
  const int done = MakeVectorPixels(colors, luma, width, bytes_per_pixel, gray, out);
  if (bytes_per_pixel == 1) {
    std::transform(luma + done, luma + width, out + done, GrayOf);
    return;
  }

  uint32_t* pixels = maker.pixels.data();
  if (gray) {
    std::transform(luma + done, luma + width, pixels + done,
                   [](int16_t sample) { return GrayOf(sample) * 0x010101; });
  } else {
    MakeColors(colors, done, pixels);
  }
  if (bytes_per_pixel == 3) return PackTo24Bits(pixels + done, width - done, out + 3 * done);
  std::memcpy(out + 4 * done, pixels + done, (width - done) * sizeof(uint32_t));
}

}  // namespace truv::jpeg
