// Bitmaps for tests, made and read through the public interface alone.

#pragma once

#include <gtest/gtest.h>
#include <truv.h>

#include <functional>
#include <ostream>
#include <utility>
#include <vector>

#include "tests/support/harness.h"

namespace truv::test {

// A handle that frees itself.
struct Bitmap : BitmapHandle {
  Bitmap() : BitmapHandle{} {}
  Bitmap(Bitmap&& other) : BitmapHandle(std::exchange<BitmapHandle>(other, {})) {}
  ~Bitmap() { TR_FreeBitmap(this); }
};

// What a bitmap shows, whatever its layout: colours from the top left, line by line.
struct Picture {
  int width = 0;
  int height = 0;
  std::vector<COLORREF> pixels;

  COLORREF& at(int x, int y) { return pixels[y * width + x]; }
  COLORREF at(int x, int y) const { return pixels[y * width + x]; }
};

struct Layout {
  int bpp = 24;
  int view = VIEW_BOTTOM_UP;
  int order = ORDER_BGR;
};

std::ostream& operator<<(std::ostream& out, const Layout& layout);

// Every depth in both row orders and, above 8 bits, both colour orders.
std::vector<Layout> AllLayouts();

Picture Draw(int width, int height, const std::function<COLORREF(int x, int y)>& color);

// Smooth colours with an edge and some grain, like a photograph.
Picture Photograph(int width, int height);

// Black marks in lines on white, like a page of text.
Picture TextPage(int width, int height, unsigned seed = 1);

// Up to 8 bits, the bitmap has `palette` or the fixed palette, and each pixel the nearest of its colours.
Bitmap MakeBitmap(const Picture& picture, Layout layout = {}, const RGBQUAD* palette = nullptr);

// Random pixels in runs of random length and, up to 8 bits, a random palette. The seed decides the picture,
// whatever the row order and colour order.
Bitmap RandomBitmap(int width, int height, Layout layout, unsigned seed = 1);

Picture PictureOf(BitmapHandle& bitmap);

// The colours of the palette handle in force, as a caller without storage reads them.
std::vector<COLORREF> PaletteColors(const BitmapHandle& bitmap);

// A stored row's bytes, without padding.
Bytes RowOf(BitmapHandle& bitmap, int row);

// No channel of any pixel differs by more than `tolerance`.
testing::AssertionResult SamePicture(const Picture& actual, const Picture& expected, int tolerance = 0);

// The mean difference of a channel, between pictures of one size.
double MeanDifference(const Picture& a, const Picture& b);

// Is the status callback while it lives. Answers `stop_value` to the first report of `stop_at` or more.
struct ProgressLog {
  explicit ProgressLog(int stop_percent = 101, int stop_result = 0);
  ~ProgressLog();

  int stop_at;
  int stop_value;
  std::vector<int> reports;
};

}  // namespace truv::test
