// Identifying, loading and saving files of any format. Include <truv.h>, not this file.
//
// Besides the codes of their own, the functions that read a file return ERR_OPEN; ERR_UNKNOWN_FORMAT for a
// file or variant that they cannot decode; and ERR_READ when the pixels end early, after delivering the
// rows that were whole. Those that write one return ERR_CREATE, ERR_SEEK and ERR_WRITE and, before they
// create it, ERR_NOT_ALLOCATED for a NULL bitmap or one without storage that no SaveRowCallback stands in
// for, and ERR_BAD_BPP or ERR_BAD_SIZE for an image that the format cannot hold. A NULL name counts as a
// file that cannot be opened or created.

#ifndef TRUV_FILES_H
#define TRUV_FILES_H

// ---- Format codes, with the depths that can be saved ----

#define FMT_PCX 1         // PCX, and DCX when a page is appended: 1, 4, 8, 24
#define FMT_GIF 2         // 8
#define FMT_TIFF 3        // any TIFF without JPEG; saved uncompressed: 1, 4, 8, 16, 24
#define FMT_TGA 4         // Targa: 8, 16, 24, 32
#define FMT_CMP 5         // Truv's own compressed format: 8 (grey), 24
#define FMT_BMP 6         // Windows bitmap: 1, 4, 8, 24
#define FMT_JFIF 10       // JPEG, saved with colour at full resolution: 8 (grey), 24
#define FMT_TIFF_JPEG 11  // JPEG in TIFF, likewise: 24
#define FMT_BMP_OS2 14    // OS/2 1.x bitmap: 1, 4, 8, 24
#define FMT_WMF 15        // Windows metafile: 8, 24
#define FMT_EPS 16        // Encapsulated PostScript: 8 (grey)
#define FMT_CALS 50       // CALS raster, type 1: 1
#define FMT_MAC 51        // MacPaint, always 576 x 720: 1
#define FMT_IMG 52        // GEM IMG: 1
#define FMT_MSP 53        // Microsoft Paint: 1
#define FMT_WPG 54        // WPG raster: 1, 4, 8
#define FMT_RAS 55        // Sun raster: 1, 4, 8, 24, 32
#define FMT_PCT 56        // Macintosh PICT: 1, 4, 8, 24
#define FMT_FAX_G3_1D 66  // a headerless T.4 one-dimensional stream: 1
#define FMT_FAX_G3_2D 67  // a headerless T.4 two-dimensional stream: 1
#define FMT_FAX_G4 68     // a headerless T.6 stream: 1
#define FMT_WFX_G3 69     // WFX fax file, T.4: 1
#define FMT_WFX_G4 70     // WFX fax file, T.6: 1
#define FMT_ICA_G3_1D 71  // MO:DCA/IOCA, T.4 one-dimensional: 1
#define FMT_ICA_G3_2D 72  // MO:DCA/IOCA, T.4 two-dimensional: 1
#define FMT_ICA_G4 73     // MO:DCA/IOCA, T.6: 1
#define FMT_BMP_OS2_2 74  // OS/2 2.x bitmap, and the later Windows headers: 1, 4, 8, 24
#define FMT_PNG 75        // 1, 4, 8, 24
#define FMT_PSD 76        // Photoshop: 1, 8, 24

// For saving only. Such a file is identified as FMT_TIFF, FMT_CMP, FMT_JFIF or FMT_TIFF_JPEG.
#define FMT_TIFF_LZW 17   // 1, 4, 8, 16, 24
#define FMT_CMP_ALIAS 20  // the same as FMT_CMP
#define FMT_JFIF_2X2 21   // colour at half the resolution both ways
#define FMT_TIFF_JPEG_2X2 22
#define FMT_JFIF_2X1 23  // colour at half the resolution across
#define FMT_TIFF_JPEG_2X1 24
#define FMT_TIFF_CCITT 25  // Modified Huffman: 1
#define FMT_CMP_1BIT 26    // Truv's own 1-bit format; `quality` is the coding mode: 1
#define FMT_TIFF_G3_1D 27  // T.4 one-dimensional: 1
#define FMT_TIFF_G3_2D 28  // T.4 two-dimensional: 1
#define FMT_TIFF_G4 29     // T.6: 1

