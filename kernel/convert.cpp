/*
 * Converts rows of pixels between depths, colour orders and palettes. MakeRowConverter turns two
 * run-time formats into a pointer to a loop compiled for that pair and does the palette work that
 * can be done ahead. Greys and sources of up to 8 bits go through a table of target values. Deeper
 * sources are unpacked pixel by pixel, then repacked, reduced to grey or matched to a palette. The
 * loops order their reads and writes so that one buffer can serve as both source and target, as
 * TR_ConvertBuffer needs.
 */
#include "kernel/convert.h"

namespace truv {
namespace {

// Calls `convert(x)` for every pixel, in the direction that lets a row be converted in place.
template <int From, int To, class Convert>
void ForEachPixel(size_t width, Convert convert) {
  if constexpr (To > From) {
    // From 8 to 24 bits, pixel 0 fills bytes 0 to 2 and would destroy pixels 1 and 2 unread, so
    // the last pixel goes first.
    for (size_t x = width; x-- > 0;) convert(x);
  } else {
    for (size_t x = 0; x < width; ++x) convert(x);
  }
}

// Writes `value(x)` for every pixel of a row that is no deeper than its source, gathering whole bytes.
template <int To, class Value>
void PackRow(uint8_t* out, size_t width, Value value) {
  constexpr size_t kPerByte = 8 / To;
  size_t x = 0;
  for (; x + kPerByte <= width; x += kPerByte) {
    uint32_t byte = 0;
    // The first pixel lands in the highest bits: 4-bit values 3 and 10 give 0x3A. Nothing is
    // masked, so a value that needs more than To bits would spill into its neighbour.
    for (size_t i = 0; i < kPerByte; ++i) byte = byte << To | value(x + i);
    out[x / kPerByte] = static_cast<uint8_t>(byte);
  }
  // A last, partly used byte is written pixel by pixel, which keeps its remaining bits.
  for (; x < width; ++x) PutValue<To>(out, x, value(x));
}

template <int From, int To>
void LookUpValues(const RowConverter& converter, const uint8_t* in, uint8_t* out, size_t width) {
  const auto value = [&](size_t x) { return converter.values[GetValue<From>(in, x)]; };
  if constexpr (To <= From) {
    PackRow<To>(out, width, value);
  } else {
    ForEachPixel<From, To>(width, [&](size_t x) { PutValue<To>(out, x, value(x)); });
  }
}

template <int Bpp>
void SwapPixels(const uint8_t* in, uint8_t* out, size_t width) {
  for (size_t x = 0; x < width; ++x) {
    if constexpr (Bpp == 24) {
      PutColor<24, ORDER_BGR>(out, x, GetColor<24, ORDER_RGB>(in, x));
    } else {
      // At 16 bits the outer 5-bit fields change places, so 0x7C00 becomes 0x001F, while green and
      // the top bit stay. At 32 bits the fourth byte stays too.
      constexpr uint32_t kLow = Bpp == 16 ? 0x1F : 0xFF, kShift = Bpp == 16 ? 10 : 16;
      const uint32_t value = GetValue<Bpp>(in, x);
      PutValue<Bpp>(out, x,
                    (value & ~(kLow | kLow << kShift)) | (value & kLow) << kShift | (value >> kShift & kLow));
    }
  }
}

template <int From, int FromOrder, int To, int ToOrder>
void Repack(const RowConverter&, const uint8_t* in, uint8_t* out, size_t width) {
  if constexpr (From != To) {
    ForEachPixel<From, To>(width, [&](size_t x) {
      PutValue<To>(out, x, PackColor<To, ToOrder>(GetColor<From, FromOrder>(in, x)));
    });
  } else if constexpr (FromOrder != ToOrder) {
    SwapPixels<From>(in, out, width);
  } else if (in != out) {
    std::memcpy(out, in, width * (From / 8));
  }
}

template <int From, int Order>
void ToGray(const RowConverter&, const uint8_t* in, uint8_t* out, size_t width) {
  for (size_t x = 0; x < width; ++x) out[x] = GrayLevel(GetColor<From, Order>(in, x));
}

template <int From, int Order, int To>
void MatchColors(const RowConverter& converter, const uint8_t* in, uint8_t* out, size_t width) {
  const ColorSpan colors = std::span(converter.colors).first(ColorCount(To));
  Rgb previous = kBlack;
  // Matching black up front gives `previous` a valid index from the start, so a run of equal
  // pixels costs one palette search at most.
  uint32_t index = NearestPaletteIndex(colors, previous);
  PackRow<To>(out, width, [&](size_t x) {
    const Rgb color = GetColor<From, Order>(in, x);
    if (color != previous) index = NearestPaletteIndex(colors, previous = color);
    return index;
  });
}

int StoredBits(int depth) { return depth == kGrayDepth ? 8 : depth; }

std::array<uint32_t, 256> TargetValues(const PixelFormat& from, const PixelFormat& to) {
  const Palette& palette = from.bpp == kGrayDepth ? kGrayRamp : from.colors;
  const ColorSpan colors = std::span(palette).first(ColorCount(StoredBits(from.bpp)));
  // Entries past the source's palette stay 0; a 4-bit source fills only the first 16.
  std::array<uint32_t, 256> values = {};
  if (IsIndexedDepth(to.bpp)) {
    std::ranges::copy(BuildPaletteMap(colors, std::span(to.colors).first(ColorCount(to.bpp))),
                      values.begin());
  } else {
    std::ranges::transform(colors, values.begin(), [&](RGBQUAD entry) -> uint32_t {
      return to.bpp == kGrayDepth ? GrayLevel(ToRgb(entry)) : PackColor(ToRgb(entry), to.bpp, to.order);
    });
  }
  return values;
}

template <int From, int Order>
auto DirectConversion(const PixelFormat& to) {
  // Grey is coded as depth 0, so it has to be caught before the test for 8 bits or fewer, which it
  // would also pass.
  if (to.bpp == kGrayDepth) return &ToGray<From, Order>;
  if (to.bpp <= 8) return WithIndexedDepth(to.bpp, []<int To>() { return &MatchColors<From, Order, To>; });
  return WithDirectFormat(to.bpp, to.order,
                          []<int To, int ToOrder>() { return &Repack<From, Order, To, ToOrder>; });
}

// Checks one side of a caller's conversion.
bool DescribeFormat(PixelFormat& format, int bpp, int order, const RGBQUAD* colors) {
  format = {bpp, order};
  if (IsIndexedDepth(bpp)) {
    // A caller's palette is read for the full ColorCount(bpp) entries, however few of them the row
    // uses.
    std::copy_n(colors ? colors : FixedColors(bpp).data(), ColorCount(bpp), format.colors.begin());
    return true;
  }
  return bpp == kGrayDepth || (IsDirectDepth(bpp) && (order == ORDER_RGB || order == ORDER_BGR));
}

}  // namespace

PixelFormat FormatOf(const BitmapHandle& bitmap) {
  return {bitmap.BitsPerPixel, bitmap.Order, BitmapColors(bitmap)};
}

RowConverter MakeRowConverter(const PixelFormat& from, const PixelFormat& to) {
  RowConverter converter;
  if (from.bpp > 8) {
    // Copied, so the converter does not depend on `to` after this call.
    converter.colors = to.colors;
    converter.convert = WithDirectFormat(
        from.bpp, from.order, [&]<int From, int Order>() { return DirectConversion<From, Order>(to); });
  } else {
    converter.values = TargetValues(from, to);
    converter.convert = WithIndexedDepth(StoredBits(from.bpp), [&]<int From>() {
      return WithDepth(StoredBits(to.bpp), []<int To>() { return &LookUpValues<From, To>; });
    });
  }
  return converter;
}

void SwapRedBlue(uint8_t* row, int width, int bpp) {
  // Shallower rows hold indexes, which have no colour order, and are left alone.
  if (bpp > 8) WithDirectDepth(bpp, [&]<int Bpp>() { SwapPixels<Bpp>(row, row, width); });
}

void PackIndexes(const uint8_t* indexes, uint8_t* out, int width, int bpp) {
  WithIndexedDepth(bpp, [&]<int Bpp>() { PackRow<Bpp>(out, width, [&](size_t x) { return indexes[x]; }); });
}

}  // namespace truv

using namespace truv;

int WINAPI TR_ConvertBuffer(void* buffer, int width, int from_bpp, int to_bpp, int from_order, int to_order,
                            const RGBQUAD* from_palette, const RGBQUAD* to_palette) {
  PixelFormat from, to;
  // A negative width would turn into a huge size_t in the loops, so it is refused here.
  if (!buffer || width <= 0 || !DescribeFormat(from, from_bpp, from_order, from_palette) ||
      !DescribeFormat(to, to_bpp, to_order, to_palette)) {
    return ERR_INVALID_PARAMETER;
  }
  auto* row = static_cast<uint8_t*>(buffer);
  // The buffer must hold the wider form: 100 pixels from 8 to 24 bits need 300 bytes.
  ConvertRow(MakeRowConverter(from, to), row, row, width);
  return SUCCESS;
}
