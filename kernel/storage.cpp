/*
 * Gives a bitmap's pixels a home, opens and closes access to them, and resizes or frees that home.
 * Attach records the storage handle and its kind in Flags, and later calls choose between file,
 * global block and mapping from those flags and g_win32s. Memory storage has a valid Data pointer
 * only between TR_AccessBitmap and TR_ReleaseBitmap, so code that touches its pixels goes through
 * the access pair. Disk storage needs no access: ReadStorage and WriteStorage seek in its file. A
 * bitmap must be released before its height can change.
 */
#include "kernel/storage.h"

#include <algorithm>
#include <cstring>

#include "kernel/file.h"
#include "kernel/memory.h"
#include "kernel/startup.h"

namespace truv {
namespace {

// The flags that describe storage. Attach replaces them as a group, and the bitmap's other flags
// survive.
constexpr UINT kStorageFlags = BMF_ALLOCATED | BMF_MEMORY | BMF_DISK | BMF_ACCESSED;

// Overwrites the former handle and Data without freeing them, so whatever they held must already
// be freed or owned elsewhere.
void Attach(BitmapHandle& bitmap, HANDLE storage, UINT flags) {
  bitmap.Storage = storage;
  bitmap.Data = nullptr;
  bitmap.Flags = (bitmap.Flags & ~kStorageFlags) | flags;
}

// ---- Memory ----

constexpr UINT kGlobalFlags = GMEM_MOVEABLE | GMEM_SHARE | GMEM_ZEROINIT;
constexpr UINT kGlobalSlack = 16;  // 16-bit display drivers read a little past the last row

// The mapping is left cached (no SEC_NOCACHE), because every pixel loop of the library runs over it.
int AllocateMemoryStorage(BitmapHandle& bitmap) {
  // Both kinds start out as zeros: GMEM_ZEROINIT asks for it, and pages backed by the paging file
  // begin that way.
  const HANDLE storage = g_win32s ? GlobalAlloc(kGlobalFlags, bitmap.Size + kGlobalSlack)
                                  : CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr,
                                                       PAGE_READWRITE | SEC_COMMIT, 0, bitmap.Size, nullptr);
  if (!storage) return ERR_NO_MEMORY;
  Attach(bitmap, storage, BMF_ALLOCATED | BMF_MEMORY);
  return SUCCESS;
}

// Copies the smaller of the two sizes, so a shrinking bitmap loses its tail and a growing one
// keeps zeros there. The guards release both bitmaps on return, before the caller swaps or closes
// handles.
int CopyMemoryStorage(BitmapHandle& target, BitmapHandle& source) {
  const BitmapAccess to(target), from(source);
  TRY(to.status());
  TRY(from.status());
  std::memcpy(target.Data, source.Data, std::min(target.Size, source.Size));
  return SUCCESS;
}

// A mapping cannot change its size, so the pixels move to a new one.
int ResizeMapping(BitmapHandle& bitmap, UINT size) {
  // This copy of the descriptor shares the old handle only until AllocateMemoryStorage attaches a
  // new one.
  BitmapHandle other = bitmap;
  other.Size = size;
  TRY(AllocateMemoryStorage(other));
  const int result = CopyMemoryStorage(other, bitmap);
  // After the swap, `other` holds the old mapping, and after a failed copy still the new one.
  // Either way FreeStorage closes the one that is no longer wanted.
  if (result == SUCCESS) std::swap(bitmap.Storage, other.Storage);
  FreeStorage(other);
  return result;
}

// The block may move and get another handle, so the result is stored. On failure the old block
// stays valid and the bitmap keeps it.
int ResizeGlobalBlock(BitmapHandle& bitmap, UINT size) {
  const HGLOBAL block = GlobalReAlloc(bitmap.Storage, size + kGlobalSlack, GMEM_MOVEABLE | GMEM_ZEROINIT);
  if (!block) return ERR_NO_MEMORY;
  bitmap.Storage = block;
  return SUCCESS;
}

// ---- Disk ----
//
// Storage is the open file and Data its name. The caller's file functions are for image files only.

int DiskFile(const BitmapHandle& bitmap) {
  return static_cast<int>(reinterpret_cast<INT_PTR>(bitmap.Storage));
}

// Sizes are capped at kMaxBytes, so an offset within them survives the cast to LONG. A failed seek
// returns -1 and does not match.
bool SeekDisk(const BitmapHandle& bitmap, uint32_t offset) {
  return DefaultSeek(DiskFile(bitmap), offset, kFromStart) == static_cast<LONG>(offset);
}

// Also creates the file, empty.
bool MakeTempFileName(char* name) {
  char folder[MAX_PATH];
  const DWORD length = GetTempPathA(MAX_PATH, folder);
  // GetTempPathA returns 0 on failure and the length it needs when the buffer is too small, so
  // both ends are checked.
  return length > 0 && length < MAX_PATH && GetTempFileNameA(folder, "TV", 0, name);
}

// Claims the space now, by writing one byte beyond the pixels.
int ExtendDiskFile(const BitmapHandle& bitmap) {
  if (!SeekDisk(bitmap, bitmap.Size)) return ERR_NO_MEMORY;
  const uint8_t zero = 0;
  return DefaultWrite(DiskFile(bitmap), &zero, 1) == 1 ? SUCCESS : ERR_WRITE;
}

// Until Release, the Buffer owns the name and frees it on early returns. Afterwards the bitmap
// owns it, and FreeStorage closes the file, deletes it and frees the name.
int AllocateDiskStorage(BitmapHandle& bitmap) {
  Buffer<char> name;
  TRY(name.Allocate(MAX_PATH));
  if (!MakeTempFileName(name.data())) return ERR_NO_MEMORY;
  const HFILE file = _lcreat(name.data(), 0);
  if (file == HFILE_ERROR) {
    // MakeTempFileName has already created the file, so it must go even though it could not be
    // opened.
    DeleteFileByName(name.data());
    return ERR_NO_MEMORY;
  }
  // Attach clears Data, so the name can only be stored after it.
  Attach(bitmap, LongToHandle(file), BMF_ALLOCATED | BMF_DISK);
  bitmap.Data = reinterpret_cast<BYTE*>(name.Release());

  const int result = ExtendDiskFile(bitmap);
  if (result != SUCCESS) FreeStorage(bitmap);
  return result;
}

// SetEndOfFile cuts or extends the file at the current position, which is why the seek comes
// first.
int ResizeDiskFile(BitmapHandle& bitmap, UINT size) {
  return SeekDisk(bitmap, size) && SetEndOfFile(bitmap.Storage) ? SUCCESS : ERR_NO_MEMORY;
}

}  // namespace

