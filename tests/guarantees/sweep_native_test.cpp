// Whatever fails, a job ends in an error or in the right result, and leaves things in order.

#include <algorithm>
#include <cstring>
#include <filesystem>

#include "kernel/file.h"
#include "tests/guarantees/jobs.h"
#include "tests/standin/devices.h"
#include "tests/standin/standin.h"

namespace truv::test {
namespace {

using standin::System;
using testing::AssertionFailure;
using testing::AssertionResult;
using testing::AssertionSuccess;

// ---- Faults ----

constexpr int kOwnStopValue = -321;

// The countdown shared by StopAt, Answer and Stopped: turn is the number of the callback that
// returns value, and calls counts the callbacks since the last reset. Turn 0 never stops anything,
// because Answer counts a call before it compares, so calls is at least 1 by then.
struct {
  int turn, value, calls;
} stop;

template <int Value>
void StopAt(int n) {
  stop = {n, Value, 0};
}

// The test is >= because a job that goes on after the stop keeps raising calls. An unarmed run has
// turn 0 and does not count as stopped.
bool Stopped() { return stop.turn > 0 && stop.calls >= stop.turn; }

int WINAPI OnStatus(int) { return Answer(); }

// One way to make a job fail. After arm(n) the n-th call of that kind fails, arm(0) disarms it,
// and struck tells whether the failure has happened.
struct Fault {
  const char* name;
  System system;
  void (*arm)(int n);
  bool (*struck)();
};

// The callback comes twice, since a stop value of 0 must end a job just as a negative one does.
// The last two entries repeat the first two on a system where bitmaps are stored on disk.
const Fault kFaults[] = {
    {"allocation", System::kWindowsNt, standin::FailAllocation, standin::AllocationFailed},
    {"file call", System::kWindowsNt, standin::FailFileCall, standin::FileCallFailed},
    {"callback", System::kWindowsNt, StopAt<kOwnStopValue>, Stopped},
    {"callback, with 0,", System::kWindowsNt, StopAt<0>, Stopped},
    {"allocation, on disk storage,", System::kWin32sLowMemory, standin::FailAllocation,
     standin::AllocationFailed},
    {"file call, on disk storage,", System::kWin32sLowMemory, standin::FailFileCall, standin::FileCallFailed},
};

// ---- One run ----

// All that a caller can see of a bitmap, but for its handles and the form in which it holds its colours.
Bytes Contents(BitmapHandle& bitmap) {
  // No storage gives no bytes, which is how FlawOfFailure tells that no new bitmap was left.
  if (!(bitmap.Flags & BMF_ALLOCATED)) return {};
  // The dither context is a pointer that may differ from run to run, so only its presence is
  // noted.
  Bytes bytes =
      FileBuilder()
          .Little32({bitmap.Width, bitmap.Height, bitmap.BitsPerPixel, bitmap.Flags & ~BMF_INDEXED_COLORTABLE,
                     bitmap.Order, bitmap.ViewPerspective, bitmap.DitherMethod, bitmap.XResolution,
                     bitmap.YResolution, bitmap.DitherContext != nullptr})
          .bytes;
  // Zeroed first, so that entries past ColorsUsed are equal in every comparison.
  RGBQUAD colors[256] = {};
  TR_GetBitmapColors(&bitmap, 0, bitmap.ColorsUsed, colors);
  const size_t colors_at = bytes.size(), rows_at = colors_at + sizeof colors;
  bytes.resize(rows_at + bitmap.Size);
  std::memcpy(&bytes[colors_at], colors, sizeof colors);
  TR_AccessBitmap(&bitmap);
  EXPECT_EQ(TR_GetBitmapRow(&bitmap, &bytes[rows_at], 0, bitmap.Size), static_cast<int>(bitmap.Size));
  TR_ReleaseBitmap(&bitmap);
  return bytes;
}

// What a job has written, if anything, without the time of day that a PNG file notes.
Bytes WrittenFile(const std::string& path) {
  if (!std::filesystem::exists(path)) return {};
  constexpr int kTimeAndChecksumBytes = 11;
  Bytes file = ReadWholeFile(path);
  // The range ends just past the four letters of the chunk's name. The checksum after the seven
  // bytes of time depends on them, so it is blanked too. Without a match the range ends at the end
  // of the file, and nothing is filled.
  const auto rest = std::ranges::search(file, std::string_view("tIME")).end();
  std::fill_n(rest, std::min<ptrdiff_t>(file.end() - rest, kTimeAndChecksumBytes), 0);
  return file;
}

// The first page comes from SmallFile and the others are appended. Page 2 is kWidth + 2 wide, page
// 3 is kWidth + 3, so a page that is lost or swapped shows.
Bytes FileOf(const FileSetup& setup) {
  if (!setup.format) return {};
  const std::string path = TempPath("pages");
  WriteWholeFile(path, SmallFile(setup.format, setup.bpp));
  for (int page = 2; page <= setup.pages; ++page) {
    Bitmap bitmap = SmallBitmap(setup.bpp, kWidth + page);
    EXPECT_EQ(TR_SaveFile(path.c_str(), &bitmap, setup.format, 0, 0, SVF_APPEND_PAGE, nullptr, nullptr),
              SUCCESS);
  }
  return ReadWholeFile(path);
}

std::vector<Bytes> PagesOf(const Bytes& file, int count) {
  std::vector<Bytes> pages;
  for (int page = 1; page <= count; ++page) {
    SelectPage(page);
    Bitmap bitmap;
    TR_LoadBitmapMemory(file.data(), &bitmap, 0, ORDER_ANY, static_cast<LONG>(file.size()));
    pages.push_back(Contents(bitmap));
  }
  // The choice of page outlasts the load, so it is put back before the next run.
  SelectPage(0);
  return pages;
}

// What every run of a job starts from.
struct Start {
  explicit Start(const Job& its_job) : job(its_job) {
    if (job.source.format) WriteWholeFile(source, FileOf(job.source));
  }

