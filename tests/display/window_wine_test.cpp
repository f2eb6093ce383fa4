/*
 * Drives the bitmap window class through real Win32 messages and compares what appears on the
 * screen, pixel by pixel, with pictures computed in the test. A Host creates a parent and one
 * bitmap window in it, sends the messages and records the notifications, keys and palette changes
 * that reach the parent. Most tests put in an image with Show, which also empties the record of
 * notifications, then send a message and check its result, the screen through Shows and the
 * notifications through Heard. Tests of classes, MDI frames and windows without a parent create
 * their windows directly and read them with ScreenOf.
 */
#include <gmock/gmock.h>

#include <cstring>

#include "tests/support/canvas.h"
#include "tests/support/scanner.h"

namespace truv::test {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;

constexpr DWORD kChild = WS_CHILD | WS_VISIBLE;
constexpr DWORD kBars = WS_HSCROLL | WS_VSCROLL;
constexpr int kControlId = 42;
constexpr COLORREF kBackground = RGB(255, 255, 255);

// Every pixel tells where it is.
Picture Grid(int width, int height) {
  // RGB keeps the low byte of each argument, so red and green repeat every 256 pixels and blue
  // tells the repeats apart. The pixel at 300, 260 gets red 44, green 4 and blue 1 * 16 + 1 = 17.
  return Draw(width, height, [](int x, int y) { return RGB(x, y, x / 256 * 16 + y / 256); });
}

// What is on the screen in a window's client area, repainted or not.
Picture ScreenOf(HWND window) {
  // A client rectangle starts at 0, 0, so its right and bottom are the width and height. The
  // pixels are copied as they stand and no paint is asked for, which lets a test see that a change
  // has not been drawn yet.
  RECT client;
  GetClientRect(window, &client);
  const Canvas copy(client.right, client.bottom);
  const HDC dc = GetDC(window);
  BitBlt(copy.dc, 0, 0, client.right, client.bottom, dc, 0, 0, SRCCOPY);
  ReleaseDC(window, dc);
  return copy.Read();
}

// Whether the client area holds a picture, magnified, with its corner at a point, and background around it.
testing::AssertionResult ShowsOn(HWND window, COLORREF background, const Picture& picture, int left, int top,
                                 int scale) {
  const Picture screen = ScreenOf(window);
  return SamePicture(screen, Draw(screen.width, screen.height, [&](int x, int y) {
                       // Integer division rounds towards zero, so the pixel just left of the
                       // corner would also come out as column 0. The comparisons with left and top
                       // below keep it in the background.
                       const int column = (x - left) / scale, row = (y - top) / scale;
                       const bool inside =
                           x >= left && y >= top && column < picture.width && row < picture.height;
                       return inside ? picture.at(column, row) : background;
                     }));
}

// A parent that writes down what it hears, with one bitmap window in it.
struct Host {
  explicit Host(DWORD style = 0, int width = 100, int height = 100, const char* text = "") {
    const WNDCLASSA description = {.lpfnWndProc = Listen, .lpszClassName = "Host"};
    // The class outlives each Host, so for later ones this registration fails because the name is
    // taken. The result is ignored and the existing class serves them.
    RegisterClassA(&description);
    parent = CreateWindowA("Host", "", WS_POPUP | WS_CLIPCHILDREN, 20, 20, 400, 400, nullptr, nullptr,
                           nullptr, nullptr);
    // Until this call, Listen finds a null host for the messages that creating the parent sends.
    SetWindowLongPtrA(parent, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    // Wine waits two seconds for a window manager to let go of a window that was shown active.
    ShowWindow(parent, SW_SHOWNOACTIVATE);
    // The member is still null while this call runs, so Listen passes over notifications sent
    // during creation. The control identifier travels in the menu argument, as is usual for a
    // child window.
    window = CreateWindowA("TRUVBITMAP", text, kChild | style, 7, 9, width, height, parent,
                           reinterpret_cast<HMENU>(kControlId), nullptr, nullptr);
    // Paints and other messages left from creation are dealt with here, so that a test starts with
    // a drawn window and an empty record.
    for (MSG message; PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE);) DispatchMessageA(&message);
    heard.clear();
  }
  // Destroying the parent also destroys the bitmap window if a test has not done so already.
  ~Host() { DestroyWindow(parent); }

  static LRESULT CALLBACK Listen(HWND parent, UINT message, WPARAM wparam, LPARAM lparam) {
    Host* host = reinterpret_cast<Host*>(GetWindowLongPtrA(parent, GWLP_USERDATA));
    // The bitmap window takes its background from this answer, so it has to be the white of
    // kBackground that Shows expects around an image.
    if (message == WM_CTLCOLORSTATIC) return reinterpret_cast<LRESULT>(GetStockObject(WHITE_BRUSH));
    if (message == WM_KEYDOWN) host->keys.push_back(wparam);
    if (message == WM_PALETTECHANGED && host) host->palette_changes.push_back(reinterpret_cast<HWND>(wparam));
    if (message == WM_COMMAND && host->window) {
      EXPECT_EQ(wparam, WPARAM{kControlId});
      // The notification has the layout of 16-bit Windows: the identifier alone in wparam, and in
      // lparam the low word of the window handle below the code. Reading the code from wparam, as
      // in ordinary Win32 notifications, would give 0 here.
      EXPECT_EQ(LOWORD(lparam), LOWORD(host->window));
      host->heard.push_back(HIWORD(lparam));
      // This destroys the window inside its own notification, so the code that sent it resumes
      // with the window gone.
      if (HIWORD(lparam) == host->destroy_on) DestroyWindow(host->window);
    }
    return DefWindowProcA(parent, message, wparam, lparam);
  }

  // The arguments come in the opposite order to SendMessageA, lparam first. The default wparam of
  // TRUE asks the operations to redraw at once; passing FALSE leaves the screen as it is.
  LRESULT Send(UINT message, LPARAM lparam = 0, WPARAM wparam = TRUE) {
    return SendMessageA(window, message, wparam, lparam);
  }
  template <class Record>
  LRESULT SendRecord(UINT message, const Record& record, WPARAM wparam = TRUE) {
    // A temporary record will do, because it lives until the end of the caller's full expression
    // and SendMessageA returns before that.
    return Send(message, reinterpret_cast<LPARAM>(&record), wparam);
  }

  void Show(const BitmapHandle& bitmap) {
    // Many tests pass a temporary bitmap, which is gone after this call, and go on working with
    // the window's image.
    ASSERT_EQ(SendRecord(BWM_COPYBITMAP, bitmap), SUCCESS);
    heard.clear();
  }

