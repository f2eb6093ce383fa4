// The jobs that the fault sweep runs, each time with another allocation, file call or callback failing.

#pragma once

#include "tests/guarantees/formats.h"

namespace truv::test {

// What a job works on. Each run has a fresh one.
struct Scene {
  Bitmap bitmap;   // a SmallBitmap
  Bitmap operand;  // another of the same depth, which no job changes
  Bitmap made[4];  // records without storage
  Bytes output;    // whatever else the job yields
  HDC device;
  const char* source;  // the names of two files
  const char* target;
};

// What a failure or a stop leaves, besides the settings, the source file and the target file as they were.
enum class Leaves {
  kAllAsItWas,    // the bitmap untouched, and nothing made
  kChangedRows,   // the job works in place
  kMadeBitmaps,   // which the caller frees
  kEarlierPages,  // as kAllAsItWas, and the pages of the target file too
};

// A SmallFile, or none if the format is 0.
struct FileSetup {
  int format = 0;
  int bpp = 0;
  int pages = 1;
};

// The result of a job whose function only tells that it has failed.
inline constexpr int kFailed = -999;

struct Job {
  std::string name;
  int bpp;  // of the scene's bitmaps; 0 for none
  std::function<int(Scene&)> call;
  Leaves leaves = Leaves::kAllAsItWas;
  FileSetup source = {};
  FileSetup target = {};
  int width = kWidth;
  int height = kHeight;
  int device_depth = 24;
  UINT display_mode = DISP_DITHEREDPAINT;
  bool memory_only = false;          // its bitmaps cannot go to disk, so it fails where memory is short
  bool reads_what_it_saved = false;  // so a failure may come after the target file has been saved whole
};

inline std::ostream& operator<<(std::ostream& out, const Job& job) { return out << job.name; }

// What each callback of a job answers: SUCCESS, unless it is its turn to stop the job.
int Answer();

std::vector<Job> AllJobs();

}  // namespace truv::test
