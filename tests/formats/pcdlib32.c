// The Photo CD access library of the tests. Its files are one line of text:
//   PCD <format code> <rotation code> <mask of the steps offered> <name of a call that is to fail>
// Byte i of row y, counted from the top, is i + 7 y.

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <windows.h>

#define ENTRY __declspec(dllexport) short WINAPI

typedef struct {
  int format, rotation, offered, step;
  char failing[16];
} Image;

typedef struct {
  short top, left, bottom, right;
} Area;

// The calls so far, each followed by a space.
__declspec(dllexport) char calls[8192];

static short Log(const Image* image, const char* call) {
  if (strlen(calls) + strlen(call) + 1 < sizeof calls) strcat(strcat(calls, call), " ");
  return image && strcmp(image->failing, call) == 0;
}

static int RowSize(const Image* image, const Area* area) {
  return (area->right - area->left) * (image->format == 10 || image->format == 13 ? 1 : 3);
}

static void Fill(const Image* image, const Area* area, BYTE* row, int stride) {
  for (int y = area->bottom - 1; y >= area->top; --y, row += stride) {
    for (int i = 0; i < RowSize(image, area); ++i) row[i] = (BYTE)(i + 7 * y);
  }
}

ENTRY PCDopen(const char* name, Image** handle) {
  Image image = {0};
  FILE* file = fopen(name, "r");
  if (!file) return 1;
  const int fields =
      fscanf(file, "PCD %d %d %d %15s", &image.format, &image.rotation, &image.offered, image.failing);
  fclose(file);
  if (fields < 3) return 1;
  *handle = memcpy(malloc(sizeof image), &image, sizeof image);
  return Log(NULL, "open");
}

ENTRY PCDclose(Image* image) {
  free(image);
  return Log(NULL, "close");
}

ENTRY PCDgetFormat(Image* image, int* format) {
  *format = image->format;
  return Log(image, "format");
}

ENTRY PCDgetResolution(Image* image, int* step) {
  *step = image->step;
  return Log(image, "step");
}

ENTRY PCDsetResolution(Image* image, int step) {
  if (Log(image, "set") || !(image->offered >> step & 1)) return 1;
  image->step = step;
  return 0;
}

ENTRY PCDgetRotation(Image* image, int* rotation) {
  *rotation = image->rotation;
  return Log(image, "rotation");
}

ENTRY PCDsetTransform(Image* image, int rotation) {
  return Log(image, "transform") || rotation != image->rotation;
}

ENTRY PCDgetBlock(Image* image, Area* area, BYTE* rows, int stride) {
  Fill(image, area, rows, stride);
  return Log(image, "block");
}

ENTRY PCDloadImage(Image* image, Area* area, HGLOBAL* dib) {
  enum { kColors = 5, kRowsOffset = sizeof(BITMAPINFOHEADER) + kColors * sizeof(RGBQUAD) };
  if (Log(image, "load")) return 1;
  *dib = GlobalAlloc(GHND, kRowsOffset + RowSize(image, area) * area->bottom);
  BITMAPINFOHEADER* header = GlobalLock(*dib);
  header->biClrUsed = kColors;
  Fill(image, area, (BYTE*)header + kRowsOffset, RowSize(image, area));
  GlobalUnlock(*dib);
  return 0;
}

#ifndef INCOMPLETE
ENTRY PCDfreeBitmap(HGLOBAL dib) {
  Log(NULL, GlobalFlags(dib) & GMEM_LOCKCOUNT ? "free-locked" : "free");
  return GlobalFree(dib) != NULL;
}
#endif
