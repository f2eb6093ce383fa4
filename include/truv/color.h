// Colour: palettes, row conversion, dithering, changes of depth, colour spaces and halftones.
// Include <truv.h>, not this file.
//
// Wherever a colour becomes a grey level, that level is (2 R + 5 G + B + 4) / 8.

#ifndef TRUV_COLOR_H
#define TRUV_COLOR_H

// ---- Palettes ----

// Fills `colors` with the built-in palette for 1 bit (black, white), 4 bits (the 16 Windows colours) or
// 8 bits (3 bits of red, 3 of green, 2 of blue). A `bpp` of 0 gives the 256 greys.
TR_API int WINAPI TR_GetFixedPalette(RGBQUAD* colors, int bpp);

// Read and replace `count` palette entries from `first` on, within ColorsUsed, of a bitmap of up to
// 8 bits. Replacing makes a new palette handle and deletes the old one; the pixels keep their indexes.
TR_API int WINAPI TR_GetBitmapColors(BitmapHandle* bitmap, int first, int count, RGBQUAD* colors);
TR_API int WINAPI TR_PutBitmapColors(BitmapHandle* bitmap, int first, int count, const RGBQUAD* colors);

// Returns a copy of a palette, which you delete with DeleteObject, or NULL.
TR_API HPALETTE WINAPI TR_DupPalette(HPALETTE palette);

// ---- Converting rows ----

// Converts one row in place; the buffer must hold the longer of its two forms. A depth is 1, 4, 8, 16,
// 24, 32, or 0 for one grey level per byte. An ORDER_ code counts above 8 bits. A palette counts at 1, 4
// and 8 bits and has 2^bpp entries; NULL is the fixed palette. Colours take the nearest entry, undithered.
TR_API int WINAPI TR_ConvertBuffer(void* buffer, int width, int from_bpp, int to_bpp, int from_order,
                                   int to_order, const RGBQUAD* from_palette, const RGBQUAD* to_palette);

// ---- Dithering ----

#define DITHER_NEAREST 0          // no dithering
#define DITHER_FLOYD_STEINBERG 1  // 1 to 6 are error diffusion
#define DITHER_STUCKI 2
#define DITHER_BURKES 3
#define DITHER_SIERRA 4
#define DITHER_STEVENSON_ARCE 5
#define DITHER_JARVIS 6
#define DITHER_ORDERED 7  // an 8 x 8 matrix

// Sets the DitherMethod of every bitmap made from now on. It starts as DITHER_ORDERED.
TR_API int WINAPI TR_DefaultDithering(int method);

// Prepares to dither rows like those of `source`, as it is now and by its DitherMethod, to `count`
// (1..256) colours; the bitmap needs no storage. The output has 1 bit for up to 2 colours, 4 bits for up
// to 16, else 8. A NULL palette is the fixed one of that depth. Entries with bit 0 or 1 of rgbReserved
// set are never chosen. Call TR_StopDithering before starting again.
TR_API int WINAPI TR_StartDithering(BitmapHandle* source, const RGBQUAD* palette, int count);

// Dithers the next row. `in` and `out` may be the same buffer.
TR_API int WINAPI TR_DitherLine(BitmapHandle* source, const void* in, void* out);

TR_API int WINAPI TR_StopDithering(BitmapHandle* source);

// Dithers a bitmap itself to the fixed palette of 1, 4 or 8 bits, no deeper than it is (else
// ERR_NOT_SUPPORTED). Reports progress; a failure or stop leaves it as it was.
TR_API int WINAPI TR_DitherBitmap(BitmapHandle* bitmap, int method, int bpp);

// ---- Changing the depth ----

// For a target of up to 8 bits, one of:
#define CRF_OPTIMIZED_PALETTE 0x00  // colours chosen for the picture (0x02 means the same)
#define CRF_FIXED_PALETTE 0x01
#define CRF_USER_PALETTE 0x10
// which can be joined by:
#define CRF_KEEP_SYSTEM_COLORS 0x08  // optimised: a palette screen's static colours stay at both ends
#define CRF_USE_MATCH_TABLE 0x20     // user: nearest colours come from TR_SetUserMatchTable's table
// For a deeper target, 0 (ORDER_RGB) or:
#define CRF_BGR_ORDER 0x04
// The DITHER_ method goes into bits 16 to 23.
#define CRF_DITHER_SHIFT 16

