// The generated pictures that the benchmark works on.

#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace truv::bench {

// Rows from the top, without padding.
struct Image {
  int width;
  int height;
  int bpp;  // 24: red, green, blue; 1: a set bit is black
  std::vector<uint8_t> bytes;

  size_t stride() const { return (size_t{1} * width * bpp + 7) / 8; }
  uint8_t* row(int y) { return &bytes[y * stride()]; }
};

// Detail at every scale, regions with sharp edges, and sensor grain.
Image MakePhotograph(int width, int height);

// Lines of 10-point type at 600 dots per inch, with the ragged edges of a scan.
Image MakeTextPage(int width, int height);

// A digest of the pixels, by which two programs make sure that they made the same picture.
uint64_t Digest(const Image& image);

}  // namespace truv::bench
