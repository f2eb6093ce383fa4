// The shared pieces that no export of the kernel shows whole.

#include <bit>
#include <cmath>
#include <numbers>

#include "kernel/file.h"
#include "kernel/palette.h"
#include "kernel/rows.h"
#include "kernel/sine.h"
#include "kernel/startup.h"
#include "tests/kernel/reference.h"
#include "tests/standin/standin.h"

// Declared here so that the tests can play the part of the system's loader and call the entry
// point themselves.
extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved);

namespace truv::test {
namespace {

TEST(KernelPieces, SineAndCosineAreCorrectlyRoundedAtEveryAngle) {
  // Angles are in hundredths of a degree, so 36000 is a full turn, and results are in 16384ths:
  // the sine of 3000 is 8192.
  for (int angle = -36000; angle <= 36000; ++angle) {
    const double radians = angle * std::numbers::pi / 18000;
    ASSERT_EQ(SinHundredths(angle), std::lround(16384 * std::sin(radians))) << angle;
    ASSERT_EQ(CosHundredths(angle), std::lround(16384 * std::cos(radians))) << angle;
  }
}

TEST(KernelPieces, ProgressOverNoUnitsReportsItsStartAndEnd) {
  const ProgressLog log;
  Progress progress;
  // The range is 20 to 60, and both ends must be reported although there is nothing to count.
  EXPECT_EQ(BeginProgress(progress, 0, {20, 60}), SUCCESS);
  EXPECT_EQ(AdvanceProgress(progress), SUCCESS);
  EXPECT_EQ(log.reports, (std::vector{20, 60}));
}

TEST(KernelPieces, ProgressCountsMoreUnitsThanAWordHolds) {
  const ProgressLog log;
  Progress progress;
  // Cut to 32 bits this count would be 1, and the first advance would already report the end.
  const uint64_t units = (uint64_t{1} << 32) + 1;  // so a point comes after 42,949,673 of them
  EXPECT_EQ(BeginProgress(progress, units), SUCCESS);
  for (int i = 0; i < 42949672; ++i) ASSERT_EQ(AdvanceProgress(progress), SUCCESS);
  EXPECT_EQ(log.reports, (std::vector{0}));
  EXPECT_EQ(AdvanceProgress(progress), SUCCESS);
  EXPECT_EQ(log.reports, (std::vector{0, 1}));
}

TEST(KernelPieces, MirroringReversesRowsOfAnyWidth) {
  for (const int bpp : {1, 4, 8, 16, 24, 32}) {
    // At 1 bit only a width of 8 fills its byte. The other widths leave spare bits at the end, so
    // reversing all the bits of the row would put the pixels in the wrong columns.
    for (const int width : {1, 3, 8, 21}) {
      Bitmap bitmap = RandomBitmap(width, 1, {bpp}, 3);
      const Bytes before = RowOf(bitmap, 0);
      Bytes row = before;
      MirrorRow(row.data(), width, bpp);
      for (int x = 0; x < width; ++x) {
        ASSERT_EQ(ValueAt(row, x, bpp), ValueAt(before, width - 1 - x, bpp)) << bpp;
      }
    }
  }
}

TEST(KernelPieces, AGreyRampRisesOrFallsInAllThreeChannels) {
  const RGBQUAD black = Quad(0, 0, 0), white = Quad(255, 255, 255);
  // Magenta fails because green does not rise with the other two channels. The last pair is grey
  // throughout but stops at 128, and a ramp has to run between black and white.
  const std::pair<Quads, GrayKind> cases[] = {{{black, white}, GrayKind::kAscending},
                                              {{white, black}, GrayKind::kDescending},
                                              {{black, Quad(255, 0, 255)}, GrayKind::kNone},
                                              {{black, Quad(128, 128, 128)}, GrayKind::kNone}};
  for (const auto& [colors, kind] : cases) {
    EXPECT_EQ(GetGrayPaletteKind(MakeBitmap(Photograph(1, 1), {1}, colors.data())), kind);
  }
}

TEST(KernelPieces, RefreshingTheColorTableKeepsItsReservedBytes) {
  const Quads colors = {Quad(10, 20, 30), Quad(40, 50, 60)};
  Bitmap bitmap = MakeBitmap(Photograph(1, 1), {1}, colors.data());
  for (int i = 0; i < 256; ++i) bitmap.ColorTable[i] = Quad(1, 2, 3, i % 3);
  RefreshColorTable(bitmap);
  EXPECT_FALSE(bitmap.Flags & BMF_INDEXED_COLORTABLE);
  for (int i = 0; i < 256; ++i) {
    // A 1-bit palette has two colours, so the other 254 entries turn black. The reserved byte,
    // which follows a pattern of 0, 1 and 2, must survive in all 256.
    const RGBQUAD expected =
        i < 2 ? Quad(colors[i].rgbRed, colors[i].rgbGreen, colors[i].rgbBlue, i % 3) : Quad(0, 0, 0, i % 3);
    ASSERT_EQ(std::bit_cast<uint32_t>(bitmap.ColorTable[i]), std::bit_cast<uint32_t>(expected)) << i;
  }
}

TEST(KernelPieces, ABufferKeepsItsContentsWhenItCannotGrow) {
  Buffer<int> buffer;
  ASSERT_EQ(buffer.Allocate(2), SUCCESS);
  buffer[1] = 7;
  // Besides a negative count, these are sizes that overflow: 1 << 30 integers of four bytes are 1
  // << 32 bytes, which is 0 in 32 bits, and INT64_MAX of them do not fit in 64 bits either.
  for (const int64_t count : {int64_t{-1}, int64_t{1} << 30, INT64_MAX}) {
    EXPECT_EQ(buffer.Resize(count), ERR_NO_MEMORY);
  }
  // A thousand integers is a modest request, so this one fails only because the next allocation is
  // made to.
  standin::FailAllocation(1);
  EXPECT_EQ(buffer.Resize(1000), ERR_NO_MEMORY);
  // Element 0 was never written, so this also shows that Allocate clears the memory.
  EXPECT_EQ(std::vector(buffer.begin(), buffer.end()), (std::vector{0, 7}));
}

// A file written through the library's own functions changes only when it is committed, whole.
TEST(KernelPieces, CreatingTruncatesAFileAndUpdatingDoesNot) {
  const std::string path = TempPath("modes.bin");
  const Bytes old_file = {1, 2, 3};
  // Each case writes a 9 at offset 0 and another at offset 3. Creating drops the old bytes and
  // leaves zeros in the gap, while updating keeps the 2 and the 3.
  const std::pair<FileMode, Bytes> cases[] = {{FileMode::kCreate, {9, 0, 0, 9}},
                                              {FileMode::kCreateWriteOnly, {9, 0, 0, 9}},
                                              {FileMode::kUpdate, {9, 2, 3, 9}}};
  for (const auto& [mode, expected] : cases) {
    for (const int failing_call : {-1, 0, 1}) {  // none and no commit, none, the close
      WriteWholeFile(path, old_file);
      File file;
      ASSERT_EQ(Open(file, path.c_str(), mode), SUCCESS);
      EXPECT_EQ(WriteAll(file, "\x09", 1), SUCCESS);
      EXPECT_EQ(WriteAll(file, "", 0), SUCCESS);
      EXPECT_EQ(SeekTo(file, 3), SUCCESS);
      EXPECT_EQ(WriteAll(file, "\x09", 1), SUCCESS);
      if (failing_call < 0) {
        EXPECT_EQ(Close(file), SUCCESS);
      } else {
        standin::FailFileCall(failing_call);
        EXPECT_EQ(Commit(file), failing_call ? ERR_WRITE : SUCCESS);
      }
      // Both a close without a commit and a commit that fails must leave the old file as it was.
      EXPECT_EQ(ReadWholeFile(path), failing_call ? old_file : expected) << failing_call;
    }
  }
}

TEST(KernelPieces, AFileReadsOnAfterShortReadsWithTheFunctionsThatOpenedIt) {
  const std::string path = TempPath("short.bin");
  WriteWholeFile(path, {1, 2, 3});
  // A lambda can become a plain function pointer only if it captures nothing, so the counter is
  // static. It is then set by hand, as a static keeps its value if the test runs again.
  static int calls;
  calls = 0;
  const ReadFunction one_byte = [](int file, void* buffer, UINT) {
    return ++calls, DefaultRead(file, buffer, 1);
  };
  TR_RedirectIO(nullptr, one_byte, nullptr, nullptr, nullptr);
  File file;
  ASSERT_EQ(Open(file, path.c_str(), FileMode::kRead), SUCCESS);
  // The default functions return while the file is open. The count of calls below shows that the
  // file goes on with the ones it was opened with.
  TR_RedirectIO(nullptr, nullptr, nullptr, nullptr, nullptr);
  Bytes bytes(4);
  EXPECT_EQ(ReadUpTo(file, bytes.data(), 4), 3);
  EXPECT_EQ(bytes, (Bytes{1, 2, 3, 0}));
  // Three calls bring one byte each, and a fourth finds the end of the file.
  EXPECT_EQ(calls, 4);
}

// Under Win32s every process that loads the library shares its data, so the first to leave must not take
// with it what the others still use.
TEST(KernelPieces, OnlyTheLastDetachFreesWhatTheLibraryKeeps) {
  char text[8] = {};
  const auto comment = [&] { return TR_GetComment(CMT_ARTIST, text, sizeof text); };
  ASSERT_EQ(TR_SetComment(CMT_ARTIST, "kept", 4), 4);
  // The library is already attached once, so this makes two. Thread notices must not change the
  // count, and the first process detach in the loop brings it back to one.
  EXPECT_TRUE(DllMain(g_module, DLL_PROCESS_ATTACH, nullptr));
  for (const DWORD reason : {DLL_THREAD_ATTACH, DLL_THREAD_DETACH, DLL_PROCESS_DETACH}) {
    EXPECT_TRUE(DllMain(g_module, reason, nullptr));
    EXPECT_EQ(comment(), 4) << "after reason " << reason;
  }
  EXPECT_TRUE(DllMain(g_module, DLL_PROCESS_DETACH, nullptr));
  EXPECT_EQ(comment(), 0);
  // Attaches the library again, so that tests which run after this one find it started.
  EXPECT_TRUE(DllMain(g_module, DLL_PROCESS_ATTACH, nullptr));
}

TEST(KernelPieces, StartUpAndShutDownTakeTheirStepsInOrder) {
  standin::InstallLibrary("pcdlib32.dll");
  // The library has to start again to find the Photo CD library installed above. The journal opens
  // only later, so these two calls are not in it.
  EXPECT_TRUE(DllMain(g_module, DLL_PROCESS_DETACH, nullptr));
  EXPECT_TRUE(DllMain(g_module, DLL_PROCESS_ATTACH, nullptr));
  // Gives the shutdown a block to free, the GlobalFree that heads the expected list.
  ASSERT_EQ(TR_SetComment(CMT_ARTIST, "freed", 5), 5);

  standin::StartJournal();
  EXPECT_TRUE(DllMain(g_module, DLL_PROCESS_DETACH, nullptr));
  EXPECT_TRUE(DllMain(g_module, DLL_PROCESS_ATTACH, nullptr));
  // The comment's block, Photo CD and the window class go first, and then the fax tables that start-up took.
  std::vector<std::string> expected = {"GlobalFree", "FreeLibrary", "UnregisterClassA"};
  expected.insert(expected.end(), 6, "FreeResource");
  expected.insert(expected.end(), {"LoadLibraryA", "RegisterClassA"});
  expected.insert(expected.end(), 6, "FindResourceA");
  EXPECT_EQ(standin::Journal(), expected);
}

TEST(KernelPieces, ANullFileFunctionPutsTheDefaultBack) {
  static int opens;
  opens = 0;
  const OpenFunction counting = [](const char* name, int flags, int permission) {
    return ++opens, DefaultOpen(name, flags, permission);
  };
  const std::string path = TempPath("defaults.bin");
  WriteWholeFile(path, {1});
  const auto open = [&] {
    File file;
    return Open(file, path.c_str(), FileMode::kRead);
  };
  TR_RedirectIO(counting, nullptr, nullptr, nullptr, nullptr);
  EXPECT_EQ(open(), SUCCESS);
  // Only the open function is null here, so each pointer must be judged by itself. The next open
  // goes uncounted, and `opens` stays at 1.
  TR_RedirectIO(nullptr, DefaultRead, nullptr, nullptr, nullptr);
  EXPECT_EQ(open(), SUCCESS);
  EXPECT_EQ(opens, 1);
}

}  // namespace
}  // namespace truv::test
