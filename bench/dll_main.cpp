// The DLL's side of the benchmark: truv_dll_bench FOLDER. The native benchmark of the same width starts it
// under Wine and asks it for rounds of one job at a time, so that each job of the DLL is timed right after
// its peer.
//
// It makes the standard inputs and answers "ready DIGEST". Each request "JOB ROUNDS" on its standard input,
// with JOB an index into kJobs, is answered with "seconds TOTAL": the elapsed time of the rounds, taken
// inside the process, so that neither Wine's start nor the loading of the DLL counts. Files are read from and
// written to FOLDER, where the native benchmark keeps the same ones.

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
  Inputs inputs(kStandard, argv[1]);
  std::printf("ready %016" PRIx64 "\n", Digest(inputs.photo) ^ Digest(inputs.page));
  std::fflush(stdout);

  int job;
  long long rounds;
  while (std::scanf("%d %lld", &job, &rounds) == 2) {
    if (job < 0 || job >= static_cast<int>(std::size(kJobs)) || rounds < 1) return 2;
    Stopwatch clock;
    for (long long i = 0; i < rounds; ++i) {
      clock.Resume();
      RunRound(kJobs[job], inputs, clock);
      clock.Pause();
    }
    std::printf("seconds %.9f\n", static_cast<double>(clock.elapsed) / frequency.QuadPart);
    std::fflush(stdout);
  }
  return 0;
}
