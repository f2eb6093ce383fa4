// The file functions that a memory file and a window into another file put in force.

#include "formats/memory_file.h"
#include "tests/support/files.h"

namespace truv::test {
namespace {

Bytes Contents(const VirtualFile& file) { return Bytes(file.data, file.data + file.size); }

// The end of a memory file is the furthest byte ever written, not the place of the last write. The
// write at 100000 makes the size 100001, and the later one at 1 replaces 'b' without cutting off
// what follows, so the seek from the end still gives 100001.
TEST(MemoryFile, AWriteBeyondTheEndLeavesZerosBeforeIt) {
  const VirtualFile memory;
  const int handle = g_io.open(kDummyName, static_cast<int>(FileMode::kCreate), 0);
  ASSERT_EQ(g_io.write(handle, "ab", 2), 2);
  ASSERT_EQ(g_io.seek(handle, 100000, kFromStart), 100000);
  ASSERT_EQ(g_io.write(handle, "c", 1), 1);
  ASSERT_EQ(g_io.seek(handle, 1, kFromStart), 1);
  ASSERT_EQ(g_io.write(handle, "d", 1), 1);
  Bytes expected(100001);
  expected[0] = 'a', expected[1] = 'd', expected[100000] = 'c';
  EXPECT_EQ(Contents(memory), expected);
  EXPECT_EQ(g_io.seek(handle, 0, kFromEnd), 100001);
}

TEST(MemoryFile, ReadsNoFurtherThanItsEndAndWritesNothingOfWhatItReads) {
  const Bytes data = {1, 2, 3, 4, 5};
  // The file ends one byte before the data does, so a read past its end would show up as a 5 among
  // the nines.
  const VirtualFile memory(data.data(), 4);
  const int handle = g_io.open(kDummyName, static_cast<int>(FileMode::kRead), 0);
  Bytes read(8, 9);
  EXPECT_EQ(g_io.seek(handle, -2, kFromEnd), 2);
  EXPECT_EQ(g_io.read(handle, read.data(), 8), 2);
  EXPECT_EQ(read, (Bytes{3, 4, 9, 9, 9, 9, 9, 9}));
  EXPECT_EQ(g_io.seek(handle, 10, kFromStart), 10);
  EXPECT_EQ(g_io.read(handle, read.data(), 8), 0);
  // 10 - 11 lies before the start. The seek is refused and leaves the position at 10, as the next
  // line checks.
  EXPECT_EQ(g_io.seek(handle, -11, kFromCurrent), -1);
  EXPECT_EQ(g_io.seek(handle, 0, kFromCurrent), 10);

  // Back to where there is room, so that the write can fail only because the file is read-only.
  EXPECT_EQ(g_io.seek(handle, 0, kFromStart), 0);
  EXPECT_LT(g_io.write(handle, "x", 1), 0);
  EXPECT_EQ(data, (Bytes{1, 2, 3, 4, 5}));
}

TEST(VirtualFiles, SeekNoFurtherThanTheEndFromThereAndNowhereByAnUnknownOrigin) {
  const Bytes data = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
  const std::string path = TempPath("host");
  WriteWholeFile(path, data);
  OFSTRUCT reopen;
  // The window reads through this handle, which therefore stays open until the loop is done.
  const HFILE host = OpenFile(path.c_str(), &reopen, OF_READ);
  for (const bool window : {false, true}) {
    // Both hold the bytes 3 to 8.
    const VirtualFile file = window ? VirtualFile(host, 2, 6) : VirtualFile(&data[2], 6);
    const int handle = g_io.open(kDummyName, static_cast<int>(FileMode::kRead), 0);
    uint8_t byte = 0;
    EXPECT_EQ(g_io.seek(handle, 5, kFromEnd), 6) << window;
    EXPECT_EQ(g_io.read(handle, &byte, 1), 0) << window;
    EXPECT_EQ(g_io.seek(handle, -2, kFromEnd), 4) << window;
    // 7 is no origin. The position stays at 4, where both files hold the byte 7.
    EXPECT_EQ(g_io.seek(handle, 3, 7), 4) << window;
    EXPECT_EQ(g_io.read(handle, &byte, 1), 1) << window;
    EXPECT_EQ(byte, 7) << window;
  }
  _lclose(host);
}

}  // namespace
}  // namespace truv::test
