// The stand-in has no windows, so of the class that the library's start-up registers it only keeps a note.

#include "display/window/class.h"
#include "tests/standin/state.h"

namespace truv {

void RegisterBitmapWindowClass(HINSTANCE) { standin::Note("RegisterClassA"); }
void UnregisterBitmapWindowClass(HINSTANCE) { standin::Note("UnregisterClassA"); }

}  // namespace truv
