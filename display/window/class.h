// The bitmap window class, as start-up and shut-down see it.

#pragma once

#include <windows.h>

namespace truv {

void RegisterBitmapWindowClass(HINSTANCE module);
void UnregisterBitmapWindowClass(HINSTANCE module);

}  // namespace truv
