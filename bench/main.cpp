// Times Truv, through its public interface, against its peers on the same data, and prints one table.

#include <benchmark/benchmark.h>
#include <malloc.h>
#include <truv.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <map>

#include "bench/peers.h"
#include "tests/standin/standin.h"

namespace truv::bench {
namespace {

constexpr int kPeerQuality75 = 25;  // scales the standard tables alike

const std::filesystem::path kFolder =
    std::filesystem::temp_directory_path() / ("truv-bench-" + std::to_string(getpid()));
const std::string kOutput = kFolder / "out";

void Require(int result) {
  if (result == SUCCESS) return;
  std::fprintf(stderr, "Truv failed with %d\n", result);
  std::exit(1);
}

struct Bitmap : BitmapHandle {
  Bitmap() : BitmapHandle{} {}
  Bitmap(const Bitmap&) = delete;
  ~Bitmap() { TR_FreeBitmap(this); }
};

void Fill(Bitmap& bitmap, Image& image) {
  const RGBQUAD white_and_black[] = {{255, 255, 255, 0}, {0, 0, 0, 0}};
  Require(TR_CreateBitmap(&bitmap, STORAGE_AUTO, image.width, image.height, image.bpp, ORDER_RGB,
                          white_and_black, VIEW_TOP_DOWN));
  TR_AccessBitmap(&bitmap);
  for (int y = 0; y < image.height; ++y) TR_PutBitmapRow(&bitmap, image.row(y), y, image.stride());
  TR_ReleaseBitmap(&bitmap);
}

// The inputs of one size, in every form that a job needs.
struct Inputs {
  Inputs(int width, int height, int page_width, int page_height)
      : photo(MakePhotograph(width, height)),
        page(MakeTextPage(page_width, page_height)),
        pix(peer::ToPix(photo)) {
    Fill(photo_bitmap, photo);
    Fill(page_bitmap, page);
  }

  // The picture in a format, saved when first asked for.
  const char* File(int format) {
    const auto [entry, is_new] =
        files.try_emplace(format, kFolder / (std::to_string(photo.width) + "." + std::to_string(format)));
    const char* path = entry->second.c_str();
    Bitmap& bitmap = format == FMT_TIFF_G4 ? page_bitmap : photo_bitmap;
    if (is_new) Require(TR_SaveBitmap(path, &bitmap, format, format == FMT_GIF ? 8 : 0, kPeerQuality75));
    return path;
  }

