// The little of Win32 that the library uses, for building it on other systems. Valid C99 and C++.

#pragma once

#include <stddef.h>
#include <stdint.h>
#include <string.h>

#ifdef __cplusplus
extern "C" {
#endif

// Basic types

#define WINAPI
#define CALLBACK
#define __declspec(attribute)

#define FALSE 0
#define TRUE 1
#define MAX_PATH 260

typedef uint8_t BYTE;
typedef uint16_t WORD;
typedef uint32_t DWORD;
typedef int16_t SHORT;
typedef int32_t LONG;
typedef int BOOL;
typedef int INT;
typedef unsigned UINT;
typedef intptr_t INT_PTR, LONG_PTR;
typedef uintptr_t UINT_PTR, DWORD_PTR;
typedef size_t SIZE_T;
typedef void* LPVOID;
typedef const void* LPCVOID;
typedef char* LPSTR;
typedef const char* LPCSTR;

typedef void* HANDLE;
typedef HANDLE HGLOBAL, HGDIOBJ;
typedef int HFILE;
typedef struct StandinInstance* HINSTANCE;
typedef HINSTANCE HMODULE;
typedef INT_PTR (*FARPROC)(void);
typedef struct StandinWindow* HWND;
typedef struct StandinDeviceContext* HDC;
typedef struct StandinBitmap* HBITMAP;
typedef struct StandinPalette* HPALETTE;

#define LongToHandle(value) ((HANDLE)(LONG_PTR)(value))
#define INVALID_HANDLE_VALUE LongToHandle(-1)
#define LOBYTE(value) ((BYTE)(value))
#define HIBYTE(value) ((BYTE)((value) >> 8))
#define LOWORD(value) ((WORD)(value))
#define HIWORD(value) ((WORD)((value) >> 16))

typedef struct {
  LONG x, y;
} POINT;

typedef struct {
  LONG left, top, right, bottom;
} RECT;

// The system

#define DLL_PROCESS_DETACH 0
#define DLL_PROCESS_ATTACH 1
#define DLL_THREAD_ATTACH 2
#define DLL_THREAD_DETACH 3

#define VER_PLATFORM_WIN32s 0
#define VER_PLATFORM_WIN32_NT 2

#define SM_CXSCREEN 0
#define SM_CYSCREEN 1

typedef struct {
  DWORD dwOSVersionInfoSize, dwMajorVersion, dwMinorVersion, dwBuildNumber, dwPlatformId;
  char szCSDVersion[128];
} OSVERSIONINFOA;

BOOL GetVersionExA(OSVERSIONINFOA* version);
int GetSystemMetrics(int metric);
HMODULE GetModuleHandleA(const char* name);
FARPROC GetProcAddress(HMODULE module, const char* name);
int MulDiv(int value, int numerator, int denominator);

// Other libraries

#define HINSTANCE_ERROR 32
#define SEM_NOOPENFILEERRORBOX 0x8000

DWORD GetModuleFileNameA(HMODULE module, char* path, DWORD capacity);
UINT GetSystemDirectoryA(char* folder, UINT capacity);
UINT GetWindowsDirectoryA(char* folder, UINT capacity);
UINT SetErrorMode(UINT mode);
HMODULE LoadLibraryA(const char* path);
BOOL FreeLibrary(HMODULE module);

// Resources

typedef struct StandinResource* HRSRC;

#define MAKEINTRESOURCEA(id) ((LPSTR)(UINT_PTR)(WORD)(id))

HRSRC FindResourceA(HINSTANCE module, LPCSTR name, LPCSTR type);
HGLOBAL LoadResource(HINSTANCE module, HRSRC resource);
void* LockResource(HGLOBAL resource);
BOOL FreeResource(HGLOBAL resource);

// Memory

#define GMEM_FIXED 0x0000
#define GMEM_MOVEABLE 0x0002
#define GMEM_ZEROINIT 0x0040
#define GMEM_SHARE 0x2000
#define GMEM_DDESHARE GMEM_SHARE
#define GHND (GMEM_MOVEABLE | GMEM_ZEROINIT)

#define PAGE_READWRITE 0x04
#define SEC_COMMIT 0x08000000
#define FILE_MAP_WRITE 0x02
#define FILE_MAP_READ 0x04
#define FILE_MAP_ALL_ACCESS 0x000F001F

HGLOBAL GlobalAlloc(UINT flags, SIZE_T size);
HGLOBAL GlobalReAlloc(HGLOBAL handle, SIZE_T size, UINT flags);
HGLOBAL GlobalFree(HGLOBAL handle);
void* GlobalLock(HGLOBAL handle);
BOOL GlobalUnlock(HGLOBAL handle);
SIZE_T GlobalSize(HGLOBAL handle);

HANDLE CreateFileMappingA(HANDLE file, void* security, DWORD protection, DWORD size_high, DWORD size_low,
                          const char* name);
void* MapViewOfFile(HANDLE handle, DWORD access, DWORD offset_high, DWORD offset_low, SIZE_T size);
BOOL UnmapViewOfFile(const void* address);
BOOL CloseHandle(HANDLE handle);

// Files

#define HFILE_ERROR (-1)
#define OFS_MAXPATHNAME 128

#define OF_READ 0x0000
#define OF_WRITE 0x0001
#define OF_READWRITE 0x0002
#define OF_SHARE_EXCLUSIVE 0x0010
#define OF_SHARE_DENY_WRITE 0x0020
#define OF_SHARE_DENY_NONE 0x0040
#define OF_DELETE 0x0200
#define OF_CREATE 0x1000
#define OF_EXIST 0x4000

#define FILE_BEGIN 0
#define FILE_CURRENT 1
#define FILE_END 2

typedef struct {
  BYTE cBytes, fFixedDisk;
  WORD nErrCode, Reserved1, Reserved2;
  char szPathName[OFS_MAXPATHNAME];
} OFSTRUCT;

HFILE OpenFile(const char* path, OFSTRUCT* details, UINT mode);
HFILE _lcreat(const char* path, int attributes);
UINT _lread(HFILE file, void* buffer, UINT count);
UINT _lwrite(HFILE file, const char* buffer, UINT count);
LONG _llseek(HFILE file, LONG offset, int origin);
HFILE _lclose(HFILE file);
BOOL SetEndOfFile(HANDLE file);
DWORD GetTempPathA(DWORD capacity, char* folder);
UINT GetTempFileNameA(const char* folder, const char* prefix, UINT number, char* path);

#define MOVEFILE_REPLACE_EXISTING 0x1
#define ERROR_CALL_NOT_IMPLEMENTED 120

BOOL MoveFileExA(const char* from, const char* to, DWORD flags);
BOOL MoveFileA(const char* from, const char* to);
DWORD GetLastError(void);  // of the file calls

// Colours and device-independent bitmaps

typedef DWORD COLORREF;

#define RGB(red, green, blue) ((COLORREF)((BYTE)(blue) << 16 | (BYTE)(green) << 8 | (BYTE)(red)))
#define GetRValue(colour) ((BYTE)(colour))
#define GetGValue(colour) ((BYTE)((colour) >> 8))
#define GetBValue(colour) ((BYTE)((colour) >> 16))
#define CLR_INVALID 0xFFFFFFFF

#define BI_RGB 0
#define BI_RLE8 1
#define BI_RLE4 2
#define BI_BITFIELDS 3

typedef struct {
  BYTE rgbBlue, rgbGreen, rgbRed, rgbReserved;
} RGBQUAD;

typedef struct {
  BYTE rgbtBlue, rgbtGreen, rgbtRed;
} RGBTRIPLE;

typedef struct {
  DWORD bcSize;
  WORD bcWidth, bcHeight, bcPlanes, bcBitCount;
} BITMAPCOREHEADER;

typedef struct {
  DWORD biSize;
  LONG biWidth, biHeight;
  WORD biPlanes, biBitCount;
  DWORD biCompression, biSizeImage;
  LONG biXPelsPerMeter, biYPelsPerMeter;
  DWORD biClrUsed, biClrImportant;
} BITMAPINFOHEADER;

typedef struct {
  BITMAPINFOHEADER bmiHeader;
  RGBQUAD bmiColors[1];
} BITMAPINFO;

// Palettes and devices

#define PC_RESERVED 1
#define PC_EXPLICIT 2
#define PC_NOCOLLAPSE 4

#define BITSPIXEL 12
#define PLANES 14
#define HORZRES 8
#define VERTRES 10
#define NUMCOLORS 24
#define RASTERCAPS 38
#define LOGPIXELSX 88
#define LOGPIXELSY 90
#define SIZEPALETTE 104
#define NUMRESERVED 106
#define RC_PALETTE 0x0100

typedef struct {
  BYTE peRed, peGreen, peBlue, peFlags;
} PALETTEENTRY;

typedef struct {
  WORD palVersion, palNumEntries;
  PALETTEENTRY palPalEntry[1];
} LOGPALETTE;

HPALETTE CreatePalette(const LOGPALETTE* description);
UINT GetPaletteEntries(HPALETTE handle, UINT first, UINT count, PALETTEENTRY* entries);
UINT SetPaletteEntries(HPALETTE handle, UINT first, UINT count, const PALETTEENTRY* entries);
UINT GetNearestPaletteIndex(HPALETTE handle, COLORREF colour);
BOOL DeleteObject(HGDIOBJ handle);

HDC GetDC(HWND window);
int ReleaseDC(HWND window, HDC handle);
int GetDeviceCaps(HDC handle, int capability);
UINT GetSystemPaletteEntries(HDC handle, UINT first, UINT count, PALETTEENTRY* entries);

// Drawing and printing

#define DIB_RGB_COLORS 0
#define DIB_PAL_COLORS 1
#define SRCCOPY 0x00CC0020
#define SRCINVERT 0x00660046
#define GDI_ERROR 0xFFFFFFFF

typedef struct {
  int cbSize;
  LPCSTR lpszDocName, lpszOutput, lpszDatatype;
  DWORD fwType;
} DOCINFOA;

HDC CreateCompatibleDC(HDC handle);
BOOL DeleteDC(HDC handle);
HGDIOBJ SelectObject(HDC handle, HGDIOBJ object);
HPALETTE SelectPalette(HDC handle, HPALETTE palette, BOOL background);
UINT RealizePalette(HDC handle);
int StretchDIBits(HDC handle, int x, int y, int width, int height, int from_x, int from_y, int from_width,
                  int from_height, const void* bits, const BITMAPINFO* info, UINT usage, DWORD rop);

DWORD GetProfileStringA(const char* section, const char* key, const char* fallback, char* value, DWORD size);
HDC CreateDCA(const char* driver, const char* device, const char* port, const void* settings);
int StartDocA(HDC handle, const DOCINFOA* document);
int StartPage(HDC handle);
int EndPage(HDC handle);
int EndDoc(HDC handle);
int AbortDoc(HDC handle);

// Metafiles

#define MM_TEXT 1
#define MM_ANISOTROPIC 8
#define WHITENESS 0x00FF0062

typedef struct StandinMetafile* HMETAFILE;

HMETAFILE SetMetaFileBitsEx(UINT size, const BYTE* bytes);
BOOL DeleteMetaFile(HMETAFILE handle);
BOOL PlayMetaFile(HDC device, HMETAFILE handle);
BOOL PatBlt(HDC handle, int x, int y, int width, int height, DWORD rop);
int SetMapMode(HDC handle, int mode);
BOOL SetWindowOrgEx(HDC handle, int x, int y, POINT* previous);
BOOL SetWindowExtEx(HDC handle, int width, int height, void* previous);
BOOL SetViewportExtEx(HDC handle, int width, int height, void* previous);

#ifdef __cplusplus
}
#endif
