// What the library learns when it is loaded.

#pragma once

#include <truv.h>

namespace truv {

extern bool g_win32s;
extern HINSTANCE g_module;

}  // namespace truv
