// The bitmap window: it owns one bitmap, shows it with zoom, scrolling and the right palette, and works on it
// by message. Include <truv.h>, not this file.
//
// The class is registered while the library is loaded. A window without WS_CAPTION takes its text, at
// creation and from WM_SETTEXT, as the name of a file to load. WS_HSCROLL and WS_VSCROLL allow the scroll
// bars, which appear when the image needs them; the arrow, page, Home and End keys then scroll. Every
// WM_KEYDOWN goes on to the parent, whose answer to WM_CTLCOLORSTATIC is the background brush. On a palette
// screen, pass WM_QUERYNEWPALETTE and WM_PALETTECHANGED on to a child. The bitmap is freed with the window.

#ifndef TRUV_WINDOW_H
#define TRUV_WINDOW_H

#define TR_WINDOW_CLASS "TRUVBITMAP"

// ---- Styles ----

#define BWS_FITTOWINDOW 0x0001        // the image is as large as fits, in its own proportions; no scrolling
#define BWS_RGBORDER 0x0002           // BWM_LOAD loads in ORDER_RGB instead of ORDER_BGR
#define BWS_THUMBTRACK 0x0004         // the image follows the thumb while it is dragged
#define BWS_AUTOSIZE 0x0008           // the window, unless maximised, takes the size of the shown image
#define BWS_CENTER 0x0010             // the image is centred; no scrolling
#define BWS_FIXEDPALETTE 0x0020       // BWM_LOAD dithers images of up to 8 bits to the fixed palette
#define BWS_BACKGROUNDPALETTE 0x0040  // the palette is realised in the background
#define BWS_NOQUIT 0x0080             // a window without a parent does not post WM_QUIT when destroyed
#define BWS_MDICHILD 0x0100           // the window is an MDI child

// ---- Notifications ----
//
// The parent receives WM_COMMAND with the control's id in wParam, the code in HIWORD(lParam) and the low word
// of the window's handle in LOWORD(lParam). It may destroy the window in answer.

#define BWN_CHANGED 0   // a change has been laid out and shown
#define BWN_CHANGING 1  // a change is about to be shown
#define BWN_SCROLLED 3
#define BWN_SETFOCUS 4
#define BWN_KILLFOCUS 5
#define BWN_LBUTTONDOWN 6
#define BWN_LBUTTONDBLCLK 7
#define BWN_PAINTED 8  // the image has been painted

// ---- Records ----
//
// Set Size to the size of the record. With another Size, or a NULL record, a message does nothing and returns
// ERR_INVALID_PARAMETER.

typedef struct WindowLoadParams {
  UINT Size;  // may also be 84, for a record with a FileName of 80 characters
  char FileName[260];
} WindowLoadParams;

// The arguments of TR_SaveBitmap.
typedef struct WindowSaveParams {
  UINT Size;
  char FileName[260];
  int Format;
  int Quality;
  int BitsPerPixel;  // 0 for the bitmap's own
} WindowSaveParams;

typedef struct WindowInfoParams {
  UINT Size;  // filled in like the rest
  int Width;
  int Height;
  int BitsPerPixel;
} WindowInfoParams;

// The arguments of TR_ColorResolution.
typedef struct WindowColorResParams {
  UINT Size;
  int BitsPerPixel;
  int DitherMethod;  // becomes the bitmap's
  UINT Flags;
} WindowColorResParams;

// The arguments of TR_ColorResBitmap.
typedef struct WindowColorResPaletteParams {
  UINT Size;
  int BitsPerPixel;
  UINT Flags;
  const RGBQUAD* Palette;
  int Colors;
} WindowColorResPaletteParams;

// The arguments of TR_ShearBitmap.
typedef struct WindowShearParams {
  UINT Size;
  int Angle;  // hundredths of a degree
  BOOL Horizontal;
  COLORREF FillColor;
} WindowShearParams;

// The arguments of TR_PrintBitmapExt.
typedef struct WindowPrintParams {
  UINT Size;
  HDC Dc;  // NULL for the default printer
  int X;
  int Y;
  int Width;
  int Height;
  BOOL LastPage;
} WindowPrintParams;

typedef struct WindowZoomParams {
  UINT Size;             // not looked at
  int Zoom;              // percent
  BOOL UseClientCenter;  // in place of X and Y
  int X;                 // in client coordinates
  int Y;
} WindowZoomParams;

// ---- Messages that change nothing ----
//
// Here and below, a comment starts with what lParam holds, if anything.

#define BWM_GETINFO (WM_USER + 7)     // WindowInfoParams*, to be filled; wParam is at most its size
#define BWM_GETPALETTE (WM_USER + 8)  // returns the bitmap's palette in force, which stays its own, or NULL
#define BWM_GETBITMAP (WM_USER + 10)  // returns the window's BitmapHandle*, or NULL; see BWM_UPDATE
#define BWM_SAVE (WM_USER + 1)        // WindowSaveParams*
#define BWM_COPYTOCLIPBOARD (WM_USER + 29)  // returns TRUE or FALSE

