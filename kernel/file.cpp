#include "kernel/file.h"

#include "kernel/sizes.h"

namespace truv {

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

File::~File() { Close(*this); }

int Open(File& file, const char* name, FileMode mode) {
  const bool reading = mode == FileMode::kRead;
  if (!name) return reading ? ERR_NO_FILE_NAME : ERR_CREATE;
  Close(file);
  file.io = g_io;
  file.failure = SUCCESS;
  file.handle = file.io.open(name, static_cast<int>(mode), reading ? PMODE_READ : PMODE_WRITE);
  if (file.handle >= 0) return SUCCESS;
  return reading ? ERR_OPEN : ERR_CREATE;
}

int Close(File& file) {
  if (file.handle < 0) return SUCCESS;
  return file.io.close(std::exchange(file.handle, -1)) < 0 ? ERR_WRITE : SUCCESS;
}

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
