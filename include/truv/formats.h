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
// Before the first row the bitmap is made to describe the rows, palette included, so free it afterwards. A
// bitmap without storage loses that palette again if the load fails before the callback has had a row.
// It may have storage for the callback to fill, if it was made in memory and has room for rows of `bpp`
// bits. A NULL name is ERR_NO_FILE_NAME for BMP, PCX, GIF, Targa and TIFF, and otherwise ERR_OPEN. A NULL
// callback is ERR_INVALID_PARAMETER.
//
// TR_LoadXXXBitmap loads the file at its own size and depth into a bitmap that holds no storage yet.
//
// TR_SaveXXXBitmap saves at `bpp` bits, 0 meaning the bitmap's own depth: with the fixed palette when that
// is 1, otherwise with SVF_OPTIMIZED_PALETTE, which keeps the colours of a bitmap saved at its own depth.
// Exceptions are noted.
//
// A file is read at whatever size it states, as long as the image comes to at most 2 GB. A writer refuses a
// picture wider or higher than its format's fields can say with ERR_BAD_SIZE, before it creates the file:
// beyond 65,535 pixels, unless a format's notes give another limit. JPEG has those of TR_CompressBitmap.

#ifndef TRUV_FORMATS_H
#define TRUV_FORMATS_H

// ---- BMP ----
// Reads 1, 4, 8 and 24 bits, plain or run-length coded, and the first image of an OS/2 bitmap array; not
// top-down files or bit fields. Pixels that begin before the whole colour table can have, but after its first
// entry, leave the table the entries that fit before them, and black for the rest; pixels that begin any
// sooner are ERR_UNKNOWN_FORMAT. An OS/2 1.x file is saved up to 65,535 pixels each way, the others at any
// size. `type` is 1 for FMT_BMP, 2 for FMT_BMP_OS2, or else a format code.
TR_API int WINAPI TR_LoadBMPFile(const char* name, BitmapHandle* bitmap, LoadRowCallback callback, int bpp,
                                 void* user);
TR_API int WINAPI TR_LoadBMPBitmap(const char* name, BitmapHandle* bitmap);
TR_API int WINAPI TR_SaveBMPBitmap(const char* name, BitmapHandle* bitmap, int bpp, int type);

// ---- PCX and DCX ----
// Reads 1, 4 (packed or in four planes), 8 and 24 bits; 2-bit (CGA) files and files of three 1-bit planes
// are ERR_UNKNOWN_FORMAT. Saves up to 65,536 pixels each way, in rows of up to 65,534 bytes a plane, which
// is 65,534 pixels across at 8 and 24 bits. Appending a page turns a PCX file into a DCX file,
// of up to 1,023 pages, and starts a DCX file whose table lists none afresh. TR_LoadPCXFile frees the bitmap,
// storage and all, when the file fails it after its header, though not when the callback stops it, nor the
// palette of a bitmap without storage once the callback has had rows.
// TR_LoadPCXBitmap gives ERR_NO_MEMORY instead of using disk storage.
TR_API int WINAPI TR_LoadPCXFile(const char* name, BitmapHandle* bitmap, LoadRowCallback callback, int bpp,
                                 void* user);
TR_API int WINAPI TR_LoadPCXBitmap(const char* name, BitmapHandle* bitmap);
TR_API int WINAPI TR_SavePCXBitmap(const char* name, BitmapHandle* bitmap, int bpp);

// ---- Encapsulated PostScript ----
// The PostScript is not run. A file is read if one statement or procedure holds an `image` or `colorimage`
// operator with all its operands, and the samples follow in hexadecimal, top row first: grey at 1, 4 or 8
// bits, RGB, or CMYK, whose four bytes arrive unconverted as 32-bit pixels. Of a DOS EPS file (FMT_EPS_TIFF)
// the TIFF preview is read instead. A file of either kind is at least 30 bytes long. Saves grey levels, 1.25
// points to the pixel, at any size; `bpp` must come to 8.
TR_API int WINAPI TR_LoadEPSFile(const char* name, BitmapHandle* bitmap, LoadRowCallback callback, int bpp,
                                 void* user);
TR_API int WINAPI TR_LoadEPSBitmap(const char* name, BitmapHandle* bitmap);
TR_API int WINAPI TR_SaveEPSBitmap(const char* name, BitmapHandle* bitmap, int bpp);

