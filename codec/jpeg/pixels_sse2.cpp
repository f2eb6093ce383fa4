// The colour conversion with SSE2.

#include "codec/jpeg/pixels.h"

#ifdef __SSE2__

#include "codec/jpeg/pixels_vector.h"

namespace truv::jpeg {

// Takes whole registers only: the result is the number of samples done, and those after it are
// left unwritten.
int MakeChromaTermsSse2(const int16_t* cb, const int16_t* cr, int count, int16_t* red, int16_t* green,
                        int16_t* blue) {
  return MakeChromaTermsVector(cb, cr, count, red, green, blue);
}

// Works sixteen pixels at a time, so a width of 40 returns 32.
int MakeColorsSse2(const ColorLine& line, int bytes_per_pixel, uint8_t* out) {
  return MakeColorsVector(line, bytes_per_pixel, out);
}

int MakeGraysSse2(const int16_t* luma, int width, int bytes_per_pixel, uint8_t* out) {
  return MakeGraysVector(luma, width, bytes_per_pixel, out);
}

}  // namespace truv::jpeg

#endif
