// Global memory and mappings of the paging file. Each is one heap block of exactly the size asked
// for, so that the address sanitizer sees every overrun.

#include <sanitizer/asan_interface.h>

#include <algorithm>
#include <cstdlib>
#include <unordered_map>

#include "tests/standin/state.h"

namespace truv::standin {
namespace {

constexpr BYTE kJunk = 0xA5;

// No other allocation of the library's has exactly these flags.
constexpr UINT kBitmapStorageFlags = GMEM_MOVEABLE | GMEM_SHARE | GMEM_ZEROINIT;

int64_t peak_bytes = 0;

struct Memory {
  BYTE* data = nullptr;  // Null while the size is 0, as for a discarded block on Windows.
  size_t size = 0;

  Memory() { ++live.blocks; }
  Memory(const Memory&) = delete;
  ~Memory() {
    std::free(data);
    live.bytes -= size;
    --live.blocks;
  }
};

struct Block : Object {
  Memory memory;
  int locks = 0;
};

// The pages live on until the handle is closed and the last view is gone.
struct Mapping : Object {
  std::shared_ptr<Memory> memory = std::make_shared<Memory>();
};

// The handle of a fixed block is its address.
auto& FixedBlocks() {
  static auto& blocks = *new std::unordered_map<const void*, Memory>;
  return blocks;
}

auto& Views() {
  static auto& views = *new std::unordered_multimap<const void*, std::shared_ptr<Memory>>;
  return views;
}

bool Resize(Memory& memory, size_t size, bool zero) {
  if (controls.allocation.Strikes() || size > controls.allocation_limit) return false;
  BYTE* data = nullptr;
  if (size == 0) {
    std::free(memory.data);
  } else {
    const bool zeroed_by_heap = zero && !memory.data;
    data = static_cast<BYTE*>(zeroed_by_heap ? std::calloc(size, 1) : std::realloc(memory.data, size));
    if (!data) return false;
    if (size > memory.size && !zeroed_by_heap && (zero || STANDIN_SANITIZED)) {
      memset(data + memory.size, zero ? 0 : kJunk, size - memory.size);
    }
  }
  live.bytes += static_cast<int64_t>(size) - static_cast<int64_t>(memory.size);
  peak_bytes = std::max(peak_bytes, live.bytes);
  memory.data = data;
  memory.size = size;
  return true;
}

// Resizes a fixed block, or with a null address makes one.
void* ResizeFixed(void* address, size_t size, bool zero) {
  if (size == 0) Misuse("a fixed block of no bytes");
  auto node = FixedBlocks().extract(FixedBlocks().try_emplace(address).first);
  const bool resized = Resize(node.mapped(), size, zero);
  node.key() = address = node.mapped().data;
  if (address) FixedBlocks().insert(std::move(node));
  return resized ? address : nullptr;
}

}  // namespace

void FailAllocation(int n) { controls.allocation = {.countdown = n}; }
bool AllocationFailed() { return controls.allocation.fired; }
void LimitAllocationSize(size_t bytes) { controls.allocation_limit = bytes; }
int64_t PeakBytes() { return peak_bytes; }
void ResetPeakBytes() { peak_bytes = live.bytes; }

}  // namespace truv::standin

using namespace truv::standin;

HGLOBAL GlobalAlloc(UINT flags, SIZE_T size) {
  if (!(flags & GMEM_MOVEABLE)) return ResizeFixed(nullptr, size, flags & GMEM_ZEROINIT);
  if (flags == kBitmapStorageFlags && controls.system == System::kWin32sLowMemory) return nullptr;
  const HGLOBAL handle = AddObject(std::make_unique<Block>());
  return GlobalReAlloc(handle, size, flags) ? handle : GlobalFree(handle);
}

HGLOBAL GlobalReAlloc(HGLOBAL handle, SIZE_T size, UINT flags) {
  if (FixedBlocks().contains(handle)) return ResizeFixed(handle, size, flags & GMEM_ZEROINIT);
  Block* block = Find<Block>(handle);
  return block && Resize(block->memory, size, flags & GMEM_ZEROINIT) ? handle : nullptr;
}

HGLOBAL GlobalFree(HGLOBAL handle) {
  Note("GlobalFree");
  if (FixedBlocks().erase(handle)) return nullptr;
  Destroy<Block>(handle, "GlobalFree of something that is not a block");
  return nullptr;
}

void* GlobalLock(HGLOBAL handle) {
  Block* block = Find<Block>(handle);
  if (!block || !block->memory.data) return nullptr;
  ++block->locks;
  return block->memory.data;
}

BOOL GlobalUnlock(HGLOBAL handle) {
  Block* block = Find<Block>(handle);
  return block && block->locks > 0 && --block->locks > 0;
}

SIZE_T GlobalSize(HGLOBAL handle) {
  const Block* block = Find<Block>(handle);
  return block ? block->memory.size : 0;
}

// Pages without a view are poisoned, so that a pointer kept after UnmapViewOfFile is caught.
HANDLE CreateFileMappingA(HANDLE file, void*, DWORD, DWORD size_high, DWORD size_low, const char*) {
  if (file != INVALID_HANDLE_VALUE) Misuse("CreateFileMappingA of a file");
  const uint64_t size = uint64_t{size_high} << 32 | size_low;
  auto mapping = std::make_unique<Mapping>();
  // A 32-bit process cannot hold a mapping of 4 GB or more.
  if (size == 0 || size > SIZE_MAX || !Resize(*mapping->memory, size, true)) return nullptr;
  ASAN_POISON_MEMORY_REGION(mapping->memory->data, size);
  return AddObject(std::move(mapping));
}

void* MapViewOfFile(HANDLE handle, DWORD, DWORD offset_high, DWORD offset_low, SIZE_T size) {
  if (offset_high != 0 || offset_low != 0) Misuse("MapViewOfFile at an offset");
  const Mapping* mapping = Find<Mapping>(handle);
  if (!mapping || size > mapping->memory->size || controls.allocation.Strikes()) return nullptr;
  const Memory& memory = *mapping->memory;
  ASAN_UNPOISON_MEMORY_REGION(memory.data, memory.size);
  Views().emplace(memory.data, mapping->memory);
  ++live.handles;
  return memory.data;
}

BOOL UnmapViewOfFile(const void* address) {
  if (!address) return FALSE;
  const auto view = Views().find(address);
  if (view == Views().end()) Misuse("UnmapViewOfFile of an address that is not mapped");
  if (Views().count(address) == 1) ASAN_POISON_MEMORY_REGION(address, view->second->size);
  Views().erase(view);
  --live.handles;
  return TRUE;
}

BOOL CloseHandle(HANDLE handle) {
  return Destroy<Mapping>(handle, "CloseHandle of something that is not a mapping");
}