// ---- Windows metafiles ----
// GDI plays the file, without its escape records, on a white bitmap of 24 bits, VIEW_BOTTOM_UP and ORDER_BGR.
// A placeable metafile is fitted to the screen. A standard one gets the size of its last window extent, with
// the width rounded up to a multiple of 4, and is fitted only if a side exceeds 2,000. The screen is
// `screen_width` x `screen_height` pixels or, if either is 0 and for TR_LoadFile, the real one.
// ERR_BAD_SIZE for a file that states no size, ERR_READ for one shorter than it says, and ERR_NOT_SUPPORTED
// under Win32s.
TR_API int WINAPI TR_LoadWMFBitmap(const char* name, BitmapHandle* bitmap, int screen_width,
                                   int screen_height);

// Saves a standard metafile of one DIB, up to 32,767 pixels each way, with SVF_OPTIMIZED_PALETTE always.
TR_API int WINAPI TR_SaveWMFBitmap(const char* name, BitmapHandle* bitmap, int bpp);

// ---- Photo CD ----
// Is read by the Photo CD access library pcdlib32.dll, if that lies beside the program or this library, or in
// the system or Windows folder, when this library is loaded. Without it such files are not identified, and
// TR_LoadPCDFile and TR_GetPCDResolution return 0, as does a load that it breaks off. It opens files by
// itself: TR_RedirectIO does not reach it, and it cannot read from memory or from an offset. To
// TR_LoadPCDFile, a NULL name or a missing file is ERR_UNKNOWN_FORMAT.
TR_API int WINAPI TR_LoadPCDFile(const char* name, BitmapHandle* bitmap, LoadRowCallback callback, int bpp,
                                 void* user);
TR_API int WINAPI TR_LoadPCDBitmap(const char* name, BitmapHandle* bitmap);

// Chooses the size at which files are identified and loaded from now on, if they offer it: 96 x 64 doubled
// `step` times, 0 to 5. Until then the access library chooses.
TR_API int WINAPI TR_SetPCDResolution(int step);

// Sets each of offered[0] to offered[5] to whether the file has that step. ERR_READ if it cannot be opened
// or has none.
TR_API int WINAPI TR_GetPCDResolution(const char* name, int* offered);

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
// memory inside the decoder, are ERR_UNKNOWN_FORMAT. Up to 8 bits, a saved file has a palette. Any size is
// saved.

// ---- Photoshop ----
// Has no functions of its own. Reads the merged image of bitmap, grey, indexed and three-channel RGB files
// of up to 8 bits a channel. Saving asks a SaveRowCallback for every row once per channel, and takes any
// number of rows of up to 65,023 bytes a channel. Here, as in Sun raster, WPG, Microsoft Paint, GEM IMG and
// MacPaint files, a load ends with 0 at a row whose run-length records do not end with it.

// ---- Sun raster ----
// Reads 1, 4, 8, 24 and 32 bits, plain or coded in runs that stay within a row; saves plain, up to 65,535
// pixels each way, with a colour map up to 8 bits. Sun defined no 4-bit raster, and other programs do not
// read the ones saved here. Without a map the pixels are greys, 0 for black, except at 1 bit, where 1 is
// black. A 32-bit pixel has its spare byte last. At 24 and 32 bits a colour map does not change the pixels:
// it becomes the bitmap's palette (ColorsUsed colours in Palette), which TR_LoadFile keeps if the depth
// stays. InfoHeader.biClrUsed stays 0 all the same: the pixels need no colours, and to a reader of DIBs a
// count there would say that colours come before them.
TR_API int WINAPI TR_LoadRASFile(const char* name, BitmapHandle* bitmap, LoadRowCallback callback, int bpp,
                                 void* user);
TR_API int WINAPI TR_LoadRASBitmap(const char* name, BitmapHandle* bitmap);
TR_API int WINAPI TR_SaveRASBitmap(const char* name, BitmapHandle* bitmap, int bpp);

