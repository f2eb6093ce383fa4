// Times Truv, through its public interface, against its peers on the same data, and prints one table. Given
// the DLL's timing program, it also times the DLL of the same width under Wine, each job right after its
// peer, and the peer of each processing job once more with fresh memory for each result, as the DLL has.

#include <benchmark/benchmark.h>
#include <malloc.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>

#include "bench/ours.h"
#include "bench/peers.h"
#include "tests/standin/standin.h"

namespace truv::bench {
namespace {

const std::string kFolder =
    std::filesystem::temp_directory_path() / ("truv-bench-" + std::to_string(getpid()));

// The inputs of one size, with the peers' own form of the photograph.
struct Material {
  explicit Material(Size size) : inputs(size, kFolder), pix(peer::ToPix(inputs.photo)) {}

  Inputs inputs;
  std::shared_ptr<Pix> pix;
};

Material& MaterialOf(Size size) {
  static std::unique_ptr<Material> made[3];
  if (!made[size]) made[size] = std::make_unique<Material>(size);
  return *made[size];
}

// ---- Our side and theirs ----

// Lets Truv's rounds pause the benchmark's clock.
struct StateClock {
  benchmark::State& state;
  void Pause() { state.PauseTiming(); }
  void Resume() { state.ResumeTiming(); }
};

void Ours(benchmark::State& state, const Job& job, Material& material) {
  StateClock clock{state};
  for (auto _ : state) RunRound(job, material.inputs, clock);
}

using Theirs = std::function<void(benchmark::State&, const Job&, Material&)>;

Theirs Decoding(void (*decode)(const char*)) {
  return [=](benchmark::State& state, const Job& job, Material& material) {
    const char* path = material.inputs.File(job.format);
    for (auto _ : state) decode(path);
  };
}

Theirs Encoding(void (*encode)(Image&, const char*)) {
  return [=](benchmark::State& state, const Job& job, Material& material) {
    Image& image = job.format == FMT_TIFF_G4 ? material.inputs.page : material.inputs.photo;
    for (auto _ : state) encode(image, material.inputs.output.c_str());
  };
}

Theirs Processing(void (*process)(Pix*)) {
  return [=](benchmark::State& state, const Job&, Material& material) {
    for (auto _ : state) process(material.pix.get());
  };
}

// Windows' heap gives a block of more than 0xFE00 granules (of 8 bytes at 32 bits, 16 at 64) pages of its own
// from VirtualAlloc, and returns them when the block is freed, so that each such result is new storage, as
// each bitmap that the DLL makes is. The peer's rounds are then run with the C library's heap doing the same.
constexpr int kLargeBlock = 0xFE00 * 2 * sizeof(void*);
constexpr int kMappedBlocks = 65536;  // the C library's default

Theirs WithFreshMemory(const Theirs& theirs) {
  return [=](benchmark::State& state, const Job& job, Material& material) {
    mallopt(M_MMAP_THRESHOLD, kLargeBlock);
    mallopt(M_MMAP_MAX, kMappedBlocks);
    theirs(state, job, material);
    mallopt(M_MMAP_MAX, 0);
  };
}

// In the order of kJobs.
const Theirs kTheirs[] = {
    Decoding(peer::DecodeJpeg),
    Encoding(peer::EncodeJpeg),
    Decoding(peer::DecodeTiff),
    Encoding(peer::EncodeTiff),
    Decoding(peer::DecodeTiff),
    Encoding(peer::EncodeTiff),
    Decoding(peer::DecodeGif),
    Decoding(peer::DecodePng),
    Processing(peer::Median3),
    Processing(peer::Mean9),
    Processing(peer::Quantize),
    Processing(peer::QuarterTurn),
    Processing(peer::ResampleTo30Percent),
};
static_assert(std::size(kTheirs) == std::size(kJobs));

// ---- The DLL under Wine ----

// The program that runs the DLL's side of the jobs: it makes the standard inputs, answers "ready DIGEST",
// and then for each request "JOB ROUNDS" does that many rounds and answers "seconds TOTAL", timed inside.
struct DllProgram {
  FILE* requests = nullptr;
  FILE* answers = nullptr;
  pid_t process = 0;
};

std::string g_dll_program;

[[noreturn]] void DllFailed(const char* what) {
  std::fprintf(stderr, "The DLL's timing program %s\n", what);
  std::exit(1);
}

// The next answer that starts with `word`: Wine may print lines of its own.
std::string Answer(DllProgram& dll, const std::string& word) {
  char line[256];
  while (std::fgets(line, sizeof line, dll.answers)) {
    if (std::strncmp(line, word.c_str(), word.size()) == 0) return line + word.size();
  }
  DllFailed("ended early");
}

DllProgram StartDll() {
  int to_dll[2], from_dll[2];
  if (pipe(to_dll) != 0 || pipe(from_dll) != 0) DllFailed("could not be started");
  // Wine shows the root of the Linux file system as drive Z.
  std::string folder = "Z:" + kFolder;
  std::replace(folder.begin(), folder.end(), '/', '\\');
  const pid_t process = fork();
  if (process == 0) {
    dup2(to_dll[0], STDIN_FILENO);
    dup2(from_dll[1], STDOUT_FILENO);
    for (const int end : {to_dll[0], to_dll[1], from_dll[0], from_dll[1]}) close(end);
    execl(TRUV_RUN_WINE, TRUV_RUN_WINE, g_dll_program.c_str(), folder.c_str(), nullptr);
    _exit(127);
  }
  close(to_dll[0]);
  close(from_dll[1]);
  DllProgram dll = {fdopen(to_dll[1], "w"), fdopen(from_dll[0], "r"), process};
  const Inputs& inputs = MaterialOf(kStandard).inputs;
  if (std::stoull(Answer(dll, "ready "), nullptr, 16) != (Digest(inputs.photo) ^ Digest(inputs.page))) {
    DllFailed("made other inputs");
  }
  return dll;
}

DllProgram g_dll;  // started when first asked

DllProgram& Dll() {
  if (!g_dll.process) g_dll = StartDll();
  return g_dll;
}

void StopDll() {
  if (!g_dll.process) return;
  std::fclose(g_dll.requests);
  waitpid(g_dll.process, nullptr, 0);
}

// Elapsed time, since the processor time of a Windows program is known to Wine only in clock ticks.
// Part 0 is the job; for processing, 1 is the new storage of its result and 2 the storage of its copy.
template <int Part>
void InDll(benchmark::State& state, const Job& job, Material& material) {
  if (job.work == Work::kDecode) material.inputs.File(job.format);  // the same file as the peer's
  DllProgram& dll = Dll();
  std::fprintf(dll.requests, "%d %lld %d\n", static_cast<int>(&job - kJobs),
               static_cast<long long>(state.max_iterations), Part);
  std::fflush(dll.requests);
  const double seconds = std::stod(Answer(dll, "seconds "));
  for (auto _ : state) state.SetIterationTime(seconds / state.max_iterations);
}

// ---- The report ----

using Rounds = std::function<void(benchmark::State&, const Job&, Material&)>;

// The rows that the ratios compare get more repetitions than those that only show how time grows with size,
// since a shared machine sometimes takes the core for a while, and elapsed time counts that.
benchmark::internal::Benchmark* Register(const std::string& name, const Job& job, const Rounds& rounds,
                                         Size size) {
  return benchmark::RegisterBenchmark(
             name.c_str(), [=, &job](benchmark::State& state) { rounds(state, job, MaterialOf(size)); })
      ->Unit(benchmark::kMillisecond)
      ->MinTime(0.1)
      ->Repetitions(size == kStandard ? 10 : 5);
}

struct Best {
  double cpu_ms, elapsed_ms;
};

// Keeps the best time of each benchmark, the one that the rest of the machine disturbed least.
struct BestTimes : benchmark::BenchmarkReporter {
  bool ReportContext(const Context&) override { return true; }
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.run_type != Run::RT_Iteration) continue;
      const Best now = {run.GetAdjustedCPUTime(), run.GetAdjustedRealTime()};
      Best& best = ms.try_emplace(run.run_name.function_name, now).first->second;
      best = {std::min(best.cpu_ms, now.cpu_ms), std::min(best.elapsed_ms, now.elapsed_ms)};
    }
  }

  std::map<std::string, Best> ms;
};

