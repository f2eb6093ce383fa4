// What all operations have in common: progress, stopping, and the refusal of bad arguments.

#include <climits>

#include "tests/process/support.h"

namespace truv::test {
namespace {

// Runs each operation three times on a fresh bitmap: stopped at the first report, stopped at the
// last one, and not stopped at all, since 101 is never reported.
TEST(Process, ReportsProgressAndStops) {
  // An operation that replaces the bitmap builds its result apart and must not install it before
  // the last report has been accepted. One that works in place has already changed pixels by then.
  constexpr bool kInPlace = false, kReplaces = true;
  // The bitmap is 2 pixels wide and 4 high, so work done row by row advances by 25. Flipping swaps
  // 2 pairs of rows and therefore advances by 50. Resampling counts the rows of its result, so a
  // height of 5 gives steps of 20.
  const std::vector rows = {0, 25, 50, 75, 100}, halves = {0, 50, 100};
  // The first pass covers 0 to 50 and the second 51 to 100, each in four steps rounded down: 50 /
  // 4 gives 12, and 51 + 49 / 4 gives 63.
  const std::vector two_passes = {0, 12, 25, 37, 50, 51, 63, 75, 87, 100};
  const struct {
    Operation operation;
    bool replaces;
    std::vector<int> reports;
    int bpp = 24;
  } cases[] = {
      {Call(TR_InvertBitmap), kInPlace, rows},
      {Call(TR_ChangeBitmapHue, 90), kInPlace, {0, 100}, 8},
      {Call(TR_HistoEqualizeBitmap), kInPlace, two_passes},
      {Call(TR_SharpenBitmap, 900), kInPlace, rows, 4},
      {Call(TR_DespeckleBitmap), kInPlace, rows, 1},
      {Call(TR_MosaicBitmap, 3), kInPlace, rows},
      {Call(TR_AddBitmapNoise, 500, CHANNEL_RED), kInPlace, rows},
      {Call(TR_CombineBitmap, 0, 1, 2, 2, nullptr, 0, 0, CB_RES_0), kInPlace, halves},
      {Call(TR_FlipBitmap), kInPlace, halves},
      {Call(TR_RotateBitmap, 180, 0), kInPlace, halves},
      {Call(TR_RotateBitmap, 90, 1), kReplaces, rows},
      {Call(TR_RotateBitmap, 30, 0), kReplaces, rows, 8},
      {Call(TR_ResampleBitmap, 9, 2), kReplaces, halves},
      {Call(TR_ResampleBitmap, 1, 5), kReplaces, {0, 20, 40, 60, 80, 100}},
      {Call(TR_ShearBitmap, 4500, 1, 0), kReplaces, rows},
      {Call(TR_ShearBitmap, -4500, 0, 0),
       kReplaces,
       {0, 5, 10, 15, 20, 20, 25, 25, 50, 75, 75, 80, 80, 90, 100}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(&c - cases);
    for (const int stop_at : {0, 100, 101}) {
      Bitmap bitmap = RandomBitmap(2, 4, {c.bpp});
      const Picture before = PictureOf(bitmap);
      ProgressLog log(stop_at, -200);
      // Even the report of 100 can still stop an operation, and the callback's own value is what
      // the caller gets back.
      EXPECT_EQ(c.operation(&bitmap), stop_at <= 100 ? -200 : SUCCESS);
      EXPECT_EQ(log.reports, stop_at == 0 ? std::vector{0} : c.reports);
      // Access has to be given up on every way out, including the stopped ones.
      EXPECT_FALSE(bitmap.Flags & BMF_ACCESSED);
      // After a stop at 100 the old picture is promised only by operations that replace the
      // bitmap; after a stop at 0 it is promised by all of these.
      if (stop_at == 0 || (stop_at == 100 && c.replaces)) {
        EXPECT_TRUE(SamePicture(PictureOf(bitmap), before));
      }
    }
  }
}

// The underlay has 2 rows, so making it gray reports 0, 50 and 100. Stretching it to the bitmap's
// 4 rows starts a second run from 0 in steps of 25. Laying it under the picture adds no reports.
TEST(Process, AnUnderlayReportsOnlyTheProgressOfMakingItGrayAndResizingIt) {
  Bitmap underlay = RandomBitmap(2, 2, {24});
  const std::pair<int, std::vector<int>> cases[] = {{UNDERLAY_TILED, {0, 50, 100}},
                                                    {UNDERLAY_STRETCHED, {0, 50, 100, 0, 25, 50, 75, 100}}};
  for (const auto& [mode, reports] : cases) {
    Bitmap bitmap = RandomBitmap(2, 4, {24});
    const Picture before = PictureOf(bitmap);
    {
      // This log lives in a block of its own so that it is gone before the next one starts
      // listening.
      const ProgressLog log(0, -200);
      EXPECT_EQ(TR_UnderlayBitmap(&bitmap, &underlay, mode), -200);
      EXPECT_TRUE(SamePicture(PictureOf(bitmap), before));
    }
    const ProgressLog log;
    EXPECT_EQ(TR_UnderlayBitmap(&bitmap, &underlay, mode), SUCCESS);
    EXPECT_EQ(log.reports, reports) << mode;
  }
}

// The bitmap is checked before the other arguments: a saturation of 1001 and a null list of
// separations are wrong as well, yet the answer is still that nothing is allocated.
TEST(Process, NeedsAnAllocatedBitmap) {
  Bitmap other = RandomBitmap(2, 2, {24}), empty;
  UINT histogram[256];
  const BYTE table[256] = {};
  // The unary plus turns an array into a pointer, so that Call receives the address and not the
  // array type.
  const Operation operations[] = {Call(TR_RemapBitmapIntensity, +table, 0),
                                  Call(TR_ChangeBitmapIntensity, 1),
                                  Call(TR_ChangeBitmapContrast, 1),
                                  Call(TR_HistoContrastBitmap, 1),
                                  Call(TR_PosterizeBitmap, 2),
                                  Call(TR_InvertBitmap),
                                  Call(TR_IntensityDetectBitmap, 1, 2),
                                  Call(TR_GammaCorrectBitmap, 1),
                                  Call(TR_GetBitmapHistogram, +histogram, 0),
                                  Call(TR_HistoEqualizeBitmap),
                                  Call(TR_StretchBitmapIntensity),
                                  Call(TR_ChangeBitmapHue, 1),
                                  Call(TR_ChangeBitmapSaturation, 1001),
                                  Call(TR_SpatialFilterBitmap, 0),
                                  Call(TR_SharpenBitmap, 0),
                                  Call(TR_EmbossBitmap, 0, 0),
                                  Call(TR_BinaryFilterBitmap, 0),
                                  Call(TR_MedianFilterBitmap, 3),
                                  Call(TR_AverageFilterBitmap, 3),
                                  Call(TR_DespeckleBitmap),
                                  Call(TR_MosaicBitmap, 2),
                                  Call(TR_ResampleBitmap, 1, 1),
                                  Call(TR_AddBitmapNoise, 1, 0),
                                  Call(TR_UnderlayBitmap, &other, 0),
                                  Call(TR_FlipBitmap),
                                  Call(TR_ReverseBitmap),
                                  Call(TR_RotateBitmap, 0, 0),
                                  Call(TR_ShearBitmap, 0, 0, 0),
                                  Call(TR_DeskewBitmap),
                                  Call(TR_ColorSeparateBitmap, nullptr, 0)};
  for (const Operation& operation : operations) {
    EXPECT_EQ(operation(nullptr), ERR_NOT_ALLOCATED) << &operation - operations;
    // A default-constructed bitmap must be treated just like a null one.
    EXPECT_EQ(operation(&empty), ERR_NOT_ALLOCATED) << &operation - operations;
  }
}

// Many values lie one step beyond the accepted range, such as -4501 for a shear where -4500 works,
// or TR_MAX_WINDOW + 1. INT_MIN is there because it cannot be negated in an int, which would
// defeat a check on the absolute value.
TEST(Process, RefusesArgumentsOutOfRange) {
  Bitmap bitmap = RandomBitmap(2, 2, {24});
  UINT histogram[256];
  const SpatialFilterKernel no_divisor = {0, 0, 3}, negative = {1, 0, -3}, huge = {1, 0, 65536};
  const BinaryFilterKernel no_size = {1, 0};
  // Filter functions take either a built-in filter's number or a kernel's address in the same
  // integer parameter, so both forms need bad examples. Only the address is passed on, so the
  // kernels must outlive the calls.
  const auto address = [](const auto& kernel) { return reinterpret_cast<UINT_PTR>(&kernel); };
  const Operation operations[] = {Call(TR_RemapBitmapIntensity, nullptr, 0),
                                  Call(TR_ChangeBitmapIntensity, 1001),
                                  Call(TR_ChangeBitmapContrast, -1001),
                                  Call(TR_HistoContrastBitmap, 1001),
                                  Call(TR_PosterizeBitmap, 1),
                                  Call(TR_IntensityDetectBitmap, 0, 256),
                                  Call(TR_GammaCorrectBitmap, 0),
                                  Call(TR_GetBitmapHistogram, +histogram, 4),
                                  Call(TR_GetBitmapHistogram, nullptr, 0),
                                  Call(TR_ChangeBitmapSaturation, 1001),
                                  Call(TR_SpatialFilterBitmap, 33),
                                  Call(TR_SpatialFilterBitmap, 0xFFFF),
                                  Call(TR_SpatialFilterBitmap, address(no_divisor)),
                                  Call(TR_SpatialFilterBitmap, address(negative)),
                                  Call(TR_SpatialFilterBitmap, address(huge)),
                                  Call(TR_SharpenBitmap, INT_MIN),
                                  Call(TR_EmbossBitmap, 8, 0),
                                  Call(TR_EmbossBitmap, 0, 1001),
                                  Call(TR_BinaryFilterBitmap, 8),
                                  Call(TR_BinaryFilterBitmap, address(no_size)),
                                  Call(TR_MedianFilterBitmap, 0),
                                  Call(TR_MedianFilterBitmap, UINT_MAX),
                                  Call(TR_AverageFilterBitmap, -3),
                                  Call(TR_AverageFilterBitmap, TR_MAX_WINDOW + 1),
                                  Call(TR_MosaicBitmap, 0),
                                  Call(TR_AddBitmapNoise, 1001, 0),
                                  Call(TR_AddBitmapNoise, 0, 4),
                                  Call(TR_UnderlayBitmap, &bitmap, 2),
                                  Call(TR_ShearBitmap, -4501, 1, 0),
                                  Call(TR_ColorSeparateBitmap, nullptr, 0),
                                  Call(TR_ProcessBitmap, PROC_SIZE, nullptr)};
  for (const Operation& operation : operations) {
    EXPECT_EQ(operation(&bitmap), ERR_INVALID_PARAMETER) << &operation - operations;
  }
  // Bad dimensions have an error code of their own. With INT_MAX, a byte count worked out in an
  // int would overflow.
  for (const int size : {0, -1, INT_MAX}) EXPECT_EQ(TR_ResampleBitmap(&bitmap, size, size), ERR_BAD_SIZE);
}

// Checks that running an operation by number, with its settings in one structure, gives the same
// picture as calling the function directly.
TEST(Process, RunsOperationsByNumber) {
  const ProcessParams params = {
      .Angle = 90, .Width = 5, .Height = 3, .Intensity = 200, .Resize = 1, .BitsPerPixel = 4};
  // The inner function captures the flags by value because it is used after this one has returned.
  // It passes the bitmap as both source and target, and puts the dither method into the flags.
  const auto reduce = [](UINT flags) {
    return [=](BitmapHandle* bitmap) {
      return TR_ColorResBitmap(bitmap, bitmap, 4, flags | DITHER_BURKES << CRF_DITHER_SHIFT, nullptr, 0,
                               nullptr, nullptr);
    };
  };
  // The position in this array is the operation's number, so the order must not change.
  const Operation operations[] = {Call(TR_RotateBitmap, 90, 1),
                                  Call(TR_FlipBitmap),
                                  Call(TR_SizeBitmap, 5, 3),
                                  Call(TR_ReverseBitmap),
                                  Call(TR_ChangeBitmapIntensity, 200),
                                  reduce(CRF_FIXED_PALETTE),
                                  reduce(CRF_OPTIMIZED_PALETTE),
                                  Call(TR_GrayScaleBitmap),
                                  Call(TR_HalfToneBitmap, HALFTONE_DISPERSED)};
  const Picture photograph = Photograph(12, 8);
  for (UINT code = 0; code < std::size(operations); ++code) {
    EXPECT_TRUE(SamePicture(After(Call(TR_ProcessBitmap, code, &params), photograph),
                            After(operations[code], photograph)))
        << code;
  }
  // Comparing pictures does not show which method is left on the bitmap, so the two colour
  // reductions are checked for that here.
  for (const UINT code : {PROC_COLORRES_FIXED, PROC_COLORRES_OPTIMIZED}) {
    Bitmap bitmap = MakeBitmap(photograph);
    ASSERT_EQ(TR_ProcessBitmap(&bitmap, code, &params), SUCCESS);
    EXPECT_EQ(bitmap.DitherMethod, DITHER_BURKES) << code;
  }
  // Numbers 0 to 8 are in use. The first one beyond them comes back as the result, and the null
  // bitmap causes no other error.
  EXPECT_EQ(TR_ProcessBitmap(nullptr, 9, &params), 9);
}

}  // namespace
}  // namespace truv::test
