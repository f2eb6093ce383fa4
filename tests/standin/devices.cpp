// Drawing DIBs on devices, and print jobs.

#include <algorithm>
#include <cstdio>
#include <string_view>

#include "tests/standin/gdi.h"

namespace truv::standin {
namespace {

// Keeps device contexts as objects in the shared table of handles, each with a palette handle and
// a shared surface that records what is done to it. StretchDIBits decodes a DIB into the surface's
// pixels and logs a blit, while the print job calls append their names to the surface's calls.
// CreateDCA builds its device from the printer controls and also holds the surface in
// printed_page, so a finished page can be inspected after DeleteDC.
const auto kDefaultPalette = reinterpret_cast<HPALETTE>(4);

// Null until a CreateDCA has succeeded, so PrintedPage() must not be called before that. Reset()
// leaves it alone.
std::shared_ptr<Surface> printed_page;

DeviceContext& Device(HDC handle) {
  DeviceContext* device = Find<DeviceContext>(handle);
  if (!device) Misuse("use of something that is not a device context");
  return *device;
}

bool Fails(std::string_view call) { return call == controls.printer.failing_call; }

// The name is logged before the failure is decided, so a call that fails shows up in the surface's
// calls too.
int JobCall(HDC handle, const std::string& call) {
  SurfaceOf(handle).calls += call + " ";
  return Fails(call) ? -1 : 1;
}

// Without a selected palette, indexes give black.
std::vector<COLORREF> ReadColourTable(const DeviceContext& device, const BITMAPINFO* info, UINT usage) {
  const BITMAPINFOHEADER& header = info->bmiHeader;
  std::vector<COLORREF> colours(header.biBitCount <= 8 ? 1 << header.biBitCount : 0);
  // A biClrUsed of 0 means a full table. With fewer colours than the depth allows, the rest stay
  // 0, which is black. At 24 bits the table is empty.
  const size_t count = header.biClrUsed ? std::min<size_t>(header.biClrUsed, colours.size()) : colours.size();
  const BYTE* table = reinterpret_cast<const BYTE*>(info) + header.biSize;
  const Palette* palette = Find<Palette>(device.palette);
  for (size_t i = 0; i < count; ++i) {
    if (usage == DIB_RGB_COLORS) {
      colours[i] = RGB(table[4 * i + 2], table[4 * i + 1], table[4 * i]);
    } else if (palette) {
      // The table holds 16-bit little-endian indexes here: bytes 0x2C and 0x01 give 300, which
      // wraps to entry 44 of 256. The modulo needs a palette that is not empty, which
      // CreatePalette ensures.
      const PALETTEENTRY entry =
          palette->entries[(table[2 * i] | table[2 * i + 1] << 8) % palette->entries.size()];
      colours[i] = RGB(entry.peRed, entry.peGreen, entry.peBlue);
    }
  }
  return colours;
}

COLORREF ReadPixel(const BYTE* line, int64_t x, int bpp, const std::vector<COLORREF>& colours) {
  const BYTE* pixel = line + x * bpp / 8;
  if (bpp == 24) return RGB(pixel[2], pixel[1], pixel[0]);
  // The leftmost pixel is in the highest bits. For x = 3 at 4 bits, the byte is 12 / 8 = 1 and the
  // shift is 8 - 4 - 4 = 0, so the low half of the second byte is taken.
  return colours[*pixel >> (8 - bpp - x * bpp % 8) & ((1 << bpp) - 1)];
}

}  // namespace

HDC MakeDevice(int width, int height, int depth) {
  auto device = std::make_unique<DeviceContext>();
  device->surface =
      std::make_shared<Surface>(Surface{width, height, depth, std::vector(width * height, kBlank)});
  device->palette = kDefaultPalette;
  return static_cast<HDC>(AddObject(std::move(device)));
}

Surface& SurfaceOf(HDC device) { return *Device(device).surface; }
void SetPrinter(const Printer& printer) { controls.printer = printer; }
const Surface& PrintedPage() { return *printed_page; }

}  // namespace truv::standin

using namespace truv::standin;

HDC CreateCompatibleDC(HDC) { Misuse("there are no memory device contexts"); }
HGDIOBJ SelectObject(HDC, HGDIOBJ) { Misuse("there are no objects to select"); }