  BitmapHandle* bitmap() { return reinterpret_cast<BitmapHandle*>(Send(BWM_GETBITMAP)); }
  // Reading the record also empties it, so each call reports only what was heard since the last
  // one.
  std::vector<int> Heard() { return std::exchange(heard, {}); }
  std::pair<int, int> Position() { return {GetScrollPos(window, SB_HORZ), GetScrollPos(window, SB_VERT)}; }

  Picture Screen() { return ScreenOf(window); }
  testing::AssertionResult Shows(const Picture& picture, int left = 0, int top = 0, int scale = 1) {
    return ShowsOn(window, kBackground, picture, left, top, scale);
  }

  HWND parent = nullptr, window = nullptr;
  std::vector<int> heard, keys;
  std::vector<HWND> palette_changes;  // the windows that realised a foreground palette
  // A notification code lies between 0 and 65535, so -1 matches none and the window is left alone.
  int destroy_on = -1;
};

WindowLoadParams SaveForLoading(BitmapHandle& bitmap) {
  WindowLoadParams params = {sizeof params};
  // std::string::copy adds no terminating zero. The initialiser above has zeroed the whole record,
  // and that ends a name shorter than the field.
  TempPath("window.bmp").copy(params.FileName, sizeof params.FileName);
  EXPECT_EQ(TR_SaveBitmap(params.FileName, &bitmap, FMT_BMP, 0, 0), SUCCESS);
  return params;
}

TEST(Window, ShowsOnlyTheBarsThatAreWishedAndNeeded) {
  const int bar = GetSystemMetrics(SM_CXVSCROLL);
  // One bar can make the other necessary. With bars 17 pixels wide, an image of 300 x 95 needs the
  // horizontal one, which leaves 83 rows, so the vertical one appears too and the ranges are 300 -
  // 83 = 217 and 95 - 83 = 12. The rows of the table hold for bars of 6 to 20 pixels: a narrower
  // one would leave room for 95 rows, a wider one none for 80.
  const struct {
    DWORD style;
    int width, height, max_x, max_y;
  } cases[] = {
      {kBars, 100, 100, 0, 0},
      {WS_HSCROLL, 300, 50, 200, 0},
      {WS_HSCROLL, 300, 300, 200, 0},
      {kBars, 50, 300, 0, 200},
      {kBars, 300, 95, 200 + bar, bar - 5},
      {kBars, 95, 300, bar - 5, 200 + bar},
      {kBars, 101, 80, 1, 0},
      {kBars, 80, 101, 0, 1},
      {0, 300, 300, 0, 0},
  };
  for (const auto& [style, width, height, max_x, max_y] : cases) {
    SCOPED_TRACE(testing::Message() << width << " x " << height);
    Host host(style);
    host.Show(MakeBitmap(Grid(width, height)));
    // Laying out again must change nothing.
    for (int i = 0; i < 2; ++i) host.Send(BWM_UPDATE, MAKELPARAM(1, 0));
    const Picture screen = host.Screen();
    // The vertical bar takes from the width and the horizontal one from the height, so each size
    // depends on the range of the other direction.
    EXPECT_EQ(screen.width, max_y ? 100 - bar : 100);
    EXPECT_EQ(screen.height, max_x ? 100 - bar : 100);
    host.Send(WM_HSCROLL, 0, SB_RIGHT);
    host.Send(WM_VSCROLL, 0, SB_BOTTOM);
    EXPECT_EQ(host.Position(), std::pair(max_x, max_y));
    // The last column and row are in view, at the far edges.
    EXPECT_TRUE(host.Shows(Grid(width, height), -max_x, -max_y));
  }
}

TEST(Window, FitsAndCentres) {
  const Picture picture = Grid(25, 11);
  // The smaller ratio decides the scale: 100 / 25 is 4 and 100 / 11 is about 9, so the image
  // becomes 100 x 44 at the top left.
  Host host(kBars | BWS_FITTOWINDOW);
  host.Show(MakeBitmap(picture));
  EXPECT_TRUE(host.Shows(picture, 0, 0, 4));
  // Half of the free space is 37.5 and 44.5 pixels here, and the corner is expected at 38, 45.
  // With fitting added below, (100 - 44) / 2 gives the 28.
  host.Send(BWM_SETSTYLE, kChild | kBars | BWS_CENTER);
  EXPECT_TRUE(host.Shows(picture, 38, 45));
  host.Send(BWM_SETSTYLE, kChild | kBars | BWS_CENTER | BWS_FITTOWINDOW);
  EXPECT_TRUE(host.Shows(picture, 0, 28, 4));
  // Now the height decides: 22 / 11 is 2, so the image is 50 pixels wide and starts at (90 - 50) /
  // 2 = 20.
  MoveWindow(host.window, 0, 0, 90, 22, TRUE);
  // MoveWindow may only mark the area for painting; this has it painted before the screen is read.
  UpdateWindow(host.window);
  EXPECT_TRUE(host.Shows(picture, 20, 0, 2));
}

TEST(Window, AutoSizeWrapsTheShownImageAndStaysInPlace) {
  Host host(kBars | WS_BORDER);
  host.Show(MakeBitmap(Grid(150, 120)));
  host.Send(BWM_SETSTYLE, kChild | kBars | WS_BORDER | BWS_AUTOSIZE);
  EXPECT_TRUE(SamePicture(host.Screen(), Grid(150, 120)));
  host.Send(BWM_SETZOOM, 50);
  RECT frame;
  GetWindowRect(host.window, &frame);
  // The parent stands at 20, 20 without a frame and the window at 7, 9 in it, hence 27, 29. At 50
  // percent the image is 75 x 60, and a border of one pixel on each side makes it 77 x 62.
  EXPECT_THAT((std::array{frame.left, frame.top, frame.right, frame.bottom}),
              ElementsAre(27, 29, 27 + 77, 29 + 62));

  // A maximised window keeps the size of its parent's client area.
  host.Send(BWM_SETSTYLE, kChild | kBars | WS_BORDER | WS_MAXIMIZEBOX | BWS_AUTOSIZE);
  ShowWindow(host.window, SW_MAXIMIZE);
  ASSERT_TRUE(IsZoomed(host.window));
  GetWindowRect(host.window, &frame);
  // At 200 percent the image would be 300 x 240, and wrapping it would change the frame that was
  // just read.
  host.Send(BWM_SETZOOM, 200);
  RECT after;
  GetWindowRect(host.window, &after);
  EXPECT_TRUE(EqualRect(&after, &frame));
}

TEST(Window, ZoomDisplayRectangleAndClipPlaceTheImage) {
  const Picture picture = Grid(20, 15);
  Host host;
  host.Show(MakeBitmap(picture, {24, VIEW_TOP_DOWN}));
  // The answer is the zoom that was in force before, 100 for a new window.
  EXPECT_EQ(host.Send(BWM_SETZOOM, 200), 100);
  EXPECT_TRUE(host.Shows(picture, 0, 0, 2));
  // The rectangle is 60 x 45, three times the image, and takes the place of the 200 percent zoom.
  // Its top lies above the client area, so the first two rows of the image are cut off.
  host.SendRecord(BWM_SETDISPLAYRECT, RECT{10, -6, 70, 39});
  EXPECT_TRUE(host.Shows(picture, 10, -6, 3));
  // The answer of 200 tells that the rectangle left the stored zoom alone. Setting a zoom ends the
  // rectangle's scale, while its corner at 10, -6 stays.
  EXPECT_EQ(host.Send(BWM_SETZOOM, 100), 200);
  EXPECT_TRUE(host.Shows(picture, 10, -6));

  host.SendRecord(BWM_SETSRCCLIP, RECT{0, 0, 8, 12});
  host.Send(BWM_UPDATE, MAKELPARAM(1, 0));
  EXPECT_TRUE(host.Shows(Grid(8, 12), 10, -6));
  // A null record takes the clip away and the whole image returns.
  host.Send(BWM_SETSRCCLIP);
  EXPECT_TRUE(host.Shows(picture, 10, -6));
}

TEST(Window, ZoomBringsThePointAsNearTheCentreAsItCan) {
  const Picture picture = Grid(200, 200);
  // Doubled, the image is 400 pixels wide and its centre lies at 200, so the scroll position is
  // 200 less half the client area. With a 17-pixel bar the client is 183 wide and the position 200
  // - 91 = 109.
  const int client = 200 - GetSystemMetrics(SM_CXVSCROLL), middle = 200 - client / 2;
  Host host(kBars, 200, 200);
  host.Show(MakeBitmap(picture));
  EXPECT_EQ(host.SendRecord(BWM_ZOOMAT, WindowZoomParams{0, 200, TRUE}), 100);
  EXPECT_EQ(host.Position(), std::pair(middle, middle));
  EXPECT_TRUE(host.Shows(picture, -middle, -middle, 2));
  // The point is now given in window coordinates. Column 10 is at middle + 10 in the doubled image
  // and at twice that after the next doubling, from which half the client area is taken. The row
  // of INT32_MAX must neither overflow nor pass the end, so the position stops at 800 - client.
  EXPECT_EQ(host.SendRecord(BWM_ZOOMAT, WindowZoomParams{0, 400, FALSE, 10, INT32_MAX}), 200);
  EXPECT_EQ(host.Position(), std::pair((middle + 10) * 2 - client / 2, 800 - client));
}

TEST(Window, ScrollsByBarAndKey) {
  const Picture picture = Grid(300, 400);
  const int bar = GetSystemMetrics(SM_CXVSCROLL);
  // The bars are added to the size, which leaves a client area of exactly 100 x 60 for the steps
  // below.
  Host host(kBars, 100 + bar, 60 + bar);
  host.Show(MakeBitmap(picture));
  // A line is a tenth of the client area, 10 across and 6 down, and a page is the other nine
  // tenths, 90 and 54. So page down goes to 54, line down to 60, and the end is 400 - 60 = 340.
  // Without BWS_THUMBTRACK, dragging the thumb moves nothing. A thumb position of 40000 would be
  // negative as a signed 16-bit number and end at 0; it has to stop at the maximum, 300 - 100 =
  // 200.
  const struct {
    UINT message;
    WPARAM request;
    int x, y;
  } steps[] = {
      {WM_KEYDOWN, VK_UP, 0, 0},
      {WM_KEYDOWN, VK_NEXT, 0, 54},
      {WM_KEYDOWN, VK_DOWN, 0, 60},
      {WM_KEYDOWN, VK_RIGHT, 10, 60},
      {WM_HSCROLL, SB_PAGERIGHT, 100, 60},
      {WM_KEYDOWN, VK_LEFT, 90, 60},
      {WM_KEYDOWN, VK_END, 90, 340},
      {WM_KEYDOWN, VK_PRIOR, 90, 286},
      {WM_KEYDOWN, VK_UP, 90, 280},
      {WM_VSCROLL, MAKEWPARAM(SB_THUMBTRACK, 33), 90, 280},
      {WM_HSCROLL, MAKEWPARAM(SB_THUMBPOSITION, 40000), 200, 280},
      {WM_KEYDOWN, VK_HOME, 200, 0},
      {WM_KEYDOWN, 'A', 200, 0},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(&step - steps);
    // This has to be worked out before the message is sent. A step that leaves the position where
    // it was, such as going up from the top, must cause neither a paint nor a notification.
    const bool moves = host.Position() != std::pair(step.x, step.y);
    host.Send(step.message, 0, step.request);
    EXPECT_EQ(host.Position(), std::pair(step.x, step.y));
    EXPECT_TRUE(host.Shows(picture, -step.x, -step.y));
    EXPECT_EQ(host.Heard(), (moves ? std::vector{BWN_SCROLLED, BWN_PAINTED} : std::vector<int>{}));
  }
  // The parent hears each of the ten keys, those that scrolled as well as the 'A'.
  EXPECT_EQ(host.keys.size(), 10u);

  host.Send(BWM_SETSTYLE, kChild | kBars | BWS_THUMBTRACK);
  host.Send(WM_VSCROLL, 0, MAKEWPARAM(SB_THUMBTRACK, 33));
  EXPECT_TRUE(host.Shows(picture, -200, -33));

  // Without bars the key no longer scrolls, but the image keeps its place and the parent still
  // gets the key.
  host.Send(BWM_SETSTYLE, kChild);
  host.Send(WM_KEYDOWN, 0, VK_LEFT);
  EXPECT_TRUE(host.Shows(picture, -200, -33));
  EXPECT_EQ(host.keys.back(), VK_LEFT);
}

// Without a clip the image covers all that scrolls into view; with one, the rest has to be erased.
TEST(Window, ScrollingWithAClipErasesWhatTheImageNoLongerCovers) {
  Host host(kBars);
  host.Show(MakeBitmap(Grid(300, 300)));
  // The clip ends at the right edge of the client area.
  const int width = host.Screen().width;
  // The clip is as wide as the client area, so before scrolling no background shows at the right.
  // The scroll range still follows the whole image, so the key moves it by x and bares the last x
  // columns, where old pixels would otherwise remain.
  host.SendRecord(BWM_SETSRCCLIP, RECT{0, 0, width, 300});
  EXPECT_TRUE(host.Shows(Grid(width, 300)));
  host.Send(WM_KEYDOWN, 0, VK_RIGHT);
  const int x = host.Position().first;
  ASSERT_GT(x, 0);
  EXPECT_TRUE(host.Shows(Grid(width, 300), -x, 0));
}

TEST(Window, ChangesWaitForARedrawAndTheParentHearsOfThem) {
  const Picture picture = Grid(20, 15);
  Host host;
  host.Show(MakeBitmap(picture));
  // With FALSE the new zoom is stored, but nothing is drawn and the parent hears nothing.
  host.Send(BWM_SETZOOM, 300, FALSE);
  EXPECT_TRUE(host.Shows(picture));
  EXPECT_THAT(host.Heard(), IsEmpty());
  // Turning by 0 leaves the image as it is, so the refresh only brings out the waiting zoom. The
  // parent hears of the change first, then of the paint and last of the completion.
  host.Send(BWM_ROTATE, MAKELPARAM(0, FALSE));
  EXPECT_TRUE(host.Shows(picture, 0, 0, 3));
  EXPECT_THAT(host.Heard(), ElementsAre(1, 8, 0));

  for (const UINT message : {WM_SETFOCUS, WM_KILLFOCUS, WM_LBUTTONDOWN, WM_LBUTTONDBLCLK}) {
    host.Send(message, 0, 0);
  }
  EXPECT_THAT(host.Heard(), ElementsAre(4, 5, 6, 7));

  const auto font = reinterpret_cast<LRESULT>(GetStockObject(ANSI_VAR_FONT));
  // In this message the font travels in wparam and the wish to redraw in lparam. Its refresh
  // accounts for the three notifications below.
  host.Send(WM_SETFONT, TRUE, font);
  EXPECT_EQ(host.Send(WM_GETFONT), font);
  EXPECT_EQ(host.Heard().size(), 3u);
  EXPECT_EQ(host.Send(WM_GETDLGCODE), DLGC_WANTALLKEYS);
}

// By number, which is what compiled programs send.
TEST(Window, EachOperationShowsWhatItsFunctionMakes) {
  using B = BitmapHandle*;
  // Static storage lets the lambdas in the table use these colours without a capture, which they
  // need in order to convert to plain function pointers.
  static const RGBQUAD kColors[] = {{0, 0, 200}, {0, 200, 0}, {200, 0, 0}};
  const WindowShearParams shear = {sizeof shear, 2000, TRUE, RGB(1, 2, 3)};
  const WindowColorResParams fixed = {sizeof fixed, 4, DITHER_STUCKI, CRF_FIXED_PALETTE};
  const WindowColorResPaletteParams user = {sizeof user, 4, CRF_USER_PALETTE, kColors, 3};
  const auto address = [](const auto& record) { return reinterpret_cast<LPARAM>(&record); };
  // Each row pairs a message with the direct call that must give the same pixels. Signed arguments
  // are packed into 16 bits: -300 arrives as 65236 in the low word, and the window has to extend
  // its sign again.
  const struct {
    UINT number;
    LPARAM lparam;
    int (*direct)(B);
  } cases[] = {
      {3, 0, [](B b) { return TR_FlipBitmap(b); }},
      {4, MAKELPARAM(-30, 1), [](B b) { return TR_RotateBitmap(b, -30, TRUE); }},
      {5, MAKELPARAM(-300, 0), [](B b) { return TR_ChangeBitmapIntensity(b, -300); }},
      {6, 0, [](B b) { return TR_ReverseBitmap(b); }},
      {12, 3, [](B b) { return TR_AverageFilterBitmap(b, 3); }},
      {13, 3, [](B b) { return TR_MedianFilterBitmap(b, 3); }},
      {14, MAKELPARAM(-400, 0), [](B b) { return TR_ChangeBitmapContrast(b, -400); }},
      {15, MAKELPARAM(-70, 0), [](B b) { return TR_ChangeBitmapHue(b, -70); }},
      {16, MAKELPARAM(-500, 0), [](B b) { return TR_ChangeBitmapSaturation(b, -500); }},
      {17, 0, [](B b) { return TR_GrayScaleBitmap(b); }},
      {18, 1, [](B b) { return TR_HalfToneBitmap(b, 1); }},
      {19, 0, [](B b) { return TR_HistoEqualizeBitmap(b); }},
      {20, 0, [](B b) { return TR_InvertBitmap(b); }},
      {21, 2, [](B b) { return TR_SpatialFilterBitmap(b, 2); }},
      {22, 5, [](B b) { return TR_MosaicBitmap(b, 5); }},
      {23, 3, [](B b) { return TR_PosterizeBitmap(b, 3); }},
      {25, MAKELPARAM(17, 45), [](B b) { return TR_SizeBitmap(b, 17, 45); }},
      {26, address(fixed),
       [](B b) { return b->DitherMethod = DITHER_STUCKI, TR_ColorResolution(b, 4, 1, nullptr, nullptr); }},
      {26, address(user), [](B b) { return TR_ColorResBitmap(b, b, 4, 0x10, kColors, 3, nullptr, nullptr); }},
      {27, MAKELPARAM(-600, 0), [](B b) { return TR_SharpenBitmap(b, -600); }},
      {38, 0, [](B b) { return TR_ClearBitmap(b); }},
      {39, RGB(9, 99, 199), [](B b) { return TR_FillBitmap(b, RGB(9, 99, 199)); }},
      {40, 220, [](B b) { return TR_GammaCorrectBitmap(b, 220); }},
      {41, MAKELPARAM(55, 13), [](B b) { return TR_ResampleBitmap(b, 55, 13); }},
      {42, address(shear), [](B b) { return TR_ShearBitmap(b, 2000, TRUE, RGB(1, 2, 3)); }},
      {43, MAKELPARAM(60, 140), [](B b) { return TR_IntensityDetectBitmap(b, 60, 140); }},
      {44, 1, [](B b) { return TR_BinaryFilterBitmap(b, 1); }},
      {45, 0, [](B b) { return TR_DeskewBitmap(b); }},
      {46, 0, [](B b) { return TR_DespeckleBitmap(b); }},
  };
  // Both resized results, 17 x 45 and 55 x 13, fit into this window whole, so that no part of them
  // escapes the comparison.
  Host host(0, 60, 60);
  for (const int bpp : {8, 24}) {
    for (const auto& [number, lparam, direct] : cases) {
      SCOPED_TRACE(testing::Message() << "message " << number << " at " << bpp << " bits");
      Bitmap expected = RandomBitmap(40, 24, {bpp});
      // The window gets the image before the direct call changes it in place. The other way round,
      // the operation would be applied twice in the window.
      host.Show(expected);
      ASSERT_EQ(direct(&expected), SUCCESS);
      EXPECT_EQ(host.Send(WM_USER + number, lparam), SUCCESS);
      EXPECT_TRUE(host.Shows(PictureOf(expected)));
    }
  }

  // Noise has no fixed result to compare with, so the test starts from plain grey and checks the
  // channels. Some pixel must differ, while the mask 0xFF00FF picks red and blue, which must both
  // still be 128, or 0x80.
  host.Send(BWM_FILL, RGB(128, 128, 128));
  EXPECT_EQ(host.Send(WM_USER + 37, MAKELPARAM(500, CHANNEL_GREEN)), SUCCESS);
  const Picture noisy = PictureOf(*host.bitmap());
  EXPECT_THAT(noisy.pixels, testing::Contains(testing::Ne(RGB(128, 128, 128))));
  for (const COLORREF color : noisy.pixels) ASSERT_EQ(color & 0xFF00FF, 0x800080u);
}

TEST(Window, RefusedRecordsChangeNothing) {
  Host host;
  host.Show(MakeBitmap(Grid(20, 15)));
  // The first field is the record's size, and 100 is meant to fit none of these messages. Each
  // message is also sent with a null record, which is refused in the same way.
  const WindowSaveParams wrong = {100};
  for (const UINT message : {BWM_LOAD, BWM_SAVE, BWM_COLORRES, BWM_SHEAR, BWM_PRINT}) {
    // BWM_PRINT answers with a device context, so its refusal is a null one and not an error code.
    const int refusal = message == BWM_PRINT ? 0 : ERR_INVALID_PARAMETER;
    EXPECT_EQ(host.SendRecord(message, wrong), refusal);
    EXPECT_EQ(host.Send(message), refusal);
  }
  for (const UINT message : {BWM_GETINFO, BWM_SETDISPLAYRECT, BWM_ZOOMAT}) {
    EXPECT_EQ(host.Send(message), ERR_INVALID_PARAMETER);
  }
  WindowInfoParams info = {};
  // Here wparam is the size of the caller's record. One byte too many is refused, and the accepted
  // 16 comes back in the Size field. The window writes through the address, which is allowed
  // because info itself is not const.
  EXPECT_EQ(host.SendRecord(BWM_GETINFO, info, 17), ERR_INVALID_PARAMETER);
  EXPECT_EQ(host.SendRecord(BWM_GETINFO, info, 16), SUCCESS);
  EXPECT_THAT((std::array<int, 4>{int(info.Size), info.Width, info.Height, info.BitsPerPixel}),
              ElementsAre(16, 20, 15, 24));
  EXPECT_EQ(host.Send(WM_USER + 48), 0);
  EXPECT_THAT(host.Heard(), IsEmpty());
}

// Every message but the five questions and a refused record ends in a refresh, which the parent hears of.
// The arguments are usable ones, so that it is the missing bitmap that each function refuses.
TEST(Window, AnswersEveryMessageWithoutAnImage) {
  constexpr int kNone = ERR_NOT_ALLOCATED, kRefused = ERR_INVALID_PARAMETER,
                kNoScanner = ERR_TWAIN_NOT_AVAILABLE;
  const struct {
    UINT message;
    // For most rows this is the error of the operation. BWM_SETZOOM answers with the former zoom,
    // so it gives 100 although 50 is sent and no image is there.
    LRESULT result;
    bool refreshes;
    LPARAM lparam = 0;
  } cases[] = {
      {BWM_LOAD, kRefused, false},
      {BWM_SAVE, kRefused, false},
      {BWM_FREE, SUCCESS, true},
      {BWM_FLIP, kNone, true},
      {BWM_ROTATE, kNone, true},
      {BWM_INTENSITY, kNone, true},
      {BWM_REVERSE, kNone, true},
      {BWM_GETINFO, kRefused, false},
      {BWM_GETPALETTE, 0, false},
      {BWM_SETSTYLE, SUCCESS, true, kChild},
      {BWM_GETBITMAP, 0, false},
      {BWM_SETBITMAP, SUCCESS, true},
      {BWM_AVERAGE, kNone, true},
      {BWM_MEDIAN, kNone, true},
      {BWM_CONTRAST, kNone, true},
      {BWM_HUE, kNone, true},
      {BWM_SATURATION, kNone, true},
      {BWM_GRAYSCALE, kNone, true},
      {BWM_HALFTONE, kNone, true},
      {BWM_HISTOEQUALIZE, kNone, true},
      {BWM_INVERT, kNone, true},
      {BWM_SPATIALFILTER, kNone, true},
      {BWM_MOSAIC, kNone, true},
      {BWM_POSTERIZE, kNone, true, 4},
      {BWM_SETZOOM, 100, true, 50},
      {BWM_SIZE, kRefused, true, MAKELPARAM(9, 9)},  // the code of TR_SizeBitmap for a missing bitmap
      {BWM_COLORRES, kRefused, false},
      {BWM_SHARPEN, kNone, true},
      {BWM_SETDISPLAYRECT, kRefused, false},
      {BWM_COPYTOCLIPBOARD, FALSE, false},
      {BWM_PASTE, FALSE, true},
      {BWM_COPYBITMAP, kNone, true},
      {BWM_TWAINSELECT, kNoScanner, true},
      {BWM_TWAINACQUIRE, kNoScanner, true},
      {BWM_UPDATE, SUCCESS, true},
      {BWM_SETSRCCLIP, SUCCESS, true},
      {BWM_ZOOMAT, kRefused, false},
      {BWM_ADDNOISE, kNone, true},
      {BWM_CLEAR, kNone, true},
      {BWM_FILL, kNone, true},
      {BWM_GAMMA, kNone, true, 100},
      {BWM_RESAMPLE, kNone, true},
      {BWM_SHEAR, kRefused, false},
      {BWM_INTENSITYDETECT, kNone, true},
      {BWM_BINARYFILTER, kNone, true},
      {BWM_DESKEW, kNone, true},
      {BWM_DESPECKLE, kNone, true},
      {BWM_PRINT, 0, false},
  };
  // The count catches a message that is dropped from the table by accident.
  ASSERT_EQ(std::size(cases), 48u);
  // With the clipboard emptied, BWM_PASTE has nothing to find, whatever ran on the desktop before.
  ASSERT_TRUE(OpenClipboard(nullptr) && EmptyClipboard() && CloseClipboard());
  Host host;
  for (const auto& [message, result, refreshes, lparam] : cases) {
    SCOPED_TRACE(testing::Message() << "message " << message - WM_USER);
    EXPECT_EQ(host.Send(message, lparam), result);
    // Without an image the refresh reports no paint, so only the two outer notifications arrive.
    EXPECT_EQ(host.Heard(), (refreshes ? std::vector{BWN_CHANGING, BWN_CHANGED} : std::vector<int>{}));
    // No message may leave an image behind, or the next row would not start from an empty window.
    EXPECT_EQ(host.bitmap(), nullptr);
  }
}

TEST(Window, LoadsTheFileThatItsTextNamesUnlessItHasACaption) {
  Bitmap original = MakeBitmap(Grid(20, 15));
  const WindowLoadParams file = SaveForLoading(original);
  // With a caption the text is a title, so the name of an existing file loads nothing. The
  // temporary Host lasts until the end of this statement.
  EXPECT_EQ(Host(WS_CAPTION, 100, 100, file.FileName).bitmap(), nullptr);

  Host host(WS_BORDER, 100, 100, file.FileName);
  EXPECT_TRUE(host.Shows(Grid(20, 15)));
  // An empty text keeps the image, while a name that cannot be loaded removes it, as the next
  // change of text shows.
  SetWindowTextA(host.window, "");
  EXPECT_NE(host.bitmap(), nullptr);
  SetWindowTextA(host.window, "no such file");
  EXPECT_EQ(host.bitmap(), nullptr);
  EXPECT_TRUE(host.Shows({}));
}

TEST(Window, LoadsByItsStyleAndSaves) {
  Host host(kBars | BWS_RGBORDER | BWS_FIXEDPALETTE);
  Bitmap deep = MakeBitmap(Grid(200, 150)), indexed = RandomBitmap(20, 15, {8}), saved;
  WindowLoadParams file = SaveForLoading(deep);
  host.Show(deep);
  // The window is scrolled down first so that the check after loading, with the image at 0, 0,
  // proves that a load goes back to the top.
  host.Send(WM_VSCROLL, 0, SB_BOTTOM);
  ASSERT_EQ(host.SendRecord(BWM_LOAD, file), SUCCESS);
  EXPECT_EQ(host.bitmap()->Order, ORDER_RGB);
  EXPECT_TRUE(host.Shows(Grid(200, 150)));

  file = SaveForLoading(indexed);
  ASSERT_EQ(host.SendRecord(BWM_LOAD, file), SUCCESS);
  // Under BWS_FIXEDPALETTE, loading an image of 8 bits has to give the same pixels as this
  // dithering of the original, and BWM_GETPALETTE then answers with the fixed palette.
  ASSERT_EQ(TR_DitherBitmap(&indexed, DITHER_FLOYD_STEINBERG, 8), SUCCESS);
  EXPECT_TRUE(host.Shows(PictureOf(indexed)));
  ASSERT_TRUE(host.bitmap()->Flags & BMF_FIXED_PALETTE);
  EXPECT_EQ(reinterpret_cast<HPALETTE>(host.Send(BWM_GETPALETTE)), host.bitmap()->FixedPalette);
  EXPECT_EQ(GetObjectType(reinterpret_cast<HPALETTE>(host.Send(BWM_GETPALETTE))), DWORD{OBJ_PAL});

  // The image of 8 bits is saved at 24 and loaded again, so the file must hold the dithered
  // colours that were shown and not those of the original.
  WindowSaveParams save = {sizeof save, "", FMT_BMP, 0, 24};
  std::strcpy(save.FileName, file.FileName);
  ASSERT_EQ(host.SendRecord(BWM_SAVE, save), SUCCESS);
  ASSERT_EQ(TR_LoadBitmap(save.FileName, &saved, 0, ORDER_BGR), SUCCESS);
  EXPECT_EQ(saved.BitsPerPixel, 24);
  EXPECT_TRUE(SamePicture(PictureOf(saved), PictureOf(indexed)));
}

TEST(Window, ReadsAFileNameWithinItsField) {
  // The spy is a plain function without a context argument, so it can pass the length on only
  // through static storage.
  static size_t length;
  struct Spy {
    static int WINAPI Open(const char* name, int, int) { return length = std::strlen(name), -1; }
  };
  TR_RedirectIO(Spy::Open, nullptr, nullptr, nullptr, nullptr);
  Host host;
  for (const UINT size : {84, 264}) {
    UINT record[100];
    // The record is filled without a single zero and only then gets its size, so the name does not
    // end by itself. The reader must stop at the end of the field: sizes of 84 and 264 less the 4
    // bytes of the size field leave 80 and 260 characters.
    std::memset(record, 'x', sizeof record);
    record[0] = size;
    EXPECT_EQ(host.SendRecord(BWM_LOAD, record), ERR_OPEN);
    EXPECT_EQ(length, size - 4);
  }
}

TEST(Window, FreesWhatItOwnsAndNothingElse) {
  Host host;
  Bitmap mine = RandomBitmap(20, 15, {8});
  const Picture picture = PictureOf(mine);
  host.SendRecord(BWM_SETBITMAP, mine);
  EXPECT_TRUE(host.Shows(picture));
  ASSERT_FALSE(mine.Flags & BMF_FIXED_PALETTE);
  EXPECT_EQ(reinterpret_cast<HPALETTE>(host.Send(BWM_GETPALETTE)), mine.Palette);
  // BWM_SETBITMAP only lends the image to the window. After it is taken back, neither this nor
  // BWM_FREE may touch it, which the comparison with the earlier picture checks.
  host.Send(BWM_SETBITMAP);
  EXPECT_EQ(host.Send(BWM_GETPALETTE), 0);
  host.Send(BWM_FREE);
  EXPECT_TRUE(SamePicture(PictureOf(mine), picture));

  // Each entry ends the window's hold on its copy in another way: freeing it, replacing it with
  // nothing, copying it onto itself, and destroying the window in the middle of an operation. The
  // last one has to stay last, because it leaves no window for a further Show.
  const std::function<void()> endings[] = {
      [&] { EXPECT_EQ(host.Send(BWM_FREE), SUCCESS); },
      [&] { EXPECT_EQ(host.Send(BWM_COPYBITMAP), ERR_NOT_ALLOCATED); },
      [&] { EXPECT_EQ(host.SendRecord(BWM_COPYBITMAP, *host.bitmap()), SUCCESS); },
      [&] { host.destroy_on = BWN_CHANGING, host.Send(BWM_FLIP); },
  };
  for (const auto& end : endings) {
    host.Show(mine);
    // The handle is noted while it is valid; GetObjectType answers 0 for it once the palette has
    // been deleted.
    const HPALETTE palette = host.bitmap()->Palette;
    end();
    EXPECT_EQ(GetObjectType(palette), 0u) << &end - endings;
  }
  EXPECT_FALSE(IsWindow(host.window));
}

TEST(Window, CopiesPastesAndScans) {
  Host from, to;
  from.Show(MakeBitmap(Grid(20, 15)));
  ASSERT_EQ(from.Send(BWM_COPYTOCLIPBOARD), TRUE);
  ASSERT_EQ(to.Send(BWM_PASTE), TRUE);
  EXPECT_TRUE(to.Shows(Grid(20, 15)));

  Scanner scanner;
  Bitmap page = MakeBitmap(Grid(12, 30), {24, VIEW_TOP_DOWN, ORDER_RGB});
  scanner.pages = {PageOf(page, SCAN_RGB), PageOf(page, SCAN_RGB)};
  EXPECT_EQ(to.Send(BWM_TWAINSELECT), SUCCESS);
  EXPECT_EQ(scanner.chosen, "Flatbed");
  ASSERT_EQ(to.Send(BWM_TWAINACQUIRE), SUCCESS);
  EXPECT_TRUE(to.Shows(Grid(12, 30)));

  // The window is closed while the source's dialog is open.
  scanner.page = 0;
  // The message is posted, not sent, so it waits until the scan takes messages from the queue. The
  // window then goes while its own BWM_TWAINACQUIRE is still running, and that call must still
  // return SUCCESS and close down the scanner.
  PostMessageA(to.window, WM_CLOSE, 0, 0);
  EXPECT_EQ(to.Send(BWM_TWAINACQUIRE), SUCCESS);
  EXPECT_FALSE(IsWindow(to.window));
  EXPECT_TRUE(scanner.IsShutDown());
}

TEST(Window, PrintsOnThePageItIsGiven) {
  Host host;
  host.Show(MakeBitmap(Grid(20, 15)));
  const Canvas page(40, 30);
  // The size asked for is that of the image, 20 x 15, so it is expected unscaled at 5, 9.
  const WindowPrintParams params = {sizeof params, page.dc, 5, 9, 20, 15, FALSE};
  EXPECT_EQ(host.SendRecord(BWM_PRINT, params), reinterpret_cast<LRESULT>(page.dc));
  EXPECT_TRUE(SamePicture(page.Read(), Mounted(Grid(20, 15), 5, 9, 40, 30)));
}

TEST(Window, ClassIsSharedAndPaintsOnLightGreyWithoutAParent) {
  WNDCLASSA info = {};
  ASSERT_TRUE(GetClassInfoA(nullptr, TR_WINDOW_CLASS, &info));
  EXPECT_EQ(info.style, UINT{CS_VREDRAW | CS_HREDRAW | CS_DBLCLKS | CS_GLOBALCLASS});
  EXPECT_EQ(info.cbClsExtra, 0);
  EXPECT_EQ(info.cbWndExtra, int{sizeof(void*)});
  EXPECT_EQ(info.hCursor, LoadCursorA(nullptr, IDC_ARROW));
  EXPECT_EQ(info.hbrBackground, GetStockObject(LTGRAY_BRUSH));
  EXPECT_TRUE(!info.hIcon && !info.lpszMenuName);

  // Without BWS_NOQUIT, destroying a window that has no parent would leave a quit message in the
  // queue for later tests.
  const HWND window = CreateWindowA(TR_WINDOW_CLASS, "", WS_POPUP | BWS_NOQUIT | BWS_CENTER, 30, 30, 40, 30,
                                    nullptr, nullptr, nullptr, nullptr);
  ShowWindow(window, SW_SHOWNOACTIVATE);
  Bitmap bitmap = MakeBitmap(Grid(10, 6));
  ASSERT_EQ(SendMessageA(window, BWM_COPYBITMAP, TRUE, reinterpret_cast<LPARAM>(&bitmap)), SUCCESS);
  // The image is centred at (40 - 10) / 2 = 15 and (30 - 6) / 2 = 12, on the grey of the class
  // brush, since there is no parent to ask for another.
  EXPECT_TRUE(ShowsOn(window, RGB(192, 192, 192), Grid(10, 6), 15, 12, 1));
  DestroyWindow(window);
}

// A message that comes after WM_DESTROY, from a subclass as here, finds only the default processing.
TEST(Window, MessagesAfterDestructionFindNoRecord) {
  static WNDPROC original;
  static std::vector<LRESULT> answers;
  struct Subclass {
    static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
      // The original procedure handles the destruction first, so the messages below reach it when
      // it has already let go of its record.
      const LRESULT result = CallWindowProcA(original, window, message, wparam, lparam);
      if (message == WM_DESTROY || message == WM_NCDESTROY) {
        WindowInfoParams info = {};
        for (const UINT late : {BWM_GETBITMAP, BWM_GETPALETTE, BWM_FLIP, BWM_SETZOOM}) {
          answers.push_back(CallWindowProcA(original, window, late, TRUE, 50));
        }
        answers.push_back(
            CallWindowProcA(original, window, BWM_GETINFO, 16, reinterpret_cast<LPARAM>(&info)));
        answers.push_back(info.Size);
      }
      return result;
    }
  };
  Host host;
  Bitmap bitmap = RandomBitmap(20, 15, {8});
  host.Show(bitmap);
  original = reinterpret_cast<WNDPROC>(
      SetWindowLongPtrA(host.window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(Subclass::Procedure)));
  DestroyWindow(host.window);
  // Two destruction messages with six answers each make 12. BWM_SETZOOM gives 0 instead of the
  // former zoom, and the size of 0 shows that nothing was written to info.
  EXPECT_THAT(answers, testing::AllOf(testing::SizeIs(12), testing::Each(0)));
}

