// The stand-in's devices to draw on, and its printer.

#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace truv::standin {

// One call of StretchDIBits.
struct Blit {
  RECT rect;
  int bpp;
  UINT usage;
  DWORD bytes;
};

struct Surface {
  int width = 0;
  int height = 0;
  int depth = 0;
  std::vector<COLORREF> pixels;  // From the top left. They keep the colours drawn, whatever the depth.
  std::vector<Blit> blits;
  std::string calls;  // Those of a print job, each followed by a space.
};

inline constexpr COLORREF kBlank = RGB(1, 2, 3);  // Where nothing has been drawn.

// Delete it with DeleteDC.
HDC MakeDevice(int width, int height, int depth);
Surface& SurfaceOf(HDC device);

struct Printer {
  const char* profile_entry = "Paper,driver,LPT1:";
  int width = 101;
  int height = 81;
  int depth = 1;
  const char* failing_call = "";  // The name of a call that is to fail, such as "EndPage".
};

void SetPrinter(const Printer& printer);

// The surface of the last device that CreateDCA made, which outlives it.
const Surface& PrintedPage();

}  // namespace truv::standin