// All other messages end by bringing the window up to date, also after a failure, if wParam is not 0. Send a
// series of them with 0 and the last with 1 to show only the outcome. They return the result of the function
// that they call, or else SUCCESS.

// ---- Replacing the bitmap ----

// These free the bitmap that was shown, even if no other comes. BWM_COPYBITMAP may be given that bitmap
// itself, as BWM_GETBITMAP points to it, since it makes its copy first.
#define BWM_LOAD (WM_USER + 0)  // WindowLoadParams*
#define BWM_FREE (WM_USER + 2)
#define BWM_PASTE (WM_USER + 30)         // returns TRUE or FALSE
#define BWM_COPYBITMAP (WM_USER + 31)    // BitmapHandle*, of which the window makes a copy
#define BWM_TWAINACQUIRE (WM_USER + 33)  // TR_TwainAcquire

// BitmapHandle*, whose storage and palettes become the window's; or NULL. The bitmap that was shown is not
// freed: to take it over, first copy the record that BWM_GETBITMAP points to.
#define BWM_SETBITMAP (WM_USER + 11)

// ---- The view ----

#define BWM_SETSTYLE (WM_USER + 9)  // the whole new style, WS_ and BWS_ bits
#define BWM_SETZOOM (WM_USER + 24)  // percent, 100 at first; returns the zoom before

// WindowZoomParams*. Brings the point as near to the centre as scrolling allows. Returns the zoom before.
#define BWM_ZOOMAT (WM_USER + 36)

// RECT*: where the whole image lies in the client area. Its size holds until the next zoom.
#define BWM_SETDISPLAYRECT (WM_USER + 28)

// RECT*, in columns and stored rows: the only part of the image to be painted; or NULL for all of it.
#define BWM_SETSRCCLIP (WM_USER + 35)

// MAKELPARAM(the size has changed, the palette has changed), after you have worked on the window's bitmap.
#define BWM_UPDATE (WM_USER + 34)

// ---- Operations ----
//
// Two values are MAKELPARAM(first, second). A single number is the low word.

#define BWM_FLIP (WM_USER + 3)              // TR_FlipBitmap
#define BWM_ROTATE (WM_USER + 4)            // degrees, resize: TR_RotateBitmap
#define BWM_INTENSITY (WM_USER + 5)         // change: TR_ChangeBitmapIntensity
#define BWM_REVERSE (WM_USER + 6)           // TR_ReverseBitmap
#define BWM_AVERAGE (WM_USER + 12)          // size: TR_AverageFilterBitmap
#define BWM_MEDIAN (WM_USER + 13)           // size: TR_MedianFilterBitmap
#define BWM_CONTRAST (WM_USER + 14)         // change: TR_ChangeBitmapContrast
#define BWM_HUE (WM_USER + 15)              // degrees: TR_ChangeBitmapHue
#define BWM_SATURATION (WM_USER + 16)       // change: TR_ChangeBitmapSaturation
#define BWM_GRAYSCALE (WM_USER + 17)        // TR_GrayScaleBitmap
#define BWM_HALFTONE (WM_USER + 18)         // type: TR_HalfToneBitmap
#define BWM_HISTOEQUALIZE (WM_USER + 19)    // TR_HistoEqualizeBitmap
#define BWM_INVERT (WM_USER + 20)           // TR_InvertBitmap
#define BWM_SPATIALFILTER (WM_USER + 21)    // a filter's number or address: TR_SpatialFilterBitmap
#define BWM_MOSAIC (WM_USER + 22)           // tile size: TR_MosaicBitmap
#define BWM_POSTERIZE (WM_USER + 23)        // levels: TR_PosterizeBitmap
#define BWM_SIZE (WM_USER + 25)             // width, height: TR_SizeBitmap
#define BWM_COLORRES (WM_USER + 26)         // WindowColorResParams* or WindowColorResPaletteParams*
#define BWM_SHARPEN (WM_USER + 27)          // amount: TR_SharpenBitmap
#define BWM_TWAINSELECT (WM_USER + 32)      // TR_TwainSelect
#define BWM_ADDNOISE (WM_USER + 37)         // range, channel: TR_AddBitmapNoise
#define BWM_CLEAR (WM_USER + 38)            // TR_ClearBitmap
#define BWM_FILL (WM_USER + 39)             // a COLORREF: TR_FillBitmap
#define BWM_GAMMA (WM_USER + 40)            // hundredths: TR_GammaCorrectBitmap
#define BWM_RESAMPLE (WM_USER + 41)         // width, height: TR_ResampleBitmap
#define BWM_SHEAR (WM_USER + 42)            // WindowShearParams*
#define BWM_INTENSITYDETECT (WM_USER + 43)  // low, high: TR_IntensityDetectBitmap
#define BWM_BINARYFILTER (WM_USER + 44)     // a filter's number or address: TR_BinaryFilterBitmap
#define BWM_DESKEW (WM_USER + 45)           // TR_DeskewBitmap
#define BWM_DESPECKLE (WM_USER + 46)        // TR_DespeckleBitmap
#define BWM_PRINT (WM_USER + 47)            // WindowPrintParams*; every failure, a wrong record too, is 0

#endif
