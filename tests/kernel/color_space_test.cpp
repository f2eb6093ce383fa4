/*
 * Checks the conversion between colour spaces in three ways: against formulas written out a second
 * time, against pixels worked by hand, and by going to each space and back. Converted runs a whole
 * array through the library and sizes the result from the bytes per pixel of each space. Most
 * spaces use bytes, but YUV and YIQ use signed 16-bit words, which Words lays out.
 */
#include "tests/kernel/reference.h"

namespace truv::test {
namespace {

// Indexed by the CS_ constants, so it must keep their order. Three 16-bit words make 6 bytes, and
// CMYK has 4.
constexpr int kPixelBytes[] = {3, 6, 4, 3, 3, 6, 3};

Bytes Converted(const Bytes& pixels, int from, int to) {
  const int count = pixels.size() / kPixelBytes[from];
  Bytes result(count * kPixelBytes[to]);
  EXPECT_EQ(TR_ConvertColorSpace(pixels.data(), result.data(), count, from, to), SUCCESS);
  return result;
}

// The low byte goes first, and a negative word keeps its two's complement: -4898 is 0xECDE and
// gives DE, EC.
Bytes Words(std::initializer_list<int> words) {
  Bytes bytes;
  for (const int word : words) bytes.insert(bytes.end(), {BYTE(word), BYTE(word >> 8)});
  return bytes;
}

// Byte triples throughout the cube, its faces included.
Bytes Cube(int first_step) {
  Bytes bytes;
  for (int first = 0; first < 256; first += first_step) {
    // The two other channels take the six values 0, 51 and so on to 255, in all 36 pairs.
    for (int i = 0; i < 36; ++i) bytes.insert(bytes.end(), {BYTE(first), BYTE(i / 6 * 51), BYTE(i % 6 * 51)});
  }
  return bytes;
}

Levels BgrToHsv(int b, int g, int r) {
  const int m = std::min({r, g, b}), v = std::max({r, g, b});
  // Greys, black included, leave here, so neither division below can be by zero.
  if (m == v) return {0, 0, v};
  const auto hue = [&](int first, int second, int degrees) {
    // Scales 360 degrees to 256 steps, and the 180 rounds to the nearest. Pure green gives (255 *
    // 120 * 256 / 255 + 180) / 360 = 85.
    return ((second - m) * 120 * 256 / (first + second - 2 * m) + degrees * 256 + 180) / 360 % 256;
  };
  return {b == m ? hue(r, g, 0) : r == m ? hue(g, b, 120) : hue(b, r, 240), (v - m) * 255 / v, v};
}

// The hue goes back to degrees, rounded down, so 85 becomes 119 and not 120. Full green then
// returns with a red of 255 * 1 / 119 = 2. The limits of each branch keep its divisor at 60 or
// more.
Levels HsvToBgr(int hue, int s, int v) {
  const int h = hue * 360 / 256, p = (255 - s) * v / 255, d = v - p;
  if (h <= 60) return {p, p + d * h / (120 - h), v};
  if (h <= 120) return {p, v, p + d * (120 - h) / h};
  if (h <= 180) return {p + d * (h - 120) / (240 - h), v, p};
  if (h <= 240) return {v, p + d * (240 - h) / (h - 120), p};
  if (h <= 300) return {v, p, p + d * (h - 240) / (360 - h)};
  return {p + d * (360 - h) / (h - 240), p, v};
}

Levels BgrToHls(int b, int g, int r) {
  const int low = std::min({r, g, b}), high = std::max({r, g, b}), d = high - low, l = (high + low) / 2;
  if (d == 0) return {0, l, 0};
  int h = (r - g) * 255 / (6 * d) + 170;
  // The later tests override the earlier ones, so on a tie red wins over green and green over
  // blue.
  if (g == high) h = (b - r) * 255 / (6 * d) + 85;
  if (r == high) h = (g - b) * 255 / (6 * d);
  // The hue is negative where blue exceeds green. Full blue with full red gives -42, which wraps
  // to 213.
  return {(h + 255) % 255, l, d * 255 / std::min(high + low, 510 - high - low)};
}

Levels HlsToBgr(int h, int l, int s) {
  const int m2 = l <= 127 ? (s + 255) * l / 255 : l + s - l * s / 255, m1 = 2 * l - m2;
  const auto value = [&](int hue) {
    const int rise = hue < 42 ? 6 * hue : hue < 127 ? 255 : 6 * std::max(170 - hue, 0);
    // The cap is needed where the slope overshoots. Hue 42, lightness 128 and saturation 255 give
    // m1 = 1 and m2 = 255, and at 127 the rise is 258, so red would be 257.
    return std::min(m1 + (m2 - m1) * rise / 255, 255);
  };
  return {value((h + 170) % 255), value(h), value((h + 85) % 255)};
}

TEST(ColorSpace, HueSpacesAgreeWithTheirFormulas) {
  const struct {
    int from, to;
    Levels (*formula)(int, int, int);
  } cases[] = {{CS_BGR, CS_HSV, BgrToHsv},
               {CS_HSV, CS_BGR, HsvToBgr},
               {CS_BGR, CS_HLS, BgrToHls},
               {CS_HLS, CS_BGR, HlsToBgr}};
  const Bytes in = Cube(1);
  for (const auto& c : cases) {
    const Bytes out = Converted(in, c.from, c.to);
    for (size_t i = 0; i < in.size(); i += 3) {
      ASSERT_EQ((Levels{out[i], out[i + 1], out[i + 2]}), c.formula(in[i], in[i + 1], in[i + 2]))
          << c.from << " to " << c.to << ", pixel " << i / 3;
    }
  }
}

// The first CMYK case takes the common 205 out of 205, 235 and 245. In the second, 200 and 100
// exceed 255, so red has to stop at 0.
TEST(ColorSpace, MatchesPixelsWorkedByHand) {
  const struct {
    int from, to;
    Bytes in, out;
  } cases[] = {
      {CS_BGR, CS_HSV, {0, 0, 255, 0, 255, 0, 9, 9, 9}, {0, 255, 255, 85, 255, 255, 0, 0, 9}},
      {CS_BGR, CS_HLS, {0, 0, 255, 9, 9, 9}, {0, 127, 255, 0, 9, 0}},
      {CS_HLS, CS_BGR, {42, 128, 255}, {1, 255, 255}},
      {CS_BGR, CS_CMYK, {255, 255, 255, 10, 20, 50}, {0, 0, 0, 0, 0, 30, 40, 205}},
      {CS_CMYK, CS_BGR, {200, 10, 0, 100}, {155, 145, 0}},
      {CS_CMY, CS_CMYK, {10, 20, 50}, {0, 10, 40, 10}},
      {CS_BGR, CS_YUV, {0, 0, 255, 255, 0, 0}, Words({4898, -4898, 11486, 1867, 14517, -1867})},
      {CS_BGR, CS_YIQ, {0, 0, 255, 0, 255, 0}, Words({4898, 9764, 3473, 9617, -4505, -8650})},
      {CS_YUV, CS_BGR, Words({8192, 1000, -2000}), {143, 140, 96}},
      {CS_YIQ, CS_BGR, Words({8192, 1000, -2000}), {58, 142, 123}},
  };
  for (const auto& c : cases) EXPECT_EQ(Converted(c.in, c.from, c.to), c.out) << c.from << " to " << c.to;
}

TEST(ColorSpace, NoColourWrapsAroundOnTheWayBack) {
  const Bytes colors = Cube(15);
  // Also in the order of the CS_ constants. Rounding costs at most 12, while a channel that
  // wrapped would be off by far more.
  const int tolerances[] = {0, 1, 0, 12, 9, 2, 0};
  for (int space = CS_BGR; space <= CS_CMY; ++space) {
    const Bytes back = Converted(Converted(colors, CS_BGR, space), space, CS_BGR);
    for (size_t i = 0; i < colors.size(); ++i) ASSERT_NEAR(back[i], colors[i], tolerances[space]) << space;
  }
}

TEST(ColorSpace, WritesNothingForAnUnknownSpaceOrNoPixels) {
  const BYTE in[3] = {};
  // Six bytes are room for one pixel of the largest kind, and the 0xEE shows any write. A negative
  // count succeeds without converting anything.
  Bytes out(6, 0xEE);
  for (const int space : {-1, 7}) {
    EXPECT_EQ(TR_ConvertColorSpace(in, out.data(), 1, space, CS_BGR), ERR_INVALID_PARAMETER);
    EXPECT_EQ(TR_ConvertColorSpace(in, out.data(), 1, CS_BGR, space), ERR_INVALID_PARAMETER);
  }
  EXPECT_EQ(TR_ConvertColorSpace(in, out.data(), -1, CS_BGR, CS_YUV), SUCCESS);
  EXPECT_EQ(out, Bytes(6, 0xEE));
}

}  // namespace
}  // namespace truv::test
