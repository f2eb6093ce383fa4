// The replaceable file functions, through which every image file is read and written, and the file options.

#pragma once

#include <cstdint>

#include "kernel/guards.h"
#include "kernel/memory.h"

namespace truv {

// Origins of a seek.
inline constexpr int kFromStart = 0;
inline constexpr int kFromCurrent = 1;
inline constexpr int kFromEnd = 2;

int WINAPI DefaultOpen(const char* name, int flags, int permission);
int WINAPI DefaultRead(int file, void* buffer, UINT count);
int WINAPI DefaultWrite(int file, const void* buffer, UINT count);
LONG WINAPI DefaultSeek(int file, LONG offset, int origin);
int WINAPI DefaultClose(int file);

struct IoFunctionTable {
  OpenFunction open = DefaultOpen;
  ReadFunction read = DefaultRead;
  WriteFunction write = DefaultWrite;
  SeekFunction seek = DefaultSeek;
  CloseFunction close = DefaultClose;
};

extern IoFunctionTable g_io;
extern FileOptions g_file_options;

inline constexpr int kDefaultResolution = 150;  // dots per inch

// The four ways in which the library opens a file.
enum class FileMode {
  kRead = OPEN_BINARY,
  kCreate = OPEN_BINARY | OPEN_TRUNCATE | OPEN_CREATE | OPEN_READWRITE,
  kCreateWriteOnly = OPEN_BINARY | OPEN_TRUNCATE | OPEN_CREATE | OPEN_WRITE,
  kUpdate = OPEN_BINARY | OPEN_APPEND | OPEN_READWRITE,
};

// What a file written through the library's own functions needs, so that a failure leaves the file that
// was there as it was, or none where there was none.
struct Safekeeping {
  char name[OFS_MAXPATHNAME] = {};
  char temporary[MAX_PATH] = {};  // of a new file, written beside the old one and put in its place at the end
  int64_t length = -1;            // of a file updated in place, before the update
  Buffer<> overwritten;           // that file's bytes that were written over, each run followed by its place
  size_t overwritten_size = 0;
  bool changed = false;
};

// An open file. It keeps the functions that opened it, whatever a callback does to the table meanwhile.
struct File {
  ~File();  // as Close

  IoFunctionTable io;
  int handle = -1;
  int failure = SUCCESS;  // of a read or seek, as opposed to running into the end of the file
  Record<Safekeeping> kept;
  [[no_unique_address]] NoCopy no_copy;
};

// ERR_NO_FILE_NAME or ERR_OPEN for reading, ERR_CREATE for writing, ERR_NO_MEMORY or ERR_WRITE when a file
// that is written through the library's own functions cannot be kept safe.
int Open(File& file, const char* name, FileMode mode);

// Closes a file that has been written whole. ERR_WRITE if the close fails, as it may when the last data
// reaches the disk only then, and ERR_CREATE if the new file cannot take the place of the old one.
int Commit(File& file);

// Commits both files, or neither.
int Commit(File& first, File& second);

// Closes a file, and forgets what was written to it if it is kept safe.
int Close(File& file);

void DeleteFileByName(const char* name);

// Reads until `count` bytes or the end of the file. Returns the number read, or ERR_READ.
int ReadUpTo(File& file, void* buffer, uint32_t count);

int WriteAll(File& file, const void* buffer, uint32_t count);
int SeekTo(File& file, int64_t position);

// Returns the file's length, or ERR_SEEK.
int SeekToEnd(File& file);

}  // namespace truv
