// The baseline JPEG codec and its three kinds of file: the library's own (FMT_CMP), JFIF, and JPEG in TIFF.
// Include <truv.h>, not this file.
//
// TR_LoadFile and TR_SaveFile handle these files too. The functions here add compression from a stream of
// rows, stamps (thumbnails), and conversion from file to file. The codec does one thing at a time: to start
// it during a compression, or from one of its callbacks, gives ERR_CODEC_BUSY. A compression from a stream
// of rows lasts from TR_StartCompressBuffer until TR_EndCompressBuffer, also after its last row or a failure.
//
// It reads sequential 8-bit Huffman-coded JPEG in one scan, grey or YCbCr, sampled 1x1, 2x1, 2x2, 4x1 or
// 1x2 (else ERR_CODEC_SAMPLING). Progressive, arithmetic-coded, RGB and CMYK files are ERR_UNKNOWN_FORMAT.
// JPEG in TIFF has a layout of the library's own, which other programs neither read nor write.

#ifndef TRUV_CODEC_H
#define TRUV_CODEC_H

// ---- Types and quality ----

// What a compression makes; any other type is ERR_UNKNOWN_FORMAT. 2X1 keeps one colour sample for two
// pixels across, 2X2 one for two across and two down.
#define CMP_OWN 0  // the quality chooses the sampling
#define CMP_JFIF_1X1 1
#define CMP_TIFJ_1X1 2
#define CMP_JFIF_2X2 3
#define CMP_TIFJ_2X2 4
#define CMP_JFIF_2X1 5
#define CMP_TIFJ_2X1 6

// A lower `quality` is a better picture and a larger file. For JFIF and TIFF it is 2..255, and scales the
// tables of the JPEG standard by quality / 50: 25 is what most other programs call 75. For CMP_OWN it is:
//
//   0..7      scale (quality + 6) / 50, sampled 1x1
//   8..48     the same, 2x1
//   49..94    the same, 2x2
//   95..100   the same, 2x1
//   101..255  scale quality / 100, 2x1, half height
//
// or a preset. Anything else is ERR_BAD_QUALITY. At half height every second row of a colour image is left
// out and later interpolated; an odd height loses its last row.
#define QF_PRESET_1 (-1)  // scale 5 / 50, 1x1
#define QF_PRESET_2 (-2)  // 5, 2x1
#define QF_PRESET_3 (-3)  // 15, 2x1
#define QF_PRESET_4 (-4)  // 30, 2x1
#define QF_PRESET_5 (-5)  // 45, 2x2
#define QF_PRESET_6 (-6)  // 90, 2x2
#define QF_PRESET_7 (-7)  // 55, 2x1, half height
#define QF_PRESET_8 (-8)  // 93, 2x1, half height
#define QF_PRESET_9 (-9)  // the same

// ---- Settings; each holds until it is set again ----

// Quantises every component by the low bytes of these 64 values, in zig-zag order, whatever the quality; a
// zero among them makes each compression ERR_CODEC_QUANT_TABLE. A CMP_OWN file does not store its table, so
// the same one must be in force to read it. NULL goes back to the standard tables. Returns its argument.
TR_API const int* WINAPI TR_LoadCustomQTable(const int* table);

// Makes TR_DecompressFile hand over up to `count` (1 or more) rows at a time, in place of the 8 or 16 that
// it decodes together. TR_LoadFile sets this too. Returns `count`.
TR_API int WINAPI TR_SetCallbackLine(int count);

// Whether a grey file decoded to 8 bits is dithered to the fixed palette (nonzero), or gets the 256 greys
// (0, as at first).
TR_API int WINAPI TR_SetGrayFixedPalette(int fixed);

// ---- Compressing a stream of rows ----

// Receives the next `count` bytes of the file in the output buffer, which is full except at the end.
typedef int(WINAPI* CompressOutputCallback)(BitmapHandle* bitmap, void* buffer, UINT count, void* user);

