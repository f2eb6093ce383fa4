// Start-up and shut-down: the one place in the kernel that knows the other areas.

#include "kernel/startup.h"

#include "codec/lossless_stream.h"
#include "display/section.h"
#include "display/window/class.h"
#include "formats/photo_cd.h"
#include "formats/tiff/comments.h"

namespace truv {

bool g_win32s = false;
HINSTANCE g_module = nullptr;

namespace {

// Under Win32s one copy of the library's data serves every process that loads it.
int g_attach_count = 0;

bool RunsOnWin32s() {
  OSVERSIONINFOA version = {};
  version.dwOSVersionInfoSize = sizeof version;
  return !GetVersionExA(&version) || version.dwPlatformId == VER_PLATFORM_WIN32s;
}

void StartUp(HINSTANCE module) {
  g_win32s = RunsOnWin32s();
  g_module = module;
  LoadPhotoCdLibrary();
  RegisterBitmapWindowClass(module);
  TR_Create1BitTable();
}

void ShutDown() {
  FreeAllComments();
  FreePhotoCdLibrary();
  UnregisterBitmapWindowClass(g_module);
  TR_Free1BitTable();
  EndLosslessStreams();
  DeleteReleasedSections();
}

}  // namespace
}  // namespace truv

using namespace truv;

extern "C" BOOL WINAPI DllMain(HINSTANCE module, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH && g_attach_count++ == 0) StartUp(module);
  if (reason == DLL_PROCESS_DETACH && --g_attach_count == 0) ShutDown();
  return TRUE;
}

int WINAPI TR_VersionInfo(VersionRecord* version) {
  if (!version) return ERR_INVALID_PARAMETER;
  *version = {"Truv", 1, 0};
  return SUCCESS;
}
