// convert IN OUT   tells what IN is, and saves it in the format that OUT's extension names.
// convert          draws a picture, saves it under build/demo/ in each format and loads it back.

#include <ctype.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <truv.h>

// Saves one image in another format, or puts a drawn picture through each entry of kFormats and
// measures what comes back. The table drives both ways: FormatOf finds an entry by extension, and
// Save picks a depth from it. The steps return 1 for success and 0 once the reason is on stderr,
// so they chain with && and stop at the first failure. main turns that into the exit code.
#define QUALITY 20  // of the lossy formats: 2 is the best, 255 the smallest

typedef struct Format {
  const char* extensions[5];  // the first names the tour's file, then the others in common use; then NULL
  int code;
  int depths[6];  // rising, then 0
} Format;

// Elements not given become NULL or 0, which end the loops over them. Each array must keep one to
// spare: jpg has four extensions in five places, so a fifth would leave no end.
static const Format kFormats[] = {
    {{"bmp", "dib"}, FMT_BMP, {1, 4, 8, 24}},
    {{"cal", "cals"}, FMT_CALS, {1}},
    {{"cmp"}, FMT_CMP, {24}},
    {{"eps", "epsf"}, FMT_EPS, {8}},
    {{"gif"}, FMT_GIF, {8}},
    {{"ica"}, FMT_ICA_G4, {1}},
    {{"img"}, FMT_IMG, {1}},
    {{"jpg", "jpeg", "jpe", "jfif"}, FMT_JFIF_2X2, {24}},
    {{"mac", "pntg"}, FMT_MAC, {1}},
    {{"msp"}, FMT_MSP, {1}},
    {{"pct", "pict"}, FMT_PCT, {1, 4, 8, 24}},
    {{"pcx"}, FMT_PCX, {1, 4, 8, 24}},
    {{"png"}, FMT_PNG, {1, 4, 8, 24}},
    {{"psd"}, FMT_PSD, {1, 8, 24}},
    {{"ras", "sun", "rs"}, FMT_RAS, {1, 4, 8, 24}},
    {{"tga", "icb", "vda", "vst"}, FMT_TGA, {8, 16, 24, 32}},
    {{"tif", "tiff"}, FMT_TIFF_LZW, {1, 4, 8, 24}},
    {{"wfx"}, FMT_WFX_G4, {1}},
    {{"wmf"}, FMT_WMF, {8, 24}},
    {{"wpg"}, FMT_WPG, {1, 4, 8}},
};
#define FORMAT_COUNT (sizeof kFormats / sizeof *kFormats)

static const char* Explain(int result) {
  switch (result) {
    case ERR_NO_MEMORY: return "there is not enough memory";
    case ERR_OPEN: return "it cannot be opened";
    case ERR_CREATE: return "it cannot be created";
    case ERR_WRITE: return "it cannot be written; is the disk full?";
    case ERR_BAD_SIZE: return "the picture is too large";
    case ERR_READ:
    case ERR_CODEC_EOF:
    case ERR_FAX_NO_DATA: return "it ends too early";
    case ERR_UNKNOWN_FORMAT: return "it is not an image that Truv can read";
    default: return "it is damaged, or of a variant that Truv does not support";
  }
}

static int Check(int result, const char* name) {
  if (result != SUCCESS) fprintf(stderr, "%s: %s (error %d)\n", name, Explain(result), result);
  return result == SUCCESS;
}

static const Format* FormatOf(const char* name) {
  const char* dot = strrchr(name, '.');
  char extension[8] = "";
  // Takes at most seven letters, so the zero that ends the string stays. tolower needs the cast,
  // as a char above 127 may be negative. "Photo.JPEG" becomes "jpeg" and finds FMT_JFIF_2X2.
  for (size_t i = 0; dot && dot[i + 1] && i + 1 < sizeof extension; ++i) {
    extension[i] = (char)tolower((BYTE)dot[i + 1]);
  }
  for (size_t i = 0; i < FORMAT_COUNT; ++i) {
    for (const char* const* known = kFormats[i].extensions; *known; ++known) {
      if (strcmp(extension, *known) == 0) return &kFormats[i];
    }
  }
  return NULL;
}

// Saves at the least depth that loses nothing, or else at the most that the format has.
static int Save(const char* name, BitmapHandle* bitmap, const Format* format) {
  // A 16-bit image goes into PNG at 24. A 24-bit one goes into GIF at 8, where depth[1] is 0 and
  // ends the search.
  const int* depth = format->depths;
  while (*depth < bitmap->BitsPerPixel && depth[1]) ++depth;
  return Check(TR_SaveBitmap(name, bitmap, format->code, *depth, QUALITY), name);
}

// Under the name given: the record's own is cut to 8.3.
static int Describe(const char* name, const char* shown) {
  FileInfoRecord info;
  if (!Check(TR_FileInfo(name, &info), name)) return 0;
  // Ends without a newline, so that the tour can add its finding to the line.
  printf("%-12s  %4d x %-4d  %2d bits  %-17s  %7d bytes", shown, info.Width, info.Height, info.BitsPerPixel,
         info.Compression, info.SizeDisk);
  return 1;
}

