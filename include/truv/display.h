// Display: painting, transition effects, DIBs, device bitmaps, the clipboard and printing.
// Include <truv.h>, not this file.

#ifndef TRUV_DISPLAY_H
#define TRUV_DISPLAY_H

// ---- The display mode ----

// Dither with an 8 x 8 matrix instead of by error diffusion. A part that is repainted then matches the rest.
#define DISP_ORDEREDDITHER 0x01
// Kept and reported; it changes nothing.
#define DISP_FASTPAINT 0x02
// Hand GDI indexes into the palette that is selected into the device context, instead of colours. You must
// then select and realise the palette from TR_CreatePaintPalette before painting, on any device.
#define DISP_INDEXEDPAINT 0x04
// On a device of up to 8 bits, dither a deeper bitmap to the fixed palette of the device's depth. The same
// goes for a 4-bit bitmap with other colours on a 4-bit device.
#define DISP_DITHEREDPAINT 0x08
// Scale black-and-white 1-bit bitmaps to shades of grey, on any but a 1-bit device.
#define DISP_SCALETOGRAY 0x10
// Ordered dithering to a 1-bit device makes dots that grow, which print better.
#define DISP_CLUSTEREDDITHER 0x20
// Keep thin black lines when a black-and-white 1-bit bitmap is shrunk, where DISP_SCALETOGRAY does not apply.
#define DISP_FAVORBLACK 0x40
// With DISP_DITHEREDPAINT on a palette device, also dither the bitmaps that it could show in their own
// colours, so that all share one palette.
#define DISP_FIXEDPALETTE 0x80

// Gives the bits in `mask` those of `value` and returns the previous mode. The mode is process-wide and
// starts as DISP_INDEXEDPAINT | DISP_DITHEREDPAINT.
TR_API UINT WINAPI TR_SetDisplayMode(UINT mask, UINT value);
TR_API UINT WINAPI TR_GetDisplayMode(void);

// Each switches one DISP_ bit and returns its previous state, 0 or 1.
TR_API BOOL WINAPI TR_EnableOrderedDither(BOOL enable);
TR_API BOOL WINAPI TR_EnableFastPaint(BOOL enable);
TR_API BOOL WINAPI TR_EnableIndexedPaint(BOOL enable);
TR_API BOOL WINAPI TR_EnableDitheredPaint(BOOL enable);
TR_API BOOL WINAPI TR_EnableScaleToGray(BOOL enable);

// ---- Palettes for painting ----
//
// You delete these with DeleteObject.

// Returns the fixed palette of the screen's depth, or NULL unless that is 1, 4 or 8 bits.
TR_API HPALETTE WINAPI TR_CreateScreenPalette(void);

// Returns the palette to select and realise before painting this bitmap on this device in the present
// display mode: a fixed palette if it will be dithered, 256 greys if it will be scaled to grey, else a copy
// of its own. NULL if it needs none, and on failure.
TR_API HPALETTE WINAPI TR_CreatePaintPalette(HDC dc, BitmapHandle* bitmap);

// ---- Painting ----
//
// The library scales, by nearest neighbour unless the display mode says otherwise; GDI never does. The
// picture is shown upright whatever the row order. Rectangles exclude their right and bottom edges.

// Paints the part `source` of a bitmap (NULL: all of it) so that it fills `dest`, leaving out what lies
// outside either clip (NULL: nothing). `source` and `source_clip` are in columns and stored rows, `dest` and
// `dest_clip` in device units. `rop` is a raster operation such as SRCCOPY. An empty rectangle paints nothing
// and succeeds. ERR_INVALID_PARAMETER for a side of 2^30 or more in `source` or of 2^31 or more in `dest`,
// and for dithering to a device of other than 1, 4 or 8 bits.
TR_API int WINAPI TR_PaintDC(HDC dc, BitmapHandle* bitmap, const RECT* source, const RECT* source_clip,
                             const RECT* dest, const RECT* dest_clip, DWORD rop);

// The same for rows that you hold, as while loading: `buffer` has the `row_count` stored rows from
// `first_row` on, and only they are painted. The bitmap describes them and needs no storage. DISP_SCALETOGRAY
// and DISP_FAVORBLACK do not apply. A NULL buffer is ERR_NOT_ALLOCATED.
TR_API int WINAPI TR_PaintDCBuffer(HDC dc, BitmapHandle* bitmap, const RECT* source, const RECT* source_clip,
                                   const RECT* dest, const RECT* dest_clip, DWORD rop, const void* buffer,
                                   int first_row, int row_count);

// Paints a whole bitmap, within `clip` (or NULL), at its DisplayRect less its origin. Without
// BMF_ABSOLUTE_RECT the rectangle has the bitmap's own size. The reserved arguments are ignored.
TR_API int WINAPI TR_PaintDevice(UINT reserved1, HDC dc, BitmapHandle* bitmap, const RECT* clip,
                                 UINT reserved2, UINT reserved3);

