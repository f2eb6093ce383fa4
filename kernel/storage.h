// Where a bitmap's pixels live: a paging-file mapping or, under Win32s, global memory or a temporary file.

#pragma once

#include <cstdint>

#include "kernel/guards.h"

namespace truv {

inline bool IsAllocated(const BitmapHandle* bitmap) { return bitmap && (bitmap->Flags & BMF_ALLOCATED); }

void FreeStorage(BitmapHandle& bitmap);

// Move bytes out of and into accessed storage; the range must lie inside it. They return the number of
// bytes moved, which only a disk can make short, or ERR_SEEK, ERR_READ or ERR_WRITE.
int ReadStorage(const BitmapHandle& bitmap, uint32_t offset, void* buffer, uint32_t count);
int WriteStorage(const BitmapHandle& bitmap, uint32_t offset, const void* buffer, uint32_t count);

// The access pair: it leaves a bitmap accessed or released as it found it.
bool BeginBitmapAccess(BitmapHandle& bitmap);
void EndBitmapAccess(BitmapHandle& bitmap, bool was_accessed);

// Keeps an allocated bitmap accessed. Let it end before the bitmap is freed or replaced.
class BitmapAccess {
 public:
  explicit BitmapAccess(BitmapHandle& bitmap) : bitmap_(bitmap), was_accessed_(BeginBitmapAccess(bitmap)) {}
  ~BitmapAccess() { EndBitmapAccess(bitmap_, was_accessed_); }

  [[nodiscard]] int status() const {
    return bitmap_.Flags & (BMF_ACCESSED | BMF_DISK) ? SUCCESS : ERR_NO_MEMORY;
  }

 private:
  BitmapHandle& bitmap_;
  bool was_accessed_;
  [[no_unique_address]] NoCopy no_copy_;
};

}  // namespace truv