// The DLL's result of processing is new storage in every round, and so is the peer's with fresh memory; the
// decoders' rows go into one buffer that both sides keep, and the encoders' output into a file.
bool ComparedWithFreshMemory(const Job& job) { return job.work == Work::kProcess; }

void PrintTimes(std::map<std::string, Best>& ms) {
  bool with_dll = false;
  for (const Job& job : kJobs) with_dll |= ms.contains(job.name + std::string("/dll"));
  std::printf("Truv and its peers, built for %s:\n\n", sizeof(void*) == 4 ? "32-bit x86" : "x86-64");
  std::printf("| %-21s | %7s | %-13s | %7s | %5s | %5s | %s |", "job", "Truv ms", "peer", "peer ms", "ratio",
              "limit", "time per pixel, 24 over 1.5 megapixels");
  if (with_dll) {
    std::printf(
        " DLL ms | new storage ms | copy's storage ms | peer ms elapsed | fresh | DLL ratio | fresh |");
  }
  std::printf("\n|---|---|---|---|---|---|---|%s\n", with_dll ? "---|---|---|---|---|---|---|" : "");
  for (const Job& job : kJobs) {
    const auto best = [&](const char* row) { return ms[job.name + std::string("/") + row]; };
    const double ours = best("ours").cpu_ms, theirs = best("theirs").cpu_ms;
    const double small = best("small").cpu_ms, large = best("large").cpu_ms;
    if (ours == 0 || theirs == 0) continue;  // left out by --benchmark_filter
    std::printf("| %-21s | %7.1f | %-13s | %7.1f | %5.2f | %5.1f | %4.2f |", job.name, ours, job.peer, theirs,
                ours / theirs, job.limit, small ? large / (16 * small) : NAN);
    bool dll_over = false;
    if (with_dll) {
      const double dll = best("dll").elapsed_ms, theirs_elapsed = best("theirs").elapsed_ms;
      const bool fresh = ComparedWithFreshMemory(job);
      const double storage = best("storage").elapsed_ms, copy = best("copy").elapsed_ms;
      const double theirs_fresh = best("fresh").elapsed_ms;
      std::printf(" %6.1f |", dll);
      fresh ? std::printf(" %14.1f | %17.1f |", storage, copy) : std::printf(" %14s | %17s |", "-", "-");
      std::printf(" %15.1f |", theirs_elapsed);
      fresh ? std::printf(" %5.1f |", theirs_fresh) : std::printf(" %5s |", "-");
      std::printf(" %9.2f |", dll / theirs_elapsed);
      fresh ? std::printf(" %5.2f |", dll / theirs_fresh) : std::printf(" %5s |", "-");
      dll_over = dll > job.limit * (fresh ? theirs_fresh : theirs_elapsed);
    }
    if (ours > job.limit * theirs) std::printf(" over the limit");
    if (dll_over) std::printf(" DLL over the limit");
    std::printf("\n");
  }
  if (!with_dll) return;
  std::printf(
      "\nThe DLL's limit holds its ratio to the peer with fresh memory for each result (as Windows'\n"
      "heap gives large blocks) where the DLL's result is new storage, and to the peer on its reused\n"
      "heap elsewhere. New storage: the DLL's time to make storage of the result's size, touch each\n"
      "page once and free it. Copy's storage: its time to map the copy that the job works on again,\n"
      "read each page once and free it.\n");
}