// The same for rows that you hold: `buffer` has the lines of the picture that fall from clip->top to
// clip->bottom (NULL: all of them), the lowest first, whatever the bitmap's row order.
TR_API int WINAPI TR_PaintBuffer(UINT reserved1, HDC dc, BitmapHandle* bitmap, const void* buffer,
                                 const RECT* clip, UINT reserved2, UINT reserved3);

// ---- Transition effects ----
//
// The blinds and the effects that end in _8 paint every eighth line or frame, in eight passes.

#define EFFECT_NONE 0  // all at once, without progress reports
#define EFFECT_ROWS_DOWN 1
#define EFFECT_ROWS_UP 2
#define EFFECT_COLUMNS_RIGHT 3
#define EFFECT_COLUMNS_LEFT 4
#define EFFECT_DISSOLVE_2 5  // squares of that size, in scattered order
#define EFFECT_DISSOLVE_4 6
#define EFFECT_DISSOLVE_8 7
#define EFFECT_DISSOLVE_16 8
#define EFFECT_RANDOM_ROWS 9
#define EFFECT_RANDOM_COLUMNS 10
#define EFFECT_VLINES_OUT 11  // pairs of columns, from the centre
#define EFFECT_HLINES_OUT 12  // pairs of rows
#define EFFECT_HLINES_OUT_8 13
#define EFFECT_VLINES_OUT_8 14
#define EFFECT_FRAMES_IN 15  // rectangles one pixel thick
#define EFFECT_FRAMES_OUT 16
#define EFFECT_FRAMES_IN_8 17
#define EFFECT_FRAMES_OUT_8 18
#define EFFECT_SPIRAL_IN 19   // a band 16 pixels wide, clockwise
#define EFFECT_SPIRAL_OUT 20  // anticlockwise
#define EFFECT_HLINES_IN 21
#define EFFECT_VLINES_IN 22
#define EFFECT_VLINES_IN_8 23
#define EFFECT_HLINES_IN_8 24
#define EFFECT_VBLINDS_RIGHT 25
#define EFFECT_VBLINDS_LEFT 26
#define EFFECT_HBLINDS_UP 27
#define EFFECT_HBLINDS_DOWN 28

// TR_PaintDC, piece by piece in the order of an EFFECT_ code; some effects paint some pixels twice. Reports
// progress, and the status callback is the place to slow it down or stop it: a large target takes as many
// pieces as its lines or blocks. ERR_INVALID_PARAMETER for a NULL or unallocated bitmap, an unknown effect,
// and where TR_PaintDC gives it.
//
// It ends with the pixels that TR_PaintDC gives, except in two cases:
// - For error diffusion the whole bitmap is dithered beforehand, at its own size and in the order of its
//   stored rows, and only then scaled and clipped, so the dots may fall differently. That is
//   ERR_NOT_SUPPORTED for a device deeper than the bitmap. DISP_ORDEREDDITHER avoids both.
// - When scaling, `source_clip` or the bitmap's own edge may cut the picture within a device pixel.
//   TR_PaintDC steps on from that cut while each piece starts afresh, so the picture may shift by less than
//   a device pixel.
TR_API int WINAPI TR_PaintDCEffect(HDC dc, BitmapHandle* bitmap, const RECT* source, const RECT* source_clip,
                                   const RECT* dest, const RECT* dest_clip, DWORD rop, UINT effect);

// The same at the place where TR_PaintDevice paints.
TR_API int WINAPI TR_PaintEffect(HDC dc, BitmapHandle* bitmap, const RECT* clip, UINT effect);

// ---- Device-independent and device bitmaps ----
//
// A Convert function leaves its source as it is. A Change function frees its source, but only if it succeeds.
// A From function overwrites the record `bitmap` (NULL: ERR_INVALID_PARAMETER) without freeing what it held;
// free the result with TR_FreeBitmap. A DIB that states no resolution gets the screen's. A top-down DIB, one
// of negative height, gives a VIEW_TOP_DOWN bitmap with the rows in the order in which they lie.

// Takes over a packed DIB (header, colours and pixels in one global block) of 1, 4, 8 or 24 bits.
// ERR_DIB_PLANES, ERR_COMPRESSED_BITS, ERR_DIB_BITCOUNT; ERR_INVALID_PARAMETER for an empty picture or a
// block that is too small for it.
//
// At 24 bits a colour count (biClrUsed) means, as in any DIB, that that many colours lie between the header
// and the pixels, which are looked for behind them whenever the block has room for both. A count left behind
// without its colours is passed over only in a block too short for them: in one with that many bytes to
// spare at its end, the pixels are read from too far on. The size of a global block may exceed what was
// asked for, so those spare bytes cannot tell a stale count from a true one.
TR_API int WINAPI TR_ChangeFromDIB(BitmapHandle* bitmap, HGLOBAL dib);

// Copies a BI_RGB DIB of any of the six depths. ERR_COMPRESSED_BITS, ERR_BAD_BPP, ERR_BAD_SIZE.
TR_API int WINAPI TR_ConvertFromDIB(BitmapHandle* bitmap, const BITMAPINFO* info, const void* bits);

