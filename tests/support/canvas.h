// A true-colour device to paint on and read back: a DIB section on Windows, else a device of the stand-in.

#pragma once

#include "tests/support/pictures.h"

namespace truv::test {

inline constexpr COLORREF kUnpainted = RGB(1, 2, 3);

struct Canvas {
  Canvas(int width, int height);  // all kUnpainted
  Canvas(const Canvas&) = delete;
  ~Canvas();

  Picture Read() const;

  HDC dc;
};

// Keeps a bitmap's paint palette selected and realised, as a program does around its painting.
class PaintPalette {
 public:
  PaintPalette(HDC dc, BitmapHandle& bitmap) : dc_(dc), palette_(TR_CreatePaintPalette(dc, &bitmap)) {
    if (!palette_) return;
    previous_ = SelectPalette(dc, palette_, FALSE);
    RealizePalette(dc);
  }
  PaintPalette(const PaintPalette&) = delete;
  ~PaintPalette() {
    if (!palette_) return;
    SelectPalette(dc_, previous_, FALSE);
    DeleteObject(palette_);
  }

  int size() const { return palette_ ? GetPaletteEntries(palette_, 0, 0, nullptr) : 0; }

 private:
  HDC dc_;
  HPALETTE palette_;
  HPALETTE previous_ = nullptr;
};

// A picture of this size that has `picture` at (left, top) and is unpainted elsewhere.
inline Picture Mounted(const Picture& picture, int left, int top, int width, int height) {
  return Draw(width, height, [&](int x, int y) {
    const bool inside = x >= left && x < left + picture.width && y >= top && y < top + picture.height;
    return inside ? picture.at(x - left, y - top) : kUnpainted;
  });
}

}  // namespace truv::test
