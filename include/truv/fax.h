// Fax files and their decoder. Include <truv.h>, not this file.

#ifndef TRUV_FAX_H
#define TRUV_FAX_H

// ---- Headerless fax files ----

#define LIF_TOP_DOWN 0x1       // the first row is the top one, not the bottom one
#define LIF_RGB_ORDER 0x2      // TR_FileInfo is to report ORDER_RGB, not ORDER_BGR
#define LIF_BLACK_IS_ZERO 0x4  // what the data calls white is to be shown black, and the reverse
#define LIF_LSB_FIRST 0x8  // bytes are filled from the least significant bit, as a fax modem delivers them

// What a bare coded stream does not tell of itself. A stream that Truv saved, which may have any size, needs
// LIF_TOP_DOWN alone.
typedef struct LoadInfoRecord {
  int Format;        // FMT_FAX_G3_1D, FMT_FAX_G3_2D or FMT_FAX_G4; only the low byte counts
  int Width;         // pixels
  int Height;        // rows
  int BitsPerPixel;  // 1, or a load fails with ERR_INVALID_PARAMETER
  int XResolution;   // dots per inch
  int YResolution;
  int DataOffset;  // where in the file the coded data starts
  UINT Flags;      // LIF_ bits
} LoadInfoRecord;

// Is asked about a file that is of no other format: once to identify it, and again to load it. It fills the
// zeroed record and returns SUCCESS, or returns anything else to leave the file unknown. `file` is at its
// start and comes from the file functions in force; read it if you like, but do not close it.
typedef int(WINAPI* LoadInfoCallback)(int file, LoadInfoRecord* info);

// Installs the callback, or none for NULL, and returns the previous one.
TR_API LoadInfoCallback WINAPI TR_SetLoadInfoCallback(LoadInfoCallback callback);

// ---- WFX ----

// Makes a fax page of a picture: 1 bit, 204 x 196 dots per inch, 1,728 pixels wide and a multiple of 128
// high. The picture keeps its size on paper unless it is too wide, is dithered if need be, and stands at the
// top centre of a white page. `target` is a record without storage, or NULL to replace the source. Reports no
// progress. ERR_BAD_SIZE if the picture would come to no pixels, or too many.
//
// TR_SaveFile does this to every WFX page. Rows from a callback are saved as they are, less the columns
// beyond the last multiple of 16. Appending to a file of another format replaces it; appending to one whose
// last page is cut short is ERR_READ.
TR_API int WINAPI TR_NormalizeWFXBitmap(BitmapHandle* source, BitmapHandle* target);

// ---- CALS ----

// These work like the other functions of single formats. The orientation and density that a file states are
// ignored; one that is saved states 200 dots per inch and has up to 99,999 pixels each way, dithered to black
// and white if need be. TR_LoadCALSFile returns 0 for a NULL name, and a load or save returns 0 when the
// memory of the fax decoder or encoder cannot be had.
TR_API int WINAPI TR_LoadCALSFile(const char* name, BitmapHandle* bitmap, LoadRowCallback callback, int bpp,
                                  void* user);
TR_API int WINAPI TR_LoadCALSBitmap(const char* name, BitmapHandle* bitmap);
TR_API int WINAPI TR_SaveCALSBitmap(const char* name, BitmapHandle* bitmap);

// ---- The decoder ----
// In every format, a damaged T.4 or T.6 line is white from the damage on and the load continues. Data that
// ends before the last row is ERR_FAX_NO_DATA, and an EOL within a two-dimensional T.4 row
// ERR_FAX_EOL_IN_ROW.

// Take and give back a reference to the fax decoder's tables, which stay loaded while there is one. The
// library holds one from the start and each load takes its own, so a program need not call either.
// ERR_NO_MEMORY if the tables cannot be loaded. Giving back more than were taken does no harm.
TR_API int WINAPI TR_Create1BitTable(void);
TR_API void WINAPI TR_Free1BitTable(void);

#endif
