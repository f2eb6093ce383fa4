// thumbnail IN OUT.png: makes a picture 200 pixels wide of any file that Truv reads.

#include <stdio.h>
#include <truv.h>

int main(int argc, char** argv) {
  if (argc != 3) return 2;
  BitmapHandle bitmap;
  int result = TR_LoadBitmap(argv[1], &bitmap, 24, ORDER_BGR);
  if (result == SUCCESS) {
    const int height = MulDiv(bitmap.Height, 200, bitmap.Width);
    result = TR_ResampleBitmap(&bitmap, 200, height > 0 ? height : 1);
    if (result == SUCCESS) result = TR_SaveBitmap(argv[2], &bitmap, FMT_PNG, 24, 0);
    TR_FreeBitmap(&bitmap);
  }
  if (result != SUCCESS) fprintf(stderr, "error %d\n", result);
  return result != SUCCESS;
}
