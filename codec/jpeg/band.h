// The samples of some whole MCU rows, a plane for each component. The transforms work on its blocks and
// the colour conversions on its lines.

#pragma once

#include "codec/jpeg/frame.h"
#include "kernel/memory.h"

namespace truv::jpeg {

struct Plane {
  Buffer<int16_t> samples;
  size_t stride = 0;
  Sampling blocks;  // in one MCU
};

using Band = std::array<Plane, 3>;

inline int AllocateBand(Band& band, const Frame& frame, int mcu_rows) {
  for (int i = 0; i < ComponentCount(frame); ++i) {
    Plane& plane = band[i];
    plane.blocks = i == 0 ? frame.sampling : k1x1;
    plane.stride = McusAcross(frame) * plane.blocks.across * kBlockSide;
    TRY(plane.samples.Allocate(int64_t{mcu_rows} * plane.blocks.down * kBlockSide * plane.stride));
  }
  return SUCCESS;
}

inline int16_t* Line(const Plane& plane, int y) { return plane.samples.data() + y * plane.stride; }

// Calls `visit(component, first sample, stride)` for the blocks of an MCU, in the order they are coded.
template <class Visit>
inline void ForEachBlock(const Band& band, const Frame& frame, int mcu_column, int mcu_row, Visit visit) {
  for (int i = 0; i < ComponentCount(frame); ++i) {
    const Plane& plane = band[i];
    const auto [across, down] = plane.blocks;
    for (int y = 0; y < down; ++y) {
      int16_t* first = Line(plane, (mcu_row * down + y) * kBlockSide) + mcu_column * across * kBlockSide;
      for (int x = 0; x < across; ++x) visit(i, first + x * kBlockSide, plane.stride);
    }
  }
}

}  // namespace truv::jpeg
