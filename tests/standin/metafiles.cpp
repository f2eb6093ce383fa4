// Metafiles can be made and deleted. Without memory device contexts there is nothing to play them on.

#include <vector>

#include "tests/standin/state.h"

namespace truv::standin {
namespace {

struct Metafile : Object {
  std::vector<BYTE> bytes;
};

[[noreturn]] void NoDrawing() { Misuse("there is no device to play a metafile on"); }

}  // namespace
}  // namespace truv::standin

using namespace truv::standin;

HMETAFILE SetMetaFileBitsEx(UINT size, const BYTE* bytes) {
  if (controls.allocation.Strikes()) return nullptr;
  auto metafile = std::make_unique<Metafile>();
  metafile->bytes.assign(bytes, bytes + size);  // so that the sanitizer sees a short buffer
  return static_cast<HMETAFILE>(AddObject(std::move(metafile)));
}

BOOL DeleteMetaFile(HMETAFILE handle) {
  return Destroy<Metafile>(handle, "DeleteMetaFile of something that is not a metafile");
}

BOOL PlayMetaFile(HDC, HMETAFILE) { NoDrawing(); }
BOOL PatBlt(HDC, int, int, int, int, DWORD) { NoDrawing(); }
int SetMapMode(HDC, int) { NoDrawing(); }
BOOL SetWindowOrgEx(HDC, int, int, POINT*) { NoDrawing(); }
BOOL SetWindowExtEx(HDC, int, int, void*) { NoDrawing(); }
BOOL SetViewportExtEx(HDC, int, int, void*) { NoDrawing(); }