void PrintStreamingMemory() {
  std::printf("\nMemory held while streaming 24 megapixels through a row callback:");
  for (const auto& [name, format] :
       {std::pair{"BMP", FMT_BMP}, {"JPEG", FMT_JFIF_2X2}, {"LZW TIFF", FMT_TIFF_LZW}, {"PNG", FMT_PNG}}) {
    const char* path = MaterialOf(kLarge).inputs.File(format);
    const int64_t before = standin::Live().bytes;
    standin::ResetPeakBytes();
    Bitmap description;
    Require(TR_LoadFile(
        path, &description, 0, ORDER_ANY, 0, [](BitmapHandle*, void*, int, void*) { return SUCCESS; },
        nullptr));
    std::printf("  %s %.2f MB", name, (standin::PeakBytes() - before) / 1e6);
  }
  std::printf("\n");
}

}  // namespace
}  // namespace truv::bench

int main(int argc, char** argv) {
  using namespace truv::bench;
  // Both sides reuse the heap, so that the table shows their work and not the kernel's page faults, but for
  // the peer's rounds with fresh memory.
  mallopt(M_MMAP_MAX, 0);
  mallopt(M_TRIM_THRESHOLD, INT32_MAX);
  std::filesystem::create_directories(kFolder);

  // --dll=PROGRAM.exe comes first.
  if (argc > 1 && std::strncmp(argv[1], "--dll=", 6) == 0) {
    g_dll_program = argv[1] + 6;
    std::rotate(argv + 1, argv + 2, argv + argc--);
  }
  const bool everything = argc == 1;
  benchmark::Initialize(&argc, argv);
  for (size_t i = 0; i < std::size(kJobs); ++i) {
    const Job& job = kJobs[i];
    const std::string name = job.name;
    Register(name + "/ours", job, Ours, kStandard);
    Register(name + "/theirs", job, kTheirs[i], kStandard);
    if (!g_dll_program.empty()) {
      const bool fresh = ComparedWithFreshMemory(job);
      if (fresh) Register(name + "/fresh", job, WithFreshMemory(kTheirs[i]), kStandard);
      Register(name + "/dll", job, InDll<0>, kStandard)->UseManualTime();
      if (fresh) Register(name + "/storage", job, InDll<1>, kStandard)->UseManualTime();
      if (fresh) Register(name + "/copy", job, InDll<2>, kStandard)->UseManualTime();
    }
    Register(name + "/small", job, Ours, kSmall);
    Register(name + "/large", job, Ours, kLarge);
  }
  BestTimes times;
  benchmark::RunSpecifiedBenchmarks(&times);
  StopDll();
  PrintTimes(times.ms);
  if (everything) PrintStreamingMemory();
  std::filesystem::remove_all(kFolder);
}
