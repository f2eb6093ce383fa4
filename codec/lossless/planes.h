// The first stage of the lossless stream: rows are laid out so that neighbouring bytes are alike. Every other
// row is reversed, and colour rows are split into planes.

#pragma once

#include "codec/lossless/residue.h"
#include "kernel/memory.h"

namespace truv::lossless {

// The rows that are coded together, plane after plane.
struct RowGroup {
  int width = 0;
  int height = 0;
  int planes = 0;
  int next_row = 0;  // of the image
  Buffer<> bytes;
};

// For an image of 1 or 3 planes that is not empty.
int StartRowGroups(RowGroup& group, int width, int height, int planes);

// Each takes the image's next row. The last one ends the encoder's stream.
void CompressRow(RowGroup& group, ResidueEncoder& coder, const uint8_t* row);
int DecompressRow(RowGroup& group, ResidueDecoder& coder, uint8_t* row);

}  // namespace truv::lossless
