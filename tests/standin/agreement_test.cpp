// These run on the stand-in and under Wine alike, which keeps the stand-in true where it is easy to get
// wrong.

#include <gtest/gtest.h>
#include <windows.h>

#include "tests/support/harness.h"

namespace truv::test {
namespace {

TEST(Win32, MulDivRoundsHalvesAwayFromZeroAndReportsOverflow) {
  const struct {
    int value, numerator, denominator, expected;
  } cases[] = {{5, 1, 2, 3},  {-5, 1, 2, -3},      {5, 1, -2, -3},          {7, 1, 3, 2},
               {1, 1, 0, -1}, {1 << 30, 4, 1, -1}, {1 << 30, 6, 4, 3 << 29}};
  // The product must be formed in 64 bits: 2^30 * 6 does not fit 32, yet a quarter of it does. A
  // result that does not fit, or a zero denominator, gives -1.
  for (const auto& c : cases) {
    EXPECT_EQ(MulDiv(c.value, c.numerator, c.denominator), c.expected)
        << c.value << " * " << c.numerator << " / " << c.denominator;
  }
}

TEST(Win32, ABlockIsFoundFromItsAddressAfterItHasGrown) {
  const HGLOBAL handle = GlobalAlloc(GHND, 3);
  static_cast<BYTE*>(GlobalLock(handle))[2] = 7;
  // FALSE here means that the lock count has reached zero, not that the call failed.
  EXPECT_FALSE(GlobalUnlock(handle));
  ASSERT_EQ(GlobalReAlloc(handle, 100000, GHND), handle);
  const auto* bytes = static_cast<BYTE*>(GlobalLock(handle));
  // The old three bytes survive the growth and the first added one is zero, as GHND asks.
  EXPECT_EQ(Bytes(bytes, bytes + 4), (Bytes{0, 0, 7, 0}));
  EXPECT_EQ(GlobalFree(handle), nullptr);
}

TEST(Win32, AnEmptyBlockCannotBeLocked) {
  const HGLOBAL handle = GlobalAlloc(GMEM_MOVEABLE, 0);
  // A movable block of no bytes still gets a handle, so only the lock shows that there is no
  // memory behind it.
  ASSERT_NE(handle, nullptr);
  EXPECT_EQ(GlobalLock(handle), nullptr);
  GlobalFree(handle);
}

TEST(Win32, AMappingKeepsItsBytesBetweenViewsAndOutlivesItsHandle) {
  const HANDLE mapping = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 2, nullptr);
  auto* view = static_cast<BYTE*>(MapViewOfFile(mapping, FILE_MAP_WRITE, 0, 0, 0));
  view[1] = 7;
  EXPECT_TRUE(UnmapViewOfFile(view));
  // The first view is already gone, so the 7 can only come from the mapping itself.
  view = static_cast<BYTE*>(MapViewOfFile(mapping, FILE_MAP_WRITE, 0, 0, 0));
  // Closed while a view is open: the view keeps the mapping alive until it is unmapped.
  EXPECT_TRUE(CloseHandle(mapping));
  EXPECT_EQ(Bytes(view, view + 2), (Bytes{0, 7}));
  EXPECT_TRUE(UnmapViewOfFile(view));
}

TEST(Win32, WritingNothingCutsTheFileOff) {
  const std::string path = TempPath("cut.bin");
  WriteWholeFile(path, {1, 2, 3});
  OFSTRUCT details;
  const HFILE file = OpenFile(path.c_str(), &details, OF_READWRITE);
  // Four bytes before the end of a three-byte file lies before its start, so the seek is refused.
  EXPECT_EQ(_llseek(file, -4, FILE_END), HFILE_ERROR);
  EXPECT_EQ(_llseek(file, -1, FILE_END), 2);
  // Writing zero bytes sets the end of the file at the current position, 2, and so drops the last
  // byte.
  EXPECT_EQ(_lwrite(file, "", 0), 0u);
  EXPECT_EQ(_lclose(file), 0);
  EXPECT_EQ(ReadWholeFile(path), (Bytes{1, 2}));
}

}  // namespace
}  // namespace truv::test