TEST(Window, OnlyOneWithoutAParentEndsTheMessageLoop) {
  const auto quits = [] {
    bool quit = false;
    // PeekMessageA also returns for WM_QUIT, unlike GetMessageA, which would report it by
    // returning 0. The queue is emptied to the end, so nothing is left for the next check.
    for (MSG message; PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE);) quit |= message.message == WM_QUIT;
    return quit;
  };
  // The temporary Host lives until the end of the statement, so the window is destroyed while it
  // still has its parent.
  DestroyWindow(Host().window);
  EXPECT_FALSE(quits());
  for (const DWORD style : {0, BWS_NOQUIT}) {
    DestroyWindow(CreateWindowA("TRUVBITMAP", "", style, 0, 0, 50, 50, nullptr, nullptr, nullptr, nullptr));
    EXPECT_EQ(quits(), style == 0);
  }
}

TEST(Window, TakesPartInMdi) {
  Host host;
  CLIENTCREATESTRUCT menu = {nullptr, kControlId};
  const HWND client =
      CreateWindowA("MDICLIENT", "", kChild, 0, 0, 300, 300, host.parent, nullptr, nullptr, &menu);
  // The Host's parent passes its messages to DefWindowProcA, so the frame title is set through
  // DefFrameProcA directly. That lets MDI join it with the title of a maximised child, which works
  // only if the child leaves its messages to the MDI default processing.
  DefFrameProcA(host.parent, client, WM_SETTEXT, 0, reinterpret_cast<LPARAM>("Frame"));
  const HWND child = CreateMDIWindowA("TRUVBITMAP", "Page", BWS_MDICHILD, 0, 0, 200, 200, client, nullptr, 0);
  ASSERT_NE(child, nullptr);
  ShowWindow(child, SW_MAXIMIZE);
  char title[64];
  GetWindowTextA(host.parent, title, sizeof title);
  EXPECT_STREQ(title, "Frame - [Page]");
}

