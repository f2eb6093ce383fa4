#include "tests/support/canvas.h"

#include <algorithm>

namespace truv::test {

Canvas::Canvas(int width, int height) : dc(CreateCompatibleDC(nullptr)) {
  const BITMAPINFO info = {{sizeof(BITMAPINFOHEADER), width, -height, 1, 32}};
  void* bits = nullptr;
  SelectObject(dc, CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0));
  std::fill_n(static_cast<RGBQUAD*>(bits), width * height,
              RGBQUAD{GetBValue(kUnpainted), GetGValue(kUnpainted), GetRValue(kUnpainted), 0});
}

Canvas::~Canvas() {
  const HGDIOBJ section = GetCurrentObject(dc, OBJ_BITMAP);
  DeleteDC(dc);
  DeleteObject(section);
}

Picture Canvas::Read() const {
  GdiFlush();
  BITMAP section;
  GetObjectA(GetCurrentObject(dc, OBJ_BITMAP), sizeof section, &section);
  return Draw(section.bmWidth, section.bmHeight, [&](int x, int y) {
    const RGBQUAD pixel = static_cast<RGBQUAD*>(section.bmBits)[y * section.bmWidth + x];
    return RGB(pixel.rgbRed, pixel.rgbGreen, pixel.rgbBlue);
  });
}

}  // namespace truv::test
