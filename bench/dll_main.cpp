// The DLL's side of the benchmark: truv_dll_bench FOLDER. The native benchmark of the same width starts it
// under Wine and asks it for rounds of one job at a time, so that each job of the DLL is timed right after
// its peer.
//
// It makes the standard inputs and answers "ready DIGEST". Each request "JOB ROUNDS PART" on its standard
// input, with JOB an index into kJobs, is answered with "seconds TOTAL": the elapsed time of the rounds,
// taken inside the process, so that neither Wine's start nor the loading of the DLL counts. PART 0 is the
// job. For processing, PART 1 is only the new storage that the job's result takes: made, first touched and
// freed; PART 2 only the storage of the copy that the job works on: mapped again, each page read once, and
// freed. Files are read from and written to FOLDER, where the native benchmark keeps the same ones.

#include <windows.h>

#include <cinttypes>
#include <cstdio>

#include "bench/ours.h"

namespace truv::bench {
namespace {

int64_t Now() {
  LARGE_INTEGER counter;
  QueryPerformanceCounter(&counter);
  return counter.QuadPart;
}

struct Stopwatch {
  int64_t started = 0, elapsed = 0;
  void Resume() { started = Now(); }
  void Pause() { elapsed += Now() - started; }
};

struct Shape {
  int width = 0, height = 0, bpp = 0;
};

// The size of a job's result, from one round that is not timed.
Shape ResultOf(const Job& job, Inputs& inputs) {
  Bitmap copy;
  Require(TR_CopyBitmap(&copy, &inputs.photo_bitmap));
  Require(job.process(&copy));
  return {copy.Width, copy.Height, copy.BitsPerPixel};
}

// Storage of the result's size as the library gives it to a new bitmap, written once in each page, as the
// job's own writes first touch it, and freed, as the round frees the result.
void NewStorage(const Shape& shape, UINT page) {
  Bitmap bitmap;
  Require(TR_CreateBitmap(&bitmap, STORAGE_AUTO, shape.width, shape.height, shape.bpp, ORDER_BGR, nullptr,
                          VIEW_TOP_DOWN));
  TR_AccessBitmap(&bitmap);
  if (!bitmap.Data) Require(ERR_NO_MEMORY);
  for (UINT offset = 0; offset < bitmap.Size; offset += page) bitmap.Data[offset] = 1;
  TR_ReleaseBitmap(&bitmap);
}

// The copy's storage as the job meets it, made and released while `clock` is paused.
void CopiedStorage(Inputs& inputs, UINT page, Stopwatch& clock) {
  clock.Pause();
  Bitmap copy;
  Require(TR_CopyBitmap(&copy, &inputs.photo_bitmap));
  clock.Resume();
  TR_AccessBitmap(&copy);
  if (!copy.Data) Require(ERR_NO_MEMORY);
  volatile BYTE sum = 0;
  for (UINT offset = 0; offset < copy.Size; offset += page) sum = sum + copy.Data[offset];
  TR_ReleaseBitmap(&copy);
}

}  // namespace
}  // namespace truv::bench

int main(int argc, char** argv) {
  using namespace truv::bench;
  if (argc != 2) {
    std::fprintf(stderr, "usage: truv_dll_bench FOLDER\n");
    return 2;
  }
  LARGE_INTEGER frequency;
  QueryPerformanceFrequency(&frequency);
  SYSTEM_INFO system;
  GetSystemInfo(&system);
  Inputs inputs(kStandard, argv[1]);
  std::printf("ready %016" PRIx64 "\n", Digest(inputs.photo) ^ Digest(inputs.page));
  std::fflush(stdout);

  Shape results[std::size(kJobs)];
  int job, part;
  long long rounds;
  while (std::scanf("%d %lld %d", &job, &rounds, &part) == 3) {
    if (job < 0 || job >= static_cast<int>(std::size(kJobs)) || rounds < 1) return 2;
    if (part < 0 || part > 2 || (part != 0 && kJobs[job].work != Work::kProcess)) return 2;
    Shape& result = results[job];
    if (part == 1 && !result.width) result = ResultOf(kJobs[job], inputs);
    Stopwatch clock;
    for (long long i = 0; i < rounds; ++i) {
      clock.Resume();
      if (part == 0) RunRound(kJobs[job], inputs, clock);
      if (part == 1) NewStorage(result, system.dwPageSize);
      if (part == 2) CopiedStorage(inputs, system.dwPageSize, clock);
      clock.Pause();
    }
    std::printf("seconds %.9f\n", static_cast<double>(clock.elapsed) / frequency.QuadPart);
    std::fflush(stdout);
  }
  return 0;
}
