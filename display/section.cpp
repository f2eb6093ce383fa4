// A device context that draws into a bitmap's own storage.

#include <bit>

#include "display/dib.h"
#include "display/gdi.h"
#include "kernel/storage.h"

using namespace truv;

HDC WINAPI TR_CreateTruvDC(BitmapHandle* bitmap) {
  if (!IsAllocated(bitmap)) return nullptr;
  // Win32s lacks the function, and would not load a library that imports it.
  using CreateSection = HBITMAP(WINAPI*)(HDC, const BITMAPINFO*, UINT, void**, HANDLE, DWORD);
  const auto create_section =
      std::bit_cast<CreateSection>(GetProcAddress(GetModuleHandleA("GDI32"), "CreateDIBSection"));
  if (!create_section) return nullptr;

  OwnedDC dc(CreateCompatibleDC(nullptr));
  if (!dc) return nullptr;
  void* bits;
  // GDI puts off deleting a selected bitmap, so the section lasts exactly as long as the context.
  const OwnedDdb section(
      create_section(dc, DescribeStorage(*bitmap).get(), DIB_RGB_COLORS, &bits, bitmap->Storage, 0));
  if (!section || !SelectObject(dc, section) || ExchangeWithDibLayout(*bitmap) != SUCCESS) return nullptr;
  bitmap->ViewPerspective = VIEW_BOTTOM_UP;
  if (bitmap->BitsPerPixel > 8) bitmap->Order = ORDER_BGR;
  return dc.Release();
}
