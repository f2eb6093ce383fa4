// Loading other libraries.

#pragma once

#include <truv.h>

namespace truv {

enum class Folder { kProgram, kLibrary, kSystem, kWindows };  // kLibrary is this library's own

// Loads it by its full path, so that no file of that name in the current directory can take its place.
// Returns NULL, and shows no message, if it cannot.
HMODULE LoadModule(Folder folder, const char* file);

}  // namespace truv
