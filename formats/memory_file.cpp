/*
 * Lets the library's name-based load and save functions work on a block of memory or on a stretch
 * of a file that the caller has open. Constructing a VirtualFile makes it the current one in
 * g_file and selects its function table through g_io; the entry points then pass a dummy name to
 * the ordinary functions. The I/O functions ignore their handle and find their state through
 * g_file, so they need a current VirtualFile. Each entry point that takes outside data checks
 * `status` first, since a constructor reports bad arguments only there.
 */
#include "formats/memory_file.h"

#include <algorithm>
#include <cstring>

namespace truv {
namespace {

constexpr int kDummyHandle = 5;

VirtualFile* g_file = nullptr;

int WINAPI OpenVirtual(const char*, int, int) {
  // Size and contents stay, so opening again starts over on the same data.
  g_file->position = 0;
  return kDummyHandle;
}

// Releases nothing: TR_SaveBitmapMemory still needs the data after the save, and a host file stays
// open for the caller.
int WINAPI CloseVirtual(int) { return 0; }

// From the end a seek goes back, never on past it. An origin that means nothing moves nothing.
LONG WINAPI SeekVirtual(int, LONG offset, int origin) {
  int64_t position = g_file->position;
  if (origin == kFromStart) position = offset;
  if (origin == kFromCurrent) position += offset;
  if (origin == kFromEnd) position = g_file->size + std::min<int64_t>(offset, 0);
  // A refused seek leaves the position unchanged. One past the end is accepted; MemWrite later
  // fills such a gap.
  if (position < 0 || g_file->host_offset + position > kMaxBytes) return -1;
  return static_cast<LONG>(g_file->position = position);
}

UINT Readable(UINT count) {
  // With size 100 and position 90, a request for 64 gives 10; at position 120 the negative
  // remainder becomes 0.
  return static_cast<UINT>(std::clamp<int64_t>(g_file->size - g_file->position, 0, count));
}

// Moves on past the bytes of a transfer, unless it failed.
int Transferred(int count) {
  if (count > 0) g_file->size = std::max(g_file->size, g_file->position += count);
  return count;
}

// ---- In memory ----

int WINAPI MemRead(int, void* buffer, UINT count) {
  count = Readable(count);
  if (count > 0) std::memcpy(buffer, g_file->data + g_file->position, count);
  return Transferred(count);
}

int WINAPI MemWrite(int, const void* buffer, UINT count) {
  VirtualFile& file = *g_file;
  const int64_t end = file.position + count;
  // Only the file's own buffer may be written, so contents passed in by a caller are refused.
  if (file.data != file.written.data() || end > kMaxBytes) return -1;
  if (end > static_cast<int64_t>(file.written.size())) {
    // Grows by half as much again, so that many small writes seldom reallocate: an end of 1000
    // asks for 1500. `written.size()` is the room available, `file.size` the part in use.
    if (file.written.Resize(std::min(end + end / 2, kMaxBytes)) != SUCCESS) return -1;
    file.data = file.written.data();
  }
  uint8_t* start = file.written.data();
  if (file.position > file.size) std::fill(start + file.size, start + file.position, 0);
  std::memcpy(start + file.position, buffer, count);
  return Transferred(count);
}

constexpr IoFunctionTable kMemoryFunctions = {OpenVirtual, MemRead, MemWrite, SeekVirtual, CloseVirtual};

// ---- In the caller's file ----

bool SeekHost() {
  // Done before every transfer, because the host file's own position may have been moved in
  // between.
  const auto position = static_cast<LONG>(g_file->host_offset + g_file->position);
  return DefaultSeek(g_file->host, position, kFromStart) == position;
}

int WINAPI WindowRead(int, void* buffer, UINT count) {
  return SeekHost() ? Transferred(DefaultRead(g_file->host, buffer, Readable(count))) : -1;
}

int WINAPI WindowWrite(int, const void* buffer, UINT count) {
  if (g_file->host_offset + g_file->position + count > kMaxBytes) return -1;
  return SeekHost() ? Transferred(DefaultWrite(g_file->host, buffer, count)) : -1;
}

constexpr IoFunctionTable kWindowFunctions = {OpenVirtual, WindowRead, WindowWrite, SeekVirtual,
                                              CloseVirtual};

HGLOBAL CopyToGlobalBlock(const void* bytes, size_t size) {
  const HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_SHARE, size);
  if (!block) return nullptr;
  std::memcpy(GlobalLock(block), bytes, size);
  GlobalUnlock(block);
  return block;
}

}  // namespace