// ---- PICT ----
// Reads a version 2 picture that is one packed pixel map of 1, 4, 8, 24 or 32 bits, as large as its frame;
// nothing is drawn. Saves up to 32,767 pixels each way, but at 24 bits up to 8,191 across. Like QuickDraw, it
// stores an indexed row of fewer than 8 bytes as it is, and reads such rows packed too.
TR_API int WINAPI TR_LoadPCTFile(const char* name, BitmapHandle* bitmap, LoadRowCallback callback, int bpp,
                                 void* user);
TR_API int WINAPI TR_LoadPCTBitmap(const char* name, BitmapHandle* bitmap);
TR_API int WINAPI TR_SavePCTBitmap(const char* name, BitmapHandle* bitmap, int bpp);

// ---- WPG ----
// Reads the first bitmap of a version 1 file, at 1 (always black and white), 4 or 8 bits.
TR_API int WINAPI TR_LoadWPGFile(const char* name, BitmapHandle* bitmap, LoadRowCallback callback, int bpp,
                                 void* user);
TR_API int WINAPI TR_LoadWPGBitmap(const char* name, BitmapHandle* bitmap);
TR_API int WINAPI TR_SaveWPGBitmap(const char* name, BitmapHandle* bitmap, int bpp);

// ---- Microsoft Paint ----
// Black and white. Reads both versions, and saves version 2 at 1 bit.
TR_API int WINAPI TR_LoadMSPFile(const char* name, BitmapHandle* bitmap, LoadRowCallback callback, int bpp,
                                 void* user);
TR_API int WINAPI TR_LoadMSPBitmap(const char* name, BitmapHandle* bitmap);
TR_API int WINAPI TR_SaveMSPBitmap(const char* name, BitmapHandle* bitmap);

// ---- GEM IMG ----
// Reads one plane, 0 for black, or four planes in a palette of their own, from files of 20 bytes or more.
// Saves at 1 bit.
TR_API int WINAPI TR_LoadIMGFile(const char* name, BitmapHandle* bitmap, LoadRowCallback callback, int bpp,
                                 void* user);
TR_API int WINAPI TR_LoadIMGBitmap(const char* name, BitmapHandle* bitmap);
TR_API int WINAPI TR_SaveIMGBitmap(const char* name, BitmapHandle* bitmap);

// ---- MacPaint ----
// Black and white, 576 x 720. Reads files with or without a MacBinary header, and saves at 1 bit with one,
// which names the file by the part of its path after the last '\', '/' or ':', cut to 63 characters. A
// bitmap of another size is saved stretched; with a SaveRowCallback it is ERR_BAD_SIZE.
TR_API int WINAPI TR_LoadMACFile(const char* name, BitmapHandle* bitmap, LoadRowCallback callback, int bpp,
                                 void* user);
TR_API int WINAPI TR_LoadMACBitmap(const char* name, BitmapHandle* bitmap);
TR_API int WINAPI TR_SaveMACBitmap(const char* name, BitmapHandle* bitmap);

// ---- Targa ----
// Reads colour-mapped, grey and true-colour files, plain or run-length coded; grey with alpha is
// ERR_UNSUPPORTED_TYPE. The indexes of a colour-mapped file without a map are shown as greys. Having no
// signature, a file is identified only up to a width of 64,000, 32,000, 20,000 or 16,000 pixels at 8, 16, 24
// or 32 bits. Memory that cannot be had, for the smallest read buffer too, is ERR_NO_MEMORY. Saves with
// SVF_OPTIMIZED_PALETTE always.
TR_API int WINAPI TR_LoadTGAFile(const char* name, BitmapHandle* bitmap, LoadRowCallback callback, int bpp,
                                 void* user);
TR_API int WINAPI TR_LoadTGABitmap(const char* name, BitmapHandle* bitmap);
TR_API int WINAPI TR_SaveTGABitmap(const char* name, BitmapHandle* bitmap, int bpp);