// Starts a compression. `bitmap` describes the rows and needs no storage; it and `output`, of 1..65535
// bytes, must last until TR_EndCompressBuffer. Rows have 16, 24 or 32 bits, or with BMF_GRAY_PALETTE one
// grey level to the byte; for any other 8-bit bitmap you supply 24-bit rows. `input_bytes` is the size of
// each buffer to come: a multiple of 8 rows, or for CMP_OWN at 2x2 or half height of 16 (ERR_BAD_SIZE).
//
// Rows are stored as they come, and the file notes a bottom-up order unless the bitmap is VIEW_TOP_DOWN.
// Only this library reads that note: other programs show such a JFIF file upside down. A TIFF's
// TileByteCounts stays 0, for "all the rest", since a callback cannot go back.
//
// The checks come in this order: the type and the quality; ERR_BAD_BPP below 8 bits, and the Order; the
// rows of a buffer, and ERR_NO_MEMORY for a NULL `output`; ERR_CODEC_IMAGE for an empty image or a row above
// 65,535 bytes, and ERR_BAD_SIZE above 65,535 rows; then the tables. A quality of 1 is allowed here, and 0
// for JFIF and TIFF is ERR_CODEC_QFACTOR.
TR_API int WINAPI TR_StartCompressBuffer(BitmapHandle* bitmap, CompressOutputCallback callback,
                                         UINT input_bytes, UINT output_bytes, void* output, int type,
                                         int quality, void* user);

// Compresses one buffer of rows, which have no padding; the last buffer may be partly unused. A callback's
// stop value comes back cut to 16 bits. ERR_NO_MEMORY for NULL; ERR_CODEC_NOT_STARTED without a compression,
// and after its last row or a failure.
TR_API int WINAPI TR_CompressBuffer(const void* rows);

// Ends a compression that was started, also after a failure. ERR_CODEC_NOT_FINISHED if rows are owed, or
// there is none; ERR_WRITE if the callback refuses the last bytes of a CMP_OWN file.
TR_API int WINAPI TR_EndCompressBuffer(void);

// ---- Compressing a bitmap ----

// Writes a file, top row first: in grey for a 1-bit bitmap or one with BMF_GRAY_PALETTE, else in colour.
// ERR_BAD_SIZE above 65,535 pixels either way; ERR_CODEC_IMAGE for colour wider than 21,845.
TR_API int WINAPI TR_CompressBitmap(BitmapHandle* bitmap, const char* file, int type, int quality,
                                    int reserved);

// The same with a stamp of 4..255 x 1..255 pixels (else ERR_BAD_SIZE) and 8 or 24 bits. An 8-bit stamp is
// dithered to the fixed palette if `dither` is 1 (ERR_NOT_SUPPORTED from fewer bits), else it has optimised
// colours. JFIF has room for 21,841 pixels of 24 bits or 64,757 of 8 (ERR_BAD_SIZE); TIFF gets no stamp.
TR_API int WINAPI TR_CompressBitmapWithStamp(BitmapHandle* bitmap, const char* file, int type, int quality,
                                             int stamp_width, int stamp_height, int stamp_bpp, int dither);

// Makes `bitmap`, a record that holds no storage, the file's stamp; free it with TR_FreeBitmap. An empty
// stamp leaves the record untouched, and any other is left accessed. ERR_NO_STAMP; ERR_UNKNOWN_FORMAT, also
// if there is no such file.
TR_API int WINAPI TR_GetCompressFileStamp(const char* file, BitmapHandle* bitmap);

// ---- Decompressing ----

typedef LoadRowCallback DecodeRowCallback;

// Decodes a file into rows for the callback, in the order in which the file stores them. `bitmap` gives the
// colour order and the size wanted, which is reached by repeating or dropping pixels; it needs no storage.
// Before the first row it receives the row order, an origin of 0, 0, the resolution, a header for the rows
// and, for 8-bit rows, a palette, which you free with TR_FreeBitmap: it stays when the callback stops the
// decoding or the data end after it has had rows, and goes when the decoding fails before the first. Colour
// dithered to 8 bits changes only the row order, the palette and its flags. A grey file decoded at 8 bits is
// marked BMF_GRAY_PALETTE, also on the fixed palette.
//
// A `bpp` of 24 or 32 gives such rows, and 16 gives 24-bit rows. 8 and 4 give 8-bit rows: grey, or colour
// dithered to the fixed palette (8: ordered, 4: by error diffusion). Rows lie not at BytesPerLine, but at
// their own length rounded up to a multiple of `align`, unless that is 0.
//
// ERR_UNKNOWN_FORMAT, also if there is no such file (at 8 bits: ERR_OPEN); ERR_CODEC_EOF if the data ends
// early, after the rows that were whole; other ERR_CODEC_ codes for unusable headers.
TR_API int WINAPI TR_DecompressFile(const char* file, BitmapHandle* bitmap, DecodeRowCallback callback,
                                    int bpp, void* user, int align);

