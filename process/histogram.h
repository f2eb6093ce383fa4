// Counting the values of a bitmap's pixels.

#pragma once

#include <array>

#include "kernel/progress.h"

namespace truv {

// A 1-bit bitmap can have more than 2^32 pixels.
using Histogram = std::array<int64_t, 256>;

// `channel` is a CHANNEL_ code. A failure before the counting begins leaves `histogram` as it was.
int ComputeHistogram(BitmapHandle& bitmap, Histogram& histogram, UINT channel, ProgressRange range);

}  // namespace truv
