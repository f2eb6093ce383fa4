// Process-wide settings: progress reports, file functions and file options. Each holds until it is set
// again. Include <truv.h>, not this file.

#ifndef TRUV_SETTINGS_H
#define TRUV_SETTINGS_H

// ---- Version ----

typedef struct VersionRecord {
  char Product[32];  // "Truv"
  int MajorVersion;
  int MinorVersion;
} VersionRecord;

TR_API int WINAPI TR_VersionInfo(VersionRecord* version);

// ---- Progress ----

// Hears 0 before an operation that "reports progress" starts, then rising percentages up to 100.
typedef int(WINAPI* StatusCallback)(int percent);

// Installs the callback, or none. Returns the one installed before.
TR_API StatusCallback WINAPI TR_SetStatusCallBack(StatusCallback callback);

// ---- File functions ----

// The flags that an OpenFunction is given. To read: OPEN_BINARY and PMODE_READ. To write: OPEN_BINARY,
// OPEN_CREATE, OPEN_TRUNCATE, OPEN_READWRITE or OPEN_WRITE, and PMODE_WRITE. To add a page: OPEN_BINARY,
// OPEN_APPEND, OPEN_READWRITE and PMODE_WRITE; the library then seeks, and writes must land where it did.
#define OPEN_WRITE 0x0001
#define OPEN_READWRITE 0x0002
#define OPEN_APPEND 0x0008
#define OPEN_CREATE 0x0100
#define OPEN_TRUNCATE 0x0200
#define OPEN_BINARY 0x8000
#define PMODE_WRITE 0x0080
#define PMODE_READ 0x0100

// Each returns a negative value on failure. Otherwise: a handle; the bytes moved; the new position, where
// `origin` is 0 (start), 1 (current) or 2 (end); and 0.
typedef int(WINAPI* OpenFunction)(const char* name, int flags, int permission);
typedef int(WINAPI* ReadFunction)(int file, void* buffer, UINT count);
typedef int(WINAPI* WriteFunction)(int file, const void* buffer, UINT count);
typedef LONG(WINAPI* SeekFunction)(int file, LONG offset, int origin);
typedef int(WINAPI* CloseFunction)(int file);

// Sends all reading and writing of image files through your functions. A NULL puts that function's
// default back: OpenFile (whose paths end at 127 characters), _lread, _lwrite, _llseek and _lclose. Only
// while all five are the defaults does a failed save leave the old file as it was (see TR_SaveFile).
TR_API void WINAPI TR_RedirectIO(OpenFunction open_file, ReadFunction read_file, WriteFunction write_file,
                                 SeekFunction seek_file, CloseFunction close_file);

// ---- File options ----

// In spite of the setters' names, these hold for every format.
typedef struct FileOptions {
  int DefaultXResolution;  // dots per inch of new bitmaps; 150 at first, and whenever this is 0
  int DefaultYResolution;
  int Reserved1[2];
  // The page of a multi-page file to read: 0 and 1 are the first, and one beyond the end is the last.
  // From 2 on it also makes every save to a multi-page format append a page.
  int PageNumber;
  int Reserved2[31];
} FileOptions;

// Sets all options at once. A negative resolution or page number is refused.
TR_API int WINAPI TR_SetTIFFOption(const FileOptions* options);

// Sets the two default resolutions alone.
TR_API void WINAPI TR_SetTIFFXYResolution(int x_dpi, int y_dpi);

#endif
