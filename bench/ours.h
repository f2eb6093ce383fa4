// Truv's side of each job, through the public header alone, so that the native benchmark and the program that
// times the DLLs under Wine make the same calls on the same inputs.

#pragma once

#include <truv.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "bench/inputs.h"

namespace truv::bench {

constexpr int kPeerQuality75 = 25;  // scales the standard tables alike

inline void Require(int result) {
  if (result == SUCCESS) return;
  std::fprintf(stderr, "Truv failed with %d\n", result);
  std::exit(1);
}

struct Bitmap : BitmapHandle {
  Bitmap() : BitmapHandle{} {}
  Bitmap(const Bitmap&) = delete;
  ~Bitmap() { TR_FreeBitmap(this); }
};

enum Size { kStandard, kSmall, kLarge };  // 6, 1.5 and 24 megapixels of photograph

// The pictures of one size as images, as bitmaps, and as files in a folder.
struct Inputs {
  Inputs(Size size, const std::string& in);  // the folder

  // The file of a format: the photograph in it, or the page for Group 4. A file that the folder does not
  // have yet is saved when first asked for.
  const char* File(int format);
  Bitmap& BitmapFor(int format) { return format == FMT_TIFF_G4 ? page_bitmap : photo_bitmap; }

  Image photo, page;
  Bitmap photo_bitmap, page_bitmap;
  std::string folder, output;  // the encoders write to `output`
  std::map<int, std::string> files;
  std::vector<uint8_t> decoded;  // the decoders' rows, one after the other
};

// Keeps each row that a decoder delivers, as the peers' decoders fill one image.
int WINAPI KeepRows(BitmapHandle* bitmap, void* rows, int count, void* user);

enum class Work { kDecode, kEncode, kProcess };

struct Job {
  const char* name;
  const char* peer;
  double limit;  // of our time over theirs
  Work work;
  int format;                          // of the file read or written
  int (*process)(BitmapHandle* copy);  // works in place on a copy of the photograph
};

extern const Job kJobs[13];

// Does one round of a job. Each round of processing gets a fresh copy, which is made while `clock` is paused.
template <class Clock>
void RunRound(const Job& job, Inputs& inputs, Clock& clock) {
  switch (job.work) {
    case Work::kDecode: {
      Bitmap description;
      inputs.decoded.clear();
      Require(TR_LoadFile(inputs.File(job.format), &description, 0, ORDER_ANY, 0, KeepRows, &inputs.decoded));
      break;
    }
    case Work::kEncode:
      Require(
          TR_SaveBitmap(inputs.output.c_str(), &inputs.BitmapFor(job.format), job.format, 0, kPeerQuality75));
      break;
    case Work::kProcess: {
      clock.Pause();
      Bitmap copy;
      Require(TR_CopyBitmap(&copy, &inputs.photo_bitmap));
      copy.DitherMethod = DITHER_FLOYD_STEINBERG;
      clock.Resume();
      Require(job.process(&copy));
      break;
    }
  }
}

}  // namespace truv::bench