// Never saved by TR_SaveFile.
#define FMT_LOSSLESS_STREAM 30  // identified only; TR_DecompressData reads it
#define FMT_PCD 57              // Photo CD
#define FMT_EPS_TIFF 63         // a DOS EPS file, whose TIFF preview is read

// ---- Identifying ----

typedef struct FileInfoRecord {
  BYTE Format;         // FMT_ code
  char ShortName[15];  // the file's name without its folder, cut to 8.3
  int Width;
  int Height;
  int BitsPerPixel;      // the depth that a load delivers unless told otherwise
  int SizeDisk;          // the file's length
  int SizeMem;           // Width x Height x BitsPerPixel / 8, at most 2^31 - 1
  char Compression[20];  // "None", "LZW", "Run Length" and so on
  int ViewPerspective;   // VIEW_ code of the file's row order
  int Order;             // ORDER_ code of the file's colours, or ORDER_ANY
  int PageNumber;        // the page described: FileOptions.PageNumber, or the last one if that is beyond it
  int XResolution;       // dots per inch; 0 when not stated
  int YResolution;
  int Extra1;      // TIFF: GrayResponseUnit; FMT_CMP: the third word of the trailer
  int Extra2;      // FMT_CMP: the fourth
  int HeaderSize;  // bytes of header and colour table, where known
} FileInfoRecord;

// Tells what a file is by its contents, not its name. ERR_READ for an empty file. After a failure the
// record means nothing.
TR_API int WINAPI TR_FileInfo(const char* name, FileInfoRecord* info);

// ---- Loading ----

#define LOAD_ALLOCATE 0x1       // give the bitmap storage
#define LOAD_STORE 0x2          // put the rows into that storage
#define LOAD_FIXED_PALETTE 0x4  // up to 8 bits, dither to the fixed palette even if the file's would fit
#define LOAD_GIF_WHOLE 0x8      // deliver an interlaced GIF top to bottom, at the cost of holding all of it

// Loads a file of any format. `bitmap` holds no storage; it is described afresh, and freed if the load
// fails once the file has been identified. Without LOAD_ALLOCATE, though, a load that fails after the
// callback has had rows (it stopped the load, or the file ended early) leaves the bitmap its palette, so that
// those rows can still be shown in their colours. Free it with TR_FreeBitmap even without LOAD_ALLOCATE,
// since it may have a palette.
//
// `bpp` is a depth, or 0 for the file's. Going down to 8 bits or fewer dithers to the fixed palette, by the
// default method. `order` is an ORDER_ code. `callback`, which may be NULL, receives the rows in stored
// order (see ViewPerspective and BMF_INTERLACED), so an image can be streamed without ever being held.
// The status callback hears nothing of a load.
TR_API int WINAPI TR_LoadFile(const char* name, BitmapHandle* bitmap, int bpp, int order, UINT flags,
                              LoadRowCallback callback, void* user);

// TR_LoadFile with LOAD_ALLOCATE and LOAD_STORE.
TR_API int WINAPI TR_LoadBitmap(const char* name, BitmapHandle* bitmap, int bpp, int order);

// ---- Saving ----

// Up to 8 bits, a file gets the fixed palette, with dithering, unless SVF_OPTIMIZED_PALETTE alone is given:
// that keeps the bitmap's own colours or, at another depth, chooses the best ones.
#define SVF_FIXED_PALETTE 0x1
#define SVF_OPTIMIZED_PALETTE 0x2
#define SVF_APPEND_PAGE 0x4  // add a page to a TIFF, PCX/DCX or WFX file, which is created if need be

// Fills `buffer` with stored row `row`, bitmap->BytesPerLine bytes in the bitmap's own pixel format.
// `count` is always 1. Rows are asked for in the order in which the format stores them.
typedef int(WINAPI* SaveRowCallback)(BitmapHandle* bitmap, void* buffer, int row, int count, void* user);

