// What needs the real GDI: device bitmaps, the clipboard, the screen and DIB sections.

#include "tests/support/canvas.h"
#include "tests/support/imports.h"

namespace truv::test {
namespace {

constexpr int kWidth = 40, kHeight = 30;
constexpr RECT kAll = {0, 0, kWidth, kHeight};

// The context is made from the handle, so the handle has to be declared first, as members are
// initialised in the order of declaration. Both exist before the constructor's body runs. The
// context is released while its window still exists.
struct Window {
  Window() { SetForegroundWindow(handle); }
  ~Window() {
    ReleaseDC(handle, dc);
    DestroyWindow(handle);
  }

  // A popup without a border has a client area as large as itself, so (0, 0) of the context is the
  // window's corner and all 40 by 30 pixels can be drawn on.
  HWND handle = CreateWindowA("STATIC", "", WS_POPUP | WS_VISIBLE, 50, 50, kWidth, kHeight, nullptr, nullptr,
                              nullptr, nullptr);
  HDC dc = GetDC(handle);
};

Picture Capture(HDC dc, const RECT& rect) {
  Bitmap bitmap;
  // EXPECT and not ASSERT, here and in Paste, because a fatal assertion can't be used in a
  // function that returns a value.
  EXPECT_EQ(TR_ScreenCaptureBitmap(dc, &bitmap, &rect), SUCCESS);
  return PictureOf(bitmap);
}

Picture Paste(HWND window) {
  Bitmap bitmap;
  EXPECT_TRUE(TR_CopyFromClipboard(window, &bitmap));
  return PictureOf(bitmap);
}

// Only the colours are compared and not the depth, since a device bitmap has the depth of its
// device. TR_ChangeToDDB gives up the bitmap's memory and TR_ChangeFromDDB deletes the device
// bitmap, so the last call must fail on the old handle.
TEST(Ddb, EveryLayoutSurvivesTheRoundTrip) {
  const Window window;
  for (const Layout layout : AllLayouts()) {
    Bitmap bitmap = RandomBitmap(13, 7, layout), copy;
    const Picture picture = PictureOf(bitmap);
    const HBITMAP ddb = TR_ChangeToDDB(nullptr, &bitmap);
    EXPECT_FALSE(bitmap.Flags & BMF_ALLOCATED);
    ASSERT_EQ(TR_ChangeFromDDB(window.dc, &copy, ddb, nullptr), SUCCESS) << layout;
    EXPECT_TRUE(SamePicture(PictureOf(copy), picture)) << layout;
    EXPECT_EQ(TR_ConvertFromDDB(window.dc, &bitmap, ddb, nullptr), ERR_INVALID_PARAMETER) << "it is deleted";
  }
}

TEST(Ddb, AMonochromeOneStaysAtOneBit) {
  const Window window;
  // Rows of a device bitmap are padded to two bytes and run from the top down: 0x80 is white then
  // black, 0x40 black then white.
  const BYTE bits[] = {0x80, 0, 0x40, 0};
  Bitmap bitmap;
  ASSERT_EQ(TR_ChangeFromDDB(window.dc, &bitmap, CreateBitmap(2, 2, 1, 1, bits), nullptr), SUCCESS);
  EXPECT_EQ(bitmap.BitsPerPixel, 1);
  EXPECT_TRUE(SamePicture(PictureOf(bitmap), {2, 2, {0xFFFFFF, 0, 0, 0xFFFFFF}}));
}

TEST(Ddb, AHandleOfAnotherKindIsRefused) {
  const Window window;
  Bitmap bitmap;
  // The stock palette is a valid GDI object, so a test of the handle for null would let it
  // through.
  const auto palette = static_cast<HBITMAP>(GetStockObject(DEFAULT_PALETTE));
  EXPECT_EQ(TR_ConvertFromDDB(window.dc, &bitmap, palette, nullptr), ERR_INVALID_PARAMETER);
}

TEST(Capture, TakesARectangleOfAWindowFromItsTopDownwards) {
  const Window window;
  const Picture picture = Photograph(kWidth, kHeight);
  Bitmap bitmap = MakeBitmap(picture, {32, VIEW_TOP_DOWN, ORDER_RGB}), unused;
  ASSERT_EQ(TR_PaintDevice(0, window.dc, &bitmap, nullptr, 0, 0), SUCCESS);
  // What a capture from (3, 5) to (12, 9) should hold: 9 by 4 pixels, as the right and bottom
  // edges are excluded.
  const Picture part = Draw(9, 4, [&](int x, int y) { return picture.at(x + 3, y + 5); });
  EXPECT_TRUE(SamePicture(Capture(window.dc, {3, 5, 12, 9}), part));
  // With the bottom above the top the height is the distance between them, 4, and the capture
  // still runs down from row 5. Left and right may not be exchanged in the same way.
  EXPECT_TRUE(SamePicture(Capture(window.dc, {3, 5, 12, 1}), part));
  const RECT mirrored = {12, 5, 3, 9};
  EXPECT_EQ(TR_ScreenCaptureBitmap(window.dc, &unused, &mirrored), ERR_INVALID_PARAMETER);
}

TEST(Clipboard, APictureSurvivesInEachForm) {
  const Window window;
  for (const Layout layout : {Layout{4, VIEW_TOP_DOWN}, Layout{16, VIEW_BOTTOM_UP, ORDER_RGB}}) {
    for (const UINT form : {CLIP_DIB, CLIP_DDB, CLIP_DIB | CLIP_DDB | CLIP_PALETTE}) {
      Bitmap bitmap = RandomBitmap(13, 7, layout, form);
      ASSERT_EQ(TR_CopyToClipboardExt(window.handle, &bitmap, CLIP_EMPTY | form), SUCCESS);
      EXPECT_TRUE(TR_ClipboardReady());
      // The palette is there only if it was asked for and the bitmap has one, which at 16 bits it
      // hasn't.
      EXPECT_EQ(IsClipboardFormatAvailable(CF_PALETTE) != 0, layout.bpp == 4 && (form & CLIP_PALETTE));
      EXPECT_TRUE(SamePicture(Paste(window.handle), PictureOf(bitmap))) << layout << ", form " << form;
    }
  }
  Bitmap bitmap = RandomBitmap(2, 2, {}), nothing;
  EXPECT_FALSE(TR_CopyToClipboard(window.handle, &nothing));
  // CLIP_EMPTY clears the picture that the loop left behind. A palette alone then doesn't count as
  // something to paste.
  ASSERT_EQ(TR_CopyToClipboardExt(window.handle, &bitmap, CLIP_EMPTY | CLIP_PALETTE), SUCCESS);
  EXPECT_FALSE(TR_ClipboardReady());
  EXPECT_FALSE(TR_CopyFromClipboard(window.handle, &nothing));
}

// These three replace system functions through ImportSwap, so each needs the exact signature and
// calling convention of the one it replaces.
HDC WINAPI NoDC(HWND) { return nullptr; }
HGLOBAL WINAPI NoMemory(UINT, SIZE_T) { return nullptr; }
BOOL WINAPI KeepsItsForms() { return FALSE; }

TEST(Clipboard, MakesThePaletteTheDibAndTheDdbInTurnAndPutsThemOnAClipboardThatDoesNotEmpty) {
  const Window window;
  Bitmap bitmap = RandomBitmap(13, 7, {4});
  {
    // With both functions failing, the error tells which form was made first. The palette fails
    // for want of a context before any memory is asked for, and the DIB fails for want of memory
    // before the device bitmap needs a context. The block keeps both swaps away from the copy
    // below, which has to succeed.
    const ImportSwap dc("user32.dll", "GetDC", NoDC), memory("kernel32.dll", "GlobalAlloc", NoMemory);
    EXPECT_EQ(TR_CopyToClipboardExt(window.handle, &bitmap, CLIP_PALETTE | CLIP_DIB), ERR_INVALID_PARAMETER);
    EXPECT_EQ(TR_CopyToClipboardExt(window.handle, &bitmap, CLIP_DIB | CLIP_DDB), ERR_NO_MEMORY);
  }
  // Although EmptyClipboard fails, the copy must go on and put its forms on the clipboard.
  const ImportSwap full("user32.dll", "EmptyClipboard", KeepsItsForms);
  ASSERT_EQ(TR_CopyToClipboardExt(window.handle, &bitmap, CLIP_EMPTY | CLIP_PALETTE | CLIP_DIB), SUCCESS);
  EXPECT_TRUE(IsClipboardFormatAvailable(CF_PALETTE));
  EXPECT_TRUE(SamePicture(Paste(window.handle), PictureOf(bitmap)));
}

TEST(Clipboard, PastesAScreenshotWithBitFieldsButNoDibThatOverrunsItsBlock) {
  const Window window;
  // The three masks lie between the header and the pixels, where a colour table would be. The
  // whole block is 40 + 12 + 8 = 60 bytes.
  struct Screenshot {
    BITMAPINFOHEADER header;
    DWORD masks[3], pixels[2];
  };
  const auto put = [&](const Screenshot& screenshot) {
    // The clipboard takes only movable memory, and owns the block once SetClipboardData has
    // succeeded, so it isn't freed here.
    const HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, sizeof screenshot);
    *static_cast<Screenshot*>(GlobalLock(block)) = screenshot;
    GlobalUnlock(block);
    EXPECT_TRUE(OpenClipboard(window.handle) && EmptyClipboard() && SetClipboardData(CF_DIB, block) &&
                CloseClipboard());
  };
  // The masks put red in the third byte, so 0x102030 is red 0x10, green 0x20 and blue 0x30. A
  // COLORREF has red lowest, which makes it 0x302010.
  put({{40, 2, 1, 1, 32, BI_BITFIELDS}, {0xFF0000, 0xFF00, 0xFF}, {0x102030, 0x405060}});
  EXPECT_TRUE(SamePicture(Paste(window.handle), {2, 1, {0x302010, 0x605040}}));

