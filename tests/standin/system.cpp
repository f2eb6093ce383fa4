// The loader, the table of handles and the calls that describe the system.

#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <unordered_map>

#include "tests/standin/state.h"

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved);

namespace truv::standin {
namespace {

constexpr int kScreenWidth = 1024;
constexpr int kScreenHeight = 768;

// Where the program and the library are, and the only folder from which a library can be loaded.
constexpr std::string_view kProgramFolder = "C:\\program\\";

struct Library : Object {};

// Like the stand-in's other tables it is never destroyed, because the library detaches during exit.
auto& Objects() {
  static auto& objects = *new std::unordered_map<HANDLE, std::unique_ptr<Object>>;
  return objects;
}

System SystemFromEnvironment() {
  const char* variable = std::getenv("TRUV_SYSTEM");
  const std::string_view name = variable ? variable : "nt";
  if (name == "win32s") return System::kWin32s;
  if (name == "win32s-disk") return System::kWin32sLowMemory;
  if (name != "nt") Misuse("TRUV_SYSTEM is none of nt, win32s and win32s-disk");
  return System::kWindowsNt;
}

auto& Notes() {
  static auto& notes = *new std::vector<std::string>;
  return notes;
}

INT_PTR EntryPoint() { Misuse("a call into a library that the stand-in installed"); }

void Notify(DWORD reason) {
  static char module;
  DllMain(reinterpret_cast<HINSTANCE>(&module), reason, nullptr);
}

// Attaches the library before main and detaches it afterwards, as Windows does.
struct Loader {
  Loader() {
    controls.system = SystemFromEnvironment();
    Notify(DLL_PROCESS_ATTACH);
  }
  ~Loader() { Notify(DLL_PROCESS_DETACH); }
} loader;

}  // namespace

void Note(const char* call) {
  if (controls.journal) Notes().emplace_back(call);
}

void Misuse(const char* what) {
  std::fprintf(stderr, "Win32 stand-in: %s\n", what);
  std::abort();
}

HANDLE AddObject(std::unique_ptr<Object> object) {
  static UINT_PTR last = 0x10000;
  const auto handle = reinterpret_cast<HANDLE>(last += 4);
  Objects()[handle] = std::move(object);
  ++live.handles;
  return handle;
}

Object* FindObject(HANDLE handle) {
  const auto found = Objects().find(handle);
  return found == Objects().end() ? nullptr : found->second.get();
}

void RemoveObject(HANDLE handle) {
  Objects().erase(handle);
  --live.handles;
}

void SetSystem(System system) {
  Notify(DLL_PROCESS_DETACH);
  controls.system = system;
  Notify(DLL_PROCESS_ATTACH);
}

Usage Live() { return live; }

void InstallLibrary(const char* file) { controls.library = file; }

void StartJournal() {
  Notes().clear();
  controls.journal = true;
}

std::vector<std::string> Journal() { return Notes(); }

void Reset() {
  controls = {.system = controls.system};
  SetSystem(SystemFromEnvironment());
  ResetPeakBytes();
}

}  // namespace truv::standin

using namespace truv::standin;

BOOL GetVersionExA(OSVERSIONINFOA* version) {
  if (version->dwOSVersionInfoSize != sizeof *version) return FALSE;
  const bool nt = controls.system == System::kWindowsNt;
  *version = {.dwOSVersionInfoSize = sizeof *version};
  version->dwMajorVersion = nt ? 4 : 1;
  version->dwPlatformId = nt ? VER_PLATFORM_WIN32_NT : VER_PLATFORM_WIN32s;
  return TRUE;
}

int GetSystemMetrics(int metric) {
  if (metric == SM_CXSCREEN) return kScreenWidth;
  if (metric == SM_CYSCREEN) return kScreenHeight;
  Misuse("GetSystemMetrics of an unknown metric");
}

// Nothing that the library looks up by name exists here, but in an installed library.
HMODULE GetModuleHandleA(const char*) { return nullptr; }
FARPROC GetProcAddress(HMODULE module, const char*) { return Find<Library>(module) ? EntryPoint : nullptr; }

// Copies as much of the name as fits, and its end only if it fits.
DWORD GetModuleFileNameA(HMODULE module, char* path, DWORD capacity) {
  const std::string name = std::string(kProgramFolder) + (module ? "truv.dll" : "truv_tests.exe");
  if (capacity == 0) return 0;
  const size_t length = std::min<size_t>(name.size(), capacity - 1);
  name.copy(path, length);
  path[length] = '\0';
  return length < name.size() ? capacity : static_cast<DWORD>(length);
}

// The system has no folders of its own.
UINT GetSystemDirectoryA(char*, UINT) { return 0; }
UINT GetWindowsDirectoryA(char*, UINT) { return 0; }
UINT SetErrorMode(UINT) { return 0; }

HMODULE LoadLibraryA(const char* path) {
  Note("LoadLibraryA");
  if (!controls.library || path != std::string(kProgramFolder) + controls.library) return nullptr;
  return static_cast<HMODULE>(AddObject(std::make_unique<Library>()));
}

BOOL FreeLibrary(HMODULE module) {
  Note("FreeLibrary");
  return Destroy<Library>(module, "FreeLibrary of a library that is not loaded");
}

// Rounds halves away from zero, and answers -1 when there is no 32-bit result.
int MulDiv(int value, int numerator, int denominator) {
  if (denominator == 0) return -1;
  const int64_t product = int64_t{value} * numerator;
  const int64_t divisor = std::abs(int64_t{denominator});
  const int64_t magnitude = (std::abs(product) + divisor / 2) / divisor;
  if (magnitude > INT32_MAX) return -1;
  return static_cast<int>((product < 0) == (denominator < 0) ? magnitude : -magnitude);
}

#if STANDIN_SANITIZED
extern "C" const char* __asan_default_options() { return "allocator_may_return_null=1:handle_abort=1"; }
extern "C" const char* __ubsan_default_options() { return "print_stacktrace=1"; }
#endif