  Image photo, page;
  std::shared_ptr<Pix> pix;
  Bitmap photo_bitmap, page_bitmap;
  std::map<int, std::string> files;
};

enum Size { kStandard, kSmall, kLarge };  // 6, 1.5 and 24 megapixels

Inputs& InputsOf(Size size) {
  constexpr int kSides[][4] = {{3000, 2000, 4960, 7016}, {1500, 1000, 1500, 1000}, {6000, 4000, 6000, 4000}};
  static std::unique_ptr<Inputs> made[3];
  const int* sides = kSides[size];
  if (!made[size]) made[size] = std::make_unique<Inputs>(sides[0], sides[1], sides[2], sides[3]);
  return *made[size];
}

// ---- The jobs ----

using Run = std::function<void(benchmark::State&, Inputs&)>;

struct Job {
  std::string name;
  const char* peer;
  double limit;  // of our time over theirs
  Run ours, theirs;
};

Job Decoding(const char* name, const char* peer, double limit, int format, void (*decode)(const char*)) {
  const auto over_file = [=](auto action) {
    return [=](benchmark::State& state, Inputs& inputs) {
      const char* path = inputs.File(format);
      for (auto _ : state) action(path);
    };
  };
  const auto load = [](const char* path) {
    Bitmap bitmap;
    Require(TR_LoadBitmap(path, &bitmap, 0, ORDER_ANY));
  };
  return {name, peer, limit, over_file(load), over_file(decode)};
}

Job Encoding(const char* name, const char* peer, double limit, int format,
             void (*encode)(Image&, const char*)) {
  const bool bilevel = format == FMT_TIFF_G4;
  return {name, peer, limit,
          [=](benchmark::State& state, Inputs& inputs) {
            Bitmap& bitmap = bilevel ? inputs.page_bitmap : inputs.photo_bitmap;
            for (auto _ : state) Require(TR_SaveBitmap(kOutput.c_str(), &bitmap, format, 0, kPeerQuality75));
          },
          [=](benchmark::State& state, Inputs& inputs) {
            for (auto _ : state) encode(bilevel ? inputs.page : inputs.photo, kOutput.c_str());
          }};
}

// We work in place, so each round gets a fresh copy, off the clock.
Job Processing(const char* name, double limit, int (*ours)(BitmapHandle*), void (*theirs)(Pix*)) {
  return {name, "Leptonica", limit,
          [=](benchmark::State& state, Inputs& inputs) {
            for (auto _ : state) {
              state.PauseTiming();
              Bitmap copy;
              Require(TR_CopyBitmap(&copy, &inputs.photo_bitmap));
              copy.DitherMethod = DITHER_FLOYD_STEINBERG;
              state.ResumeTiming();
              Require(ours(&copy));
            }
          },
          [=](benchmark::State& state, Inputs& inputs) {
            for (auto _ : state) theirs(inputs.pix.get());
          }};
}

int Median3(BitmapHandle* bitmap) { return TR_MedianFilterBitmap(bitmap, 3); }
int Mean9(BitmapHandle* bitmap) { return TR_AverageFilterBitmap(bitmap, 9); }
int Quantize(BitmapHandle* bitmap) {
  return TR_ColorResolution(bitmap, 8, CRF_OPTIMIZED_PALETTE, nullptr, nullptr);
}
int QuarterTurn(BitmapHandle* bitmap) { return TR_RotateBitmap(bitmap, 90, TRUE); }
int Resample(BitmapHandle* bitmap) {
  return TR_ResampleBitmap(bitmap, bitmap->Width * 3 / 10, bitmap->Height * 3 / 10);
}

const Job kJobs[] = {
    Decoding("JPEG decode", "libjpeg-turbo", 2.5, FMT_JFIF_2X2, peer::DecodeJpeg),
    Encoding("JPEG encode", "libjpeg-turbo", 2.5, FMT_JFIF_2X2, peer::EncodeJpeg),
    Decoding("Group 4 decode", "libtiff", 1.0, FMT_TIFF_G4, peer::DecodeTiff),
    Encoding("Group 4 encode", "libtiff", 1.0, FMT_TIFF_G4, peer::EncodeTiff),
    Decoding("LZW TIFF decode", "libtiff", 1.1, FMT_TIFF_LZW, peer::DecodeTiff),
    Encoding("LZW TIFF encode", "libtiff", 1.0, FMT_TIFF_LZW, peer::EncodeTiff),
    Decoding("GIF decode", "giflib", 0.7, FMT_GIF, peer::DecodeGif),
    Decoding("PNG decode", "libpng", 1.1, FMT_PNG, peer::DecodePng),
    Processing("median 3 x 3", 0.1, Median3, peer::Median3),
    Processing("mean 9 x 9", 0.5, Mean9, peer::Mean9),
    Processing("256 colours, dithered", 1.0, Quantize, peer::Quantize),
    Processing("quarter turn", 1.5, QuarterTurn, peer::QuarterTurn),
    Processing("resample to 30 %", 1.5, Resample, peer::ResampleTo30Percent),
};

void Register(const std::string& name, const Run& run, Size size) {
  benchmark::RegisterBenchmark(name.c_str(), [=](benchmark::State& state) { run(state, InputsOf(size)); })
      ->Unit(benchmark::kMillisecond)
      ->MinTime(0.1)
      ->Repetitions(5);
}

// ---- The report ----

// Keeps the best processor time of each benchmark, the one that the rest of the machine disturbed least.
struct BestTimes : benchmark::BenchmarkReporter {
  bool ReportContext(const Context&) override { return true; }
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.run_type != Run::RT_Iteration) continue;
      double& best = ms.try_emplace(run.run_name.function_name, run.GetAdjustedCPUTime()).first->second;
      best = std::min(best, run.GetAdjustedCPUTime());
    }
  }

  std::map<std::string, double> ms;
};

void PrintTimes(std::map<std::string, double>& ms) {
  std::printf("Truv and its peers, built for %s:\n\n", sizeof(void*) == 4 ? "32-bit x86" : "x86-64");
  std::printf("| %-21s | %7s | %-13s | %7s | %5s | %5s | %s |\n", "job", "Truv ms", "peer", "peer ms",
              "ratio", "limit", "time per pixel, 24 over 1.5 megapixels");
  std::printf("|---|---|---|---|---|---|---|\n");
  for (const Job& job : kJobs) {
    const double ours = ms[job.name + "/ours"], theirs = ms[job.name + "/theirs"];
    const double small = ms[job.name + "/small"], large = ms[job.name + "/large"];
    if (ours == 0 || theirs == 0) continue;  // left out by --benchmark_filter
    std::printf("| %-21s | %7.1f | %-13s | %7.1f | %5.2f | %5.1f | %4.2f |%s\n", job.name.c_str(), ours,
                job.peer, theirs, ours / theirs, job.limit, small ? large / (16 * small) : NAN,
                ours > job.limit * theirs ? " over the limit" : "");
  }
}

void PrintStreamingMemory() {
  std::printf("\nMemory held while streaming 24 megapixels through a row callback:");
  for (const auto& [name, format] :
       {std::pair{"BMP", FMT_BMP}, {"JPEG", FMT_JFIF_2X2}, {"LZW TIFF", FMT_TIFF_LZW}, {"PNG", FMT_PNG}}) {
    const char* path = InputsOf(kLarge).File(format);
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
  // Both sides reuse the heap, so that the table shows their work and not the kernel's page faults.
  mallopt(M_MMAP_MAX, 0);
  mallopt(M_TRIM_THRESHOLD, INT32_MAX);
  std::filesystem::create_directories(kFolder);

  const bool everything = argc == 1;
  benchmark::Initialize(&argc, argv);
  for (const Job& job : kJobs) {
    Register(job.name + "/ours", job.ours, kStandard);
    Register(job.name + "/theirs", job.theirs, kStandard);
    Register(job.name + "/small", job.ours, kSmall);
    Register(job.name + "/large", job.ours, kLarge);
  }
  BestTimes times;
  benchmark::RunSpecifiedBenchmarks(&times);
  PrintTimes(times.ms);
  if (everything) PrintStreamingMemory();
  std::filesystem::remove_all(kFolder);
}
