// What the tests of the image processing share.

#pragma once

#include <algorithm>

#include "tests/support/pictures.h"

namespace truv::test {

using Operation = std::function<int(BitmapHandle*)>;

inline COLORREF Gray(int level) { return RGB(level, level, level); }
inline int ChannelOf(COLORREF color, int c) { return color >> 8 * c & 255; }

// The colour whose red, green and blue are `value(0)`, `value(1)` and `value(2)`, kept within 0..255.
inline COLORREF ByChannel(const std::function<int64_t(int c)>& value) {
  const auto kept = [&](int c) { return std::clamp<int64_t>(value(c), 0, 255); };
  return RGB(kept(0), kept(1), kept(2));
}

inline Picture Grays(int width, const std::vector<int>& levels) {
  return Draw(width, levels.size() / width, [&](int x, int y) { return Gray(levels[y * width + x]); });
}

// An 8-bit bitmap with the grey ramp, of the picture's red.
inline Bitmap GrayBitmap(const Picture& picture, int view = VIEW_BOTTOM_UP) {
  RGBQUAD ramp[256];
  TR_GetFixedPalette(ramp, 0);
  const auto gray = [&](int x, int y) { return Gray(GetRValue(picture.at(x, y))); };
  return MakeBitmap(Draw(picture.width, picture.height, gray), {8, view}, ramp);
}

// What an operation makes of a picture.
inline Picture After(const Operation& operation, const Picture& picture, Layout layout = {}) {
  Bitmap bitmap = MakeBitmap(picture, layout);
  EXPECT_EQ(operation(&bitmap), SUCCESS);
  return PictureOf(bitmap);
}

// The operation that calls an export with these arguments after the bitmap.
template <class Function, class... Arguments>
Operation Call(Function function, Arguments... arguments) {
  return [=](BitmapHandle* bitmap) { return function(bitmap, arguments...); };
}

}  // namespace truv::test
