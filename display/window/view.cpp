// Where the image lies in its window: layout, zoom and scrolling.

#include <algorithm>

#include "display/rect.h"
#include "display/window/window.h"

namespace truv {
namespace {

// Works out where an image lies in the client area and moves it there. RefreshBitmapWindow acts on
// the size_changed and palette_changed flags and calls for a layout. LayoutBitmapWindow keeps a
// fixed order: scroll ranges, positions clamped to them, display_rect derived from the positions,
// then the bars. ZoomAboutPoint changes zoom, ranges and positions but not display_rect, which
// keeps its old place until the next layout. Scroll shifts position and rectangle by the same
// amount, so the two stay in step.
constexpr int kLinesPerPage = 10;

SIZE SizeOf(const RECT& rect) { return {ClampToLong(WidthOf(rect)), ClampToLong(HeightOf(rect))}; }

SIZE ClientSize(HWND window) {
  RECT client = {};
  GetClientRect(window, &client);
  return SizeOf(client);
}

// What a client area would measure without the scroll bars that are shown now.
SIZE WithoutBars(HWND window, SIZE client) {
  if (RealStyle(window) & WS_VSCROLL) client.cx += GetSystemMetrics(SM_CXVSCROLL);
  if (RealStyle(window) & WS_HSCROLL) client.cy += GetSystemMetrics(SM_CYHSCROLL);
  return client;
}

SIZE ZoomedSize(const BitmapWindowData& data) {
  return {MulDiv(data.bitmap.Width, data.zoom, 100), MulDiv(data.bitmap.Height, data.zoom, 100)};
}

SIZE ShownSize(const BitmapWindowData& data) {
  return data.display_rect_fixed ? SizeOf(data.display_rect) : ZoomedSize(data);
}

// The size of the image in the directions in which it may scroll, else 0.
SIZE ScrollingExtent(const BitmapWindowData& data) {
  if (!IsAllocated(&data.bitmap) || data.style & (BWS_FITTOWINDOW | BWS_CENTER)) return {};
  const SIZE shown = ShownSize(data);
  return {data.style & WS_HSCROLL ? shown.cx : 0, data.style & WS_VSCROLL ? shown.cy : 0};
}

// At the largest position the image's last pixel touches the far edge of the client area.
void SetRange(ScrollAxis& axis, int extent, int client) {
  // An extent of 1000 in a client of 300 gives max 700 and steps of 30. In a tiny window the
  // client less a bar can be negative, hence the floor of 0.
  axis.client = std::max(client, 0);
  axis.line_step = std::max(axis.client / kLinesPerPage, 1);
  axis.max = extent > axis.client ? extent - axis.client : 0;
}

// One bar takes room, which may call for the other.
void SetRanges(BitmapWindowData& data, SIZE extent, SIZE client) {
  const SIZE room = WithoutBars(data.window, client);
  const SIZE narrowed = {room.cx - GetSystemMetrics(SM_CXVSCROLL), room.cy - GetSystemMetrics(SM_CYHSCROLL)};
  // Say there is room for 400 x 300, bars are 17 thick and the image is 390 x 500. It is tall, the
  // vertical bar leaves 383, and 390 no longer fits, so both bars come: x.max is 7 and y.max 217.
  const bool wide = extent.cx > room.cx, tall = extent.cy > room.cy;
  const bool horizontal_bar = wide || (tall && extent.cx > narrowed.cx);
  const bool vertical_bar = tall || (wide && extent.cy > narrowed.cy);
  SetRange(data.x, extent.cx, vertical_bar ? narrowed.cx : room.cx);
  SetRange(data.y, extent.cy, horizontal_bar ? narrowed.cy : room.cy);
}

void MoveTo(ScrollAxis& axis, int64_t position) {
  axis.position = static_cast<int>(std::clamp<int64_t>(position, 0, axis.max));
}

// An empty range hides the bar.
void ShowBar(HWND window, int bar, const ScrollAxis& axis) {
  SetScrollRange(window, bar, 0, axis.max, FALSE);
  SetScrollPos(window, bar, axis.position, TRUE);
}

void PlaceImage(BitmapWindowData& data, bool fit) {
  RECT& rect = data.display_rect;
  if (fit) {
    rect = {0, 0, data.x.client, data.y.client};
    FitRectToAspect(rect, data.bitmap.Width, data.bitmap.Height);
  } else {
    const SIZE shown = ShownSize(data);
    rect = RectAt(-int64_t{data.x.position}, -int64_t{data.y.position}, shown.cx, shown.cy);
  }
  // Replaces the origin set above: 300 pixels in a client of 400 start at 50, and 500 start at
  // -50, cut alike on both sides.
  if (data.style & BWS_CENTER) {
    const SIZE size = SizeOf(rect);
    rect = RectAt(data.x.client / 2 - size.cx / 2, data.y.client / 2 - size.cy / 2, size.cx, size.cy);
  }
}

void SizeWindowToImage(HWND window, SIZE image) {
  RECT frame = {};
  GetWindowRect(window, &frame);
  // The two differ by the frame alone, bars left out: with outer 816 and inner 800, an image of
  // 320 needs 336.
  const SIZE outer = SizeOf(frame), inner = WithoutBars(window, ClientSize(window));
  SetWindowPos(window, nullptr, 0, 0, outer.cx - inner.cx + image.cx, outer.cy - inner.cy + image.cy,
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void RenewPaintPalette(BitmapWindowData& data) {
  data.paint_palette.Reset(nullptr);
  if (!IsAllocated(&data.bitmap)) return;
  if (const WindowDC dc(data.window); dc) data.paint_palette.Reset(TR_CreatePaintPalette(dc, &data.bitmap));
}

// Centres the point that lay `offset` into an image of `old_extent`.
void CenterOn(ScrollAxis& axis, int64_t offset, int old_extent, int new_extent) {
  // The client must already be the new one. Offset 150 of 300, enlarged to 600, becomes 300, and a
  // client of 200 then starts at 200. An old extent of 0 has no ratio, so the position is only
  // clamped again.
  MoveTo(axis, old_extent ? offset * new_extent / old_extent - axis.client / 2 : axis.position);
}

int64_t RequestedPosition(const ScrollAxis& axis, WPARAM request, bool track_thumb) {
  const int64_t position = axis.position;
  // A page keeps one line in view: client 300 and step 30 move 270.
  const int page = std::max(axis.client - axis.line_step, axis.line_step);
  switch (LOWORD(request)) {
    case SB_LINEUP: return position - axis.line_step;
    case SB_LINEDOWN: return position + axis.line_step;
    case SB_PAGEUP: return position - page;
    case SB_PAGEDOWN: return position + page;
    case SB_THUMBPOSITION: return HIWORD(request);
    // Without tracking, the image waits for the SB_THUMBPOSITION that comes when the thumb is let
    // go.
    case SB_THUMBTRACK: return track_thumb ? HIWORD(request) : position;
    case SB_TOP: return 0;
    case SB_BOTTOM: return axis.max;
    default: return position;
  }
}

}  // namespace

void RefreshBitmapWindow(BitmapWindowData& data, bool redraw) {
  if (data.palette_changed) RenewPaintPalette(data);
  // Without a redraw size_changed stays set, so a later call still does the layout.
  if (!redraw) return;

  const HWND window = data.window;
  Notify(data, BWN_CHANGING);
  if (data.palette_changed) SendMessageA(window, WM_QUERYNEWPALETTE, 0, 0);
  // Read now, since the layout below clears the flag.
  const bool erase = data.size_changed;
  if (data.size_changed && data.style & BWS_AUTOSIZE && !IsZoomed(window)) {
    SizeWindowToImage(window, ShownSize(data));
  }
  // Unless a new size has just brought a layout with it.
  if (data.size_changed) LayoutBitmapWindow(data, IsIconic(window), ClientSize(window));
  InvalidateRect(window, nullptr, erase);
  UpdateWindow(window);
  Notify(data, BWN_CHANGED);
}

void LayoutBitmapWindow(BitmapWindowData& data, bool minimized, SIZE client) {
  data.size_changed = false;
  // Showing or hiding a bar sends a WM_SIZE for which the layout has already allowed.
  if (data.in_layout) return;
  const ScopedValue in_layout(data.in_layout, true);

  // Ranges and positions are left alone while minimized, so the view comes back where it was
  // scrolled.
  if (minimized) {
    data.x.client = client.cx;
    data.y.client = client.cy;
  } else {
    SetRanges(data, ScrollingExtent(data), client);
    // Clamps to the range just set. Without the style that range is empty, and a move would throw
    // the position back to 0.
    if (data.style & WS_HSCROLL) MoveTo(data.x, data.x.position);
    if (data.style & WS_VSCROLL) MoveTo(data.y, data.y.position);
  }
  if (IsAllocated(&data.bitmap)) PlaceImage(data, minimized || data.style & BWS_FITTOWINDOW);
  if (minimized) return;
  ShowBar(data.window, SB_VERT, data.y);
  ShowBar(data.window, SB_HORZ, data.x);
}

void ZoomAboutPoint(BitmapWindowData& data, const WindowZoomParams& params) {
  const SIZE client = ClientSize(data.window), old_extent = SizeOf(data.display_rect);
  const int64_t x = params.UseClientCenter ? client.cx / 2 : params.X;
  const int64_t y = params.UseClientCenter ? client.cy / 2 : params.Y;
  data.zoom = params.Zoom;
  data.display_rect_fixed = false;

  const SIZE extent = ZoomedSize(data);
  SetRanges(data, extent, client);
  CenterOn(data.x, x - data.display_rect.left, old_extent.cx, extent.cx);
  CenterOn(data.y, y - data.display_rect.top, old_extent.cy, extent.cy);
}

void Scroll(BitmapWindowData& data, int bar, WPARAM request) {
  ScrollAxis& axis = bar == SB_HORZ ? data.x : data.y;
  const int before = axis.position;
  MoveTo(axis, RequestedPosition(axis, request, data.style & BWS_THUMBTRACK));
  // From 100 to 130 the shift is -30: the image goes left or up as the position grows.
  const int shift = before - axis.position;
  if (shift == 0) return;

  const ScopedValue scrolling(data.scrolling, true);
  const int dx = bar == SB_HORZ ? shift : 0, dy = shift - dx;
  // The rectangle moves first, so that the strip ScrollWindow uncovers is painted from the new
  // place.
  OffsetRect(&data.display_rect, dx, dy);
  ScrollWindow(data.window, dx, dy, nullptr, nullptr);
  SetScrollPos(data.window, bar, axis.position, TRUE);
  Notify(data, BWN_SCROLLED);
  UpdateWindow(data.window);
}

void ScrollByKey(const BitmapWindowData& data, WPARAM key) {
  static constexpr struct {
    WPARAM key;
    UINT message;
    WPARAM request;
  } kKeys[] = {
      {VK_PRIOR, WM_VSCROLL, SB_PAGEUP},  {VK_NEXT, WM_VSCROLL, SB_PAGEDOWN},
      {VK_HOME, WM_VSCROLL, SB_TOP},      {VK_END, WM_VSCROLL, SB_BOTTOM},
      {VK_UP, WM_VSCROLL, SB_LINEUP},     {VK_DOWN, WM_VSCROLL, SB_LINEDOWN},
      {VK_LEFT, WM_HSCROLL, SB_LINELEFT}, {VK_RIGHT, WM_HSCROLL, SB_LINERIGHT},
  };
  for (const auto& entry : kKeys) {
    const DWORD bar_style = entry.message == WM_HSCROLL ? WS_HSCROLL : WS_VSCROLL;
    // Looks at the bars shown now, not those wished for, so a key does nothing where its bar is
    // hidden.
    if (entry.key == key && RealStyle(data.window) & bar_style) {
      SendMessageA(data.window, entry.message, entry.request, 0);
    }
  }
}

}  // namespace truv
