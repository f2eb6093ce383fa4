#include "kernel/memory.h"

#include <algorithm>

namespace truv {
namespace {

// Shared, because under Win32s the library's globals outlive the process that first set them.
constexpr UINT kBlockFlags = GMEM_FIXED | GMEM_SHARE;

constexpr bool IsBlockSize(int64_t size) { return size >= 0 && size <= kMaxBytes; }

// Windows takes a request for no bytes as one to discard the block.
constexpr SIZE_T AtLeastOne(int64_t size) { return static_cast<SIZE_T>(std::max<int64_t>(size, 1)); }

}  // namespace

void* AllocMemory(int64_t size) { return AllocMemoryEx(size, false); }

void* AllocMemoryEx(int64_t size, bool zeroed) {
  if (!IsBlockSize(size)) return nullptr;
  return GlobalAlloc(kBlockFlags | (zeroed ? GMEM_ZEROINIT : 0), AtLeastOne(size));
}

void* ReallocMemory(void* block, int64_t size) {
  return IsBlockSize(size) ? GlobalReAlloc(block, AtLeastOne(size), GMEM_MOVEABLE) : nullptr;
}

void FreeMemory(void* block) {
  if (block) GlobalFree(block);
}

}  // namespace truv
