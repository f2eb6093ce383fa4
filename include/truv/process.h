// Image processing: operations on whole bitmaps. Include <truv.h>, not this file.
//
// Each works at every depth, row order and colour order, and reports progress unless it says otherwise.
// One that works in place keeps the rows that it has changed when it is stopped. One that "replaces" the
// bitmap gives it new storage, so that pointers to the old pixels are void, and leaves it as it was after
// a failure or a stop.

#ifndef TRUV_PROCESS_H
#define TRUV_PROCESS_H

// ---- Tone and colour ----
//
// These change each pixel by its own colour alone, and keep the fourth byte of a 32-bit pixel. Up to 8 bits
// they change the entries of the palette handle instead (ERR_NOT_ALLOCATED if there is none), and a fixed
// palette that changes becomes the bitmap's own. A `change` is in thousandths of the range, -1000..1000.

#define CHANNEL_MASTER 0  // all three channels; in a histogram, the grey level
#define CHANNEL_RED 1
#define CHANNEL_GREEN 2
#define CHANNEL_BLUE 3

// Replaces each value v of a CHANNEL_ with table[v]. The table has 256 entries.
TR_API int WINAPI TR_RemapBitmapIntensity(BitmapHandle* bitmap, const BYTE* table, UINT channel);

// Brightens or darkens; 1000 adds 255 to every channel.
TR_API int WINAPI TR_ChangeBitmapIntensity(BitmapHandle* bitmap, int change);

// Move every channel away from a middle level, by up to 128, or towards it but never across. The middle is
// 128 for the first, and for the second lies halfway between the darkest and the lightest grey level in use.
TR_API int WINAPI TR_ChangeBitmapContrast(BitmapHandle* bitmap, int change);
TR_API int WINAPI TR_HistoContrastBitmap(BitmapHandle* bitmap, int change);

// Reduces each channel to `levels` (2 or more) evenly spaced values.
TR_API int WINAPI TR_PosterizeBitmap(BitmapHandle* bitmap, UINT levels);

// Makes the negative.
TR_API int WINAPI TR_InvertBitmap(BitmapHandle* bitmap);

// Sets each channel to 255 where it lies in low..high (both 0..255), and to 0 elsewhere.
TR_API int WINAPI TR_IntensityDetectBitmap(BitmapHandle* bitmap, UINT low, UINT high);

// `gamma` is in hundredths, and not 0: 100 changes nothing, more lightens the middle tones.
TR_API int WINAPI TR_GammaCorrectBitmap(BitmapHandle* bitmap, UINT gamma);

// Fills the 256 entries of `histogram` with the number of pixels that have each value of a CHANNEL_; a count
// that passes 4,294,967,295, as on a large 1-bit page, stays at that. Reports progress; a stop leaves the
// counts of the rows before it. A failure before the counting (a palette that does not hold ColorsUsed
// entries, no memory) leaves `histogram` as it was.
TR_API int WINAPI TR_GetBitmapHistogram(BitmapHandle* bitmap, UINT* histogram, UINT channel);

// Spreads the grey levels so that all are about equally frequent.
TR_API int WINAPI TR_HistoEqualizeBitmap(BitmapHandle* bitmap);

// Stretches the range of grey levels in use to 0..255. A picture of one level stays as it is.
TR_API int WINAPI TR_StretchBitmapIntensity(BitmapHandle* bitmap);

// Turns every hue by any number of degrees: 120 takes red to green, and green to blue.
TR_API int WINAPI TR_ChangeBitmapHue(BitmapHandle* bitmap, int degrees);

// Adds to the saturation of CS_HSV, or takes from it. A grey counts as an unsaturated red.
TR_API int WINAPI TR_ChangeBitmapSaturation(BitmapHandle* bitmap, int change);

// ---- Filters ----
//
// These work on red, green and blue, each by itself, and keep the bitmap's depth and palette: up to 8 bits
// the result is dithered back (Floyd-Steinberg), unless the palette is the ramp of 256 greys. The fourth
// byte of a 32-bit pixel becomes 0.
//
// A window of n x n pixels reaches (n - 1) / 2 pixels back and n / 2 forward; beyond the bitmap's edges the
// edge pixels repeat. A 3 x 3 kernel lies on the stored rows, so that in a VIEW_BOTTOM_UP bitmap its first
// row is below the pixel, and north is south. Kernels of other sizes lie on the picture as it is seen.

#define TR_MAX_WINDOW 4096  // the largest n

