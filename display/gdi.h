// Scope guards for device contexts, GDI objects and global memory blocks.

#pragma once

#include "kernel/guards.h"

namespace truv {

// Owns a handle, or NULL.
template <class Handle, class Free>
class Owned {
 public:
  explicit Owned(Handle handle = nullptr) : handle_(handle) {}
  ~Owned() { Reset(nullptr); }

  void Reset(Handle handle) {
    if (const Handle old = std::exchange(handle_, handle)) Free()(old);
  }
  Handle Release() { return std::exchange(handle_, nullptr); }
  operator Handle() const { return handle_; }

 private:
  Handle handle_;
  [[no_unique_address]] NoCopy no_copy_;
};

struct FreeObject {
  void operator()(HGDIOBJ object) const { DeleteObject(object); }
};
struct FreeContext {
  void operator()(HDC dc) const { DeleteDC(dc); }
};
struct FreeBlock {
  void operator()(HGLOBAL block) const { GlobalFree(block); }
};

using OwnedPalette = Owned<HPALETTE, FreeObject>;
using OwnedDdb = Owned<HBITMAP, FreeObject>;
using OwnedDC = Owned<HDC, FreeContext>;
using OwnedBlock = Owned<HGLOBAL, FreeBlock>;

// Borrows the device context of a window's client area or, without a window, of the screen. It may be NULL.
class WindowDC {
 public:
  explicit WindowDC(HWND window = nullptr) : window_(window), dc_(GetDC(window)) {}
  ~WindowDC() {
    if (dc_) ReleaseDC(window_, dc_);
  }

  operator HDC() const { return dc_; }

 private:
  HWND window_;
  HDC dc_;
  [[no_unique_address]] NoCopy no_copy_;
};

// Keeps a palette, if there is one, selected and realised.
class SelectedPalette {
 public:
  SelectedPalette(HDC dc, HPALETTE palette, bool background = false)
      : dc_(dc),
        previous_(palette ? SelectPalette(dc, palette, background) : nullptr),
        realized_(previous_ ? RealizePalette(dc) : 0) {}
  ~SelectedPalette() {
    if (previous_) SelectPalette(dc_, previous_, TRUE);
  }

  // Whether realising it mapped any entry anew in the system palette.
  bool moved_colors() const { return realized_ != 0 && realized_ != GDI_ERROR; }

 private:
  HDC dc_;
  HPALETTE previous_;
  UINT realized_;
  [[no_unique_address]] NoCopy no_copy_;
};

// Keeps a global block locked. `data` is NULL if it cannot be.
struct LockedBlock {
  explicit LockedBlock(HGLOBAL handle)
      : block(handle), data(handle ? static_cast<BYTE*>(GlobalLock(handle)) : nullptr) {}
  ~LockedBlock() {
    if (data) GlobalUnlock(block);
  }

  HGLOBAL block;
  BYTE* data;
  [[no_unique_address]] NoCopy no_copy;
};

}  // namespace truv