void FreeStorage(BitmapHandle& bitmap) {
  if (!IsAllocated(&bitmap)) return;
  // The view must be closed while Storage and Data are still valid. For disk storage this does
  // nothing, and Data still holds the name needed below.
  TR_ReleaseBitmap(&bitmap);
  if (bitmap.Flags & BMF_DISK) {
    // The file is closed first, because Windows does not delete it while this handle is open.
    DefaultClose(DiskFile(bitmap));
    DeleteFileByName(reinterpret_cast<const char*>(bitmap.Data));
    FreeMemory(bitmap.Data);
  } else if (g_win32s) {
    GlobalFree(bitmap.Storage);
  } else {
    CloseHandle(bitmap.Storage);
  }
  // With BMF_ALLOCATED gone, a second call returns at once.
  Attach(bitmap, nullptr, 0);
}

int ReadStorage(const BitmapHandle& bitmap, uint32_t offset, void* buffer, uint32_t count) {
  if (!(bitmap.Flags & BMF_DISK)) {
    // The buffer may overlap the storage, hence memmove.
    std::memmove(buffer, bitmap.Data + offset, count);
    return count;
  }
  if (!SeekDisk(bitmap, offset)) return ERR_SEEK;
  const int moved = DefaultRead(DiskFile(bitmap), buffer, count);
  return moved < 0 ? ERR_READ : moved;
}

int WriteStorage(const BitmapHandle& bitmap, uint32_t offset, const void* buffer, uint32_t count) {
  if (!(bitmap.Flags & BMF_DISK)) {
    std::memmove(bitmap.Data + offset, buffer, count);
    return count;
  }
  if (count == 0) return 0;  // _lwrite would cut the file off here
  if (!SeekDisk(bitmap, offset)) return ERR_SEEK;
  const int moved = DefaultWrite(DiskFile(bitmap), buffer, count);
  return moved < 0 ? ERR_WRITE : moved;
}

