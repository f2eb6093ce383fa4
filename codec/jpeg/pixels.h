// From the decoder's samples to rows of pixels.

#pragma once

#include "codec/jpeg/band.h"

namespace truv::jpeg {

struct PixelMaker {
  const Frame* frame = nullptr;
  int bpp = 0;
  int order = ORDER_RGB;

  // What one line of chroma adds to the red, green and blue of each pixel, in 1/128 level.
  std::array<Buffer<int16_t>, 3> terms;
  int chroma_line = 0;
  Buffer<uint32_t> pixels;
};

// The frame must outlive the maker. The depth is 24 or 32, or for a grey frame 8 as well.
int StartPixelMaker(PixelMaker& maker, const Frame& frame, int bpp, int order);

// Call this whenever the band has new samples.
inline void ForgetChroma(PixelMaker& maker) { maker.chroma_line = -1; }

// Writes the frame's width of pixels from one line of the band.
void MakePixels(PixelMaker& maker, const Band& band, int line, uint8_t* out);

}  // namespace truv::jpeg