// ---- TIFF ----
// Reads the page that FileOptions.PageNumber names, in either byte order and fill order: 1, 4 and 8 bits,
// grey or with a colour map; 5-5-5 colour of two bytes a pixel, stated as three samples of 5 bits or as one
// of 16; RGB, with or without a fourth byte; CMYK, which arrives as 32-bit RGB; and uncompressed 12-bit grey
// of two bytes a pixel, which arrives at 8 bits. The strips may be uncompressed, PackBits, LZW, Modified
// Huffman, T.4 or T.6; any other coding, JPEG included, is ERR_UNSUPPORTED_COMPRESSION. Tiles, compressed
// planes, other depths and other colour spaces are ERR_UNKNOWN_FORMAT. In LZW strips the horizontal
// predictor is undone at 8 bits, on 5-5-5 colour and on pixels of three or four bytes, RGB with a fourth
// byte as well as CMYK; at 1 and 4 bits it is not looked at. TR_LoadTIFBitmap gives ORDER_BGR.
// Once an LZW strip fills its table of 12-bit codes, its codes are read on at 12 bits, as TIFF 6.0 has them,
// unless only a reading at 13 bits, as earlier versions of this library wrote them, ends with an end code
// just where the strip's rows do. Both readings take in the bytes that the decoding reads, which for a page
// of a single strip go on past its stated size to the end of the file. 5-5-5 colour packed into 15 bits is
// refused where the first strip's own bytes show it: those before the next part of the file, no more than
// its stated size when uncompressed, or as far as the end code of its LZW codes.
TR_API int WINAPI TR_LoadTIFFile(const char* name, BitmapHandle* bitmap, LoadRowCallback callback, int bpp,
                                 void* user);
TR_API int WINAPI TR_LoadTIFBitmap(const char* name, BitmapHandle* bitmap);

// `compression` is 0 for none, 1 LZW, 2 Modified Huffman, 3 two-dimensional T.4, 4 one-dimensional T.4 or 5
// T.6; the last four take 1 bit only. TR_SaveMultiTIFBitmap always appends a page, TR_SaveTIFBitmap when
// FileOptions.PageNumber is 2 or more. A page holds up to 65,535 pixels each way. A file that is not a
// little-endian TIFF cannot be appended to: it is left unchanged, with ERR_UNKNOWN_FORMAT. After any failure
// the earlier pages are as they were. A colour map holds each 8-bit level x as x * 257, full intensity being
// 65,535; the reader takes a map's high byte, so that files of earlier versions, which held x * 256, show the
// same colours. An LZW strip has codes of up to 12 bits and ends with its end code at the width that a reader
// reaches with the string it adds after the last code (earlier versions wrote it one bit narrower where that
// string needs a wider code).
TR_API int WINAPI TR_SaveTIFBitmap(const char* name, BitmapHandle* bitmap, int bpp, int compression);
TR_API int WINAPI TR_SaveMultiTIFBitmap(const char* name, BitmapHandle* bitmap, int bpp, int compression);

// TR_SaveFile at 1 bit with SVF_OPTIMIZED_PALETTE, in any FMT_ format that holds that depth.
TR_API int WINAPI TR_CompressBitmap1Bit(BitmapHandle* bitmap, const char* name, int format);

// ---- Comments ----
// Ten texts, one to a slot, that go into every TIFF page saved while they are set. A text's count includes
// its terminating NUL. These functions return a count, or ERR_INVALID_PARAMETER for an unknown slot.

#define CMT_ARTIST 0
#define CMT_COPYRIGHT 1
#define CMT_DATETIME 2
#define CMT_DESCRIPTION 3
#define CMT_HOSTCOMPUTER 4
#define CMT_MAKE 5
#define CMT_MODEL 6
#define CMT_DOCUMENTNAME 7
#define CMT_PAGENAME 8
#define CMT_SOFTWARE 9

// Keeps a copy of `count` bytes, or empties the slot if `text` is NULL. Returns `count`. After ERR_NO_MEMORY
// the slot is empty. Other programs misread a text whose count is 4 or less, which is stored like a longer
// one.
TR_API int WINAPI TR_SetComment(UINT slot, const char* text, UINT count);

// Both return the count of the whole text, 0 if there is none, and put as much of it as fits, with a NUL,
// into the `size` bytes of `buffer`, which may be NULL. TR_ReadFileComment looks at the page of a file that
// FileOptions.PageNumber names, counting along the links between pages, round and round a chain that loops;
// a link into the header ends the chain, and one that leads out of the file is ERR_SEEK or ERR_READ. A file
// that is not FMT_TIFF has no comments. It may also return ERR_OPEN.
TR_API int WINAPI TR_GetComment(UINT slot, char* buffer, UINT size);
TR_API int WINAPI TR_ReadFileComment(const char* name, UINT slot, char* buffer, UINT size);

#endif