  // 200 by 100 pixels at 32 bits claim 80000 bytes in a block of 60.
  put({{40, 200, 100, 1, 32}});
  Bitmap bitmap;
  EXPECT_FALSE(TR_CopyFromClipboard(window.handle, &bitmap));
}

TEST(TruvDC, DrawsIntoTheBitmapAndFreesItsSectionWithTheContext) {
  const ProgressLog stop(1);
  for (const Layout layout : AllLayouts()) {
    Bitmap bitmap = RandomBitmap(9, 6, layout);
    Picture expected = PictureOf(bitmap);
    const HDC dc = TR_CreateTruvDC(&bitmap);
    ASSERT_NE(dc, nullptr) << layout;
    EXPECT_EQ(bitmap.ViewPerspective, VIEW_BOTTOM_UP);
    // The rows may have been turned over for the section, but a context counts from the top, so
    // the picture must read the same.
    EXPECT_TRUE(SamePicture(Draw(9, 6, [&](int x, int y) { return GetPixel(dc, x, y); }), expected))
        << layout;

    // Restoring selects again the objects that were selected at the save, and what is drawn
    // afterwards must still reach the bitmap.
    RestoreDC(dc, SaveDC(dc));  // as playing a metafile does
    BitBlt(dc, 0, 1, 9, 1, dc, 0, 4, SRCCOPY);
    for (int x = 0; x < 9; ++x) expected.at(x, 1) = expected.at(x, 4);
    // The handle is fetched now because the context can't be asked for it after DeleteDC.
    const HGDIOBJ section = GetCurrentObject(dc, OBJ_BITMAP);
    DeleteDC(dc);
    // A plain DeleteDC has to leave the drawing in the bitmap and delete the section, for which
    // GetObject then returns 0.
    EXPECT_TRUE(SamePicture(PictureOf(bitmap), expected)) << layout;
    BITMAP description;
    EXPECT_EQ(GetObjectA(section, sizeof description, &description), 0);
  }
}

// ---- An 8-bit screen ----

Picture Shown(HDC dc) {
  // Pixels are read one by one with GetPixel, so that this doesn't depend on the capture under
  // test.
  return Draw(kWidth, kHeight, [&](int x, int y) { return GetPixel(dc, x, y); });
}

// Wine rounds to a colour table of its own whatever palette is realised, so GDI's drawing is the measure.
Picture ShownByGdi(HDC dc, BitmapHandle& bitmap) {
  const HGLOBAL dib = TR_ConvertToDIB(&bitmap);
  const auto* info = static_cast<BITMAPINFO*>(GlobalLock(dib));
  // In a packed DIB the pixels start right after the colour table, that is ColorsUsed entries
  // beyond bmiColors.
  SetDIBitsToDevice(dc, 0, 0, kWidth, kHeight, 0, 0, 0, kHeight, info->bmiColors + bitmap.ColorsUsed, info,
                    DIB_RGB_COLORS);
  GlobalFree(dib);
  const Picture picture = Shown(dc);
  // The window is blackened so that a later paint that did nothing can't pass on what GDI left
  // there.
  PatBlt(dc, 0, 0, kWidth, kHeight, BLACKNESS);
  return picture;
}

TEST(PaletteScreen, ShowsAPaletteBitmapAsItIsAndDithersADeeperOne) {
  const Window window;
  Bitmap few = RandomBitmap(kWidth, kHeight, {4}), many = MakeBitmap(Photograph(kWidth, kHeight));
  Bitmap dithered = MakeBitmap(Photograph(kWidth, kHeight));
  ASSERT_EQ(TR_DitherBitmap(&dithered, DITHER_FLOYD_STEINBERG, 8), SUCCESS);
  // Each pair is the bitmap to paint and the one whose look is expected. A palette bitmap is its
  // own measure, while the deeper one must look like its Floyd-Steinberg version at 8 bits.
  for (const auto& [bitmap, painted] : {std::pair{&few, &few}, {&many, &dithered}}) {
    // The palette must be in the context before GDI draws the measure and stay there for the
    // paint, or the two would be matched to different colours.
    const PaintPalette palette(window.dc, *bitmap);
    for (const bool indexed : {true, false}) {
      const Picture expected = ShownByGdi(window.dc, *painted);
      TR_EnableIndexedPaint(indexed);
      ASSERT_EQ(TR_PaintDevice(0, window.dc, bitmap, nullptr, 0, 0), SUCCESS);
      EXPECT_TRUE(SamePicture(Shown(window.dc), expected)) << indexed;
      EXPECT_TRUE(SamePicture(Capture(window.dc, kAll), expected)) << indexed;
    }
    Bitmap copy;
    ASSERT_EQ(TR_ChangeFromDDB(window.dc, &copy, TR_ConvertToDDB(window.dc, bitmap),
                               TR_CreatePaintPalette(window.dc, bitmap)),
              SUCCESS);
    EXPECT_EQ(copy.BitsPerPixel, 8);
    // The window still shows the last paint of the loop above, and the device bitmap has to give
    // the same colours.
    EXPECT_TRUE(SamePicture(PictureOf(copy), Shown(window.dc)));
  }
}

}  // namespace
}  // namespace truv::test