VirtualFile::VirtualFile() : current(g_file, this), functions(g_io, kMemoryFunctions) {}

// The contents are not copied, so they must outlive this object.
VirtualFile::VirtualFile(const void* contents, LONG length) : VirtualFile() {
  data = static_cast<const uint8_t*>(contents);
  size = length;
  if (!contents || length < 0) status = ERR_INVALID_PARAMETER;
}

VirtualFile::VirtualFile(HFILE host_file, LONG offset, LONG length)
    : size(std::min<int64_t>(length, kMaxBytes - offset)),
      host(host_file),
      host_offset(offset),
      current(g_file, this),
      functions(g_io, kWindowFunctions) {
  if (host_file == HFILE_ERROR || offset < 0 || length < 0) status = ERR_INVALID_PARAMETER;
}

}  // namespace truv

using namespace truv;

int WINAPI TR_FileInfoMemory(const void* data, FileInfoRecord* info, LONG size) {
  VirtualFile file(data, size);
  TRY(file.status);
  return TR_FileInfo(kDummyName, info);
}

int WINAPI TR_LoadMemory(const void* data, BitmapHandle* bitmap, int bpp, int order, UINT flags,
                         LoadRowCallback callback, void* user, LONG size) {
  VirtualFile file(data, size);
  TRY(file.status);
  return TR_LoadFile(kDummyName, bitmap, bpp, order, flags, callback, user);
}

int WINAPI TR_LoadBitmapMemory(const void* data, BitmapHandle* bitmap, int bpp, int order, LONG size) {
  return TR_LoadMemory(data, bitmap, bpp, order, LOAD_ALLOCATE | LOAD_STORE, nullptr, nullptr, size);
}

int WINAPI TR_SaveBitmapMemory(HGLOBAL* block, BitmapHandle* bitmap, int format, int bpp, int quality,
                               LONG* size) {
  if (!block || !size) return ERR_INVALID_PARAMETER;
  *block = nullptr;
  *size = 0;
  // The outputs are cleared by now, so any later failure leaves a null block and size 0.
  VirtualFile file;
  TRY(TR_SaveBitmap(kDummyName, bitmap, format, bpp, quality));
  *block = CopyToGlobalBlock(file.data, static_cast<size_t>(file.size));
  if (!*block) return ERR_NO_MEMORY;
  *size = static_cast<LONG>(file.size);
  return SUCCESS;
}

int WINAPI TR_LoadFileOffset(HFILE host, LONG offset, LONG size, BitmapHandle* bitmap, int bpp, int order,
                             UINT flags, LoadRowCallback callback, void* user) {
  VirtualFile file(host, offset, size);
  TRY(file.status);
  return TR_LoadFile(kDummyName, bitmap, bpp, order, flags, callback, user);
}

int WINAPI TR_SaveFileOffset(HFILE host, LONG offset, LONG* written, BitmapHandle* bitmap, int format,
                             int bpp, int quality, UINT flags, SaveRowCallback callback, void* user) {
  VirtualFile file(host, offset, 0);
  TRY(file.status);
  const int result = TR_SaveFile(kDummyName, bitmap, format, bpp, quality, flags, callback, user);
  // Starting from length 0, the size grows to the furthest byte written, and it is reported even
  // when the save failed.
  if (written) *written = static_cast<LONG>(file.size);
  return result;
}
