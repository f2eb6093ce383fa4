// What the fax decoder and encoder share. Their rows are (width + 7) / 8 bytes in which a 1 bit is black.

#pragma once

#include "kernel/memory.h"

namespace truv {

enum class FaxCoding {
  kModifiedHuffman,  // TIFF's compression 2: the runs of T.4 without EOLs, each row starting on a byte
  kT4OneDimensional,
  kT4TwoDimensional,
  kT6,
};

struct FaxParams {
  FaxCoding coding = FaxCoding::kT6;
  int width = 0;              // at least 1
  bool lsb_first = false;     // coded bytes are filled from their least significant bit
  bool aligned_eols = false;  // the T.4 encoder makes every EOL end on a byte; the decoder takes either
};

namespace fax {

// The coders hold this many coded bytes, always with the most significant bit first.
inline constexpr size_t kCodedBufferSize = 16 * 1024;

// Pixels are scanned and painted a machine word at a time, the leftmost in the top bit.
using Word = size_t;
inline constexpr int kWordBits = 8 * sizeof(Word);

// Turns a word as it lies in a row into its value, or back.
inline Word SwapWord(Word word) {
  return static_cast<Word>(kWordBits == 64 ? __builtin_bswap64(word) : __builtin_bswap32(word));
}

// The coders see a line as the columns where its colour changes, in rising order. Lines start white, so
// the changes to black have the even indices. Before a list stands -1, twice, and after it the width, thrice:
// searches need no other bounds.
struct ChangeLists {
  int* reference = nullptr;  // the line above
  int* coding = nullptr;
  Buffer<int> storage;
};

// Makes the reference line white. The storage is kept if the width is the same as before.
int StartLines(ChangeLists& lines, int width);

inline void CloseList(int* end, int width) { end[0] = end[1] = end[2] = width; }

// Finds b1 (T.4, 4.2.1.3.1), given a change of the right colour that is at most one such change beyond it.
// a0 is left of the width.
inline const int* FindB1(const int* b, int a0) {
  if (b[-2] > a0) return b - 2;
  while (*b <= a0) b += 2;
  return b;
}

}  // namespace fax
}  // namespace truv
