// A device context that draws into a bitmap's own storage.

#include "display/section.h"

#include <algorithm>
#include <array>
#include <bit>

#include "display/dib.h"
#include "display/gdi.h"
#include "kernel/storage.h"

namespace truv {
namespace {

// The sections of contexts that were still alive when their deletion was asked for. Some GDIs put the
// deletion of a selected bitmap off until its context lets go of it; Windows refuses it. A context that
// outlives this many later ones leaves its section to the process.
std::array<HBITMAP, 32> g_held_sections = {};

// Deletes the section now or, while its context holds it, once the context has gone. The slots of sections
// whose contexts have gone were freed at the start of the call.
void LetGo(HBITMAP section) {
  if (DeleteObject(section)) return;
  if (const auto free = std::ranges::find(g_held_sections, nullptr); free != g_held_sections.end()) {
    *free = section;
  }
}

}  // namespace

void DeleteReleasedSections() {
  for (HBITMAP& section : g_held_sections) {
    if (section && DeleteObject(section)) section = nullptr;
  }
}

}  // namespace truv

using namespace truv;

HDC WINAPI TR_CreateTruvDC(BitmapHandle* bitmap) {
  if (!IsAllocated(bitmap)) return nullptr;
  // Win32s lacks the function, and would not load a library that imports it.
  using CreateSection = HBITMAP(WINAPI*)(HDC, const BITMAPINFO*, UINT, void**, HANDLE, DWORD);
  const auto create_section =
      std::bit_cast<CreateSection>(GetProcAddress(GetModuleHandleA("GDI32"), "CreateDIBSection"));
  if (!create_section) return nullptr;

  DeleteReleasedSections();
  OwnedDC dc(CreateCompatibleDC(nullptr));
  if (!dc) return nullptr;
  void* bits;
  const HBITMAP section =
      create_section(dc, DescribeStorage(*bitmap).get(), DIB_RGB_COLORS, &bits, bitmap->Storage, 0);
  if (!section) return nullptr;
  if (!SelectObject(dc, section) || ExchangeWithDibLayout(*bitmap) != SUCCESS) {
    dc.Reset(nullptr);  // which lets go of the section
    DeleteObject(section);
    return nullptr;
  }
  bitmap->ViewPerspective = VIEW_BOTTOM_UP;
  if (bitmap->BitsPerPixel > 8) bitmap->Order = ORDER_BGR;
  LetGo(section);  // so that it lasts as long as the context
  return dc.Release();
}
