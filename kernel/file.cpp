#include "kernel/file.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "kernel/sizes.h"

namespace truv {
namespace {

// Where a run of overwritten bytes came from.
struct Patch {
  int64_t at;
  uint32_t count;
};

bool AreOwnFunctions(const IoFunctionTable& io) {
  return io.open == DefaultOpen && io.read == DefaultRead && io.write == DefaultWrite &&
         io.seek == DefaultSeek && io.close == DefaultClose;
}

bool Exists(const char* name) {
  OFSTRUCT reopen;
  return OpenFile(name, &reopen, OF_EXIST) != HFILE_ERROR;
}

// Makes an empty file of a new name in the folder of the one kept.
bool MakeNameBeside(const Safekeeping& kept, char (&name)[MAX_PATH]) {
  const std::string_view whole = kept.name;
  const size_t folder_end = whole.find_last_of("\\/:") + 1;  // 0 when there is no folder
  char folder[OFS_MAXPATHNAME] = ".";
  if (folder_end > 0) *std::copy_n(whole.begin(), folder_end, folder) = '\0';
  return GetTempFileNameA(folder, "TV", 0, name) != 0;
}

// The new file is made in the old one's folder, so that it can take its place by being renamed. Its name,
// TVnnnn.TMP there, has to fit OpenFile too.
int StartReplacement(File& file, Safekeeping& kept, FileMode mode) {
  // A file that is there but may not be written stays so, and keeps its ERR_CREATE.
  const int old = DefaultOpen(kept.name, static_cast<int>(FileMode::kUpdate), PMODE_WRITE);
  if (old >= 0 ? DefaultClose(old) < 0 : Exists(kept.name)) return ERR_CREATE;
  if (!MakeNameBeside(kept, kept.temporary)) {
    kept.temporary[0] = '\0';
    return ERR_CREATE;
  }
  if (std::strlen(kept.temporary) < OFS_MAXPATHNAME) {
    file.handle = DefaultOpen(kept.temporary, static_cast<int>(mode), PMODE_WRITE);
  }
  if (file.handle >= 0) return SUCCESS;
  DeleteFileByName(kept.temporary);
  kept.temporary[0] = '\0';
  return ERR_CREATE;
}

int StartUpdate(File& file, Safekeeping& kept) {
  file.handle = DefaultOpen(kept.name, static_cast<int>(FileMode::kUpdate), PMODE_WRITE);
  if (file.handle < 0) return ERR_CREATE;
  kept.length = DefaultSeek(file.handle, 0, kFromEnd);
  return kept.length >= 0 && DefaultSeek(file.handle, 0, kFromStart) == 0 ? SUCCESS : ERR_SEEK;
}

// Notes the bytes that a write of `count` bytes at the current position is about to replace.
int KeepOverwritten(File& file, uint32_t count) {
  Safekeeping& kept = *file.kept;
  kept.changed = true;
  const LONG at = DefaultSeek(file.handle, 0, kFromCurrent);
  if (at < 0) return ERR_WRITE;
  if (at >= kept.length) return SUCCESS;
  const Patch patch = {at, static_cast<uint32_t>(std::min<int64_t>(count, kept.length - at))};
  const size_t start = kept.overwritten_size, end = start + patch.count + sizeof patch;
  if (end > kept.overwritten.size()) TRY(kept.overwritten.Resize(end + end / 2));
  if (DefaultRead(file.handle, &kept.overwritten[start], patch.count) != static_cast<int>(patch.count) ||
      DefaultSeek(file.handle, at, kFromStart) != at) {
    return ERR_WRITE;
  }
  std::memcpy(&kept.overwritten[end - sizeof patch], &patch, sizeof patch);
  kept.overwritten_size = end;
  return SUCCESS;
}

// Undoes an update, latest write first, and cuts the file to its old length.
void PutBack(int handle, const Safekeeping& kept) {
  for (size_t end = kept.overwritten_size; end > 0;) {
    Patch patch;
    std::memcpy(&patch, &kept.overwritten[end - sizeof patch], sizeof patch);
    end -= sizeof patch + patch.count;
    if (DefaultSeek(handle, static_cast<LONG>(patch.at), kFromStart) == patch.at) {
      DefaultWrite(handle, &kept.overwritten[end], patch.count);
    }
  }
  const auto length = static_cast<LONG>(kept.length);
  if (DefaultSeek(handle, length, kFromStart) == length) DefaultWrite(handle, kept.name, 0);  // cuts it there
}

// Moves an old file out of the way under a new name, or leaves `aside` empty when there is none.
bool StepAside(const Safekeeping& kept, char (&aside)[MAX_PATH]) {
  aside[0] = '\0';
  if (!Exists(kept.name)) return true;
  if (!MakeNameBeside(kept, aside)) return false;
  DeleteFileByName(aside);
  if (MoveFileA(kept.name, aside)) return true;
  aside[0] = '\0';
  return false;
}

void StepBack(const Safekeeping& kept, const char* aside) {
  if (aside[0]) MoveFileA(aside, kept.name);
}

// Puts the new file in the old one's place, whereupon the record no longer names it.
int PutInPlace(Safekeeping& kept) {
  int result = MoveFileExA(kept.temporary, kept.name, MOVEFILE_REPLACE_EXISTING) ? SUCCESS : ERR_CREATE;
  // Windows 95 and Win32s have no MoveFileExA, and MoveFileA replaces nothing: there the old file steps
  // aside until the new one is in its place.
  if (result != SUCCESS && GetLastError() == ERROR_CALL_NOT_IMPLEMENTED) {
    char aside[MAX_PATH];
    if (StepAside(kept, aside)) {
      result = MoveFileA(kept.temporary, kept.name) ? SUCCESS : ERR_CREATE;
      if (result == SUCCESS && aside[0]) DeleteFileByName(aside);
      if (result != SUCCESS) StepBack(kept, aside);
    }
  }
  if (result == SUCCESS) kept.temporary[0] = '\0';
  return result;
}

int OpenKeptSafe(File& file, const char* name, FileMode mode) {
  if (std::strlen(name) >= OFS_MAXPATHNAME) return ERR_CREATE;
  TRY(file.kept.Allocate());
  std::strcpy(file.kept->name, name);
  const int result =
      mode == FileMode::kUpdate ? StartUpdate(file, *file.kept) : StartReplacement(file, *file.kept, mode);
  if (result != SUCCESS) Close(file);
  return result;
}

// Closes the handle. An update that is not whole, or whose close fails, goes back to what it was.
int Shut(File& file, bool whole) {
  Safekeeping* kept = file.kept ? &*file.kept : nullptr;
  const bool updating = kept && kept->length >= 0 && kept->changed;
  int result = SUCCESS;
  if (file.handle >= 0) {
    if (updating && !whole) PutBack(file.handle, *kept);
    result = file.io.close(std::exchange(file.handle, -1)) < 0 ? ERR_WRITE : SUCCESS;
  }
  if (updating && whole && result != SUCCESS) {
    // Whatever the close failed to keep, the file goes back to what it was.
    const int again = DefaultOpen(kept->name, static_cast<int>(FileMode::kUpdate), PMODE_WRITE);
    if (again >= 0) {
      PutBack(again, *kept);
      DefaultClose(again);
    }
  }
  return result;
}

// After Shut: a new file that is to be kept takes the old one's place, and any other is deleted.
int Settle(File& file, bool keep) {
  if (!file.kept) return SUCCESS;
  Safekeeping& kept = *file.kept;
  const int result = keep && kept.temporary[0] ? PutInPlace(kept) : SUCCESS;
  if (kept.temporary[0]) DeleteFileByName(kept.temporary);
  DeleteRecord(file.kept.Release());
  return keep ? result : SUCCESS;
}

int CloseFile(File& file, bool whole) {
  const int closed = Shut(file, whole);
  const int settled = Settle(file, whole && closed == SUCCESS);
  return closed != SUCCESS ? closed : settled;
}

}  // namespace

IoFunctionTable g_io;
FileOptions g_file_options = {kDefaultResolution, kDefaultResolution, {2, 0}, 0, {}};
static_assert(sizeof(FileOptions) == 36 * sizeof(int32_t));

int WINAPI DefaultOpen(const char* name, int flags, int permission) {
  UINT mode = OF_READ;
  if (flags & OPEN_WRITE) mode |= OF_WRITE;
  if (flags & OPEN_READWRITE) mode |= OF_READWRITE;
  if (flags & (OPEN_CREATE | OPEN_TRUNCATE)) mode |= OF_CREATE;
  mode |= permission & PMODE_WRITE  ? OF_SHARE_EXCLUSIVE
          : permission & PMODE_READ ? OF_SHARE_DENY_WRITE
                                    : OF_SHARE_DENY_NONE;
  OFSTRUCT reopen;
  return OpenFile(name, &reopen, mode);
}

int WINAPI DefaultRead(int file, void* buffer, UINT count) { return _lread(file, buffer, count); }

int WINAPI DefaultWrite(int file, const void* buffer, UINT count) {
  return _lwrite(file, static_cast<const char*>(buffer), count);
}

LONG WINAPI DefaultSeek(int file, LONG offset, int origin) { return _llseek(file, offset, origin); }

int WINAPI DefaultClose(int file) { return _lclose(file); }

void DeleteFileByName(const char* name) {
  OFSTRUCT reopen;
  OpenFile(name, &reopen, OF_DELETE);
}

File::~File() { Close(*this); }

int Open(File& file, const char* name, FileMode mode) {
  const bool reading = mode == FileMode::kRead;
  if (!name) return reading ? ERR_NO_FILE_NAME : ERR_CREATE;
  Close(file);
  file.io = g_io;
  file.failure = SUCCESS;
  if (!reading && AreOwnFunctions(file.io)) return OpenKeptSafe(file, name, mode);
  file.handle = file.io.open(name, static_cast<int>(mode), reading ? PMODE_READ : PMODE_WRITE);
  if (file.handle >= 0) return SUCCESS;
  return reading ? ERR_OPEN : ERR_CREATE;
}

int Commit(File& file) { return CloseFile(file, true); }

int Commit(File& first, File& second) {
  int result = Shut(first, true);
  const int closed = Shut(second, result == SUCCESS);
  if (result == SUCCESS) result = closed;
  Safekeeping* kept = first.kept ? &*first.kept : nullptr;
  if (result != SUCCESS || !kept || !kept->temporary[0]) {
    if (result == SUCCESS) result = Settle(first, true);
    if (result == SUCCESS) return Settle(second, true);
    Settle(first, false);
    Settle(second, false);
    return result;
  }
  // The first file's old one steps aside, to come back if the second cannot be put in place.
  char aside[MAX_PATH];
  if (!StepAside(*kept, aside)) {
    result = ERR_CREATE;
  } else if (!MoveFileA(kept->temporary, kept->name)) {
    result = ERR_CREATE;
    StepBack(*kept, aside);
  } else {
    kept->temporary[0] = '\0';
    result = Settle(second, true);
    if (result != SUCCESS) DeleteFileByName(kept->name);
    if (result != SUCCESS) StepBack(*kept, aside);
    if (result == SUCCESS && aside[0]) DeleteFileByName(aside);
  }
  Settle(first, false);
  Settle(second, false);
  return result;
}

int Close(File& file) { return CloseFile(file, false); }

int ReadUpTo(File& file, void* buffer, uint32_t count) {
  uint32_t total = 0;
  while (total < count) {
    const int got = file.io.read(file.handle, static_cast<uint8_t*>(buffer) + total, count - total);
    if (got < 0 || static_cast<uint32_t>(got) > count - total) return file.failure = ERR_READ;
    if (got == 0) break;
    total += got;
  }
  return total;
}

int WriteAll(File& file, const void* buffer, uint32_t count) {
  if (count == 0) return SUCCESS;  // _lwrite would cut the file off here
  if (file.kept && file.kept->length >= 0) TRY(KeepOverwritten(file, count));
  return file.io.write(file.handle, buffer, count) == static_cast<int>(count) ? SUCCESS : ERR_WRITE;
}

int SeekTo(File& file, int64_t position) {
  if (position < 0 || position > kMaxBytes) return ERR_SEEK;
  if (file.io.seek(file.handle, static_cast<LONG>(position), kFromStart) == position) return SUCCESS;
  return file.failure = ERR_SEEK;
}

int SeekToEnd(File& file) {
  const LONG length = file.io.seek(file.handle, 0, kFromEnd);
  return length < 0 ? ERR_SEEK : length;
}

}  // namespace truv

using namespace truv;

void WINAPI TR_RedirectIO(OpenFunction open_file, ReadFunction read_file, WriteFunction write_file,
                          SeekFunction seek_file, CloseFunction close_file) {
  g_io = {};
  if (open_file) g_io.open = open_file;
  if (read_file) g_io.read = read_file;
  if (write_file) g_io.write = write_file;
  if (seek_file) g_io.seek = seek_file;
  if (close_file) g_io.close = close_file;
}

int WINAPI TR_SetTIFFOption(const FileOptions* options) {
  if (!options || options->DefaultXResolution < 0 || options->DefaultYResolution < 0 ||
      options->PageNumber < 0) {
    return ERR_INVALID_PARAMETER;
  }
  g_file_options = *options;
  return SUCCESS;
}

void WINAPI TR_SetTIFFXYResolution(int x_dpi, int y_dpi) {
  g_file_options.DefaultXResolution = x_dpi;
  g_file_options.DefaultYResolution = y_dpi;
}