// Each channel becomes Bias + (the weighted sum of its window) / Divisor, truncated and kept within 0..255.
// The sum does not overflow, whatever the weights and the window.
typedef struct SpatialFilterKernel {
  int Divisor;  // not 0
  int Bias;
  int Dim;         // n
  int Weights[9];  // n x n, row by row; allocate a longer record for an n above 3
} SpatialFilterKernel;

// The built-in kernels, all 3 x 3. Flat areas become grey under the first eight, and black under the rest.
#define SFLT_EMBOSS_N 0  // a relief
#define SFLT_EMBOSS_NE 1
#define SFLT_EMBOSS_E 2
#define SFLT_EMBOSS_SE 3
#define SFLT_EMBOSS_S 4
#define SFLT_EMBOSS_SW 5
#define SFLT_EMBOSS_W 6
#define SFLT_EMBOSS_NW 7
#define SFLT_GRADIENT_N 8  // edges that are brighter on that side
#define SFLT_GRADIENT_NE 9
#define SFLT_GRADIENT_E 10
#define SFLT_GRADIENT_SE 11
#define SFLT_GRADIENT_S 12
#define SFLT_GRADIENT_SW 13
#define SFLT_GRADIENT_W 14
#define SFLT_GRADIENT_NW 15
#define SFLT_LAPLACE_CROSS 16  // edges and points, against four neighbours
#define SFLT_LAPLACE_FULL 17   // against all eight
#define SFLT_LAPLACE_ALT 18    // points and corners only
#define SFLT_LAPLACE_DIAG 19   // against the four diagonal neighbours
#define SFLT_LAPLACE_HORZ 20   // horizontal edges
#define SFLT_LAPLACE_VERT 21
#define SFLT_SOBEL_HORZ 22  // smoothed edges of one direction
#define SFLT_SOBEL_VERT 23
#define SFLT_PREWITT_HORZ 24
#define SFLT_PREWITT_VERT 25
#define SFLT_SHIFTDIFF_DIAG 26  // the pixel less one neighbour
#define SFLT_SHIFTDIFF_HORZ 27
#define SFLT_SHIFTDIFF_VERT 28
#define SFLT_LINE_HORZ 29  // thin bright lines of one direction
#define SFLT_LINE_VERT 30
#define SFLT_LINE_RISING 31
#define SFLT_LINE_FALLING 32

// Convolves. `filter` is an SFLT_ code or the address of a SpatialFilterKernel.
TR_API int WINAPI TR_SpatialFilterBitmap(BitmapHandle* bitmap, UINT_PTR filter);

// Sharpens by an `amount` of up to 1000, or blurs by one down to -1000, which is the 3 x 3 mean. 0 does
// nothing and reports nothing.
TR_API int WINAPI TR_SharpenBitmap(BitmapHandle* bitmap, int amount);

#define EMBOSS_N 0
#define EMBOSS_NE 1
#define EMBOSS_E 2
#define EMBOSS_SE 3
#define EMBOSS_S 4
#define EMBOSS_SW 5
#define EMBOSS_W 6
#define EMBOSS_NW 7

// Makes a grey relief in an EMBOSS_ direction. A `depth` (0..1000) of 500 is the SFLT_EMBOSS_ kernel; 0 is
// 17 times shallower and 1000 is 17 times deeper.
TR_API int WINAPI TR_EmbossBitmap(BitmapHandle* bitmap, UINT direction, UINT depth);

// Each channel becomes the largest or the smallest value in its window, after the weights have been added
// and the sums kept within 0..255.
typedef struct BinaryFilterKernel {
  int Type;        // 0 for the minimum, else the maximum
  int Dim;         // n
  int Weights[9];  // as in SpatialFilterKernel; a weight of 256 leaves that pixel out
} BinaryFilterKernel;

// The built-in elements: the 3 x 3 square, and three pixels in a row, a column or the rising diagonal.
#define BFLT_MAX_FULL 0
#define BFLT_MAX_HORZ 1
#define BFLT_MAX_VERT 2
#define BFLT_MAX_DIAG 3
#define BFLT_MIN_FULL 4
#define BFLT_MIN_HORZ 5
#define BFLT_MIN_VERT 6
#define BFLT_MIN_DIAG 7

// Grows (maximum) or shrinks (minimum) the bright areas. `filter` is a BFLT_ code or the address of a
// BinaryFilterKernel.
TR_API int WINAPI TR_BinaryFilterBitmap(BitmapHandle* bitmap, UINT_PTR filter);

