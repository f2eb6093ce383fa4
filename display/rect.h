// Rectangles. Their sizes are 64-bit, because a caller's coordinates may be anything.

#pragma once

#include <truv.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>

namespace truv {

constexpr int64_t WidthOf(const RECT& rect) { return int64_t{rect.right} - rect.left; }
constexpr int64_t HeightOf(const RECT& rect) { return int64_t{rect.bottom} - rect.top; }
constexpr bool RectIsEmpty(const RECT& rect) { return rect.right <= rect.left || rect.bottom <= rect.top; }

constexpr LONG ClampToLong(int64_t value) {
  return static_cast<LONG>(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX));
}

constexpr RECT RectAt(int64_t left, int64_t top, int64_t width, int64_t height) {
  return {ClampToLong(left), ClampToLong(top), ClampToLong(left + width), ClampToLong(top + height)};
}

constexpr RECT BoundsOf(const BitmapHandle& bitmap) { return {0, 0, bitmap.Width, bitmap.Height}; }

constexpr RECT IntersectRects(const RECT& a, const RECT& b) {
  return {std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
          std::min(a.bottom, b.bottom)};
}

// A NULL clip leaves the rectangle whole.
constexpr RECT ClipRect(const RECT& rect, const RECT* clip) {
  return clip ? IntersectRects(rect, *clip) : rect;
}

// Shrinks a rectangle, about its top left corner, to the proportions `across` : `down`.
inline void FitRectToAspect(RECT& rect, int across, int down) {
  int height = ClampToLong(std::abs(HeightOf(rect)));
  int width = MulDiv(height, across, down);
  if (width < 0 || width > WidthOf(rect)) {  // MulDiv answers an overflow with -1
    width = ClampToLong(WidthOf(rect));
    height = MulDiv(width, down, across);
  }
  rect = RectAt(rect.left, rect.top, width, height);
}

}  // namespace truv
