// Scanning through TWAIN. Include <truv.h>, not this file.
//
// Each function loads TWAIN_32.DLL from the Windows directory (else ERR_TWAIN_NOT_AVAILABLE), does its
// work and closes everything again. `window` owns the dialogs that appear meanwhile. What the manager or
// the source refuses comes back as one of the ERR_TWAIN_ codes.

#ifndef TRUV_TWAIN_H
#define TRUV_TWAIN_H

// ---- Sources ----

// Receives a source's product name; `size` counts its terminating NUL. Return SUCCESS to go on; any other
// value stops the list and becomes the result.
typedef int(WINAPI* TwainSourceCallback)(const char* name, int size, void* user);

// Calls back once for each installed source. Returns 0 when the manager breaks off in mid-list.
TR_API int WINAPI TR_TwainEnumSources(HWND window, TwainSourceCallback callback, void* user);

// Lets the user choose the manager's default source, or returns ERR_TWAIN_CANCELLED. A SourceName that has
// been set is where the dialog starts, and still holds afterwards.
TR_API int WINAPI TR_TwainSelect(HWND window);

// ---- Settings ----

// TwainProps.PixelType, with the BitsPerPixel that each takes
#define SCAN_BLACK_WHITE 0  // 1
#define SCAN_GRAY 1         // 4 or 8
#define SCAN_RGB 2          // 8, which counts per channel here
#define SCAN_PALETTE 3      // 4 or 8

// A number that is -1 leaves that setting to the source. At first all are, and the names are empty.
typedef struct TwainProps {
  char Manufacturer[34];  // these three introduce your program to the source
  char ProductFamily[34];
  char ProductName[34];
  char SourceName[34];  // the source to use, in any case of letters; empty for the default one
  int TransferCount;    // the most images in one acquisition; -1 for any number
  int PixelType;        // SCAN_ code
  int BitsPerPixel;     // counts only together with a PixelType
  int Resolution;       // dots per inch, both ways
  int FrameLeft;        // the area to scan, in 1/1440 inch
  int FrameTop;
  int FrameWidth;
  int FrameHeight;
} TwainProps;

// Keeps the settings for all later calls, even if the source then cannot be opened, and tries them on the
// source. On return *props holds the values that the source really uses, or -1 where it does not tell; a
// TransferCount of 0 asks for the source's. An empty SourceName becomes that of the default source, in the
// kept settings too. NULL brings back the first settings and needs no TWAIN. A BitsPerPixel that the
// PixelType does not take, -1 included, is ERR_INVALID_PARAMETER and changes nothing.
TR_API int WINAPI TR_TwainSetProps(HWND window, TwainProps* props);

// ---- Acquiring ----

#define ACQ_SHOWUI 0x0001      // the source shows its own dialog
#define ACQ_INDICATORS 0x0002  // the source shows its progress

// Receives each image, and owns it: free it or move it to another record, because the next image
// overwrites this one. Return SUCCESS to go on; any other value stops the scanning and becomes the result.
typedef int(WINAPI* TwainAcquireCallback)(BitmapHandle* bitmap, void* user);

// Scans into `bitmap`, a record that holds no storage (NULL is ERR_INVALID_PARAMETER): every image that the
// source has or, without a callback, the first alone, which you free with TR_FreeBitmap. Images are
// top-down and ORDER_BGR. A source set to transfer no images gives SUCCESS and leaves the record alone.
//
// A 4- or 8-bit image that is not grey takes its colours from the source's palette, reading only its first
// NumColors elements and no more than the image has colours (16 or 256): each sets the entry that its Index
// names, and an Index beyond the image's colours is passed over. An entry that none of them names is black.
//
// The thread's messages are dispatched until the source is ready. ERR_TWAIN_CANCELLED when the user
// cancels or WM_QUIT arrives, which is used up. ERR_COMPRESSED_BITS, ERR_BAD_BPP and ERR_NOT_SUPPORTED for
// pixels that are compressed, of a depth that no bitmap has (grey above 8 bits too), and in separate colour
// planes. ERR_TWAIN_FAILURE for a strip that does not fit the image, and for one that the source does not
// call the last although it brings no pixels or comes after the image has them all.
TR_API int WINAPI TR_TwainAcquireExt(HWND window, BitmapHandle* bitmap, UINT flags,
                                     TwainAcquireCallback callback, void* user);

// One image, with ACQ_SHOWUI and ACQ_INDICATORS.
TR_API int WINAPI TR_TwainAcquire(HWND window, BitmapHandle* bitmap);

#endif
