// The functions of single formats. TR_LoadFile and TR_SaveFile reach every format without them.
// Include <truv.h>, not this file.
//
// Most formats have these three:
//
// TR_LoadXXXFile streams the rows to `callback`, one at a time in the file's order, at `bpp` bits (1, 4, 8,
// 16, 24 or 32, else ERR_BAD_BPP). It stores nothing. What you put into `bitmap` beforehand is a request:
//   - Width and Height, if neither is 0: the size to stretch the picture to;
//   - Order, unless it is ORDER_ANY: the colour order;
//   - BMF_FIXED_PALETTE: dither to the fixed palette, as is done anyway on going down to 8 bits or fewer.
// Before the first row the bitmap is made to describe the rows, palette included, so free it afterwards.
// It may have storage for the callback to fill, if it was made in memory and has room for rows of `bpp`
// bits. A NULL name is ERR_NO_FILE_NAME or ERR_OPEN.
//
// TR_LoadXXXBitmap loads the file at its own size and depth into a bitmap that holds no storage yet.
//
// TR_SaveXXXBitmap saves at `bpp` bits: with the fixed palette when that is 1 or 0 (the bitmap's depth),
// otherwise with SVF_OPTIMIZED_PALETTE. Exceptions are noted.

#ifndef TRUV_FORMATS_H
#define TRUV_FORMATS_H

// ---- BMP ----
// Reads 1, 4, 8 and 24 bits, plain or run-length coded, and the first image of an OS/2 bitmap array; not
// top-down files or bit fields. `type` is 1 for FMT_BMP, 2 for FMT_BMP_OS2, or else a format code.
TR_API int WINAPI TR_LoadBMPFile(const char* name, BitmapHandle* bitmap, LoadRowCallback callback, int bpp,
                                 void* user);
TR_API int WINAPI TR_LoadBMPBitmap(const char* name, BitmapHandle* bitmap);
TR_API int WINAPI TR_SaveBMPBitmap(const char* name, BitmapHandle* bitmap, int bpp, int type);

// ---- PCX and DCX ----
// Reads 1, 4 (packed or in four planes), 8 and 24 bits. Appending a page turns a PCX file into a DCX file,
// of up to 1,023 pages. TR_LoadPCXBitmap gives ERR_NO_MEMORY instead of using disk storage.
TR_API int WINAPI TR_LoadPCXFile(const char* name, BitmapHandle* bitmap, LoadRowCallback callback, int bpp,
                                 void* user);
TR_API int WINAPI TR_LoadPCXBitmap(const char* name, BitmapHandle* bitmap);
TR_API int WINAPI TR_SavePCXBitmap(const char* name, BitmapHandle* bitmap, int bpp);

// ---- GIF ----
// Reads the first image, at 1, 4 or 8 bits by the size of its colour table. Unless they are resized, the
// rows of an interlaced one arrive pass by pass with BMF_INTERLACED set (0, 8, ...; 4, 12, ...; 2, 6, ...;
// 1, 3, ...), and the callback may then also answer 2 to go on. Saves with SVF_OPTIMIZED_PALETTE always.
TR_API int WINAPI TR_LoadGIFFile(const char* name, BitmapHandle* bitmap, LoadRowCallback callback, int bpp,
                                 void* user);
TR_API int WINAPI TR_LoadGIFBitmap(const char* name, BitmapHandle* bitmap);
TR_API int WINAPI TR_SaveGIFBitmap(const char* name, BitmapHandle* bitmap, int bpp);

// ---- PNG ----
// Has no functions of its own. Reads every colour type, interlaced or not: 2-bit samples are widened and
// 16-bit ones cut to 8 bits, and a file with an alpha channel gives 32 bits, alpha in the fourth byte.
// Transparent colours, gamma and the other ancillary chunks are passed over. Damaged data, and a lack of
// memory inside the decoder, are ERR_UNKNOWN_FORMAT. Up to 8 bits, a saved file has a palette.

// ---- Targa ----
// Reads colour-mapped, grey and true-colour files, plain or run-length coded; grey with alpha is
// ERR_UNSUPPORTED_TYPE. Having no signature, a file is identified only up to a width of 64,000, 32,000,
// 20,000 or 16,000 pixels at 8, 16, 24 or 32 bits. Saves with SVF_OPTIMIZED_PALETTE always.
TR_API int WINAPI TR_LoadTGAFile(const char* name, BitmapHandle* bitmap, LoadRowCallback callback, int bpp,
                                 void* user);
TR_API int WINAPI TR_LoadTGABitmap(const char* name, BitmapHandle* bitmap);
TR_API int WINAPI TR_SaveTGABitmap(const char* name, BitmapHandle* bitmap, int bpp);

#endif