// Converts `source` to `bpp` bits. `target` is a record without storage, the source itself, or NULL when
// the rows are only for `callback`, which (if given) receives each stored row in turn.
//
// `count` is the number of colours to use; 0 means all 2^bpp. With CRF_USER_PALETTE, `palette` has that
// many entries. With CRF_OPTIMIZED_PALETTE it may be NULL; otherwise its entries are kept, except those
// with rgbReserved = 2, which the library fills.
//
// Reports progress. A failure or stop leaves the source as it was and no target. A NULL or unallocated
// source is ERR_INVALID_PARAMETER.
TR_API int WINAPI TR_ColorResBitmap(BitmapHandle* source, BitmapHandle* target, int bpp, UINT flags,
                                    const RGBQUAD* palette, int count, LoadRowCallback callback, void* user);

// TR_ColorResBitmap in place, by the bitmap's own DitherMethod. CRF_USER_PALETTE takes the bitmap's
// ColorTable.
TR_API int WINAPI TR_ColorResolution(BitmapHandle* bitmap, int bpp, UINT flags, LoadRowCallback callback,
                                     void* user);

// Makes `target`, another record that holds no storage, a copy in `count` optimised colours (1..256, else
// ERR_NOT_SUPPORTED) at the least depth that holds them. It takes the source's row order, format code,
// origin and display rectangle, and the resolution that TR_InitBitmap gives. Reports progress. A NULL or
// unallocated source, and a NULL target, are ERR_NOT_ALLOCATED.
TR_API int WINAPI TR_OptimizeBitmap(BitmapHandle* source, BitmapHandle* target, int method, int count);

// A match table saves the colour search when many pictures go to one palette. It has 32,768 entries;
// entry (R / 8) << 10 | (G / 8) << 5 | B / 8 is the index of the nearest colour, plus 1.
// Returns a table for `count` (0..256) colours, or NULL. For none, every entry is 0, which stands for no
// colour: the dithering then searches the palette itself. You free it with TR_FreeUserMatchTable.
TR_API UINT* WINAPI TR_CreateUserMatchTable(const RGBQUAD* palette, int count);

// Installs a table, or none, for CRF_USE_MATCH_TABLE. Returns the one installed before.
TR_API UINT* WINAPI TR_SetUserMatchTable(UINT* table);

// Frees a table, uninstalling it if need be. NULL is accepted.
TR_API int WINAPI TR_FreeUserMatchTable(UINT* table);

// ---- Colour spaces ----

#define CS_BGR 0   // 3 bytes: B, G, R
#define CS_YUV 1   // 3 signed 16-bit words, 16384 = full scale
#define CS_CMYK 2  // 4 bytes
#define CS_HSV 3   // 3 bytes; 256 steps of hue to the turn
#define CS_HLS 4   // 3 bytes; 255 steps of hue to the turn
#define CS_YIQ 5   // 3 signed 16-bit words, 16384 = full scale
#define CS_CMY 6   // 3 bytes

// Converts `count` packed pixels, by way of CS_BGR, into a separate array. YUV and YIQ values outside the
// RGB gamut are not clamped.
TR_API int WINAPI TR_ConvertColorSpace(const void* source, void* target, int count, int from_space,
                                       int to_space);

// ---- Grey scale and halftones ----
//
// These replace the bitmap and report progress; a failure or stop leaves it as it was. A bitmap of up to
// 8 bits that has no palette handle is ERR_NOT_ALLOCATED.

#define HALFTONE_CLUSTERED 0  // dots that grow, for printers
#define HALFTONE_DISPERSED 1  // scattered pixels, for screens

// To 8 bits with the 256-level grey ramp.
TR_API int WINAPI TR_GrayScaleBitmap(BitmapHandle* bitmap);

// To 1 bit, where a set bit is white, through an 8 x 8 screen of a HALFTONE_ type. The second form turns
// the screen by `angle` hundredths of a degree.
TR_API int WINAPI TR_HalfToneBitmap(BitmapHandle* bitmap, int type);
TR_API int WINAPI TR_HalfToneBitmapExt(BitmapHandle* bitmap, int type, int angle);

#endif
