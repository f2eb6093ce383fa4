// The stand-in has no windows, so there is no class for the library's start-up to register.

#include "display/window/class.h"

namespace truv {

void RegisterBitmapWindowClass(HINSTANCE) {}
void UnregisterBitmapWindowClass(HINSTANCE) {}

}  // namespace truv
