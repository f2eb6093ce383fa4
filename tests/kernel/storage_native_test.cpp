#include "tests/kernel/reference.h"
#include "tests/standin/standin.h"

namespace truv::test {
namespace {

using standin::System;

int Create(Bitmap& bitmap, int kind) {
  return TR_CreateBitmap(&bitmap, kind, 4, 3, 24, ORDER_BGR, nullptr, VIEW_TOP_DOWN);
}

TEST(StorageKinds, DifferOnlyUnderWin32sAndAllHoldPixels) {
  const struct {
    System system;
    int kind;
    UINT flag;
  } cases[] = {{System::kWindowsNt, STORAGE_DISK, BMF_MEMORY},
               {System::kWin32s, STORAGE_AUTO, BMF_MEMORY},
               {System::kWin32s, STORAGE_MEMORY, BMF_MEMORY},
               {System::kWin32s, STORAGE_DISK, BMF_DISK},
               {System::kWin32sLowMemory, STORAGE_AUTO, BMF_DISK}};
  // The caller's file functions are for image files only.
  TR_RedirectIO(
      nullptr, [](int, void*, UINT) { return -1; }, [](int, const void*, UINT) { return -1; }, nullptr,
      nullptr);
  for (const auto& c : cases) {
    standin::SetSystem(c.system);
    Bitmap bitmap;
    ASSERT_EQ(Create(bitmap, c.kind), SUCCESS);
    EXPECT_EQ(bitmap.Flags, BMF_ALLOCATED | c.flag);
    EXPECT_EQ(standin::Live().temp_files, c.flag == BMF_DISK);
    // New storage must read as zero in all 4 * 3 pixels.
    EXPECT_EQ(ValuesOf(bitmap), std::vector<uint32_t>(12));

    const ProgressLog log;
    EXPECT_EQ(TR_FillBitmap(&bitmap, RGB(1, 2, 3)), SUCCESS);
    // Filling a disk bitmap reports after each of the 3 rows, while memory reports only the start
    // and the end.
    EXPECT_EQ(log.reports, (c.flag == BMF_DISK ? std::vector{0, 33, 66, 100} : std::vector{0, 100}));
    EXPECT_EQ(TR_ChangeBitmapHeight(&bitmap, 2), SUCCESS);
    EXPECT_EQ(TR_ChangeBitmapHeight(&bitmap, 100), SUCCESS);
    // The pixel calls take the row first, but Picture::at takes the column first, so this is at(3,
    // 99) below.
    EXPECT_EQ(TR_PutPixelColor(&bitmap, 99, 3, RGB(4, 5, 6)), SUCCESS);
    const Picture picture = PictureOf(bitmap);
    EXPECT_EQ(std::pair(picture.at(3, 1), picture.at(3, 99)), std::pair(RGB(1, 2, 3), RGB(4, 5, 6)));
  }
}

TEST(StorageKinds, MemoryAloneNeverFallsBackOnTheDisk) {
  standin::SetSystem(System::kWin32sLowMemory);
  Bitmap bitmap;
  EXPECT_EQ(Create(bitmap, STORAGE_MEMORY), ERR_NO_MEMORY);
  EXPECT_EQ(bitmap.Flags, 0u);
}

TEST(StorageKinds, MemoryThatCannotBeMappedIsNotTouched) {
  standin::SetSystem(System::kWindowsNt);
  Bitmap bitmap = RandomBitmap(4, 3, {});
  standin::FailAllocation(1);
  // Without a successful access the flag stays clear, and the row call below is refused for that
  // reason.
  TR_AccessBitmap(&bitmap);
  EXPECT_FALSE(bitmap.Flags & BMF_ACCESSED);
  BYTE row[4];
  EXPECT_EQ(TR_GetBitmapRow(&bitmap, row, 0, 4), ERR_INVALID_PARAMETER);
  // A failure is used up by one call, so it is armed again before each pixel call, which needs
  // access of its own.
  standin::FailAllocation(1);
  EXPECT_EQ(TR_GetPixelColor(&bitmap, 0, 0), COLORREF{TR_NO_COLOR});
  standin::FailAllocation(1);
  EXPECT_EQ(TR_PutPixelColor(&bitmap, 0, 0, 0), ERR_NO_MEMORY);
}

TEST(StorageKinds, KeepTheirPixelsWhenTheHeightCannotChange) {
  const struct {
    System system;
    int steps;
    void (*fail)(int);
  } cases[] = {{System::kWindowsNt, 3, standin::FailAllocation},
               {System::kWin32s, 1, standin::FailAllocation},
               {System::kWin32sLowMemory, 2, standin::FailFileCall}};
  for (const auto& c : cases) {
    standin::SetSystem(c.system);
    Bitmap bitmap = RandomBitmap(4, 3, {});
    const Picture picture = PictureOf(bitmap);
    // Each call that can fail on the way is made to fail in turn, and the old height and pixels
    // must survive each time.
    for (int step = 1; step <= c.steps; ++step) {
      c.fail(step);
      EXPECT_EQ(TR_ChangeBitmapHeight(&bitmap, 9), ERR_NO_MEMORY);
      EXPECT_TRUE(SamePicture(PictureOf(bitmap), picture));
    }
    // While accessed, only a disk bitmap may change its height; one in memory is refused.
    TR_AccessBitmap(&bitmap);
    EXPECT_EQ(TR_ChangeBitmapHeight(&bitmap, 9), bitmap.Flags & BMF_DISK ? SUCCESS : ERR_INVALID_PARAMETER);
  }
}

TEST(StorageKinds, ADiskReportsWhichStepFailed) {
  standin::SetSystem(System::kWin32s);
  Bitmap bitmap;
  int step = 0;
  for (const int result : {ERR_NO_MEMORY, ERR_NO_MEMORY, ERR_NO_MEMORY, ERR_WRITE}) {
    standin::FailFileCall(++step);  // name, create, seek, write
    EXPECT_EQ(Create(bitmap, STORAGE_DISK), result);
    EXPECT_EQ(std::tuple(bitmap.Flags, standin::Live().temp_files), std::tuple(0u, 0));
  }
  ASSERT_EQ(Create(bitmap, STORAGE_DISK), SUCCESS);

  BYTE row[4] = {};
  // The comma operator arms the failure while the argument is evaluated, so counting starts with
  // the call under test. For a single row, call 1 is the seek and call 2 the transfer.
  const auto failing = [&](int n) { return standin::FailFileCall(n), &bitmap; };
  EXPECT_EQ(TR_GetBitmapRow(failing(1), row, 0, 4), ERR_SEEK);
  EXPECT_EQ(TR_GetBitmapRow(failing(2), row, 0, 4), ERR_READ);
  EXPECT_EQ(TR_PutBitmapRow(failing(2), row, 0, 4), ERR_WRITE);
  EXPECT_EQ(TR_FillBitmap(failing(6), 0), ERR_WRITE);
  EXPECT_EQ(TR_ClearBitmap(failing(3)), ERR_SEEK);
  EXPECT_EQ(TR_GrayScaleBitmap(failing(6)), ERR_READ);
  // The failed conversion to gray must not have changed the depth.
  EXPECT_EQ(bitmap.BitsPerPixel, 24);
}

}  // namespace
}  // namespace truv::test