// Return a packed bottom-up DIB, which you free with GlobalFree, or NULL. 16 and 32 bits become 24. The
// Change form refuses a bitmap that is accessed.
TR_API HGLOBAL WINAPI TR_ConvertToDIB(BitmapHandle* bitmap);
TR_API HGLOBAL WINAPI TR_ChangeToDIB(BitmapHandle* bitmap);

// Return a bitmap for the device of `dc` (NULL: the screen), dithered if need be, which you delete with
// DeleteObject; or NULL.
TR_API HBITMAP WINAPI TR_ConvertToDDB(HDC dc, BitmapHandle* bitmap);
TR_API HBITMAP WINAPI TR_ChangeToDDB(HDC dc, BitmapHandle* bitmap);

// Copy a device bitmap that is not selected into a device context, at 1, 4, 8 or 24 bits. On a palette device
// `palette` (or NULL) gives its colours; the Change form deletes that as well.
TR_API int WINAPI TR_ConvertFromDDB(HDC dc, BitmapHandle* bitmap, HBITMAP ddb, HPALETTE palette);
TR_API int WINAPI TR_ChangeFromDDB(HDC dc, BitmapHandle* bitmap, HBITMAP ddb, HPALETTE palette);

// Copies a rectangle of a device, as a From function does. Its top edge is rect->top even if rect->bottom is
// less. ERR_INVALID_PARAMETER when the device's pixels cannot be copied (BitBlt fails); `bitmap` is then as
// it was.
TR_API int WINAPI TR_ScreenCaptureBitmap(HDC dc, BitmapHandle* bitmap, const RECT* rect);

// Returns a memory device context that draws straight into the bitmap's pixels, or NULL (always, under
// Win32s). The bitmap becomes VIEW_BOTTOM_UP and ORDER_BGR for good, and still shows the same picture. Delete
// the context with DeleteDC before you free the bitmap, and select no other bitmap into it; the DIB section
// in it is the library's, which deletes it once the context has gone. GDI may put drawing off: while the
// context lives, call GdiFlush before you read or change the pixels in any other way.
TR_API HDC WINAPI TR_CreateTruvDC(BitmapHandle* bitmap);

// ---- The clipboard ----

#define CLIP_EMPTY 0x01    // empty the clipboard first
#define CLIP_DIB 0x02      // put CF_DIB
#define CLIP_DDB 0x04      // put CF_BITMAP
#define CLIP_PALETTE 0x08  // put CF_PALETTE: that of TR_CreatePaintPalette, if there is one

// Puts copies of a bitmap on the clipboard, as the CLIP_ flags say; a clipboard that does not empty gets them
// beside what it holds. ERR_NO_MEMORY when a copy cannot be made, ERR_INVALID_PARAMETER when the window has
// no device context or the clipboard cannot be opened or refuses the data.
TR_API int WINAPI TR_CopyToClipboardExt(HWND window, BitmapHandle* bitmap, UINT flags);

// The same with all four flags. Returns TRUE or FALSE.
TR_API BOOL WINAPI TR_CopyToClipboard(HWND window, BitmapHandle* bitmap);

// Returns whether the clipboard holds a picture.
TR_API BOOL WINAPI TR_ClipboardReady(void);

// Copies the clipboard's picture, as a From function does. Returns TRUE or FALSE.
TR_API BOOL WINAPI TR_CopyFromClipboard(HWND window, BitmapHandle* bitmap);

// ---- Printing ----

// Prints a bitmap (NULL: nothing) on a page of `dc` that you have started or, with a NULL `dc`, in a new
// document on the default printer. Reports progress.
//
// The place and size are in printer dots. A 0 for `x` or `y` centres the picture, a 0 for `width` or `height`
// keeps its proportions, and a 0 for both makes it as large as fits. A rectangle that overhangs the page is
// cut to the page, and the whole picture is squeezed into what is left.
//
// Without `last_page` the result is the device context, for more pictures on the same page. With it the page
// and the document are ended and the context is deleted, whoever made it; the result is then merely not NULL.
// NULL means failure or a stop; a document that this call started is then aborted.
TR_API HDC WINAPI TR_PrintBitmapExt(HDC dc, BitmapHandle* bitmap, int x, int y, int width, int height,
                                    BOOL last_page);

// The same, but the printer driver does the scaling and dithering, there is no progress, and a 0 is just 0.
// Bitmaps of 16 or 32 bits and those on disk go to TR_PrintBitmapExt instead.
TR_API HDC WINAPI TR_PrintBitmapFast(HDC dc, BitmapHandle* bitmap, int x, int y, int width, int height,
                                     BOOL last_page);

// TR_PrintBitmapExt on the default printer, whose device context the library keeps from call to call until
// `last_page` or a failure ends the document.
TR_API HDC WINAPI TR_PrintBitmap(BitmapHandle* bitmap, int x, int y, int width, int height, BOOL last_page);

#endif
