// Finds the image in a PostScript program without running it. That works for the plain programs in which
// imaging software wraps a picture: numbers and procedures given names by `def`, and one image operator.

#pragma once

#include "formats/byte_reader.h"

namespace truv {

struct PsImage {
  int width;
  int height;
  int bpp;  // of all channels together
};

// Leaves `in` after the statement that paints the image, where the samples begin.
int FindPsImage(ByteReader& in, PsImage& image);

}  // namespace truv
