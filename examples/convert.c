// Draws a picture, dithers it and prints what it made.

#include <stdio.h>
#include <truv.h>

int main(void) {
  BitmapHandle bitmap;
  if (TR_CreateBitmap(&bitmap, STORAGE_AUTO, 64, 16, 24, ORDER_BGR, NULL, VIEW_TOP_DOWN) != SUCCESS) return 1;
  for (int y = 0; y < bitmap.Height; ++y) {
    for (int x = 0; x < bitmap.Width; ++x) TR_PutPixelColor(&bitmap, y, x, RGB(4 * x, 4 * x, 16 * y));
  }
  if (TR_DitherBitmap(&bitmap, DITHER_FLOYD_STEINBERG, 1) != SUCCESS) return 1;
  for (int y = 0; y < bitmap.Height; ++y) {
    for (int x = 0; x < bitmap.Width; ++x) putchar(TR_GetPixelColor(&bitmap, y, x) ? '#' : ' ');
    putchar('\n');
  }
  return TR_FreeBitmap(&bitmap) != SUCCESS;
}
