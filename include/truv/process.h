// Image processing: operations on whole bitmaps. Include <truv.h>, not this file.
//
// Each works at every depth, row order and colour order, and reports progress unless it says otherwise.
// One that works in place keeps the rows that it has changed when it is stopped. One that "replaces" the
// bitmap gives it new storage, so that pointers to the old pixels are void, and leaves it as it was after
// a failure or a stop.

#ifndef TRUV_PROCESS_H
#define TRUV_PROCESS_H

// ---- Geometry ----

// Turn the picture upside down, and mirror it left to right.
TR_API int WINAPI TR_FlipBitmap(BitmapHandle* bitmap);
TR_API int WINAPI TR_ReverseBitmap(BitmapHandle* bitmap);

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

#endif
