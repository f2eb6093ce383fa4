// Truv: raster imaging for Windows. This is the one header to include; it is valid C99 and C++.
//
// What holds for the whole interface:
//
//  - Unless it says otherwise, a function returns SUCCESS (1) or a negative ERR_ code. Test for
//    SUCCESS, not for zero. A NULL or unallocated bitmap gives ERR_NOT_ALLOCATED, any other unusable
//    argument ERR_INVALID_PARAMETER, and a lack of memory ERR_NO_MEMORY; these are not repeated below.
//  - A callback returns SUCCESS to go on. Any other value stops the operation and becomes its result.
//  - You own every BitmapHandle record. The library owns the pixels and the palette handles that hang
//    on it, until you call TR_FreeBitmap.
//  - A function that fails has freed what it allocated.
//  - Settings are process-wide and there are no locks: run one operation at a time per process.

#ifndef TRUV_H
#define TRUV_H

#include <windows.h>

#ifdef TRUV_BUILD
#define TR_API __declspec(dllexport)
#else
#define TR_API __declspec(dllimport)
#endif

#ifdef __cplusplus
extern "C" {
#endif

#include "truv/results.h"

#include "truv/bitmap.h"

#include "truv/color.h"

#include "truv/display.h"

#include "truv/lossless.h"

#include "truv/process.h"

#include "truv/settings.h"

#include "truv/files.h"

#include "truv/formats.h"

#include "truv/fax.h"

#include "truv/codec.h"

#include "truv/twain.h"

#include "truv/window.h"

#ifdef __cplusplus
}
#endif

#endif
