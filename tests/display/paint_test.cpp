// Painting on a true-colour device, against a calculation of each pixel by itself.

#include <algorithm>
#include <climits>
#include <cmath>
#include <random>

#include "tests/support/canvas.h"

namespace truv::test {
namespace {

// 37 is no multiple of 8, 4 or 2, so at 1 and 4 bits the rows end inside a byte.
constexpr int kWidth = 37, kHeight = 23, kCanvasSize = 48;
constexpr COLORREF kBlack = RGB(0, 0, 0), kWhite = RGB(255, 255, 255);
// Black first and white first: the same picture with opposite bits.
constexpr RGBQUAD kRamps[2][2] = {{{0, 0, 0, 0}, {255, 255, 255, 0}}, {{255, 255, 255, 0}, {0, 0, 0, 0}}};

// The rectangles of a paint call. The source's rows count from the top of the picture.
struct Scene {
  // The source is stretched onto the destination. Each clip is in the coordinates of its own side:
  // picture rows and columns for the source, device pixels for the destination. Right and bottom
  // are excluded.
  RECT source, source_clip, dest, dest_clip;
};

std::ostream& operator<<(std::ostream& out, const Scene& scene) {
  for (const RECT& r : {scene.source, scene.source_clip, scene.dest, scene.dest_clip}) {
    out << " (" << r.left << ", " << r.top << ", " << r.right << ", " << r.bottom << ")";
  }
  return out;
}

// Rectangles that overhang the bitmap and the device, at their own size, shrunk and enlarged.
std::vector<Scene> Scenes(int count) {
  // The fixed seed gives the same scenes in each run, so a failure can be repeated.
  std::mt19937 random(5);
  const auto pick = [&](int low, int high) { return low + static_cast<LONG>(random() % (high - low + 1)); };
  std::vector<Scene> scenes;
  for (int i = 0; i < count; ++i) {
    // Clips from -99 to 99 cut nothing off, as a destination ends at 9 + 70 = 79 at most. Its
    // right and bottom are filled in below.
    Scene scene = {
        {0, 0, kWidth, kHeight}, {-99, -99, 99, 99}, {pick(-9, 9), pick(-9, 9)}, {-99, -99, 99, 99}};
    // The left is at most 14 and the right at least 15, the top at most 9 and the bottom at least
    // 10, so a part is never empty, though it may reach past the 37 by 23 pixels.
    const auto part = [&] { return RECT{pick(-3, 14), pick(-3, 9), pick(15, 42), pick(10, 27)}; };
    if (random() % 2) scene.source = part();
    if (random() % 2) scene.source_clip = part();
    if (random() % 2) scene.dest_clip = part();
    // A third of the sizes are the source's own; the rest are shared between 2 to 12 and 13 to 70.
    // Each axis draws for itself, so a scene may shrink across and stretch down. The source must
    // be settled before this.
    const auto size = [&](LONG own) {
      return random() % 3 == 0 ? own : random() % 2 ? pick(2, 12) : pick(13, 70);
    };
    scene.dest.right = scene.dest.left + size(scene.source.right - scene.source.left);
    scene.dest.bottom = scene.dest.top + size(scene.source.bottom - scene.source.top);
    scenes.push_back(scene);
  }
  return scenes;
}

// Turns rows counted from the top of the picture into rows as they are stored. In a bottom-up
// bitmap of 23 rows, 6 to 15 become 8 to 17. The edges change places too, so the top stays above
// the bottom.
RECT Stored(const RECT& rect, const BitmapHandle& bitmap) {
  if (bitmap.ViewPerspective != VIEW_BOTTOM_UP) return rect;
  return {rect.left, bitmap.Height - rect.bottom, rect.right, bitmap.Height - rect.top};
}

// With `held`, from a buffer of exactly those lines of the picture.
Picture Paint(BitmapHandle& bitmap, const Scene& scene, const RECT* held = nullptr) {
  const Canvas canvas(kCanvasSize, kCanvasSize);
  // Declared in this scope so that the palette stays in the context until the canvas has been
  // read.
  const PaintPalette palette(canvas.dc, bitmap);
  const RECT source = Stored(scene.source, bitmap), clip = Stored(scene.source_clip, bitmap);
  if (!held) {
    EXPECT_EQ(TR_PaintDC(canvas.dc, &bitmap, &source, &clip, &scene.dest, &scene.dest_clip, SRCCOPY),
              SUCCESS);
    return canvas.Read();
  }
  const RECT rows = Stored(*held, bitmap);
  Bytes buffer((rows.bottom - rows.top) * bitmap.BytesPerLine);
  for (int y = rows.top; y < rows.bottom; ++y) {
    std::ranges::copy(RowOf(bitmap, y), &buffer[(y - rows.top) * bitmap.BytesPerLine]);
  }
  BitmapHandle description = bitmap;
  // The description has no pixels of its own, so a paint that looked anywhere but in the buffer
  // would be found out.
  description.Storage = description.Data = nullptr;
  description.Flags &= ~(BMF_ALLOCATED | BMF_MEMORY | BMF_DISK);
  // The buffer is described by its first stored row and the number of rows, which is why the held
  // rows went through Stored first.
  EXPECT_EQ(TR_PaintDCBuffer(canvas.dc, &description, &source, &clip, &scene.dest, &scene.dest_clip, SRCCOPY,
                             buffer.data(), rows.top, rows.bottom - rows.top),
            SUCCESS);
  return canvas.Read();
}

// Where a device pixel starts along one axis of the source: `at` + `fraction` / `to`; and where the next
// does.
struct Cell {
  // `from` and `to` are the source's and the destination's length. For 37 columns shrunk to 10
  // pixels, the second pixel starts 37 / 10 along: `at` 3, `fraction` 7, `next` 7, so it covers
  // columns 3 to 6.
  int at, fraction, next, from, to;
};

// Calls `color(column, level)` for each visible pixel, where levels count from the bottom of the picture.
Picture Expected(const Scene& scene, const std::function<COLORREF(Cell, Cell)>& color) {
  const auto& [s, c, d, k] = scene;
  const int sw = s.right - s.left, sh = s.bottom - s.top, dw = d.right - d.left, dh = d.bottom - d.top;
  // The visible edges, in units of 1/sw of a device pixel, which keeps them whole numbers. With 10
  // columns stretched to 25 pixels from 4 on, a clip at column 3 gives 3 * 25 + 4 * 10 = 115, that
  // is 11.5 pixels. The bitmap's own edges limit the source as well.
  const int x0 = std::max((std::max<LONG>({c.left, s.left, 0}) - s.left) * dw + d.left * sw, k.left * sw);
  const int x1 =
      std::min((std::min<LONG>({c.right, s.right, kWidth}) - s.left) * dw + d.left * sw, k.right * sw);
  // The same for the rows, but measured from the two bottom edges, since the rows are stepped
  // through from there.
  const int y0 = std::max((std::max<LONG>({c.top, s.top, 0}) - s.bottom) * dh + d.bottom * sh, k.top * sh);
  const int y1 = std::min((std::min<LONG>({c.bottom, s.bottom, kHeight}) - s.bottom) * dh + d.bottom * sh,
                          k.bottom * sh);
  const auto cell = [](int base, int offset, int from, int to) {
    return Cell{base + offset / to, offset % to, base + (offset + from) / to, from, to};
  };
  return Draw(kCanvasSize, kCanvasSize, [&](int x, int y) {
    // Both edges are rounded down, so a pixel cut by the left or top edge is painted and one cut
    // by the right or bottom edge isn't: 115 / 10 starts at pixel 11, and an end at 118 would stop
    // before it.
    if (x < x0 / sw || x >= x1 / sw || y < y0 / sh || y >= y1 / sh) return kUnpainted;
    // The first visible pixel starts exactly at the clipped edge and not at its own left side. In
    // the example above that is (115 - 40) / 25, column 3, where the side of pixel 11 would give
    // 2.8. Each further pixel adds one step of sw. Rows do the same upwards from the lowest
    // visible one.
    return color(cell(s.left, x0 - d.left * sw + (x - x0 / sw) * sw, sw, dw),
                 cell(kHeight - s.bottom, d.bottom * sh - y1 + (y1 / sh - 1 - y) * sh, sh, dh));
  });
}

// Level 0 is the last row, 22. Levels above the picture give its top row, which the blend needs
// when it asks for the level after the last.
COLORREF At(const Picture& picture, int column, int level) {
  return picture.at(column, std::max(kHeight - 1 - level, 0));
}

Picture ExpectedNearest(const Picture& picture, const Scene& scene) {
  // Nearest means the source pixel in which the device pixel starts; the fraction is dropped
  // without rounding.
  return Expected(scene, [&](Cell x, Cell y) { return At(picture, x.at, y.at); });
}

TEST(Paint, TakesTheNearestPixelInEveryLayoutScaledAndClipped) {
  for (const Layout layout : AllLayouts()) {
    Bitmap bitmap = RandomBitmap(kWidth, kHeight, layout);
    const Picture picture = PictureOf(bitmap);
    for (const Scene& scene : Scenes(24)) {
      // Switches between the two ways to paint. An odd negative left gives -1, which counts as on
      // just like 1.
      TR_EnableIndexedPaint(scene.dest.left % 2);
      ASSERT_TRUE(SamePicture(Paint(bitmap, scene), ExpectedNearest(picture, scene))) << layout << scene;
    }
  }
}

TEST(Paint, ABufferPaintsItsOwnRowsInTheirPlace) {
  constexpr RECT kHeld = {0, 6, kWidth, 15};
  TR_EnableScaleToGray(TRUE);  // which must neither apply nor darken the picture through its palette
  for (const Layout layout : AllLayouts()) {
    Bitmap bitmap = layout.bpp == 1 ? MakeBitmap(TextPage(kWidth, kHeight), layout)
                                    : RandomBitmap(kWidth, kHeight, layout);
    const Picture picture = PictureOf(bitmap);
    for (const Scene& scene : Scenes(12)) {
      Scene seen = scene;
      // The buffer should paint what the whole bitmap would with its source clip narrowed to the
      // held rows. The two always overlap, because a clip starts at row 9 or above and ends at 10
      // or below.
      seen.source_clip.top = std::max(seen.source_clip.top, kHeld.top);
      seen.source_clip.bottom = std::min(seen.source_clip.bottom, kHeld.bottom);
      ASSERT_TRUE(SamePicture(Paint(bitmap, scene, &kHeld), ExpectedNearest(picture, seen)))
          << layout << scene;
    }
  }
}

// A pixel made from the first `columns` columns of a page whose set bits have the colour `set`.
using PageColor = COLORREF (*)(const Picture& page, COLORREF set, int columns, Cell x, Cell y);

// Checks a display mode on a black-and-white page, in both row orders and with either colour first.
void CheckBlackAndWhite(UINT mode, PageColor color) {
  std::minstd_rand random(1);
  const Picture page =
      Draw(kWidth, kHeight, [&](int x, int) { return random() % (2 + x) ? kWhite : kBlack; });
  for (const Scene& scene : Scenes(80)) {
    // The three bits of the variant choose the palette, the row order and indexed painting.
    // `columns` is where the page ends for the averages: at the source's right edge or the
    // bitmap's, whichever comes first.
    const int variant = random() % 8, columns = std::min<int>(scene.source.right, kWidth);
    // The full mask replaces the whole mode, so nothing is left over from the scene before.
    TR_SetDisplayMode(~0u, mode | (variant & 4 ? DISP_INDEXEDPAINT : 0));
    Bitmap bitmap = MakeBitmap(page, {1, variant & 2 ? VIEW_BOTTOM_UP : VIEW_TOP_DOWN}, kRamps[variant & 1]);
    // With the second ramp entry 1 is black, so a set bit means black there and white otherwise.
    const Picture expected = Expected(
        scene, [&](Cell x, Cell y) { return color(page, variant & 1 ? kBlack : kWhite, columns, x, y); });
    ASSERT_TRUE(SamePicture(Paint(bitmap, scene), expected)) << "variant " << variant << scene;
  }
}

TEST(Paint, ScaleToGrayAveragesWhenShrinkingAndBlendsWhenEnlarging) {
  CheckBlackAndWhite(DISP_SCALETOGRAY, [](const Picture& page, COLORREF set, int columns, Cell x, Cell y) {
    // How much of one row is set, from 0 to 255, for the columns of this cell.
    const auto across = [&](int level) {
      const auto bit = [&](int column) { return At(page, std::min(column, columns - 1), level) == set; };
      // Enlarging blends two neighbours by the distance. A quarter of the way from a set pixel to
      // a clear one gives 3 * 255 / 4 = 191. The column after the last repeats the last.
      if (x.from <= x.to) return (bit(x.at) * (x.to - x.fraction) + bit(x.at + 1) * x.fraction) * 255 / x.to;
      int count = 0, column = x.at;
      // Shrinking takes the share of set bits among the columns that exist: a cell cut by the
      // right edge divides by what is left of it, not by its full width.
      for (; column < std::min(x.next, columns); ++column) count += bit(column);
      return 255 * count / (column - x.at);
    };
    int gray = 0;
    for (int level = y.at; level < y.next; ++level) gray += across(level);
    // The order of the divisions is part of the expected result, as each one rounds down. Half-way
    // between two fully set rows gives 255 / 2 + 255 / 2 = 254 and not 255, and adding before
    // dividing would fail the exact comparison.
    gray = y.from > y.to ? gray / (y.next - y.at)
                         : across(y.at) * (y.to - y.fraction) / y.to + across(y.at + 1) * y.fraction / y.to;
    // The gray counts set bits, so it is inverted where these are black. The factor copies it into
    // all three channels.
    return static_cast<COLORREF>(0x010101 * (set == kWhite ? gray : 255 - gray));
  });
}

TEST(Paint, FavorBlackBlackensACellWithAboutALineOfBlackInIt) {
  CheckBlackAndWhite(DISP_FAVORBLACK, [](const Picture& page, COLORREF, int columns, Cell x, Cell y) {
    // The cell in whole source pixels, at least one each way, so an enlarged axis has 1.
    const int width = std::max(x.from / x.to, 1), height = std::max(y.from / y.to, 1);
    const int side = static_cast<int>(std::sqrt(width * height));
    int count = 0;
    // Walks through the cell row by row. Columns beyond the page count as not black.
    for (int i = 0; i < width * height; ++i) {
      count += x.at + i % width < columns && At(page, x.at + i % width, y.at + i / width) == kBlack;
    }
    // The side of a square of the cell's area is the length of a line across it, and below 5 one
    // pixel less will do. A cell of 3 by 3 turns black with 2 black pixels, one of 6 by 6 with 6,
    // and a single pixel keeps its colour.
    return count >= std::max(side - (side < 5), 1) ? kBlack : kWhite;
  });
}

TEST(Paint, HalvingToGrayGivesFiveLevels) {
  TR_SetDisplayMode(~0u, DISP_SCALETOGRAY);
  // Cell n has n white pixels.
  Bitmap bitmap =
      MakeBitmap(Draw(10, 2, [](int x, int y) { return 2 * y + x % 2 < x / 2 ? kWhite : kBlack; }), {1});
  const Canvas canvas(5, 1);
  const RECT dest = {0, 0, 5, 1};
  ASSERT_EQ(TR_PaintDC(canvas.dc, &bitmap, nullptr, nullptr, &dest, nullptr, SRCCOPY), SUCCESS);
  // Each row is averaged and rounded down before the two are: one white pixel gives (127 + 0) / 2
  // = 63 or 0x3F, three give (255 + 127) / 2 = 191 or 0xBF.
  EXPECT_TRUE(SamePicture(canvas.Read(), {5, 1, {0, 0x3F3F3F, 0x7F7F7F, 0xBFBFBF, 0xFFFFFF}}));
}

TEST(Paint, AnEnormousZoomShowsTheCornerWhereFourPixelsMeet) {
  Bitmap bitmap = RandomBitmap(kWidth, kHeight, {24, VIEW_TOP_DOWN});
  constexpr int kZoom = 50'000'000, kMiddle = kCanvasSize / 2;
  const RECT all = {0, 0, kWidth, kHeight};
  // Puts the corner between columns 19 and 20 and rows 9 and 10 at the middle of the canvas, 24.
  // The edges fit 32 bits, but their products with the source's lengths don't, so the expected
  // picture is written down directly and not taken from Expected.
  const RECT dest = {kMiddle - 20 * kZoom, kMiddle - 10 * kZoom, kMiddle + 17 * kZoom, kMiddle + 13 * kZoom};
  const Picture picture = PictureOf(bitmap);
  EXPECT_TRUE(SamePicture(Paint(bitmap, {all, all, dest, {0, 0, kCanvasSize, kCanvasSize}}),
                          Draw(kCanvasSize, kCanvasSize,
                               [&](int x, int y) { return picture.at(19 + x / kMiddle, 9 + y / kMiddle); })));
}

TEST(Paint, ABitmapPlacesItselfByItsDisplayRectAndOrigin) {
  const Picture picture = Photograph(4, 6);
  Bitmap bitmap = MakeBitmap(picture, {24, VIEW_TOP_DOWN});
  bitmap.DisplayRect = {5, 7, 13, 13};
  bitmap.OriginX = 2, bitmap.OriginY = 3;

  const Canvas own_size(12, 12), absolute(12, 12), part(12, 12);
  EXPECT_EQ(TR_PaintDevice(0, own_size.dc, &bitmap, nullptr, 0, 0), SUCCESS);
  // The origin is subtracted from the rectangle's corner: (5 - 2, 7 - 3) is (3, 4). The
  // rectangle's width of 8 is not applied, and the picture keeps its 4 columns.
  EXPECT_TRUE(SamePicture(own_size.Read(), Mounted(picture, 3, 4, 12, 12)));

  Bytes lines = RowOf(bitmap, 2);  // the lowest first
  std::ranges::copy(RowOf(bitmap, 1), std::back_inserter(lines));
  // With the picture's top at device row 4, rows 5 and 6 show picture rows 1 and 2, which are just
  // the two lines in the buffer.
  const RECT clip = {0, 5, 12, 7};
  EXPECT_EQ(TR_PaintBuffer(0, part.dc, &bitmap, lines.data(), &clip, 0, 0), SUCCESS);
  EXPECT_TRUE(SamePicture(
      part.Read(), Mounted(Draw(4, 2, [&](int x, int y) { return picture.at(x, y + 1); }), 3, 5, 12, 12)));
  // The lines are read lowest first although the bitmap is top-down, and its own row order must be
  // unchanged afterwards.
  EXPECT_EQ(bitmap.ViewPerspective, VIEW_TOP_DOWN);

  bitmap.Flags |= BMF_ABSOLUTE_RECT;
  EXPECT_EQ(TR_PaintEffect(absolute.dc, &bitmap, nullptr, EFFECT_ROWS_UP), SUCCESS);
  // With the flag the rectangle's size counts, so 4 columns fill 8 pixels and each is doubled.
  EXPECT_TRUE(
      SamePicture(absolute.Read(),
                  Mounted(Draw(8, 6, [&](int x, int y) { return picture.at(x / 2, y); }), 3, 4, 12, 12)));
}

TEST(Paint, TheRasterOperationIsTheCallers) {
  Bitmap bitmap = MakeBitmap({1, 1, {0x0F0F0F}});
  const Canvas canvas(1, 1);
  const RECT dest = {0, 0, 1, 1};
  EXPECT_EQ(TR_PaintDC(canvas.dc, &bitmap, nullptr, nullptr, &dest, nullptr, SRCINVERT), SUCCESS);
  // The operation combines the source with what was on the canvas, which a fixed copy would lose.
  EXPECT_EQ(canvas.Read().at(0, 0), kUnpainted ^ 0x0F0F0F);
}

TEST(Paint, EmptyRectanglesAndBadArgumentsPaintNothing) {
  Bitmap bitmap = RandomBitmap(4, 4, {}), empty;
  const Canvas canvas(4, 4);
  const RECT all = {0, 0, 4, 4}, beside = {4, 0, 8, 4}, upside_down = {0, 4, 4, 0};
  // The width of this rectangle doesn't fit an int, so it has to be refused before anything is
  // calculated from it. Rectangles that are merely empty, reversed or beside the bitmap succeed
  // and paint nothing.
  const RECT endless = {INT_MIN, INT_MIN, INT_MAX, INT_MAX};
  const struct {
    HDC dc;
    BitmapHandle* bitmap;
    const RECT *source, *dest, *clip;
    int result;
  } cases[] = {
      {canvas.dc, &bitmap, &beside, &all, nullptr, SUCCESS},
      {canvas.dc, &bitmap, &upside_down, &all, nullptr, SUCCESS},
      {canvas.dc, &bitmap, nullptr, &upside_down, nullptr, SUCCESS},
      {canvas.dc, &bitmap, nullptr, &all, &beside, SUCCESS},
      {canvas.dc, &bitmap, &endless, &all, nullptr, ERR_INVALID_PARAMETER},
      {canvas.dc, &bitmap, nullptr, &endless, &all, ERR_INVALID_PARAMETER},
      {canvas.dc, &bitmap, nullptr, nullptr, nullptr, ERR_INVALID_PARAMETER},
      {nullptr, &bitmap, nullptr, &all, nullptr, ERR_INVALID_PARAMETER},
      {canvas.dc, &empty, nullptr, &all, nullptr, ERR_NOT_ALLOCATED},
      {canvas.dc, nullptr, nullptr, &all, nullptr, ERR_NOT_ALLOCATED},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(&c - cases);
    EXPECT_EQ(TR_PaintDC(c.dc, c.bitmap, c.source, nullptr, c.dest, c.clip, SRCCOPY), c.result);
    // The effect call has a single error for all of these, where the plain one tells a missing
    // bitmap apart.
    EXPECT_EQ(TR_PaintDCEffect(c.dc, c.bitmap, c.source, nullptr, c.dest, c.clip, SRCCOPY, EFFECT_DISSOLVE_2),
              c.result == SUCCESS ? SUCCESS : ERR_INVALID_PARAMETER);
  }
  EXPECT_EQ(TR_PaintBuffer(0, canvas.dc, &bitmap, nullptr, &all, 0, 0), ERR_NOT_ALLOCATED);
  EXPECT_EQ(TR_PaintEffect(canvas.dc, &bitmap, nullptr, EFFECT_HBLINDS_DOWN + 1), ERR_INVALID_PARAMETER);
  // One canvas serves every case, so this single look finds a pixel painted by any of them.
  EXPECT_TRUE(SamePicture(canvas.Read(), Mounted({}, 0, 0, 4, 4)));
}

TEST(Paint, TheModeChangesOnlyUnderItsMask) {
  // The call returns the old mode, 0x0C. Bits under the mask come from the value and the others
  // stay: 0x0C without 0xF04 is 0x08, and 0x1F0 within 0xF04 is 0x100, together 0x108.
  EXPECT_EQ(TR_SetDisplayMode(0xF04, 0x1F0), 0x0Cu);
  EXPECT_EQ(TR_GetDisplayMode(), 0x108u);
  TR_SetDisplayMode(~0u, 0);
  UINT bit = 1;
  for (const auto enable : {TR_EnableOrderedDither, TR_EnableFastPaint, TR_EnableIndexedPaint,
                            TR_EnableDitheredPaint, TR_EnableScaleToGray}) {
    // Any value but 0 switches on, and the old state comes back as 0 or 1, never as the 7 that was
    // passed. The functions are listed in the order of their bits, which `bit` follows from 1 to
    // 16.
    EXPECT_EQ(enable(7), 0);
    EXPECT_EQ(TR_GetDisplayMode(), bit);
    EXPECT_EQ(enable(FALSE), 1);
    bit *= 2;
  }
}

TEST(Effects, EachEndsWithThePictureOfAPlainPaint) {
  Bitmap bitmap = RandomBitmap(kWidth, kHeight, {24, VIEW_TOP_DOWN});
  const RECT all = {0, 0, kWidth, kHeight}, dest = {-3, 1, 47, 52};
  // From nearly the whole destination down to one line and one pixel, where an effect has fewer
  // steps than it would like and must still cover everything.
  for (const RECT clip : {RECT{2, 3, 37, 45}, RECT{1, 5, 47, 22}, RECT{9, 9, 30, 10}, RECT{9, 9, 10, 10}}) {
    const Picture expected = Paint(bitmap, {all, all, dest, clip});
    for (UINT effect = EFFECT_NONE; effect <= EFFECT_HBLINDS_DOWN; ++effect) {
      SCOPED_TRACE(testing::Message() << "effect " << effect << ", to " << clip.right);
      const Canvas canvas(kCanvasSize, kCanvasSize);
      const ProgressLog log;
      ASSERT_EQ(TR_PaintDCEffect(canvas.dc, &bitmap, nullptr, nullptr, &dest, &clip, SRCCOPY, effect),
                SUCCESS);
      EXPECT_TRUE(SamePicture(canvas.Read(), expected));
      if (effect == EFFECT_NONE) continue;
      // Looks for a report that is not below its successor. Finding none means that progress rises
      // strictly from 0 to 100, without repeats.
      EXPECT_EQ(std::ranges::adjacent_find(log.reports, std::greater_equal()), log.reports.end());
      EXPECT_EQ(log.reports.front(), 0);
      EXPECT_EQ(log.reports.back(), 100);
    }
  }
}

TEST(Effects, PaintATargetOfAnySize) {
  Bitmap bitmap = RandomBitmap(3, 2, {24, VIEW_TOP_DOWN});
  const RECT huge = {0, 0, 40000, 30000};  // more than 2^30 pixels, of which the bitmap covers six
  for (const UINT effect :
       {EFFECT_NONE, EFFECT_ROWS_UP, EFFECT_COLUMNS_RIGHT, EFFECT_RANDOM_ROWS, EFFECT_FRAMES_OUT_8}) {
    const Canvas canvas(4, 4);
    // Source and destination are the same rectangle, so the picture keeps its size and only its 3
    // by 2 pixels may appear, whatever the effect makes of the rest.
    ASSERT_EQ(TR_PaintDCEffect(canvas.dc, &bitmap, &huge, nullptr, &huge, nullptr, SRCCOPY, effect), SUCCESS)
        << effect;
    EXPECT_TRUE(SamePicture(canvas.Read(), Mounted(PictureOf(bitmap), 0, 0, 4, 4))) << effect;
  }
}

TEST(Effects, TheCallbackStopsOneHalfWay) {
  Bitmap bitmap = MakeBitmap(Photograph(4, 4));
  const Canvas canvas(4, 4);
  // The callback gives -200 at 50 percent, and the effect must return that very value.
  const ProgressLog log(50, -200);
  EXPECT_EQ(TR_PaintEffect(canvas.dc, &bitmap, nullptr, EFFECT_ROWS_DOWN), -200);
  Picture upper = Photograph(4, 4);
  // Pixels are listed from the top row on, so a smaller height keeps the upper two rows, all that
  // is painted by half-way.
  upper.height = 2;
  EXPECT_TRUE(SamePicture(canvas.Read(), Mounted(upper, 0, 0, 4, 4)));
  // A stopped effect must leave the display mode at the same 0x0C that the test of the mask starts
  // from.
  EXPECT_EQ(TR_GetDisplayMode(), UINT{DISP_INDEXEDPAINT | DISP_DITHEREDPAINT});
}

}  // namespace
}  // namespace truv::test
