// The file calls, on POSIX descriptors. Sharing modes are not enforced.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>

#include "tests/standin/state.h"

namespace truv::standin {
namespace {

// Maps the Windows file calls to POSIX ones and keeps the books for the tests. Open adds a
// descriptor to OpenFiles and _lclose takes it out, and reading, writing, seeking and truncating
// first pass MayUse. GetTempFileNameA lists the names it makes until they are deleted or renamed.
// FailFileCall's countdown runs across these calls, and last_error is touched only by the moves.
constexpr int kCreateFlags = O_RDWR | O_CREAT | O_TRUNC;

auto& OpenFiles() {
  static auto& files = *new std::set<HFILE>;
  return files;
}

auto& TempFiles() {
  static auto& paths = *new std::set<std::string>;
  return paths;
}

// A file that is not open is refused before Strikes(), so it does not use up the countdown. Ask
// once per operation, because each answer for an open file may advance it.
bool MayUse(HFILE file) { return OpenFiles().contains(file) && !controls.file_call.Strikes(); }

HFILE Open(const char* path, int flags) {
  struct stat status;
  // The fault comes before open, so a create that is made to fail leaves an existing file's
  // contents alone. Directories are refused here because POSIX would open one for reading.
  if (controls.file_call.Strikes() || (stat(path, &status) == 0 && S_ISDIR(status.st_mode))) {
    return HFILE_ERROR;
  }
  const HFILE file = open(path, flags | O_CLOEXEC, 0666);
  if (file < 0) return HFILE_ERROR;
  OpenFiles().insert(file);
  ++live.files;
  return file;
}

DWORD last_error = 0;

bool Delete(const char* path) {
  // erase gives 1 only for a listed temporary name, spelled the same way, so deleting other files
  // leaves the count as it is.
  live.temp_files -= TempFiles().erase(path);
  return unlink(path) == 0;
}

bool Rename(const char* from, const char* to, bool replace) {
  // Clears an earlier ERROR_CALL_NOT_IMPLEMENTED, so a rename that fails is not taken for a
  // missing MoveFileExA.
  last_error = 0;
  // POSIX rename replaces an existing target, so the check for one has to come first.
  if (controls.file_call.Strikes() || (!replace && access(to, F_OK) == 0) || rename(from, to) != 0)
    return false;
  live.temp_files -= TempFiles().erase(from);
  return true;
}

}  // namespace

void FailFileCall(int n) { controls.file_call = {.countdown = n}; }
bool FileCallFailed() { return controls.file_call.fired; }

}  // namespace truv::standin

using namespace truv::standin;

HFILE OpenFile(const char* path, OFSTRUCT* details, UINT mode) {
  // The path must fit szPathName with its end: 127 characters pass, 128 do not.
  if (!path || strlen(path) >= OFS_MAXPATHNAME) return HFILE_ERROR;
  *details = {.cBytes = sizeof *details};
  strcpy(details->szPathName, path);
  // For OF_DELETE and OF_EXIST, TRUE only means success; it is not a file to close.
  if (mode & OF_DELETE) return Delete(path) ? TRUE : HFILE_ERROR;
  if (mode & OF_EXIST) return access(path, F_OK) == 0 ? TRUE : HFILE_ERROR;
  if (mode & OF_CREATE) return Open(path, kCreateFlags);
  return Open(path, mode & OF_READWRITE ? O_RDWR : mode & OF_WRITE ? O_WRONLY : O_RDONLY);
}

HFILE _lcreat(const char* path, int) { return Open(path, kCreateFlags); }

UINT _lread(HFILE file, void* buffer, UINT count) {
  return MayUse(file) ? read(file, buffer, count) : HFILE_ERROR;
}

UINT _lwrite(HFILE file, const char* buffer, UINT count) {
  // On Windows, writing nothing cuts the file off at the current position.
  if (count == 0) return SetEndOfFile(LongToHandle(file)) ? 0 : HFILE_ERROR;
  return MayUse(file) ? write(file, buffer, count) : HFILE_ERROR;
}

LONG _llseek(HFILE file, LONG offset, int origin) {
  static_assert(FILE_BEGIN == SEEK_SET && FILE_CURRENT == SEEK_CUR && FILE_END == SEEK_END);
  return MayUse(file) ? lseek(file, offset, origin) : HFILE_ERROR;
}

// A close that is made to fail still releases the file.
HFILE _lclose(HFILE file) {
  if (file == HFILE_ERROR) return HFILE_ERROR;
  if (!OpenFiles().erase(file)) Misuse("_lclose of a file that is not open");
  --live.files;
  return close(file) == 0 && !controls.file_call.Strikes() ? 0 : HFILE_ERROR;
}

BOOL SetEndOfFile(HANDLE handle) {
  const auto file = static_cast<HFILE>(reinterpret_cast<LONG_PTR>(handle));
  // Seeking by 0 from the current position only reads it. At position 100, a file of 300 bytes is
  // cut to 100.
  return MayUse(file) && ftruncate(file, lseek(file, 0, SEEK_CUR)) == 0;
}

DWORD GetTempPathA(DWORD capacity, char* folder) {
  const char* variable = std::getenv("TMPDIR");
  const DWORD length = std::snprintf(folder, capacity, "%s/", variable ? variable : "/tmp");
  // snprintf returns the full length even when it does not fit. For "/tmp/", a capacity of 6 gives
  // 5, but a capacity of 5 gives 6, the size needed with the end.
  return length < capacity ? length : length + 1;
}

UINT GetTempFileNameA(const char* folder, const char* prefix, UINT number, char* path) {
  if (number != 0) Misuse("GetTempFileNameA with a number of the caller's");
  if (controls.file_call.Strikes()) return 0;
  const size_t length = strlen(folder);
  const char* separator = length > 0 && strchr("/\\", folder[length - 1]) ? "" : "/";
  // At most three characters of the prefix are used: "/tmp/" and "abcd" give "/tmp/abcXXXXXX",
  // whose X's mkstemp replaces. A path that would be cut off is refused before any file is made.
  if (std::snprintf(path, MAX_PATH, "%s%s%.3sXXXXXX", folder, separator, prefix) >= MAX_PATH) return 0;
  const int file = mkstemp(path);
  if (file < 0) return 0;
  // The empty file stays on disk to reserve the name, and the caller opens it by path. It never
  // enters OpenFiles.
  close(file);
  TempFiles().insert(path);
  ++live.temp_files;
  return 1;
}

// Windows 95 and Win32s have no MoveFileExA.
BOOL MoveFileExA(const char* from, const char* to, DWORD flags) {
  if (controls.system != System::kWindowsNt) {
    last_error = ERROR_CALL_NOT_IMPLEMENTED;
    return FALSE;
  }
  return Rename(from, to, flags & MOVEFILE_REPLACE_EXISTING);
}

BOOL MoveFileA(const char* from, const char* to) { return Rename(from, to, false); }

DWORD GetLastError() { return last_error; }
