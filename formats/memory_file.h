// Files that are not files: a block of memory, or a stretch of a file that the caller has open.

#pragma once

#include "kernel/file.h"
#include "kernel/memory.h"

namespace truv {

// The name under which such a file is opened. Any other would reach the same one.
inline constexpr char kDummyName[] = "DUMMY";

// While it lives, the file functions lead to this file and no other.
struct VirtualFile {
  VirtualFile();                                   // an empty one, in `written`
  VirtualFile(const void* contents, LONG length);  // one to read only
  VirtualFile(HFILE host_file, LONG offset, LONG length);

  int status = SUCCESS;  // ERR_INVALID_PARAMETER for unusable arguments
  int64_t size = 0;
  int64_t position = 0;
  const uint8_t* data = nullptr;
  Buffer<> written;
  HFILE host = HFILE_ERROR;
  int64_t host_offset = 0;
  ScopedValue<VirtualFile*> current;
  ScopedValue<IoFunctionTable> functions;
};

}  // namespace truv