// The median (of two middle values the lower) and the truncated mean of a window of `size` x `size` pixels
// on the stored rows.
TR_API int WINAPI TR_MedianFilterBitmap(BitmapHandle* bitmap, UINT size);
TR_API int WINAPI TR_AverageFilterBitmap(BitmapHandle* bitmap, int size);

// Removes specks. At 1 bit a pixel changes if at most one of its eight neighbours is like it. Deeper, a
// channel takes the 3 x 3 median if it is more than 128 away from that.
TR_API int WINAPI TR_DespeckleBitmap(BitmapHandle* bitmap);

// Gives each square of `tile` (1 or more) pixels, counted from the picture's top left, its mean colour,
// however many pixels the square holds.
TR_API int WINAPI TR_MosaicBitmap(BitmapHandle* bitmap, UINT tile);

// Replaces the bitmap with one of another size, averaging where it shrinks, over any number of pixels, and
// interpolating where it grows. An unusable size is ERR_BAD_SIZE.
TR_API int WINAPI TR_ResampleBitmap(BitmapHandle* bitmap, int width, int height);

// Adds to a CHANNEL_ of each pixel a random amount of up to `range` (0..1000) thousandths of 255, up or down.
// The numbers are one fixed sequence that starts when the library is loaded.
TR_API int WINAPI TR_AddBitmapNoise(BitmapHandle* bitmap, UINT range, UINT channel);

#define UNDERLAY_TILED 0  // repeated from the picture's top left
#define UNDERLAY_STRETCHED 1

// Adds the grey levels of `underlay`, less 128, to every channel, as if the picture were printed on it. Up to
// 8 bits the result is always dithered. The underlay's copy is made grey and, when stretched, resized first,
// with the progress reports of TR_GrayScaleBitmap and TR_SizeBitmap, which can stop it there; the rows of the
// picture report none.
TR_API int WINAPI TR_UnderlayBitmap(BitmapHandle* bitmap, BitmapHandle* underlay, int mode);

// ---- Geometry ----

// Turn the picture upside down, and mirror it left to right.
TR_API int WINAPI TR_FlipBitmap(BitmapHandle* bitmap);
TR_API int WINAPI TR_ReverseBitmap(BitmapHandle* bitmap);

// Turn the picture clockwise by any angle, in degrees or in hundredths of one, taking the nearest pixels.
// With `resize` the bitmap grows to hold the whole picture (ERR_BAD_SIZE if it cannot); without, it keeps its
// size. What is uncovered becomes black, or `fill`. A half turn works in place; other turns replace the
// bitmap. Half turns are exact, and so are quarter turns with `resize` or of a square. XResolution and
// YResolution stay as they are.
TR_API int WINAPI TR_RotateBitmap(BitmapHandle* bitmap, int degrees, UINT resize);
TR_API int WINAPI TR_RotateBitmapFine(BitmapHandle* bitmap, int hundredths, UINT resize, COLORREF fill);

// Replaces the bitmap with a larger one, slanted by `angle` (-4500..4500) hundredths of a degree and filled
// up with `fill`. A positive angle moves the top to the right if `horizontal` is not 0, and else the left
// side up. The new bitmap has the old one's depth, colours and orders; all else, the resolution too, is as
// from TR_CreateBitmap. ERR_BAD_SIZE if a slanted row (or column) would pass 32,768 bytes.
TR_API int WINAPI TR_ShearBitmap(BitmapHandle* bitmap, int angle, UINT horizontal, COLORREF fill);

// Straightens a scanned page whose lines slope by up to 10 degrees, in steps of 0.45. The page is replaced
// with one of the same size, whose corners take its most frequent grey level. One of less than 129 x 47
// pixels stays as it is.
TR_API int WINAPI TR_DeskewBitmap(BitmapHandle* bitmap);

// ---- Combining ----

// The flags of TR_CombineBitmap are one value from each of these four groups.
#define CB_SRC_NOP 0x0000  // s is the source,
#define CB_SRC_NOT 0x0001  // the source inverted,
#define CB_SRC_0 0x0002    // all zeros
#define CB_SRC_1 0x0003    // or all ones

#define CB_DST_NOP 0x0000  // d is the destination, likewise
#define CB_DST_NOT 0x0010
#define CB_DST_0 0x0020
#define CB_DST_1 0x0030

