// What all the kernel's whole-bitmap operations have in common.

#include <numeric>

#include "tests/kernel/reference.h"

namespace truv::test {
namespace {

// Gives TR_OptimizeBitmap, which fills a second handle, the same form as the other operations. On
// failure the caller's bitmap is left as it was. On success its old storage must be freed before
// the handle is overwritten, or it would be lost. The local handle is not freed, since the
// caller's handle takes its place.
int OptimizeInPlace(BitmapHandle* bitmap) {
  BitmapHandle optimized;
  const int result = TR_OptimizeBitmap(bitmap, &optimized, DITHER_JARVIS, 40);
  if (result != SUCCESS) return result;
  TR_FreeBitmap(bitmap);
  TR_CopyBitmapHandle(bitmap, &optimized);
  return SUCCESS;
}

// The checksums hold only for the 83 by 61 photograph used in the first test. Later tests pick out
// their exceptions by `run` and by the name "size", so a change to either here must be made there
// too.
const struct {
  const char* name;
  int (*run)(BitmapHandle*);
  uint32_t checksum;
} kOperations[] = {
    {"dither", [](BitmapHandle* b) { return TR_DitherBitmap(b, DITHER_STEVENSON_ARCE, 4); }, 0x98163E1F},
    {"reduce",
     [](BitmapHandle* b) { return TR_ColorResolution(b, 8, CRF_OPTIMIZED_PALETTE, nullptr, nullptr); },
     0xD415A170},
    {"repack", [](BitmapHandle* b) { return TR_ColorResolution(b, 16, CRF_BGR_ORDER, nullptr, nullptr); },
     0x08471D3C},
    {"optimise", OptimizeInPlace, 0x89CEA2C6},
    {"size", [](BitmapHandle* b) { return TR_SizeBitmap(b, 50, 31); }, 0xB86714A5},
    {"grey", [](BitmapHandle* b) { return TR_GrayScaleBitmap(b); }, 0x6031771B},
    {"halftone", [](BitmapHandle* b) { return TR_HalfToneBitmapExt(b, HALFTONE_CLUSTERED, 1234); },
     0x9981A0A2},
};

// Other tests show that the pixels are right. These sums show that every build makes the same ones.
TEST(KernelOperations, GiveTheSamePixelsOnEveryBuild) {
  for (const auto& operation : kOperations) {
    Bitmap bitmap = MakeBitmap(Photograph(83, 61));
    ASSERT_EQ(operation.run(&bitmap), SUCCESS);
    uint32_t sum = 0;
    // Multiplying makes the sum depend on the order of the pixels: 1 then 2 gives 33, but 2 then 1
    // gives 63. Overflow wraps, as it does for any unsigned type.
    for (const COLORREF color : PictureOf(bitmap).pixels) sum = sum * 31 + color;
    EXPECT_EQ(sum, operation.checksum) << operation.name;
  }
}

TEST(KernelOperations, KeepThePlacementAndExceptForOptimisingTheResolution) {
  const auto placement = [](const BitmapHandle& b) {
    return std::tuple(b.ViewPerspective, b.Format, b.OriginX, b.OriginY, b.DisplayRect.right,
                      b.Flags & BMF_ABSOLUTE_RECT, b.XResolution, b.YResolution);
  };
  for (const auto& operation : kOperations) {
    Bitmap bitmap = RandomBitmap(9, 4, {24, VIEW_TOP_DOWN});
    std::tie(bitmap.Format, bitmap.OriginX, bitmap.OriginY, bitmap.XResolution, bitmap.YResolution) =
        std::tuple(3, 4, 5, 204, 98);
    bitmap.DisplayRect = {1, 2, 30, 40};
    bitmap.Flags |= BMF_ABSOLUTE_RECT;
    auto expected = placement(bitmap);
    // An optimised copy is described as a new bitmap, at the default resolution.
    if (operation.run == OptimizeInPlace) std::get<6>(expected) = std::get<7>(expected) = 150;
    ASSERT_EQ(operation.run(&bitmap), SUCCESS);
    EXPECT_EQ(placement(bitmap), expected) << operation.name;
  }
}

TEST(KernelOperations, LeaveTheBitmapWholeWhenStopped) {
  for (const auto& operation : kOperations) {
    // A stop at 100 comes when the work is done, and the bitmap must still be the old one. An
    // operation may therefore replace it only after the last report has been accepted.
    for (const int percent : {0, 50, 100}) {
      Bitmap bitmap = RandomBitmap(9, 4, {4});
      const Picture picture = PictureOf(bitmap);
      const ProgressLog log(percent, percent ? -200 : 0);
      EXPECT_EQ(operation.run(&bitmap), log.stop_value) << operation.name;
      EXPECT_EQ(bitmap.BitsPerPixel, 4);
      EXPECT_TRUE(SamePicture(PictureOf(bitmap), picture)) << operation.name << " at " << percent;
    }
  }
}

TEST(KernelOperations, RefuseABitmapWithoutStorage) {
  Bitmap described;
  TR_InitBitmap(&described, 4, 4, 24);
  for (const auto& operation : kOperations) {
    // Resizing answers with a different error from the rest. The std::string makes this a
    // comparison of text, not of pointers.
    const int expected = operation.name == std::string("size") ? ERR_INVALID_PARAMETER : ERR_NOT_ALLOCATED;
    EXPECT_EQ(operation.run(&described), expected) << operation.name;
    EXPECT_EQ(operation.run(nullptr), expected) << operation.name;
  }
}

TEST(KernelOperations, ReportEachPercentageOnce) {
  std::vector<int> every(101);
  std::iota(every.begin(), every.end(), 0);
  const auto gray = [](BitmapHandle* bitmap) { return TR_GrayScaleBitmap(bitmap); };
  // Percentages are cut down, so one row of three is 33. Optimising reaches 30 before its last
  // stage, which spreads 70 over the three rows: 30 + 70 / 3 = 53 and 30 + 140 / 3 = 76.
  const struct {
    int (*run)(BitmapHandle*);
    int rows;
    std::vector<int> reports;
  } cases[] = {{gray, 1, {0, 100}},
               {gray, 3, {0, 33, 66, 100}},
               {gray, 333, every},
               {OptimizeInPlace, 3, {0, 30, 53, 76, 100}}};
  for (const auto& c : cases) {
    Bitmap bitmap = RandomBitmap(2, c.rows, {});
    const ProgressLog log;
    EXPECT_EQ(c.run(&bitmap), SUCCESS);
    EXPECT_EQ(log.reports, c.reports);
  }
}

TEST(KernelOperations, InstallingAStatusCallbackReturnsTheOneBefore) {
  const ProgressLog log;
  // The log has installed its own callback by now, so removing it must return that one, and
  // putting it back must return the null set here.
  const StatusCallback logger = TR_SetStatusCallBack(nullptr);
  EXPECT_NE(logger, nullptr);
  EXPECT_EQ(TR_SetStatusCallBack(logger), nullptr);
}

}  // namespace
}  // namespace truv::test
