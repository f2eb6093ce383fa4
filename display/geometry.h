// Which source pixels land on which device pixels. The mapping is the floor of the proportional position,
// anchored at the destination's bottom left corner, where a DIB starts.

#pragma once

#include "display/rect.h"
#include "kernel/resize.h"

namespace truv {

// The rectangles of a paint call. The source's are in columns and stored rows.
struct Placement {
  RECT source;
  RECT source_clip;
  RECT dest;
  RECT dest_clip;
};

// From a caller's rectangles, of which all but `dest` may be NULL.
Placement Place(const BitmapHandle& bitmap, const RECT* source, const RECT* source_clip, const RECT& dest,
                const RECT* dest_clip);

struct Geometry {
  RECT visible = {};  // on the device; if it is empty the rest means nothing
  int width = 0;      // of that
  bool scaled = false;
  NearestWalk across;   // over columns, from the left of `visible`
  NearestWalk up;       // over levels, which count rows from the bottom of the picture
  int end_column = 0;   // no painter looks at this column or beyond
  POINT dither_origin;  // the device pixel under the top left cell of a dither matrix, modulo its size
};

// ERR_INVALID_PARAMETER for a rectangle too large to step across.
int ComputeGeometry(const BitmapHandle& bitmap, const Placement& placement, Geometry& geometry);

constexpr bool KeepsSize(const NearestWalk& walk) { return walk.whole == 1 && walk.remainder == 0; }
constexpr bool Shrinks(const NearestWalk& walk) { return walk.whole > 0 && !KeepsSize(walk); }

}  // namespace truv
