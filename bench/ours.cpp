/*
 * Prepares what Truv's rounds work on and lists the jobs. Constructing the inputs generates both
 * pictures and copies them into bitmaps; encoded files are saved only when a job first asks for
 * one. Decoders hand their rows to a callback that appends them to one buffer.
 */
#include "bench/ours.h"

#include <filesystem>

namespace truv::bench {
namespace {

void Fill(Bitmap& bitmap, Image& image) {
  // Index 0 is white and 1 black, to match an Image, where a set bit is black.
  const RGBQUAD white_and_black[] = {{255, 255, 255, 0}, {0, 0, 0, 0}};
  Require(TR_CreateBitmap(&bitmap, STORAGE_AUTO, image.width, image.height, image.bpp, ORDER_RGB,
                          white_and_black, VIEW_TOP_DOWN));
  TR_AccessBitmap(&bitmap);
  for (int y = 0; y < image.height; ++y) TR_PutBitmapRow(&bitmap, image.row(y), y, image.stride());
  TR_ReleaseBitmap(&bitmap);
}

int Median3(BitmapHandle* bitmap) { return TR_MedianFilterBitmap(bitmap, 3); }
int Mean9(BitmapHandle* bitmap) { return TR_AverageFilterBitmap(bitmap, 9); }
int Quantize(BitmapHandle* bitmap) {
  // The dither method is not passed here: RunRound sets it on the copy beforehand.
  return TR_ColorResolution(bitmap, 8, CRF_OPTIMIZED_PALETTE, nullptr, nullptr);
}
int QuarterTurn(BitmapHandle* bitmap) { return TR_RotateBitmap(bitmap, 90, TRUE); }
int Resample(BitmapHandle* bitmap) {
  // Multiplying first matters in integers: 3000 * 3 / 10 is 900, while 3 / 10 alone would be 0.
  return TR_ResampleBitmap(bitmap, bitmap->Width * 3 / 10, bitmap->Height * 3 / 10);
}

// The photograph's width and height, then the page's.
constexpr int kSides[][4] = {{3000, 2000, 4960, 7016}, {1500, 1000, 1500, 1000}, {6000, 4000, 6000, 4000}};

}  // namespace

// `size` picks the row of kSides, so both must keep one order. PrintTimes relies on the large
// pictures having 16 times the pixels of the small ones.
Inputs::Inputs(Size size, const std::string& in)
    : photo(MakePhotograph(kSides[size][0], kSides[size][1])),
      page(MakeTextPage(kSides[size][2], kSides[size][3])),
      folder(in),
      output((std::filesystem::path(in) / "out").string()) {
  Fill(photo_bitmap, photo);
  Fill(page_bitmap, page);
}

const char* Inputs::File(int format) {
  const auto path =
      std::filesystem::path(folder) / (std::to_string(photo.width) + "." + std::to_string(format));
  // Later calls for a format skip the disk check. Map entries do not move, so pointers returned
  // earlier stay valid as formats are added.
  const auto [entry, is_new] = files.try_emplace(format, path.string());
  if (is_new && !std::filesystem::exists(path)) {
    Require(TR_SaveBitmap(entry->second.c_str(), &BitmapFor(format), format, format == FMT_GIF ? 8 : 0,
                          kPeerQuality75));
  }
  return entry->second.c_str();
}

int WINAPI KeepRows(BitmapHandle* bitmap, void* rows, int count, void* user) {
  auto& decoded = *static_cast<std::vector<uint8_t>*>(user);
  const auto* bytes = static_cast<const uint8_t*>(rows);
  // RunRound clears the vector before each decode, which keeps its capacity, so later rounds of
  // the same size need no new storage.
  decoded.insert(decoded.end(), bytes, bytes + size_t{bitmap->BytesPerLine} * count);
  return SUCCESS;
}

// The index is what the native program sends to the DLL's program, and kTheirs pairs with it by
// position, so reorder both together. A limit of 0.9 against a peer's 50 ms flags anything above
// 45 ms.
const Job kJobs[13] = {
    {"JPEG decode", "libjpeg-turbo", 0.9, Work::kDecode, FMT_JFIF_2X2},
    {"JPEG encode", "libjpeg-turbo", 0.9, Work::kEncode, FMT_JFIF_2X2},
    {"Group 4 decode", "libtiff", 1.0, Work::kDecode, FMT_TIFF_G4},
    {"Group 4 encode", "libtiff", 1.0, Work::kEncode, FMT_TIFF_G4},
    {"LZW TIFF decode", "libtiff", 1.0, Work::kDecode, FMT_TIFF_LZW},
    {"LZW TIFF encode", "libtiff", 1.0, Work::kEncode, FMT_TIFF_LZW},
    {"GIF decode", "giflib", 0.7, Work::kDecode, FMT_GIF},
    {"PNG decode", "libpng", 1.1, Work::kDecode, FMT_PNG},
    {"median 3 x 3", "Leptonica", 0.1, Work::kProcess, 0, Median3},
    {"mean 9 x 9", "Leptonica", 0.5, Work::kProcess, 0, Mean9},
    {"256 colours, dithered", "Leptonica", 1.0, Work::kProcess, 0, Quantize},
    {"quarter turn", "Leptonica", 1.5, Work::kProcess, 0, QuarterTurn},
    {"resample to 30 %", "Leptonica", 1.5, Work::kProcess, 0, Resample},
};

}  // namespace truv::bench