BOOL DeleteDC(HDC handle) {
  // Takes the device's palette out of use, or a later DeleteObject of it would end the program.
  // This and the logging need the device, so RemoveObject comes last.
  SelectPalette(handle, kDefaultPalette, FALSE);
  JobCall(handle, "DeleteDC");
  RemoveObject(handle);
  return TRUE;
}

HPALETTE SelectPalette(HDC handle, HPALETTE palette, BOOL) {
  DeviceContext& device = Device(handle);
  // The default palette's value is below those that AddObject hands out, so it is not found and
  // not counted. Selecting the same palette again leaves its count unchanged.
  if (Palette* previous = Find<Palette>(device.palette)) --previous->selections;
  if (Palette* next = Find<Palette>(palette)) ++next->selections;
  std::swap(device.palette, palette);
  return palette;
}

UINT RealizePalette(HDC) { return 0; }

int StretchDIBits(HDC handle, int x, int y, int width, int height, int from_x, int from_y, int from_width,
                  int from_height, const void* bits, const BITMAPINFO* info, UINT usage, DWORD rop) {
  const BITMAPINFOHEADER& header = info->bmiHeader;
  const int bpp = header.biBitCount;
  // Lines are padded to 4 bytes: 3 pixels of 24 bits are 72 bits, and 103 / 32 * 4 gives 12 bytes.
  const int64_t stride = (int64_t{header.biWidth} * bpp + 31) / 32 * 4;
  if (from_x != 0 || from_y != 0 || from_width != header.biWidth || from_height != header.biHeight ||
      header.biSizeImage != stride * from_height || (bpp > 8 && bpp != 24)) {
    Misuse("StretchDIBits of anything but a whole DIB of 1, 4, 8 or 24 bits");
  }
  if (Fails("StretchDIBits")) return 0;

  // Copied whole, so that the sanitizer sees a short buffer even where nothing is drawn.
  const std::vector lines(static_cast<const BYTE*>(bits),
                          static_cast<const BYTE*>(bits) + header.biSizeImage);
  const std::vector<COLORREF> colours = ReadColourTable(Device(handle), info, usage);
  Surface& surface = SurfaceOf(handle);
  surface.blits.push_back({{x, y, x + width, y + height}, bpp, usage, header.biSizeImage});
  for (int64_t row = std::max(y, 0); row < std::min(y + height, surface.height); ++row) {
    const BYTE* line = &lines[(from_height - 1 - (row - y) * from_height / height) * stride];
    for (int64_t column = std::max(x, 0); column < std::min(x + width, surface.width); ++column) {
      COLORREF& pixel = surface.pixels[row * surface.width + column];
      // SRCINVERT XORs with what is already there; any other operation simply overwrites it.
      pixel =
          ReadPixel(line, (column - x) * from_width / width, bpp, colours) ^ (rop == SRCINVERT ? pixel : 0);
    }
  }
  return from_height;
}

DWORD GetProfileStringA(const char*, const char*, const char*, char* value, DWORD size) {
  std::snprintf(value, size, "%s", controls.printer.profile_entry);
  return strlen(value);
}

HDC CreateDCA(const char* driver, const char* device, const char* port, const void*) {
  const Printer& printer = controls.printer;
  // Compares with the default entry, not the one set by SetPrinter, so a changed device, driver or
  // port is not found. The entry names the device before the driver, unlike the parameters.
  if (std::string(device) + "," + driver + "," + port != Printer().profile_entry) return nullptr;
  if (controls.allocation.Strikes()) return nullptr;
  const HDC handle = MakeDevice(printer.width, printer.height, printer.depth);
  printed_page = Device(handle).surface;
  return handle;
}

int StartDocA(HDC handle, const DOCINFOA*) { return JobCall(handle, "StartDoc"); }
int StartPage(HDC handle) { return JobCall(handle, "StartPage"); }
int EndPage(HDC handle) { return JobCall(handle, "EndPage"); }
int EndDoc(HDC handle) { return JobCall(handle, "EndDoc"); }
int AbortDoc(HDC handle) { return JobCall(handle, "AbortDoc"); }