// Returns whether the bitmap was already accessed, so that in nested pairs only the outermost one
// releases it.
bool BeginBitmapAccess(BitmapHandle& bitmap) {
  const bool was_accessed = bitmap.Flags & BMF_ACCESSED;
  TR_AccessBitmap(&bitmap);
  return was_accessed;
}

void EndBitmapAccess(BitmapHandle& bitmap, bool was_accessed) {
  if (!was_accessed) TR_ReleaseBitmap(&bitmap);
}

}  // namespace truv

using namespace truv;

// The disk is used only under Win32s; elsewhere even STORAGE_DISK gets a mapping. STORAGE_AUTO
// tries global memory first and falls back to a file.
int WINAPI TR_AllocateBitmap(BitmapHandle* bitmap, int kind) {
  if (!bitmap) return ERR_NOT_ALLOCATED;
  if (bitmap->Size == 0 || bitmap->Size > kMaxBytes) return ERR_BAD_SIZE;
  if (kind != STORAGE_AUTO && kind != STORAGE_DISK && kind != STORAGE_MEMORY) return ERR_INVALID_PARAMETER;

  Attach(*bitmap, nullptr, 0);
  if (!g_win32s || kind == STORAGE_MEMORY) return AllocateMemoryStorage(*bitmap);
  if (kind == STORAGE_AUTO && AllocateMemoryStorage(*bitmap) == SUCCESS) return SUCCESS;
  return AllocateDiskStorage(*bitmap);
}

void WINAPI TR_AccessBitmap(BitmapHandle* bitmap) {
  // Goes on only for memory that is not yet accessed, so repeated calls do not pile up locks or
  // views.
  if (!bitmap || (bitmap->Flags & (BMF_MEMORY | BMF_ACCESSED)) != BMF_MEMORY) return;
  bitmap->Data = static_cast<BYTE*>(g_win32s ? GlobalLock(bitmap->Storage)
                                             : MapViewOfFile(bitmap->Storage, FILE_MAP_WRITE, 0, 0, 0));
  // On failure the flag stays clear, which is how BitmapAccess::status notices.
  if (bitmap->Data) bitmap->Flags |= BMF_ACCESSED;
}

void WINAPI TR_ReleaseBitmap(BitmapHandle* bitmap) {
  if (!bitmap || !(bitmap->Flags & BMF_MEMORY) || !(bitmap->Flags & BMF_ACCESSED)) return;
  if (g_win32s) {
    GlobalUnlock(bitmap->Storage);
  } else {
    UnmapViewOfFile(bitmap->Data);
  }
  bitmap->Data = nullptr;
  bitmap->Flags &= ~BMF_ACCESSED;
}

int WINAPI TR_ChangeBitmapHeight(BitmapHandle* bitmap, int rows) {
  if (!IsAllocated(bitmap)) return ERR_NOT_ALLOCATED;
  // Resizing may move the pixels, which would leave an accessed Data pointer dangling.
  if (bitmap->Flags & BMF_ACCESSED) return ERR_INVALID_PARAMETER;
  if (rows == bitmap->Height) return SUCCESS;
  if (rows < 1 || !ImageFits(bitmap->Width, rows, bitmap->BitsPerPixel)) return ERR_BAD_SIZE;

  const UINT size = bitmap->BytesPerLine * rows;
  const auto resize = bitmap->Flags & BMF_DISK ? ResizeDiskFile
                      : g_win32s               ? ResizeGlobalBlock
                                               : ResizeMapping;
  TRY(resize(*bitmap, size));
  // The fields change only after the resize has succeeded, so a failure leaves the bitmap's
  // description as it was.
  bitmap->InfoHeader.biSizeImage = bitmap->Size = size;
  bitmap->InfoHeader.biHeight = bitmap->Height = rows;
  // After shrinking, the remembered row might lie beyond the new end.
  bitmap->CachedRow = bitmap->CachedRowOffset = 0;
  return SUCCESS;
}