// The same for a file of `size` bytes in memory.
TR_API int WINAPI TR_DecompressMemory(const void* buffer, BitmapHandle* bitmap, DecodeRowCallback callback,
                                      int bpp, void* user, int align, LONG size);

// Frees `bitmap` if it is allocated, so the record must be initialised or zeroed, and makes it the file's
// picture at 8, 16 or 24 bits, in ORDER_BGR and in memory (else ERR_NO_MEMORY). Free it with TR_FreeBitmap.
TR_API int WINAPI TR_DecompressBitmap(const char* file, BitmapHandle* bitmap, int bpp);

// The same from memory, at 8, 16, 24 or 32 bits and in the bitmap's own Order. Storage of the right size and
// depth is used again. The bitmap is left accessed, with a DisplayRect whose top is Height - 1 and whose
// right is Width - 1. A failure to decode frees it.
TR_API int WINAPI TR_DecompressBitmapMemory(const void* buffer, BitmapHandle* bitmap, int bpp, LONG size);

// ---- From file to file; the target may be the source ----

// Compress a file of 8 bits or more (else ERR_NOT_SUPPORTED) in the order of its rows: see
// TR_StartCompressBuffer about bottom-up files, as most BMP and Targa files are. With `alpha` nonzero, the
// fourth bytes of a 32-bit Targa go, in the same order, to a file named like the target but with the
// extension ".ALF".
TR_API int WINAPI TR_CompressBMP(const char* source, const char* target, int type, int quality, int reserved);
TR_API int WINAPI TR_CompressGIF(const char* source, const char* target, int type, int quality, int reserved);
TR_API int WINAPI TR_CompressPCX(const char* source, const char* target, int type, int quality, int reserved);
TR_API int WINAPI TR_CompressTIF(const char* source, const char* target, int type, int quality, int reserved);
TR_API int WINAPI TR_CompressTGA(const char* source, const char* target, int type, int quality, int reserved,
                                 int alpha);

// Loads a file of any format and calls TR_CompressBitmap. With CMP_OWN, a 1-bit image is saved as
// FMT_CMP_1BIT instead.
TR_API int WINAPI TR_CompressALL(const char* source, const char* target, int type, int quality, int reserved);

// Loads a file of any format and saves it as TR_SaveBitmap does. `code` chooses the format and the depth:
//
//                  1 bit    4    8   16   24   32                       1 bit    4    8   24   32
//   FMT_TGA                      0    1    2    3      FMT_TIFF_CCITT     140
//   FMT_TIFF         130         7   16    8           FMT_TIFF_G3_1D     141
//   FMT_TIFF_LZW     131        30   31   32           FMT_TIFF_G3_2D     142
//   FMT_BMP          132    4    5        24           FMT_TIFF_G4        143
//   FMT_BMP_OS2      133  104  108       124           FMT_CALS           150
//   FMT_BMP_OS2_2    190  191  192       193           FMT_MAC            151
//   FMT_PCX          134  135    9        11           FMT_IMG            152
//   FMT_GIF                     10                     FMT_MSP            153
//   FMT_EPS                     12                     FMT_WPG            160  161  162
//   FMT_WMF           13        14        15           FMT_RAS            170  171  172  173  174
//                                                      FMT_PCT            180  181  182  183
TR_API int WINAPI TR_DecompressALL(const char* source, const char* target, int code);

// Decompress a file of the codec (else ERR_UNKNOWN_FORMAT). `code` is one of the above for the function's
// format: for BMP, of any of the three headers; for TIFF, uncompressed; for neither at 1 bit. These three
// dither colour to the fixed palette by the default method. A TIFF keeps the order of the rows, with
// Orientation 4 if that is bottom-up.
TR_API int WINAPI TR_DecompressBMP(const char* source, const char* target, int code);
TR_API int WINAPI TR_DecompressTGA(const char* source, const char* target, int code);
TR_API int WINAPI TR_DecompressTIF(const char* source, const char* target, int code);

// The same, with optimised colours at 8 bits. A PCX has 24 bits if `code` is 11, and else 8.
TR_API int WINAPI TR_DecompressGIF(const char* source, const char* target, int reserved);
TR_API int WINAPI TR_DecompressPCX(const char* source, const char* target, int code);

#endif
