// The window procedure: a bitmap window's life, painting and palette.

#include "display/window/class.h"

#include "display/window/window.h"
#include "kernel/memory.h"

namespace truv {
namespace {

constexpr int kDataSlot = 0;  // among the window's extra bytes

// ---- Life ----

BitmapWindowData* DataOf(HWND window) {
  return reinterpret_cast<BitmapWindowData*>(GetWindowLongPtrA(window, kDataSlot));
}

bool AttachData(HWND window, const CREATESTRUCTA& creation) {
  auto* data = NewRecord<BitmapWindowData>();
  if (!data) return false;
  data->window = window;
  data->style = creation.style;
  SetWindowLongPtrA(window, kDataSlot, reinterpret_cast<LONG_PTR>(data));
  SetWindowLongA(window, GWL_STYLE, RealStyle(window) & ~(WS_HSCROLL | WS_VSCROLL));
  return true;
}

// The message that calls this still holds a reference of its own.
void DetachData(BitmapWindowData& data) {
  SetWindowLongPtrA(data.window, kDataSlot, 0);
  --data.references;
}

void ReleaseData(BitmapWindowData& data) {
  if (--data.references > 0) return;
  FreeShownBitmap(data);
  DeleteRecord(&data);
}

void LoadFileNamedByText(HWND window) {
  if ((RealStyle(window) & WS_CAPTION) == WS_CAPTION) return;
  WindowLoadParams params = {sizeof params};
  if (GetWindowTextA(window, params.FileName, sizeof params.FileName) > 0) {
    SendMessageA(window, BWM_LOAD, TRUE, reinterpret_cast<LPARAM>(&params));
  }
}

// ---- Painting ----

bool HasBackgroundPalette(const BitmapWindowData& data) {
  return data.style & (BWS_MDICHILD | BWS_BACKGROUNDPALETTE);
}

void Paint(BitmapWindowData& data) {
  PAINTSTRUCT paint;
  const HDC dc = BeginPaint(data.window, &paint);
  const bool has_image = dc && IsAllocated(&data.bitmap);
  if (has_image) {
    const SelectedPalette selected(dc, data.paint_palette, HasBackgroundPalette(data));
    const RECT* clip = data.source_clip ? &*data.source_clip : nullptr;
    TR_PaintDC(dc, &data.bitmap, nullptr, clip, &data.display_rect, &paint.rcPaint, SRCCOPY);
  }
  EndPaint(data.window, &paint);
  if (has_image) Notify(data, BWN_PAINTED);
}

bool EraseBackground(const BitmapWindowData& data, WPARAM dc) {
  // The image is about to cover what scrolls into view, and erasing it first would flicker.
  if (data.scrolling && !data.source_clip) return true;
  const LRESULT brush = GetParent(data.window)
                            ? TellParent(data, WM_CTLCOLORSTATIC, dc, reinterpret_cast<LPARAM>(data.window))
                            : GetClassLongPtrA(data.window, GCLP_HBRBACKGROUND);
  if (!brush) return false;
  RECT client = {};
  GetClientRect(data.window, &client);
  FillRect(reinterpret_cast<HDC>(dc), &client, reinterpret_cast<HBRUSH>(brush));
  return true;
}

HWND TopLevelOf(HWND window) {
  while (const HWND parent = GetParent(window)) window = parent;
  return window;
}

// Returns whether any colour moved in the system palette, and then has the window repainted.
bool RealizeThrough(const BitmapWindowData& data, HWND owner, bool background) {
  const WindowDC dc(owner);
  const SelectedPalette selected(dc, data.paint_palette, background);
  if (selected.moved_colors()) InvalidateRect(data.window, nullptr, FALSE);
  return selected.moved_colors();
}

// ---- Messages ----
//
// A handler that gives nothing leaves the message to the default processing.

std::optional<LRESULT> HandlePaletteMessage(BitmapWindowData& data, UINT message) {
  data.palette_changed = false;
  if (!IsAllocated(&data.bitmap) || !data.paint_palette) return std::nullopt;
  // Only the frame's palette is in the foreground, so the active MDI child borrows its device context.
  const bool through_frame = message == WM_QUERYNEWPALETTE && data.style & BWS_MDICHILD;
  const bool changed = through_frame ? RealizeThrough(data, TopLevelOf(data.window), false)
                                     : RealizeThrough(data, data.window, HasBackgroundPalette(data));
  return changed && message == WM_QUERYNEWPALETTE;
}

std::optional<LRESULT> HandleMessage(BitmapWindowData& data, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_CREATE: LoadFileNamedByText(data.window); return 0;
    case WM_DESTROY:
      if (!(data.style & BWS_NOQUIT) && !GetParent(data.window)) PostQuitMessage(0);
      DetachData(data);
      return 0;
    // A creation that fails can end without WM_DESTROY.
    case WM_NCDESTROY: DetachData(data); return std::nullopt;

    // MDI has to see these two as well.
    case WM_SIZE:
      LayoutBitmapWindow(data, wparam == SIZE_MINIMIZED, {SignedLow(lparam), SignedHigh(lparam)});
      return std::nullopt;
    case WM_SETFOCUS: Notify(data, BWN_SETFOCUS); return std::nullopt;

    case WM_PAINT: Paint(data); return 0;
    case WM_ERASEBKGND: return EraseBackground(data, wparam);
    case WM_PALETTECHANGED:
      if (reinterpret_cast<HWND>(wparam) == data.window) return 0;
      [[fallthrough]];
    case WM_QUERYNEWPALETTE: return HandlePaletteMessage(data, message);

    case WM_GETFONT: return reinterpret_cast<LRESULT>(data.font);
    case WM_SETFONT:
      data.font = reinterpret_cast<HFONT>(wparam);
      RefreshBitmapWindow(data, lparam);
      return 0;

    case WM_GETDLGCODE: return DLGC_WANTALLKEYS;
    case WM_KEYDOWN:
      ScrollByKey(data, wparam);
      TellParent(data, message, wparam, lparam);
      return 0;
    case WM_HSCROLL: Scroll(data, SB_HORZ, wparam); return 0;
    case WM_VSCROLL: Scroll(data, SB_VERT, wparam); return 0;
    case WM_KILLFOCUS: Notify(data, BWN_KILLFOCUS); return 0;
    case WM_LBUTTONDOWN: Notify(data, BWN_LBUTTONDOWN); return 0;
    case WM_LBUTTONDBLCLK: Notify(data, BWN_LBUTTONDBLCLK); return 0;
    default: return RunCommand(data, message, wparam, lparam);
  }
}

LRESULT CALLBACK BitmapWindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_NCCREATE && !AttachData(window, *reinterpret_cast<CREATESTRUCTA*>(lparam))) return FALSE;
  // Some messages come before WM_NCCREATE and after WM_DESTROY.
  if (BitmapWindowData* data = DataOf(window)) {
    ++data->references;
    const std::optional<LRESULT> result = HandleMessage(*data, message, wparam, lparam);
    ReleaseData(*data);
    if (result) return *result;
  }
  const WNDPROC default_processing = RealStyle(window) & BWS_MDICHILD ? DefMDIChildProcA : DefWindowProcA;
  const LRESULT result = default_processing(window, message, wparam, lparam);
  if (message == WM_SETTEXT) LoadFileNamedByText(window);
  return result;
}

// Another copy of the library in the process may have registered the class first, and still need it.
bool g_registered = false;

}  // namespace

void RegisterBitmapWindowClass(HINSTANCE module) {
  const WNDCLASSA description = {.style = CS_VREDRAW | CS_HREDRAW | CS_DBLCLKS | CS_GLOBALCLASS,
                                 .lpfnWndProc = BitmapWindowProc,
                                 .cbWndExtra = sizeof(BitmapWindowData*),
                                 .hInstance = module,
                                 .hCursor = LoadCursorA(nullptr, IDC_ARROW),
                                 .hbrBackground = static_cast<HBRUSH>(GetStockObject(LTGRAY_BRUSH)),
                                 .lpszClassName = TR_WINDOW_CLASS};
  g_registered = RegisterClassA(&description) != 0;
}

void UnregisterBitmapWindowClass(HINSTANCE module) {
  if (g_registered) UnregisterClassA(TR_WINDOW_CLASS, module);
}

}  // namespace truv
