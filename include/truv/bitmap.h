// Bitmaps: the handle, its storage, rows and pixels, copies and resizing. Include <truv.h>, not this file.

#ifndef TRUV_BITMAP_H
#define TRUV_BITMAP_H

// ---- The handle ----

// BitmapHandle.Flags
#define BMF_ALLOCATED 0x0001           // storage exists
#define BMF_MEMORY 0x0002              // the storage is memory; its rows need TR_AccessBitmap
#define BMF_DISK 0x0010                // the storage is a temporary file (Win32s only)
#define BMF_ACCESSED 0x0040            // Data points to the pixels
#define BMF_INTERLACED 0x0080          // the rows of a load arrive in GIF's interlaced order
#define BMF_GRAY_PALETTE 0x0100        // the palette is grey
#define BMF_OPTIMIZED_PALETTE 0x0200   // Palette was chosen for this picture by the library
#define BMF_FIXED_PALETTE 0x0400       // FixedPalette is in force instead of Palette
#define BMF_OWN_PALETTE 0x0800         // Palette came from the file, or was set or changed since
#define BMF_ABSOLUTE_RECT 0x1000       // DisplayRect's right and bottom are valid
#define BMF_INDEXED_COLORTABLE 0x4000  // ColorTable holds 0..255; the colours are in the palette handle

// BitmapHandle.ViewPerspective
#define VIEW_TOP_DOWN 0   // stored row 0 is the top of the picture
#define VIEW_BOTTOM_UP 2  // stored row 0 is the bottom, as in a DIB

// BitmapHandle.Order: the layout of 16-, 24- and 32-bit pixels. 16-bit pixels are 5-5-5 with the top
// bit unused; the fourth byte of a 32-bit pixel is not interpreted.
#define ORDER_RGB 0     // red first; at 16 bits, red in bits 0-4
#define ORDER_BGR 1     // blue first, as in a DIB
#define ORDER_ANY (-1)  // to a loader: as the file has it; from TR_FileInfo: not stated

// Kinds of storage. They differ only under Win32s; elsewhere all three are a paging-file mapping.
#define STORAGE_AUTO 1  // memory if there is enough, else disk
#define STORAGE_DISK 128
#define STORAGE_MEMORY 256

// One image. 1- and 4-bit pixels are packed from the most significant end of each byte.
//
// TR_GetBitmapColors gives the colours of a bitmap of up to 8 bits that has storage. A bitmap without any,
// such as one that a load streams to its callback, keeps them in the palette handle in force: FixedPalette
// while BMF_FIXED_PALETTE is set, else Palette. GetPaletteEntries reads its ColorsUsed entries. Only when
// BMF_INDEXED_COLORTABLE is clear does ColorTable hold them instead.
typedef struct BitmapHandle {
  HANDLE Storage;        // the mapping, memory block or temporary file that holds the pixels
  BYTE* Data;            // stored row 0, while BMF_ACCESSED is set
  int Format;            // FMT_ code of the file it came from; 0 when made in memory
  int Width;             // pixels
  int Height;            // rows
  int BitsPerPixel;      // 1, 4, 8, 16, 24 or 32
  UINT BytesPerLine;     // a multiple of 4
  UINT CachedRowOffset;  // the byte offset of CachedRow
  UINT CachedRow;        // the row last named to a row function
  int OriginX;           // the origin that the file gave
  int OriginY;
  UINT Flags;                   // BMF_ bits
  int ColorsUsed;               // palette entries; above 8 bits per pixel 0, or those of a file's palette
  BITMAPINFOHEADER InfoHeader;  // with ColorTable, a BITMAPINFO; biClrUsed is 0 above 8 bits per pixel
  RGBQUAD ColorTable[256];      // the colours, or with BMF_INDEXED_COLORTABLE their indexes (see above)
  HPALETTE Palette;             // the bitmap's own palette; if it has none, its colours are in ColorTable
  HPALETTE FixedPalette;        // the built-in palette, in force while BMF_FIXED_PALETTE is set
  RECT DisplayRect;             // where the image is placed on a device
  int ViewPerspective;          // VIEW_ code
  int Order;                    // ORDER_ code
  UINT Size;                    // BytesPerLine x Height
  void* DitherContext;          // between TR_StartDithering and TR_StopDithering
  int DitherMethod;             // DITHER_ code used when this bitmap's colours are reduced
  int XResolution;              // dots per inch
  int YResolution;
  BYTE Reserved[112];
} BitmapHandle;

// Receives `count` finished rows, one after another at bitmap->BytesPerLine, in the bitmap's pixel
// format. The rows are valid only during the call.
typedef int(WINAPI* LoadRowCallback)(BitmapHandle* bitmap, void* rows, int count, void* user);

// ---- Making and freeing ----

// Clears the record and describes a bottom-up image without storage or palette, ORDER_BGR above 8 bits,
// with the default resolution and dithering method. Whatever the record held is forgotten, not freed.
// ERR_BAD_BPP; ERR_BAD_SIZE for a negative size or an image above 2^31 - 1 bytes.
TR_API int WINAPI TR_InitBitmap(BitmapHandle* bitmap, int width, int height, int bpp);

// Gives a described bitmap zero-filled storage of a STORAGE_ kind. ERR_BAD_SIZE for an empty image;
// ERR_WRITE when a temporary file cannot be prepared.
TR_API int WINAPI TR_AllocateBitmap(BitmapHandle* bitmap, int kind);

