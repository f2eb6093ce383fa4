// Writing a TIFF page: a little-endian directory, the values that it points to, the tables of strips, and
// the strips back to back.

#pragma once

#include "formats/tiff/directory.h"

namespace truv {

struct TiffPage {
  int compression = kTiffUncompressed;
  int t4_options = 0;
  int view = VIEW_TOP_DOWN;    // the order in which the rows are written
  bool white_is_zero = false;  // counts at 1 bit
  int rows_per_strip = 0;
  Buffer<uint32_t> byte_counts;  // one to the strip

  int64_t strip_tables = 0;  // where WriteTiffIfd put them, or the byte count of a single strip
};

// Cuts an image into strips of so many rows, and gives them their uncompressed sizes.
int PlanStrips(TiffPage& page, const BitmapHandle& description, int rows_per_strip);

// Writes all that comes before the first strip, the comments included, and at position 0 the file's header
// too. Of `description` it takes the size, up to 65,535 either way, the depth, the resolution and, at 4 and 8
// bits, the colours in ColorTable. Returns `out.status`.
int WriteTiffIfd(ByteWriter& out, const BitmapHandle& description, TiffPage& page);

}  // namespace truv
