// Reading and writing single pixels. Inner loops are instantiated over these templates, by way of
// WithDepth or WithDirectFormat, so that no pixel pays for a test of its format.

#pragma once

#include <truv.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace truv {

// An array of these is a 24-bit row in ORDER_RGB.
struct Rgb {
  uint8_t r, g, b;

  friend constexpr bool operator==(Rgb, Rgb) = default;
};
static_assert(sizeof(Rgb) == 3);

inline constexpr Rgb kBlack = {0, 0, 0};
inline constexpr Rgb kWhite = {255, 255, 255};

constexpr Rgb MakeRgb(int r, int g, int b) {
  return {static_cast<uint8_t>(r), static_cast<uint8_t>(g), static_cast<uint8_t>(b)};
}
constexpr Rgb ToRgb(RGBQUAD quad) { return {quad.rgbRed, quad.rgbGreen, quad.rgbBlue}; }
constexpr Rgb ToRgb(COLORREF color) { return MakeRgb(color, color >> 8, color >> 16); }
constexpr RGBQUAD ToQuad(Rgb color) { return {color.b, color.g, color.r, 0}; }
constexpr COLORREF ToColorRef(Rgb color) { return color.r | color.g << 8 | color.b << 16; }

constexpr uint8_t ClampToByte(int value) { return static_cast<uint8_t>(std::clamp(value, 0, 255)); }
constexpr uint8_t GrayLevel(Rgb color) { return (2 * color.r + 5 * color.g + color.b + 4) / 8; }
constexpr bool IsGray(Rgb color) { return color.r == color.g && color.g == color.b; }

// Widens a 5-bit channel so that 31 becomes 255.
constexpr uint8_t Widen5(uint32_t channel) { return static_cast<uint8_t>(channel << 3 | channel >> 2); }

// A pixel's value: its palette index, or its bytes as a little-endian number.
template <int Bpp>
inline uint32_t GetValue(const uint8_t* row, size_t x) {
  if constexpr (Bpp == 1) {
    return row[x / 8] >> (7 - x % 8) & 1;
  } else if constexpr (Bpp == 4) {
    return row[x / 2] >> (x % 2 ? 0 : 4) & 15;
  } else if constexpr (Bpp == 24) {
    return row[3 * x] | row[3 * x + 1] << 8 | row[3 * x + 2] << 16;
  } else {
    uint32_t value = 0;
    std::memcpy(&value, row + x * (Bpp / 8), Bpp / 8);
    return value;
  }
}

// The value must fit the depth. The other pixels of a shared byte are kept.
template <int Bpp>
inline void PutValue(uint8_t* row, size_t x, uint32_t value) {
  if constexpr (Bpp < 8) {
    constexpr size_t kPerByte = 8 / Bpp;
    const int shift = 8 - Bpp - x % kPerByte * Bpp;
    uint8_t& byte = row[x / kPerByte];
    byte = static_cast<uint8_t>((byte & ~(((1 << Bpp) - 1) << shift)) | value << shift);
  } else {
    std::memcpy(row + x * (Bpp / 8), &value, Bpp / 8);
  }
}

// The colour of a 16-, 24- or 32-bit value, and the value of a colour, whose spare bits are 0.
template <int Bpp, int Order>
constexpr Rgb UnpackColor(uint32_t value) {
  const Rgb stored = Bpp == 16 ? Rgb{Widen5(value & 31), Widen5(value >> 5 & 31), Widen5(value >> 10 & 31)}
                               : MakeRgb(value, value >> 8, value >> 16);
  return Order == ORDER_BGR ? Rgb{stored.b, stored.g, stored.r} : stored;
}

template <int Bpp, int Order>
constexpr uint32_t PackColor(Rgb color) {
  const Rgb stored = Order == ORDER_BGR ? Rgb{color.b, color.g, color.r} : color;
  return Bpp == 16 ? stored.r >> 3 | stored.g >> 3 << 5 | stored.b >> 3 << 10 : ToColorRef(stored);
}

template <int Bpp, int Order>
inline Rgb GetColor(const uint8_t* row, size_t x) {
  if constexpr (Bpp == 16) {
    return UnpackColor<Bpp, Order>(GetValue<Bpp>(row, x));
  } else {
    const uint8_t* pixel = row + x * (Bpp / 8);
    return Order == ORDER_BGR ? Rgb{pixel[2], pixel[1], pixel[0]} : Rgb{pixel[0], pixel[1], pixel[2]};
  }
}

// Keeps the fourth byte of a 32-bit pixel; PutValue of PackColor clears it.
template <int Bpp, int Order>
inline void PutColor(uint8_t* row, size_t x, Rgb color) {
  if constexpr (Bpp == 16) {
    PutValue<Bpp>(row, x, PackColor<Bpp, Order>(color));
  } else {
    uint8_t* pixel = row + x * (Bpp / 8);
    pixel[0] = Order == ORDER_BGR ? color.b : color.r;
    pixel[1] = color.g;
    pixel[2] = Order == ORDER_BGR ? color.r : color.b;
  }
}

// Calls `[&]<int Bpp>() {...}` for a depth of 1, 4 or 8.
template <class Action>
decltype(auto) WithIndexedDepth(int bpp, Action&& action) {
  if (bpp == 1) return action.template operator()<1>();
  if (bpp == 4) return action.template operator()<4>();
  return action.template operator()<8>();
}

// The same for 16, 24 or 32.
template <class Action>
decltype(auto) WithDirectDepth(int bpp, Action&& action) {
  if (bpp == 16) return action.template operator()<16>();
  if (bpp == 24) return action.template operator()<24>();
  return action.template operator()<32>();
}

// The same for any bitmap depth.
template <class Action>
decltype(auto) WithDepth(int bpp, Action&& action) {
  return bpp <= 8 ? WithIndexedDepth(bpp, action) : WithDirectDepth(bpp, action);
}

// Calls `[&]<int Bpp, int Order>() {...}` for a depth of 16, 24 or 32.
template <class Action>
decltype(auto) WithDirectFormat(int bpp, int order, Action&& action) {
  return WithDirectDepth(bpp, [&]<int Bpp>() -> decltype(auto) {
    if (order == ORDER_BGR) return action.template operator()<Bpp, ORDER_BGR>();
    return action.template operator()<Bpp, ORDER_RGB>();
  });
}

// For the single colour, outside any loop.
inline uint32_t PackColor(Rgb color, int bpp, int order) {
  return WithDirectFormat(bpp, order, [&]<int Bpp, int Order>() { return PackColor<Bpp, Order>(color); });
}

}  // namespace truv
