// Nearest-neighbour resizing: of rows in place as a reader delivers them, and from one row into another.

#pragma once

#include <truv.h>

#include <array>
#include <cstdint>

namespace truv {

// How often each source pixel or row appears in the target: `whole` times, and once more where `extra`
// is set, a pattern that repeats every 256.
struct ResizeSteps {
  int source_size;
  int target_size;
  int whole;
  std::array<uint8_t, 256> extra;
};

// Both sizes are at least 1. The repeats may add up to slightly more or less than the target size.
ResizeSteps ComputeResizeSteps(int source_size, int target_size);

inline int RepeatCount(const ResizeSteps& steps, uint32_t index) {
  return steps.whole + steps.extra[index % 256];
}

// Stretches a row in place, to exactly the target size; the buffer holds the longer of the two forms.
void ResizeRow(const ResizeSteps& steps, uint8_t* row, int bpp);

// A walk along a source in steps of whole + remainder / modulus.
struct NearestWalk {
  int position;
  int whole;
  uint32_t accumulator;
  uint32_t remainder;
  uint32_t modulus;
};

// The walk on which step i arrives at floor(i * source_size / target_size).
constexpr NearestWalk WalkAcross(int source_size, int target_size) {
  return {0, source_size / target_size, 0, static_cast<uint32_t>(source_size % target_size),
          static_cast<uint32_t>(target_size)};
}

constexpr void Advance(NearestWalk& walk) {
  walk.accumulator += walk.remainder;
  const bool carry = walk.accumulator >= walk.modulus;
  walk.accumulator -= carry ? walk.modulus : 0;
  walk.position += walk.whole + carry;
}

// Fills `count` pixels of `out` with those of `in` that the walk visits.
void StretchRowNearest(int bpp, NearestWalk walk, const uint8_t* in, uint8_t* out, int count);

}  // namespace truv
