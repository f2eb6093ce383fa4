/*
 * Makes the seeds by having the library save small random bitmaps into memory, so no files are
 * kept beside the tests. Most makers go through Written, which puts a memory file in force under
 * kDummyName, runs a save and copies the result out. SavedSeeds does this for each variant and
 * depth, and CommentSeeds and DibSeeds build on it. Lossless streams come through a callback
 * instead.
 */
#include "tests/fuzz/seeds.h"

#include <cstring>

#include "formats/memory_file.h"
#include "tests/support/pictures.h"

namespace truv::fuzz {
namespace {

using namespace test;

Bitmap SeedBitmap(int bpp) { return RandomBitmap(kSeedWidth, kSeedHeight, {bpp}); }

// What `write` leaves in the file called kDummyName.
Bytes Written(const std::function<void()>& write) {
  // Must exist before the save opens kDummyName, and until its bytes are copied.
  const VirtualFile file;
  write();
  return Bytes(file.data, file.data + file.size);
}

int WINAPI Collect(void* buffer, UINT count, void* stream) {
  std::copy_n(static_cast<uint8_t*>(buffer), count, std::back_inserter(*static_cast<Bytes*>(stream)));
  return SUCCESS;
}

}  // namespace

// Rows from a callback are not fitted to a fax page, which keeps a WFX file small.
int AppendPage(int format, int bpp) {
  Bitmap description;
  TR_CreateBitmap(&description, STORAGE_AUTO, kSeedWidth, kSeedHeight, bpp, ORDER_BGR, nullptr,
                  VIEW_TOP_DOWN);
  const SaveRowCallback stripes = [](BitmapHandle* bitmap, void* buffer, int row, int, void*) {
    // Two rows at a time share a byte: 0, 0, 15, 15, 30 and so on, up to 150 in row 20.
    std::memset(buffer, row / 2 * 15, bitmap->BytesPerLine);
    return SUCCESS;
  };
  return TR_SaveFile(kDummyName, &description, format, bpp, 0, SVF_APPEND_PAGE, stripes, nullptr);
}

Seeds SavedSeeds(const std::vector<Variant>& variants) {
  Seeds seeds;
  for (const Variant& variant : variants) {
    for (const int bpp : variant.depths) {
      seeds.push_back(Written([&] {
        Bitmap bitmap = SeedBitmap(bpp);
        EXPECT_EQ(TR_SaveBitmap(kDummyName, &bitmap, variant.format, bpp, variant.quality), SUCCESS);
        // The save above made the first page, so 3 pages take two calls.
        for (int page = 1; page < variant.pages; ++page) EXPECT_EQ(AppendPage(variant.format, bpp), SUCCESS);
      }));
    }
  }
  return seeds;
}

Seeds StampSeeds() {
  Seeds seeds;
  Bitmap bitmap = SeedBitmap(24);
  for (const int type : {CMP_OWN, CMP_JFIF_2X2}) {
    for (const int bpp : {8, 24}) {
      seeds.push_back(Written([&] {
        EXPECT_EQ(TR_CompressBitmapWithStamp(&bitmap, kDummyName, type, 90, 6, 5, bpp, 0), SUCCESS);
      }));
    }
  }
  return seeds;
}

Seeds CommentSeeds() {
  constexpr char kText[] = "A comment";
  for (UINT slot = CMT_ARTIST; slot <= CMT_SOFTWARE; ++slot) TR_SetComment(slot, kText, sizeof kText);
  const Seeds seeds = SavedSeeds({{FMT_TIFF}, {.format = FMT_TIFF_G4, .pages = 3}});
  // The comments stay set in the library and would otherwise get into files saved later.
  for (UINT slot = CMT_ARTIST; slot <= CMT_SOFTWARE; ++slot) TR_SetComment(slot, nullptr, 0);
  return seeds;
}

Seeds LosslessSeeds() {
  Seeds seeds;
  for (const int bpp : {8, 24}) {
    Bitmap bitmap = SeedBitmap(bpp);
    if (bpp == 8) bitmap.Flags |= BMF_GRAY_PALETTE;
    // Smaller than the whole output is likely to be, so Collect gets it in pieces and must append.
    uint8_t buffer[64];
    TR_StartCompressData(&bitmap, Collect, kSeedWidth * bpp / 8, sizeof buffer, buffer, 4, "user",
                         &seeds.emplace_back());
    // The stream's address stays good during these calls, since the vector grows again only after
    // TR_EndCompressData.
    for (int y = 0; y < kSeedHeight; ++y) EXPECT_EQ(TR_CompressData(RowOf(bitmap, y).data()), SUCCESS);
    TR_EndCompressData();
  }
  return seeds;
}

Seeds DibSeeds() {
  Seeds seeds = SavedSeeds({{FMT_BMP, {1, 4, 8, 24}}, {FMT_BMP_OS2, {4, 24}}, {FMT_BMP_OS2_2, {8}}});
  constexpr int kFileHeaderSize = 14;
  // What is left starts with the bitmap header, as a DIB in global memory does.
  for (Bytes& seed : seeds) seed.erase(seed.begin(), seed.begin() + kFileHeaderSize);
  return seeds;
}

}  // namespace truv::fuzz