// Saves a bitmap in an FMT_ format, at `bpp` bits or, for 0, at its own depth. `quality` counts for JPEG and
// Truv's own formats only.
//
// At 8 bits or fewer, unless SVF_OPTIMIZED_PALETTE is given alone, the picture is dithered to the fixed
// palette even at the bitmap's own depth, so that a bitmap with colours of its own loses them: `flags` of 0
// do this too, with a callback or without. TR_SaveBitmap gives SVF_OPTIMIZED_PALETTE at the bitmap's depth.
//
// Without a callback, a converted copy is made if need be, which reports progress; a bitmap that needs none
// ends released, even if you had accessed it. With a callback the bitmap is only a description, the rows are
// converted one by one, and fewer colours always mean the fixed palette. A format without a writer is
// ERR_NOT_SUPPORTED, but only after the copy, whose own failure or stop comes first.
//
// A save that fails or is stopped, through the library's own file functions (all five defaults, see
// TR_RedirectIO), leaves the file as it was before the call, or no file where there was none. A new file is
// written beside the old one, as TVnnnn.TMP in the same folder, and takes its place only once it is whole, so
// the folder must let a file be made in it, and its path must leave room for that name within the 127
// characters of OpenFile: otherwise, and for an old file that may not be written, the result is ERR_CREATE
// and nothing changes. The new file has the attributes of a new file. An appended page is written into the
// file itself; a failure puts back the bytes that it wrote over and cuts the file to its old length.
//
// Through your own file functions a save that fails or is stopped leaves what it wrote: a new file is
// incomplete (a GIF ends well-formed, with the rows written). A failed append to a TIFF, DCX or WFX file
// leaves the earlier pages and the page table or links as they were, but followed by what was written of the
// new page, where a reader that looks for a last PCX page's 256 colours at the end of the file, as Truv
// does, no longer finds them.
TR_API int WINAPI TR_SaveFile(const char* name, BitmapHandle* bitmap, int format, int bpp, int quality,
                              UINT flags, SaveRowCallback callback, void* user);

// TR_SaveFile with SVF_OPTIMIZED_PALETTE, or with SVF_FIXED_PALETTE when changing the depth to 1 or 4 bits.
TR_API int WINAPI TR_SaveBitmap(const char* name, BitmapHandle* bitmap, int format, int bpp, int quality);

// ---- Converting ----

// Both load `source`, resize it if neither `width` nor `height` is 0, and save it as TR_SaveBitmap does.
// Mind the order of the arguments. Given no size, TR_ConvertFile streams a 24-bit TIFF, Targa or BMP file
// into a JPEG-based format without holding the image (but no bottom-up one into JFIF), and then takes no
// notice of `bpp`.
TR_API int WINAPI TR_ConvertFile(const char* source, const char* target, int format, int bpp, int quality,
                                 int width, int height);
TR_API int WINAPI TR_FileConvert(const char* source, const char* target, int format, int width, int height,
                                 int bpp, int quality);

// ---- Files in memory, and inside other files ----
//
// These put file functions of their own in force for the length of the call, so a callback must not ask the
// library to open any other file.

// TR_FileInfo, TR_LoadFile and TR_LoadBitmap of the `size` bytes at `data`.
TR_API int WINAPI TR_FileInfoMemory(const void* data, FileInfoRecord* info, LONG size);
TR_API int WINAPI TR_LoadMemory(const void* data, BitmapHandle* bitmap, int bpp, int order, UINT flags,
                                LoadRowCallback callback, void* user, LONG size);
TR_API int WINAPI TR_LoadBitmapMemory(const void* data, BitmapHandle* bitmap, int bpp, int order, LONG size);

// TR_SaveBitmap into a new moveable, unlocked block of *size bytes, which you free with GlobalFree. After a
// failure *block is NULL and *size is 0.
TR_API int WINAPI TR_SaveBitmapMemory(HGLOBAL* block, BitmapHandle* bitmap, int format, int bpp, int quality,
                                      LONG* size);

// TR_LoadFile of the `size` bytes from `offset` on, and TR_SaveFile from `offset` on, in a file that you
// opened with OpenFile or _lopen. It stays open. *written, if asked for, receives the image's length. A save
// that fails leaves what it wrote from `offset` on, over what was there, and *written then tells how far that
// reaches; the rest of the file stays as it was.
TR_API int WINAPI TR_LoadFileOffset(HFILE file, LONG offset, LONG size, BitmapHandle* bitmap, int bpp,
                                    int order, UINT flags, LoadRowCallback callback, void* user);
TR_API int WINAPI TR_SaveFileOffset(HFILE file, LONG offset, LONG* written, BitmapHandle* bitmap, int format,
                                    int bpp, int quality, UINT flags, SaveRowCallback callback, void* user);

#endif
