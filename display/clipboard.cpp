// Copying to and pasting from the clipboard.

#include "display/dib.h"
#include "display/mode.h"
#include "kernel/storage.h"

namespace truv {
namespace {

// The forms of a picture, all made before the clipboard is opened.
struct Forms {
  OwnedPalette palette;
  OwnedBlock dib;
  OwnedDdb ddb;
};

// In the order in which they go onto the clipboard.
int MakeForms(HWND window, BitmapHandle& bitmap, UINT flags, Forms& forms) {
  if (flags & CLIP_PALETTE) {
    const WindowDC dc(window);
    if (!dc) return ERR_INVALID_PARAMETER;
    TRY(CreatePaintPalette(dc, bitmap, g_display_mode, forms.palette));
  }
  if (flags & CLIP_DIB) {
    forms.dib.Reset(TR_ConvertToDIB(&bitmap));
    if (!forms.dib) return ERR_NO_MEMORY;
  }
  if (flags & CLIP_DDB) {
    const WindowDC dc(window);
    if (!dc) return ERR_INVALID_PARAMETER;
    forms.ddb.Reset(TR_ConvertToDDB(dc, &bitmap));
    if (!forms.ddb) return ERR_NO_MEMORY;
  }
  return SUCCESS;
}

// The clipboard owns what it accepts.
template <class Form>
int HandOver(UINT format, Form& form) {
  if (form && !SetClipboardData(format, form)) return ERR_INVALID_PARAMETER;
  form.Release();
  return SUCCESS;
}

int PasteDdb(HWND window, BitmapHandle& bitmap) {
  const auto ddb = static_cast<HBITMAP>(GetClipboardData(CF_BITMAP));
  const auto palette = static_cast<HPALETTE>(GetClipboardData(CF_PALETTE));
  const OwnedPalette system(palette ? nullptr : CreateSystemHPalette());
  return TR_ConvertFromDDB(WindowDC(window), &bitmap, ddb, palette ? palette : system);
}

int Paste(HWND window, BitmapHandle& bitmap) {
  if (IsClipboardFormatAvailable(CF_DIB)) {
    const int result = BitmapFromClipboardDib(bitmap, GetClipboardData(CF_DIB));
    // Screenshots come with bit fields, which Windows can turn into a device bitmap.
    if (result != ERR_COMPRESSED_BITS) return result;
  }
  return PasteDdb(window, bitmap);
}

}  // namespace
}  // namespace truv

using namespace truv;

int WINAPI TR_CopyToClipboardExt(HWND window, BitmapHandle* bitmap, UINT flags) {
  if (!IsAllocated(bitmap)) return ERR_NOT_ALLOCATED;
  Forms forms;
  TRY(MakeForms(window, *bitmap, flags, forms));
  if (!OpenClipboard(window)) return ERR_INVALID_PARAMETER;
  const ScopeExit close([] { CloseClipboard(); });
  // A clipboard that fails to empty keeps its old forms beside the new ones, which is no reason to hold these
  // back.
  if (flags & CLIP_EMPTY) EmptyClipboard();
  TRY(HandOver(CF_PALETTE, forms.palette));
  TRY(HandOver(CF_DIB, forms.dib));
  return HandOver(CF_BITMAP, forms.ddb);
}

BOOL WINAPI TR_CopyToClipboard(HWND window, BitmapHandle* bitmap) {
  return TR_CopyToClipboardExt(window, bitmap, CLIP_EMPTY | CLIP_DIB | CLIP_DDB | CLIP_PALETTE) == SUCCESS;
}

BOOL WINAPI TR_ClipboardReady() {
  return IsClipboardFormatAvailable(CF_DIB) || IsClipboardFormatAvailable(CF_BITMAP);
}

BOOL WINAPI TR_CopyFromClipboard(HWND window, BitmapHandle* bitmap) {
  if (!bitmap || !OpenClipboard(window)) return FALSE;
  const ScopeExit close([] { CloseClipboard(); });
  return Paste(window, *bitmap) == SUCCESS;
}