  // Only a reference, so the job must outlive the Start. The members below are initialised in the
  // order of their declaration, which alpha and the two contents at the end rely on.
  const Job& job;
  const std::string source = TempPath("source"), target = TempPath("target");
  const std::string alpha = target + ".ALF";  // which a Targa's compression writes beside the target
  const Bytes target_file = FileOf(job.target);
  Bitmap bitmap = job.bpp ? SmallBitmap(job.bpp, job.width, job.height) : Bitmap();
  Bitmap operand = job.bpp ? RandomBitmap(9, 5, {job.bpp}, 2) : Bitmap();
  const Bytes bitmap_contents = Contents(bitmap), operand_contents = Contents(operand);
};

// All that a run leaves behind. A run that succeeds must equal the faultless run in every member.
struct Products {
  Bytes bitmap, made, output, file, alpha_file;
  std::vector<COLORREF> painted;

  bool operator==(const Products&) const = default;
};

struct Outcome {
  int result;
  bool struck;
  int callbacks;
  bool kept_settings, kept_operand;
  Products products;
};

// Runs the job once from fresh copies, with the n-th call failing, or none if n is 0. The source
// file is written only by Start, so every run reads the same one.
Outcome Attempt(Start& start, const Fault& fault, int n) {
  const Job& job = start.job;
  Scene scene = {.device = standin::MakeDevice(32, 24, job.device_depth),
                 .source = start.source.c_str(),
                 .target = start.target.c_str()};
  TR_CopyBitmap(&scene.bitmap, &start.bitmap);
  TR_CopyBitmapHandle(&scene.operand, &start.operand);
  std::filesystem::remove(start.target);
  std::filesystem::remove(start.alpha);
  if (job.target.format) WriteWholeFile(start.target, start.target_file);
  const IoFunctionTable io = g_io;
  const FileOptions options = g_file_options;
  TR_SetDisplayMode(~0u, job.display_mode);
  TR_SetStatusCallBack(OnStatus);

  // Cleared before arming, because StopAt fills in the same record and would be undone by a later
  // reset.
  stop = {};
  fault.arm(n);
  // Braces evaluate from left to right, so struck and calls are read after the job has run.
  Outcome outcome = {job.call(scene), fault.struck(), stop.calls};
  // Disarmed before the checks below, whose own calls must not fail. For a callback fault this
  // also zeroes the count, which is already saved, but leaves stop.value for FlawOf to compare.
  fault.arm(0);

  // Setting the callback returns the one before it, so this both checks that the job left OnStatus
  // in place and removes it.
  outcome.kept_settings = TR_SetStatusCallBack(nullptr) == OnStatus &&
                          TR_GetDisplayMode() == job.display_mode && !std::memcmp(&io, &g_io, sizeof io) &&
                          !std::memcmp(&options, &g_file_options, sizeof options);
  // Must come before the next line, which resets the record.
  outcome.kept_operand = Contents(scene.operand) == start.operand_contents;
  TR_InitBitmap(&scene.operand, 0, 0, 1);
  FileBuilder made;
  for (Bitmap& bitmap : scene.made) made.Add(Contents(bitmap));
  outcome.products = {Contents(scene.bitmap),
                      made.bytes,
                      scene.output,
                      WrittenFile(start.target),
                      WrittenFile(start.alpha),
                      standin::SurfaceOf(scene.device).pixels};
  DeleteDC(scene.device);
  return outcome;
}

// What is wrong with a run that failed or was stopped, if anything.
const char* FlawOfFailure(const Start& start, const Products& left) {
  const Job& job = start.job;
  if (job.leaves != Leaves::kChangedRows && left.bitmap != start.bitmap_contents) return "changes the bitmap";
  if (job.leaves != Leaves::kMadeBitmaps && !left.made.empty()) return "leaves a new bitmap";
  // Without a target format both sides are empty, so a file that the job leaves behind counts as a
  // change as well.
  if (!job.reads_what_it_saved && (left.file != start.target_file || !left.alpha_file.empty())) {
    return "changes the file on disk";
  }
  if (job.leaves == Leaves::kEarlierPages &&
      PagesOf(left.file, job.target.pages) != PagesOf(start.target_file, job.target.pages)) {
    return "harms the earlier pages";
  }
  return nullptr;
}

// Settings and operand must survive every run, even a successful one. A struck job may still
// succeed if it recovers, but then its products must be exactly right.
const char* FlawOf(const Start& start, const Fault& fault, int n, const Outcome& run, const Outcome& right) {
  if (!run.kept_settings) return "changes a setting";
  if (!run.kept_operand) return "changes the operand";
  // The callback faults are the only ones with this function. For n = 3 exactly three calls are
  // allowed, as a fourth would come after the stop.
  if (run.struck && fault.struck == Stopped) {
    if (run.callbacks != n) return "calls back after the stop";
    if (run.result != stop.value && run.result != kFailed) return "does not return the stop value";
  }
  if (run.result == SUCCESS) return run.products == right.products ? nullptr : "gives a wrong result";
  if (!run.struck) return "fails by itself";
  if (run.result > 0 || run.result == ERR_CODEC_BUSY) return "gives no proper error";
  return FlawOfFailure(start, run.products);
}

// ---- The sweep ----

// A few formats have pages of a fixed size, whose rows make the same calls hundreds of times. Of so long a
// series, the middle is only sampled.
constexpr int kAllCallsUpTo = 200;
// Past call 200 the sweep tries 241, 282, 323 and so on. If a job makes 300 calls, 323 is the
// first that does not strike, so the sweep goes back to 241 and tries each call from 242 until 301
// does not strike.
constexpr int kStride = 41;

// Ends with a run in which nothing fails, which shows that the library is still usable.
AssertionResult Sweep(const Job& job, const Fault& fault) {
  // Set before Start makes its bitmaps, so that they are stored as on that system.
  standin::SetSystem(fault.system);
  Start start(job);
  const Outcome right = Attempt(start, fault, 0);
  if (right.result != SUCCESS) return AssertionFailure() << "Gives " << right.result << " with no fault";
  // Taken after a whole run, so that whatever the first run sets up for good is not mistaken for a
  // leak.
  const standin::Usage usage = standin::Live();

  bool end_is_near = false;
  for (int n = 1;; n += n < kAllCallsUpTo || end_is_near ? 1 : kStride) {
    const Outcome run = Attempt(start, fault, n);
    const char* flaw = standin::Live() == usage ? FlawOf(start, fault, n, run, right) : "leaks";
    if (flaw) {
      return AssertionFailure() << "Failing " << fault.name << " number " << n << " " << flaw << " (result "
                                << run.result << ")";
    }
    if (run.struck) continue;
    // The first miss past call 200 only marks the end as near, and the second one ends the sweep.
    if (n <= kAllCallsUpTo || std::exchange(end_is_near, true)) return AssertionSuccess();
    n = std::max(n - 2 * kStride, kAllCallsUpTo);
  }
}

using FaultSweep = testing::TestWithParam<Job>;

TEST_P(FaultSweep, EndsInAnErrorOrTheRightResult) {
  const FaxDescriber describer(GetParam().source.format);
  for (const Fault& fault : kFaults) {
    if (GetParam().memory_only && fault.system == System::kWin32sLowMemory) continue;
    // EXPECT rather than ASSERT, so that the other faults are still tried after one has failed.
    EXPECT_TRUE(Sweep(GetParam(), fault));
  }
}

// Each job's printed form becomes part of a test name, so it must be unique and hold only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Jobs, FaultSweep, testing::ValuesIn(AllJobs()), testing::PrintToStringParamName());

}  // namespace

// Stops once and then answers SUCCESS again, so a job that ignores the stop runs on and is caught
// by its count of calls.
int Answer() { return ++stop.calls == stop.turn ? stop.value : SUCCESS; }

}  // namespace truv::test