// TR_InitBitmap and TR_AllocateBitmap, with a palette and a VIEW_ code. `order` counts above 8 bits.
// Up to 8 bits `palette` has 2^bpp entries, or is NULL for the fixed palette. A `bpp` of 0 makes an
// 8-bit grey bitmap. A NULL bitmap is ERR_INVALID_PARAMETER.
TR_API int WINAPI TR_CreateBitmap(BitmapHandle* bitmap, int kind, int width, int height, int bpp, int order,
                                  const RGBQUAD* palette, int view);

// Frees the storage and the palette handles, whichever the record has. The description stays.
TR_API int WINAPI TR_FreeBitmap(BitmapHandle* bitmap);

// Makes memory storage addressable through Data, and ends that. The calls do not nest: one release ends
// any number of accesses. BMF_ACCESSED tells whether it worked. Only the four row functions and your own
// use of Data need this; every other function accesses a bitmap by itself.
TR_API void WINAPI TR_AccessBitmap(BitmapHandle* bitmap);
TR_API void WINAPI TR_ReleaseBitmap(BitmapHandle* bitmap);

// Drops or adds stored rows at the end of the storage. The bitmap must not be accessed
// (ERR_INVALID_PARAMETER). ERR_BAD_SIZE below 1 row or above 2^31 - 1 bytes.
TR_API int WINAPI TR_ChangeBitmapHeight(BitmapHandle* bitmap, int rows);

// ---- Rows and pixels ----
//
// `row` is always a stored row: in a VIEW_BOTTOM_UP bitmap, line y of the picture is row Height - 1 - y.

// Copy `count` bytes out of or into an accessed bitmap, from the start of a row or from the byte that
// holds a column. The count may span several rows. They return the number of bytes moved;
// ERR_NO_MEMORY for a bitmap without storage; ERR_INVALID_PARAMETER outside the storage or when it is
// not accessed; ERR_SEEK, ERR_READ or ERR_WRITE on disk storage.
TR_API int WINAPI TR_GetBitmapRow(BitmapHandle* bitmap, void* buffer, int row, UINT count);
TR_API int WINAPI TR_PutBitmapRow(BitmapHandle* bitmap, const void* buffer, int row, UINT count);
TR_API int WINAPI TR_GetBitmapRowCol(BitmapHandle* bitmap, void* buffer, int row, int column, UINT count);
TR_API int WINAPI TR_PutBitmapRowCol(BitmapHandle* bitmap, const void* buffer, int row, int column,
                                     UINT count);

#define TR_NO_COLOR 0x1000000

// Returns a pixel's colour, or TR_NO_COLOR when there is no such pixel.
TR_API COLORREF WINAPI TR_GetPixelColor(BitmapHandle* bitmap, int row, int column);

// Sets a pixel to a colour, or to the nearest one in the palette. Up to 8 bits, a value above 0xFFFFFF
// (as PALETTEINDEX makes) gives the index itself in its low bits.
TR_API int WINAPI TR_PutPixelColor(BitmapHandle* bitmap, int row, int column, COLORREF color);

// Set every pixel to a colour (or the nearest one in the palette), and every byte to 0. Both report
// progress.
TR_API int WINAPI TR_FillBitmap(BitmapHandle* bitmap, COLORREF color);
TR_API int WINAPI TR_ClearBitmap(BitmapHandle* bitmap);

// ---- Copies ----

// Copies the record alone. Both then share the storage and the palettes: free only one of them.
TR_API void WINAPI TR_CopyBitmapHandle(BitmapHandle* target, const BitmapHandle* source);

// Copies the stored rows as they are into an allocated target, which must have the same BytesPerLine
// and at least as many rows.
TR_API int WINAPI TR_CopyBitmapData(BitmapHandle* target, BitmapHandle* source);

// Make `target`, another record that holds no storage, an independent copy of the source or of a
// rectangle that lies inside it. Free it with TR_FreeBitmap.
TR_API int WINAPI TR_CopyBitmap(BitmapHandle* target, BitmapHandle* source);
TR_API int WINAPI TR_CopyBitmapRect(BitmapHandle* target, BitmapHandle* source, int column, int row,
                                    int width, int height);

// ---- Resizing, by nearest neighbour ----

// Stretches the source over an allocated target of the same depth (else ERR_BAD_BPP). Palette indexes
// are copied as they are. Reports progress.
TR_API int WINAPI TR_ResizeBitmap(BitmapHandle* source, BitmapHandle* target);

// Resizes a bitmap itself; a failure leaves it as it was. Reports progress. A NULL or unallocated bitmap
// is ERR_INVALID_PARAMETER, an unusable size ERR_BAD_SIZE.
TR_API int WINAPI TR_SizeBitmap(BitmapHandle* bitmap, int width, int height);

typedef struct ResizeState ResizeState;

// Prepares to resize an image one row at a time. All four sizes are at least 1. Free *state with
// TR_StopResize.
TR_API int WINAPI TR_StartResize(int source_width, int source_height, int target_width, int target_height,
                                 ResizeState** state);

// Stretches source row number `row` in place; the buffer must hold the longer of the two rows. *width
// receives the target width and *repeat how many times to emit the row (0: drop it). The scale is kept in
// 256ths, so the repeats of all rows may add up to slightly more or less than the target height.
TR_API int WINAPI TR_Resize(void* buffer, int row, int bpp, int* width, int* repeat,
                            const ResizeState* state);

// Frees the state. NULL is accepted.
TR_API int WINAPI TR_StopResize(ResizeState* state);

#endif
