// Conversion between colour spaces. Each space is a record laid out like its pixels, with a function from
// Rgb and one back.

#include "kernel/color_space.h"

#include <span>

namespace truv {
namespace {

struct Bgr {
  uint8_t b, g, r;
};

Bgr ToBgr(Rgb color) { return {color.b, color.g, color.r}; }
Rgb ToRgb(Bgr color) { return {color.r, color.g, color.b}; }

struct Cmy {
  uint8_t c, m, y;
};

Cmy ToCmy(Rgb color) {
  const Rgb inks = MakeRgb(255 - color.r, 255 - color.g, 255 - color.b);
  return {inks.r, inks.g, inks.b};
}
Rgb ToRgb(Cmy color) { return MakeRgb(255 - color.c, 255 - color.m, 255 - color.y); }

// ---- The television spaces ----

constexpr int kFullScale = 1 << 14;

// Weighs the channels in thousandths.
int16_t Mix(Rgb color, int red, int green, int blue) {
  // Level 255 becomes 16384, which fits an int16_t, and a thousand times that is still well within
  // an int.
  const auto widen = [](int level) { return level * kFullScale / 255; };
  return static_cast<int16_t>((red * widen(color.r) + green * widen(color.g) + blue * widen(color.b)) / 1000);
}

int16_t Luma(Rgb color) { return Mix(color, 299, 587, 114); }

// Both this division and the widening drop the fraction: level 128 widens to 8224 and comes back
// as 127.
Rgb Narrow(int r, int g, int b) {
  return MakeRgb(r * 255 / kFullScale, g * 255 / kFullScale, b * 255 / kFullScale);
}

struct Yuv {
  int16_t y, u, v;
};

// A weight of 1000 on one channel yields that channel on the full scale, so u is blue less luma
// and v is red less luma.
Yuv ToYuv(Rgb color) {
  const int16_t y = Luma(color);
  return {y, static_cast<int16_t>(Mix(color, 0, 0, 1000) - y),
          static_cast<int16_t>(Mix(color, 1000, 0, 0) - y)};
}

Rgb ToRgb(Yuv color) {
  const int r = color.y + color.v, b = color.y + color.u;
  // Green is the luma formula solved for it: 587 g = 1000 y - 299 r - 114 b.
  return Narrow(r, (1000 * color.y - 299 * r - 114 * b) / 587, b);
}

struct Yiq {
  int16_t y, i, q;
};

Yiq ToYiq(Rgb color) { return {Luma(color), Mix(color, 596, -275, -321), Mix(color, 212, -528, 311)}; }

// The y weights are not exactly 1000 because the q weights in ToYiq add up to -5. White has q =
// -81, and its red comes to 1003 thousandths of 16384 less 618 thousandths of 81, which is 16383.
Rgb ToRgb(Yiq color) {
  const auto mix = [&](int y, int i, int q) { return (y * color.y + i * color.i + q * color.q) / 1000; };
  return Narrow(mix(1003, 955, 618), mix(997, -271, -645), mix(1008, -1110, 1700));
}

// ---- Hue, lightness and saturation ----

constexpr int kThirdTurn = 85;  // of 255 steps

struct Hls {
  uint8_t h, l, s;
};

Hls ToHls(Rgb color) {
  const int low = std::min({color.r, color.g, color.b}), high = std::max({color.r, color.g, color.b});
  const int sum = low + high, range = high - low;
  const auto lightness = static_cast<uint8_t>(sum / 2);
  // Gray has no hue, and going on would divide by a range of 0.
  if (range == 0) return {0, lightness, 0};

  // Gives up to a sixth of a turn either way. Magenta has red as its high channel and a difference
  // of -255, which makes -42, and the return below wraps that to 213.
  const auto offset = [&](int difference) { return difference * 255 / (6 * range); };
  const int hue = color.r == high   ? offset(color.g - color.b)
                  : color.g == high ? offset(color.b - color.r) + kThirdTurn
                                    : offset(color.r - color.g) + 2 * kThirdTurn;
  // Neither divisor can be 0, as the channels differ here. Pure red has a sum of 255 and a
  // lightness of 127, so its saturation is 255.
  const int saturation = range * 255 / (lightness <= 127 ? sum : 510 - sum);
  return {static_cast<uint8_t>(hue < 0 ? hue + 255 : hue), lightness, static_cast<uint8_t>(saturation)};
}

Rgb ToRgb(Hls color) {
  const int high =
      color.l <= 127 ? (color.s + 255) * color.l / 255 : color.l + color.s - color.l * color.s / 255;
  // Lightness is the mean of the two extremes. With a saturation of 0 both equal it, and the
  // colour is gray.
  const int low = 2 * color.l - high;
  // One curve serves all channels: it rises, stays high, falls and stays low over a turn, and red
  // and blue read it a third of a turn to either side of green.
  const auto level = [&](int hue) {
    // The hue lies between -85 and 340 here, so one correction is enough.
    hue += hue < 0 ? 255 : hue > 255 ? -255 : 0;
    if (hue < 42) return low + (high - low) * hue * 6 / 255;
    if (hue < 127) return high;
    // A sixth of a turn is 42.5 steps, so the first of these 43 overshoots.
    if (hue < 170) return std::min(low + (high - low) * (170 - hue) * 6 / 255, 255);
    return low;
  };
  return MakeRgb(level(color.h + kThirdTurn), level(color.h), level(color.h - kThirdTurn));
}

// ---- Arrays of pixels, which need not be aligned ----

struct Space {
  // Also the distance from one pixel to the next, so a record must have no padding.
  size_t pixel_size;
  void (*decode)(const uint8_t* in, std::span<Rgb> colors);
  void (*encode)(std::span<const Rgb> colors, uint8_t* out);
};

// The encoder is a parameter because each has its own name; the way back is the ToRgb overload for
// the pixel's type.
template <class Pixel, Pixel (*Encode)(Rgb)>
constexpr Space kSpace = {
    sizeof(Pixel),
    [](const uint8_t* in, std::span<Rgb> colors) {
      for (Rgb& color : colors) {
        Pixel pixel;
        std::memcpy(&pixel, in, sizeof pixel);
        color = ToRgb(pixel);
        in += sizeof pixel;
      }
    },
    [](std::span<const Rgb> colors, uint8_t* out) {
      for (const Rgb color : colors) {
        const Pixel pixel = Encode(color);
        std::memcpy(out, &pixel, sizeof pixel);
        out += sizeof pixel;
      }
    },
};

// In the order of the CS_ codes.
constexpr Space kSpaces[] = {kSpace<Bgr, ToBgr>, kSpace<Yuv, ToYuv>, kSpace<Cmyk, ToCmyk>, kSpace<Hsv, ToHsv>,
                             kSpace<Hls, ToHls>, kSpace<Yiq, ToYiq>, kSpace<Cmy, ToCmy>};

// Guards the index into kSpaces, so the codes must run on from CS_BGR in the order of that table.
bool IsSpace(int code) { return code >= CS_BGR && code <= CS_CMY; }

}  // namespace
}  // namespace truv

using namespace truv;

// Converts by way of Rgb in batches: 600 pixels go as 256, 256 and 88. Each batch is decoded in
// full before it is encoded, so one buffer can be both source and target if the target's pixels
// are no larger.
int WINAPI TR_ConvertColorSpace(const void* source, void* target, int count, int from_space, int to_space) {
  if (!IsSpace(from_space) || !IsSpace(to_space)) return ERR_INVALID_PARAMETER;
  // Comes before the pointer check, so an empty array may be null.
  if (count <= 0) return SUCCESS;
  if (!source || !target) return ERR_INVALID_PARAMETER;

  const Space &from = kSpaces[from_space], &to = kSpaces[to_space];
  Rgb colors[256];
  for (size_t done = 0, total = count; done < total; done += std::size(colors)) {
    const std::span batch(colors, std::min(std::size(colors), total - done));
    from.decode(static_cast<const uint8_t*>(source) + done * from.pixel_size, batch);
    to.encode(batch, static_cast<uint8_t*>(target) + done * to.pixel_size);
  }
  return SUCCESS;
}