// The arithmetic works on each byte (M = 255), 4-bit pixel (M = 15) or field of a 16-bit pixel (M = 31),
// truncates, and stays within 0..M. At 1 bit, and with a constant operand, the bitwise function in brackets
// takes its place; but above 1 bit a division disregards a constant in place of its divisor.
#define CB_OP_AND 0x0000
#define CB_OP_OR 0x0100
#define CB_OP_XOR 0x0200
#define CB_OP_ADD 0x0300     // d + s                      [d | s]
#define CB_OP_SUBSRC 0x0400  // d - s                      [d & ~s]
#define CB_OP_SUBDST 0x0500  // s - d                      [s & ~d]
#define CB_OP_MUL 0x0600     // d x s / M                  [d & s]
#define CB_OP_DIVSRC 0x0700  // d x M / s, or M for s = 0  [d]
#define CB_OP_DIVDST 0x0800  // s x M / d, or M for d = 0  [s]
#define CB_OP_AVG 0x0900     // (d + s) / 2                [d | s]
#define CB_OP_MIN 0x0A00     // the smaller                [d & s]
#define CB_OP_MAX 0x0B00     // the larger                 [d | s]

#define CB_RES_NOP 0x0000  // what is stored is the result, likewise
#define CB_RES_NOT 0x1000
#define CB_RES_0 0x2000
#define CB_RES_1 0x3000

// Combines a rectangle of `source` into one of `destination`, which may be the same bitmap;
// CB_OP_OR | CB_DST_0 is a plain copy. It works on stored rows and stored values: palettes, row orders and
// colour orders are not looked at. What lies outside either bitmap is left out. The source has the
// destination's depth, and may be NULL when the result does not depend on it. A missing bitmap is
// ERR_INVALID_PARAMETER.
TR_API int WINAPI TR_CombineBitmap(BitmapHandle* destination, int x, int y, int width, int height,
                                   BitmapHandle* source, int source_x, int source_y, UINT flags);

// ---- Colour planes ----

// The models, and their planes in order. The values are those of TR_ConvertColorSpace.
#define SEP_RGB 0   // blue, green, red
#define SEP_CMYK 1  // cyan, magenta, yellow, black
#define SEP_HSV 2   // hue, saturation, value
#define SEP_HLS 3   // hue, lightness, saturation
#define SEP_CMY 4   // cyan, magenta, yellow

// Makes an 8-bit grey bitmap in each of the three or four records that `planes` points to, which hold no
// storage. Free them with TR_FreeBitmap, also after a stop; a failure makes none.
TR_API int WINAPI TR_ColorSeparateBitmap(BitmapHandle* bitmap, BitmapHandle* const planes[], UINT model);

// Makes a 24-bit bitmap in `destination`, a record that holds no storage, from the grey levels of planes of
// any depth. It has the least width and height among them, counted from the top left. Free it with
// TR_FreeBitmap, also after a stop. A NULL destination is ERR_INVALID_PARAMETER.
TR_API int WINAPI TR_ColorMergeBitmap(BitmapHandle* destination, BitmapHandle* const planes[], UINT model);

// ---- Operations by number ----

#define PROC_ROTATE 0          // TR_RotateBitmap, with Angle and Resize
#define PROC_FLIP 1            // TR_FlipBitmap
#define PROC_SIZE 2            // TR_SizeBitmap, with Width and Height
#define PROC_REVERSE 3         // TR_ReverseBitmap
#define PROC_INTENSITY 4       // TR_ChangeBitmapIntensity, with Intensity
#define PROC_COLORRES_FIXED 5  // TR_ColorResolution to BitsPerPixel by DITHER_BURKES, then the DitherMethod
#define PROC_COLORRES_OPTIMIZED 6  // the same with an optimised palette instead of the fixed one
#define PROC_GRAYSCALE 7           // TR_GrayScaleBitmap
#define PROC_HALFTONE 8            // TR_HalfToneBitmap, HALFTONE_DISPERSED

typedef struct ProcessParams {
  int Angle;  // degrees
  int Width;
  int Height;
  int Intensity;  // -1000..1000
  int Resize;     // 0 or 1
  int BitsPerPixel;
} ProcessParams;

// Runs a PROC_ operation and returns its result. `params` may be NULL if the operation takes none. Any other
// number does nothing and is itself returned.
TR_API int WINAPI TR_ProcessBitmap(BitmapHandle* bitmap, UINT operation, const ProcessParams* params);

#endif
