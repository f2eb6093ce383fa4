// Every format that can be saved, at the depths for which its reader or writer takes another path.

#pragma once

#include <string>
#include <vector>

#include "tests/support/files.h"

namespace truv::test {

struct FileKind {
  std::string name;
  int format;
  int bpp;
};

inline std::ostream& operator<<(std::ostream& out, const FileKind& kind) { return out << kind.name; }

inline constexpr int kQuality = 2;  // valid for every format that takes one

// Tall enough for two bands of JPEG, and with rows that need padding.
inline constexpr int kWidth = 21, kHeight = 18;

inline std::vector<FileKind> AllFileKinds() {
  const struct {
    const char* name;
    int format;
    std::vector<int> depths;
  } formats[] = {
      {"Bmp", FMT_BMP, {4, 24}},
      {"BmpOs2", FMT_BMP_OS2, {1}},
      {"BmpOs2Version2", FMT_BMP_OS2_2, {8}},
      {"Cals", FMT_CALS, {1}},
      {"Cmp", FMT_CMP, {8, 24}},
      {"CmpBilevel", FMT_CMP_1BIT, {1}},
      {"Eps", FMT_EPS, {8}},
      {"FaxG31D", FMT_FAX_G3_1D, {1}},
      {"FaxG32D", FMT_FAX_G3_2D, {1}},
      {"FaxG4", FMT_FAX_G4, {1}},
      {"Gif", FMT_GIF, {8}},
      {"IcaG31D", FMT_ICA_G3_1D, {1}},
      {"IcaG32D", FMT_ICA_G3_2D, {1}},
      {"IcaG4", FMT_ICA_G4, {1}},
      {"Img", FMT_IMG, {1}},
      {"Jfif", FMT_JFIF, {8, 24}},
      {"Jfif2x2", FMT_JFIF_2X2, {24}},
      {"Mac", FMT_MAC, {1}},
      {"Msp", FMT_MSP, {1}},
      {"Pct", FMT_PCT, {1, 4, 24}},
      {"Pcx", FMT_PCX, {1, 4, 8, 24}},
      {"Png", FMT_PNG, {4, 24}},
      {"Psd", FMT_PSD, {1, 8, 24}},
      {"Ras", FMT_RAS, {8, 32}},
      {"Tga", FMT_TGA, {8, 16}},
      {"Tiff", FMT_TIFF, {4, 24}},
      {"TiffCcitt", FMT_TIFF_CCITT, {1}},
      {"TiffG31D", FMT_TIFF_G3_1D, {1}},
      {"TiffG32D", FMT_TIFF_G3_2D, {1}},
      {"TiffG4", FMT_TIFF_G4, {1}},
      {"TiffJpeg", FMT_TIFF_JPEG_2X1, {24}},
      {"TiffLzw", FMT_TIFF_LZW, {8, 24}},
      {"WfxG3", FMT_WFX_G3, {1}},
      {"WfxG4", FMT_WFX_G4, {1}},
      {"Wmf", FMT_WMF, {8, 24}},
      {"Wpg", FMT_WPG, {1, 8}},
  };
  std::vector<FileKind> kinds;
  for (const auto& [name, format, depths] : formats) {
    for (const int bpp : depths) kinds.push_back({name + ("At" + std::to_string(bpp)), format, bpp});
  }
  return kinds;
}

// The stand-in cannot play a metafile.
inline std::vector<FileKind> LoadableFileKinds() {
  std::vector<FileKind> kinds = AllFileKinds();
  std::erase_if(kinds, [](const FileKind& kind) { return kind.format == FMT_WMF; });
  return kinds;
}

inline Bitmap SmallBitmap(int bpp, int width = kWidth, int height = kHeight) {
  Bitmap bitmap = RandomBitmap(width, height, {bpp});
  const RGBQUAD black_and_white[] = {{0, 0, 0, 0}, {255, 255, 255, 0}};
  if (bpp == 1) TR_PutBitmapColors(&bitmap, 0, 2, black_and_white);
  return bitmap;
}

inline Bytes SmallFile(int format, int bpp) {
  Bitmap bitmap = SmallBitmap(bpp);
  return Save(bitmap, format, 0, kQuality);
}

// While it lives, a file of no known format is taken for a SmallFile of this one, if that has no header.
struct FaxDescriber {
  explicit FaxDescriber(int described) {
    format = described;
    if (format >= FMT_FAX_G3_1D && format <= FMT_FAX_G4) TR_SetLoadInfoCallback(Describe);
  }
  ~FaxDescriber() { TR_SetLoadInfoCallback(nullptr); }

  static int WINAPI Describe(int, LoadInfoRecord* info) {
    *info = {.Format = format, .Width = kWidth, .Height = kHeight, .BitsPerPixel = 1, .Flags = LIF_TOP_DOWN};
    return SUCCESS;
  }

  static inline int format;
};

}  // namespace truv::test