static int Convert(const char* in, const char* out) {
  // Looked up first, so that a wrong extension is told before IN is read.
  const Format* format = FormatOf(out);
  if (!format) {
    fprintf(stderr, "%s: the extension must be one of", out);
    for (size_t i = 0; i < FORMAT_COUNT; ++i) {
      for (const char* const* known = kFormats[i].extensions; *known; ++known)
        fprintf(stderr, " .%s", *known);
    }
    fprintf(stderr, "\n");
    return 0;
  }
  if (!Describe(in, in)) return 0;
  printf("\n");

  BitmapHandle bitmap;
  if (!Check(TR_LoadBitmap(in, &bitmap, 0, ORDER_ANY), in)) return 0;
  const int saved = Save(out, &bitmap, format) && Describe(out, out);
  if (saved) printf("\n");
  TR_FreeBitmap(&bitmap);
  return saved;
}

// ---- The tour of the formats ----

static const char kTourFolder[] = "build/demo/";

// A sun going down over the sea.
static COLORREF Sunset(int x, int y) {
  // The colours suit a picture of 320 x 240. RGB keeps the low byte of each value, so with more
  // rows they would wrap: at y 251 the depth is 101, and 100 - depth turns from -1 into 255.
  const int horizon = 150, depth = y - horizon, sun_x = x - 200, sun_y = y - 120;
  if (depth < 0 && sun_x * sun_x + sun_y * sun_y < 45 * 45) return RGB(255, 370 - y * 5 / 3, 90);
  if (depth < 0) return RGB(30 + y * 3 / 2, 40 + y * 2 / 3, 130 - y / 3 + x / 16);
  // The remainder makes the width jump from row to row, yet alike on each run: less than 39 from
  // the sun's middle at y 152, less than 18 at y 153, then two dark rows.
  const int glitters = abs(sun_x) < 12 + (y * 37) % 29 + depth / 4 && y % 4 < 2;
  return glitters ? RGB(250 - depth, 170 - depth, 80) : RGB(100 - depth, 70 - depth / 2, 120 - depth / 2);
}

static COLORREF ColorAt(BitmapHandle* bitmap, int x, int y) {
  // y counts from the top. Bottom-up storage holds the top row last, so y 0 of 240 is row 239, and
  // pictures of either kind compare point by point.
  return TR_GetPixelColor(bitmap, bitmap->ViewPerspective == VIEW_BOTTOM_UP ? bitmap->Height - 1 - y : y, x);
}

// How far a channel of the copy is off, on average.
static double MeanError(BitmapHandle* picture, BitmapHandle* copy) {
  double sum = 0;
  TR_AccessBitmap(copy);  // once, instead of for each pixel
  for (int y = 0; y < picture->Height; ++y) {
    for (int x = 0; x < picture->Width; ++x) {
      const COLORREF a = ColorAt(picture, x, y), b = ColorAt(copy, x, y);
      for (int shift = 0; shift < 24; shift += 8) sum += abs((BYTE)(a >> shift) - (BYTE)(b >> shift));
    }
  }
  return sum / (3.0 * picture->Width * picture->Height);
}

static int SaveAndLoad(BitmapHandle* picture, const Format* format) {
  char name[64];
  BitmapHandle copy;
  snprintf(name, sizeof name, "%ssunset.%s", kTourFolder, format->extensions[0]);
  if (!Save(name, picture, format) || !Check(TR_LoadBitmap(name, &copy, 0, ORDER_ANY), name)) return 0;

  const int described = Describe(name, name + strlen(kTourFolder));
  // Grey and black-and-white copies get no figure, as it would mostly measure the lost colour.
  if (copy.BitsPerPixel == 1) {
    printf("  dithered to black and white\n");
  } else if (copy.Flags & BMF_GRAY_PALETTE) {
    printf("  in grey\n");
  } else {
    TR_AccessBitmap(picture);
    const double error = MeanError(picture, &copy);
    // printf ignores the argument that "exact" has no place for. An error of 0.04 prints as 0.0,
    // but not as exact.
    printf(error == 0 ? "  exact\n" : "  off by %.1f levels\n", error);
  }
  TR_FreeBitmap(&copy);
  return described;
}

static int Tour(void) {
  BitmapHandle picture;
  if (!Check(TR_CreateBitmap(&picture, STORAGE_AUTO, 320, 240, 24, ORDER_BGR, NULL, VIEW_TOP_DOWN),
             "picture"))
    return 0;
  TR_AccessBitmap(&picture);
  for (int y = 0; y < picture.Height; ++y) {
    for (int x = 0; x < picture.Width; ++x) TR_PutPixelColor(&picture, y, x, Sunset(x, y));
  }

  printf("One picture, saved under %s and loaded back:\n\n", kTourFolder);
  int all_well = 1;
  // &= runs each format even after one has failed, where && would stop.
  for (size_t i = 0; i < FORMAT_COUNT; ++i) all_well &= SaveAndLoad(&picture, &kFormats[i]);
  TR_FreeBitmap(&picture);
  return all_well;
}

int main(int argc, char** argv) {
  // The exit code is 0 for success, 1 for a failure and 2 for wrong usage.
  if (argc == 1) return !Tour();
  if (argc == 3) return !Convert(argv[1], argv[2]);
  fprintf(stderr, "usage: convert [IN OUT]\n");
  return 2;
}
