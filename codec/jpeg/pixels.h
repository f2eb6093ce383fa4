// From the decoder's samples to rows of pixels.

#pragma once

#include "codec/jpeg/band.h"
#include "codec/jpeg/kernels.h"

namespace truv::jpeg {

struct PixelMaker {
  const Frame* frame = nullptr;
  int bpp = 0;
  int order = ORDER_RGB;

  // What each sample of one line of chroma adds to the red, green and blue of the pixels it covers, in 1/128
  // level.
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

// One line of colour pixels to make: its luma, and what chroma adds to each of its channels, in the order of
// their bytes, for each chroma sample.
struct ColorLine {
  const int16_t* luma;
  const int16_t *first, *second, *third;
  int width;
  int spread;          // log2 of the pixels across that a chroma sample covers
  int16_t level_mask;  // of the bits of a channel that count
};

#ifdef __SSE2__
// What the chroma samples from `cb` and `cr` on add to each channel, for their first multiple of 8, as the
// maker's tables give it; returns that many.
int MakeChromaTermsSse2(const int16_t* cb, const int16_t* cr, int count, int16_t* red, int16_t* green,
                        int16_t* blue);

// These write the pixels of the line's first multiple of 16, and return that many.
int MakeColorsSse2(const ColorLine& line, int bytes_per_pixel, uint8_t* out);
int MakeGraysSse2(const int16_t* luma, int width, int bytes_per_pixel, uint8_t* out);
#endif
#if TRUV_JPEG_AVX2
// The same for processors with AVX2.
int MakeChromaTermsAvx2(const int16_t* cb, const int16_t* cr, int count, int16_t* red, int16_t* green,
                        int16_t* blue);
int MakeColorsAvx2(const ColorLine& line, int bytes_per_pixel, uint8_t* out);
int MakeGraysAvx2(const int16_t* luma, int width, int bytes_per_pixel, uint8_t* out);
#endif

}  // namespace truv::jpeg
