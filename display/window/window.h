// What a bitmap window remembers, and the steps that its messages share.

#pragma once

#include <optional>

#include "display/gdi.h"
#include "kernel/storage.h"

namespace truv {

// One direction of the view, in client pixels.
struct ScrollAxis {
  int client = 0;  // what the scroll bars leave
  int position = 0;
  int max = 0;
  int line_step = 0;
};

struct BitmapWindowData {
  HWND window = nullptr;
  DWORD style = 0;  // as wished: WS_HSCROLL and WS_VSCROLL allow bars, while the real style shows them
  HFONT font = nullptr;

  BitmapHandle bitmap = {};
  OwnedPalette paint_palette;
  std::optional<RECT> source_clip;

  int zoom = 100;                   // percent
  RECT display_rect = {};           // where the whole image lies in the client area
  bool display_rect_fixed = false;  // its size holds instead of the zoom
  ScrollAxis x, y;

  bool size_changed = false;  // these two wait for a refresh
  bool palette_changed = false;
  bool scrolling = false;
  bool in_layout = false;

  // The parent, a status callback or a scanner's dialog can destroy the window in the middle of a message.
  // So the window holds one reference and each message under way another, and the last frees the record.
  int references = 1;
};

inline DWORD RealStyle(HWND window) { return GetWindowLongA(window, GWL_STYLE); }

constexpr int SignedLow(LPARAM value) { return static_cast<int16_t>(LOWORD(value)); }
constexpr int SignedHigh(LPARAM value) { return static_cast<int16_t>(HIWORD(value)); }

// A record without BMF_ALLOCATED may still name storage that the caller has taken over.
inline void FreeShownBitmap(BitmapWindowData& data) {
  if (IsAllocated(&data.bitmap)) TR_FreeBitmap(&data.bitmap);
}

// Sends a message to the parent, if there is one.
inline LRESULT TellParent(const BitmapWindowData& data, UINT message, WPARAM wparam, LPARAM lparam) {
  const HWND parent = GetParent(data.window);
  return parent ? SendMessageA(parent, message, wparam, lparam) : 0;
}

inline void Notify(const BitmapWindowData& data, int code) {
  TellParent(data, WM_COMMAND, GetDlgCtrlID(data.window), MAKELPARAM(LOWORD(data.window), code));
}

// ---- view.cpp ----

void RefreshBitmapWindow(BitmapWindowData& data, bool redraw);
void LayoutBitmapWindow(BitmapWindowData& data, bool minimized, SIZE client);
void ZoomAboutPoint(BitmapWindowData& data, const WindowZoomParams& params);

// `bar` is SB_HORZ or SB_VERT, `request` the wParam of its message.
void Scroll(BitmapWindowData& data, int bar, WPARAM request);
void ScrollByKey(const BitmapWindowData& data, WPARAM key);

// ---- commands.cpp ----

// Gives nothing for a message that is not a BWM_ one.
std::optional<LRESULT> RunCommand(BitmapWindowData& data, UINT message, WPARAM wparam, LPARAM lparam);

}  // namespace truv
