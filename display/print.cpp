// Printing: the job, the picture's place on the page, and the two ways of drawing it.

#include "display/dib.h"
#include "display/paint.h"
#include "kernel/rows.h"

namespace truv {
namespace {

HDC g_printer = nullptr;  // of the document that TR_PrintBitmap has open

// ---- The job ----

// Ends `text` at its first comma and returns what follows, or NULL.
char* CutAtComma(char* text) {
  char* comma = text ? std::strchr(text, ',') : nullptr;
  if (!comma) return nullptr;
  *comma = '\0';
  return comma + 1;
}

void AbortJob(HDC dc) {
  AbortDoc(dc);
  DeleteDC(dc);
}

HDC StartJobOnDefaultPrinter() {
  char device[2 * MAX_PATH];  // "device,driver,port"
  GetProfileStringA("windows", "device", "", device, sizeof device);
  char* driver = CutAtComma(device);
  const char* port = CutAtComma(driver);
  OwnedDC dc(port ? CreateDCA(driver, device, port, nullptr) : nullptr);

  const DOCINFOA document = {sizeof document, "TRUV GRAPHIC"};
  if (!dc || StartDocA(dc, &document) <= 0) return nullptr;
  if (StartPage(dc) <= 0) AbortJob(dc.Release());
  return dc.Release();
}

bool EndJob(HDC dc) {
  const bool page_ended = EndPage(dc) > 0, document_ended = EndDoc(dc) > 0;
  DeleteDC(dc);
  return page_ended && document_ended;
}

// A caller's place and size for the picture.
struct Frame {
  int x, y, width, height;
};

using DrawPicture = int (*)(HDC dc, BitmapHandle& bitmap, const Frame& frame);

HDC RunJob(HDC given, BitmapHandle* bitmap, const Frame& frame, bool last_page, DrawPicture draw) {
  const HDC dc = given ? given : StartJobOnDefaultPrinter();
  if (!dc) return nullptr;
  const bool drawn = !bitmap || (IsAllocated(bitmap) && draw(dc, *bitmap, frame) == SUCCESS);
  if (!drawn && !given) {
    AbortJob(dc);
    return nullptr;
  }
  const bool ended = !last_page || EndJob(dc);
  return drawn && ended ? dc : nullptr;
}

// ---- Through the painting engine ----

RECT PlaceOnPage(HDC dc, const BitmapHandle& bitmap, const Frame& frame) {
  const RECT page = {1, 1, GetDeviceCaps(dc, HORZRES), GetDeviceCaps(dc, VERTRES)};
  RECT size = {0, 0, frame.width, frame.height};
  if (frame.width == 0 && frame.height == 0) {
    size = RectAt(0, 0, WidthOf(page), HeightOf(page));
    FitRectToAspect(size, bitmap.Width, bitmap.Height);
  } else if (frame.width == 0) {
    size.right = MulDiv(bitmap.Width, frame.height, bitmap.Height);
  } else if (frame.height == 0) {
    size.bottom = MulDiv(bitmap.Height, frame.width, bitmap.Width);
  }
  const int64_t x = frame.x ? frame.x : page.left + (WidthOf(page) - size.right) / 2;
  const int64_t y = frame.y ? frame.y : page.top + (HeightOf(page) - size.bottom) / 2;
  return IntersectRects(RectAt(x, y, size.right, size.bottom), page);
}

// A colour printer's driver dithers better than we can; any other printer gets a halftone.
UINT PrinterMode(HDC dc) {
  if (GetDeviceCaps(dc, NUMCOLORS) > 2) return g_display_mode & ~DISP_DITHEREDPAINT;
  return (g_display_mode & ~DISP_INDEXEDPAINT) | DISP_ORDEREDDITHER | DISP_CLUSTEREDDITHER;
}

int PaintPicture(HDC dc, BitmapHandle& bitmap, const Frame& frame) {
  const RECT target = PlaceOnPage(dc, bitmap, frame);
  if (RectIsEmpty(target)) return SUCCESS;
  PaintRequest request = {dc, bitmap, Place(bitmap, nullptr, nullptr, target, nullptr), SRCCOPY,
                          PrinterMode(dc)};
  // Made under the printer's mode, not the caller's: with DISP_INDEXEDPAINT the paint calls hand over indexes
  // into this palette, so it has to be the one that they paint with.
  OwnedPalette palette;
  TRY(CreatePaintPalette(dc, bitmap, request.mode, palette));
  const SelectedPalette selected(dc, palette);
  if (!g_status_callback) return PaintBitmapToDC(request);

  const BitmapAccess access(bitmap);  // once, instead of for every row
  TRY(access.status());
  return ForEachRow(target.bottom - target.top, kFullProgress, [&](int y) {
    request.placement.dest_clip = RectAt(target.left, target.top + y, WidthOf(target), 1);
    return PaintBitmapToDC(request);
  });
}

// ---- Straight from the storage ----

bool GdiReadsStorage(const BitmapHandle& bitmap) {
  return !(bitmap.Flags & BMF_DISK) && (bitmap.BitsPerPixel <= 8 || bitmap.BitsPerPixel == 24);
}

int StretchPicture(HDC dc, BitmapHandle& bitmap, const Frame& frame) {
  if (frame.width == 0 || frame.height == 0) return SUCCESS;
  OwnedPalette palette;
  if (bitmap.BitsPerPixel <= 8) TRY(CreatePaintPalette(dc, bitmap, g_display_mode, palette));
  const SelectedPalette selected(dc, palette);
  const BitmapAccess access(bitmap);
  TRY(access.status());

  TRY(ExchangeWithDibLayout(bitmap));
  const int lines =
      StretchDIBits(dc, frame.x, frame.y, frame.width, frame.height, 0, 0, bitmap.Width, bitmap.Height,
                    bitmap.Data, DescribeStorage(bitmap).get(), DIB_RGB_COLORS, SRCCOPY);
  TRY(ExchangeWithDibLayout(bitmap));
  return lines == 0 || lines == static_cast<int>(GDI_ERROR) ? ERR_WRITE : SUCCESS;
}

}  // namespace
}  // namespace truv

using namespace truv;

HDC WINAPI TR_PrintBitmapExt(HDC dc, BitmapHandle* bitmap, int x, int y, int width, int height,
                             BOOL last_page) {
  return RunJob(dc, bitmap, {x, y, width, height}, last_page, PaintPicture);
}

HDC WINAPI TR_PrintBitmapFast(HDC dc, BitmapHandle* bitmap, int x, int y, int width, int height,
                              BOOL last_page) {
  return RunJob(dc, bitmap, {x, y, width, height}, last_page,
                bitmap && GdiReadsStorage(*bitmap) ? StretchPicture : PaintPicture);
}

HDC WINAPI TR_PrintBitmap(BitmapHandle* bitmap, int x, int y, int width, int height, BOOL last_page) {
  const HDC open = std::exchange(g_printer, nullptr);
  const HDC result = TR_PrintBitmapExt(open, bitmap, x, y, width, height, last_page);
  if (last_page) return result;
  if (open && !result) AbortJob(open);
  return g_printer = result;
}