TEST(PaletteScreenWindow, PaintsThroughThePaletteOfEachNewImage) {
  // Wine shares the screen's colour map, and so matches a palette to colours that are already there.
  constexpr int kMatchError = 32;
  RGBQUAD colors[16];
  for (BYTE i = 0; i < 16; ++i) colors[i] = {BYTE(37 + 9 * i), BYTE(201 - 11 * i), BYTE(13 * i + 5)};
  for (const DWORD style : {0, BWS_BACKGROUNDPALETTE}) {
    Bitmap bitmap = RandomBitmap(20, 15, {4});
    ASSERT_EQ(TR_PutBitmapColors(&bitmap, 0, 16, colors), SUCCESS);
    Host host(style, 20, 15);
    // Only a window in the foreground gets its palette realised as the foreground palette.
    SetForegroundWindow(host.parent);
    host.Show(bitmap);
    EXPECT_TRUE(SamePicture(host.Screen(), PictureOf(bitmap), kMatchError));

    host.Send(BWM_INVERT);
    TR_InvertBitmap(&bitmap);
    EXPECT_TRUE(SamePicture(host.Screen(), PictureOf(bitmap), kMatchError));

    // The window's own image is changed through its pointer, which the window does not notice, so
    // the screen keeps the old colours until something repaints it.
    TR_InvertBitmap(host.bitmap());
    TR_InvertBitmap(&bitmap);
    host.Send(BWM_UPDATE, MAKELPARAM(0, 1), FALSE);
    // The message names the window itself as the cause. Answering it would realise the palette
    // again and could go on without end, so no area may be waiting for a paint afterwards.
    host.Send(WM_PALETTECHANGED, 0, reinterpret_cast<WPARAM>(host.window));
    EXPECT_FALSE(GetUpdateRect(host.window, nullptr, FALSE));
    // This message does make the window realise the new palette and mark itself for painting, and
    // UpdateWindow then carries the paint out.
    EXPECT_EQ(host.Send(WM_QUERYNEWPALETTE), TRUE);
    UpdateWindow(host.window);
    EXPECT_TRUE(SamePicture(host.Screen(), PictureOf(bitmap), kMatchError));
  }
}

