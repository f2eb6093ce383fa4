#include "kernel/module.h"

#include <cstring>
#include <string_view>

#include "kernel/startup.h"

namespace truv {
namespace {

// Returns the length of the path, which has room for MAX_PATH characters, or 0.
size_t GetFolder(Folder folder, char* path) {
  const bool of_module = folder == Folder::kProgram || folder == Folder::kLibrary;
  const size_t length =
      of_module ? GetModuleFileNameA(folder == Folder::kLibrary ? g_module : nullptr, path, MAX_PATH)
      : folder == Folder::kSystem ? GetSystemDirectoryA(path, MAX_PATH)
                                  : GetWindowsDirectoryA(path, MAX_PATH);
  if (length >= MAX_PATH) return 0;
  return of_module ? std::string_view(path, length).rfind('\\') + 1 : length;
}

}  // namespace

HMODULE LoadModule(Folder folder, const char* file) {
  char path[MAX_PATH] = {};
  size_t length = GetFolder(folder, path);
  if (length == 0 || length + std::strlen(file) + 1 >= MAX_PATH) return nullptr;
  if (path[length - 1] != '\\') path[length++] = '\\';
  std::strcpy(path + length, file);

  const UINT error_mode = SetErrorMode(SEM_NOOPENFILEERRORBOX);
  const HMODULE module = LoadLibraryA(path);
  SetErrorMode(error_mode);
  return reinterpret_cast<UINT_PTR>(module) <= HINSTANCE_ERROR ? nullptr : module;
}

}  // namespace truv