// An MDI child realises its palette through the frame, which alone may have the foreground palette.
TEST(PaletteScreenWindow, AnMdiChildRealisesItsPaletteThroughTheFrame) {
  constexpr int kMatchError = 32;
  RGBQUAD colors[16];
  for (BYTE i = 0; i < 16; ++i) colors[i] = {BYTE(37 + 9 * i), BYTE(201 - 11 * i), BYTE(13 * i + 5)};
  Bitmap bitmap = RandomBitmap(20, 15, {4});
  ASSERT_EQ(TR_PutBitmapColors(&bitmap, 0, 16, colors), SUCCESS);
  Host host;
  CLIENTCREATESTRUCT menu = {nullptr, kControlId};
  const HWND client =
      CreateWindowA("MDICLIENT", "", kChild, 0, 0, 300, 300, host.parent, nullptr, nullptr, &menu);
  const HWND child = CreateMDIWindowA(TR_WINDOW_CLASS, "", BWS_MDICHILD, 0, 0, 200, 200, client, nullptr, 0);
  ASSERT_NE(child, nullptr);
  SetForegroundWindow(host.parent);
  EXPECT_EQ(GetForegroundWindow(), host.parent);
  ASSERT_EQ(SendMessageA(child, BWM_COPYBITMAP, TRUE, reinterpret_cast<LPARAM>(&bitmap)), SUCCESS);
  // The child's client area is larger than the image, so only its top left 20 x 15 pixels are
  // compared.
  const auto shows = [&] {
    const Picture screen = ScreenOf(child);
    return SamePicture(Draw(20, 15, [&](int x, int y) { return screen.at(x, y); }), PictureOf(bitmap),
                       kMatchError);
  };
  EXPECT_TRUE(shows());

  TR_InvertBitmap(reinterpret_cast<BitmapHandle*>(SendMessageA(child, BWM_GETBITMAP, 0, 0)));
  TR_InvertBitmap(&bitmap);
  SendMessageA(child, BWM_UPDATE, FALSE, MAKELPARAM(0, 1));
  // Showing the image has realised palettes already; clearing the list leaves only what the next
  // message causes.
  host.palette_changes.clear();
  EXPECT_EQ(SendMessageA(child, WM_QUERYNEWPALETTE, 0, 0), TRUE);
  // WM_PALETTECHANGED carries the window whose palette was realised. It has to be the frame, once,
  // and not the child.
  EXPECT_THAT(host.palette_changes, ElementsAre(host.parent));
  UpdateWindow(child);
  EXPECT_TRUE(shows());
}

}  // namespace
}  // namespace truv::test
