// Sine and cosine in fixed point, so that a rotation gives the same pixels on every machine.

#pragma once

#include <cstdint>

namespace truv {

inline constexpr int kSineOne = 1 << 14;

// Angles are in hundredths of a degree.
inline constexpr int kQuarterTurn = 9000;
inline constexpr int kHalfTurn = 2 * kQuarterTurn;
inline constexpr int kFullTurn = 4 * kQuarterTurn;

// Brings any angle into 0..35999.
constexpr int NormalizeAngle(int64_t angle) {
  return static_cast<int>((angle % kFullTurn + kFullTurn) % kFullTurn);
}

int SinHundredths(int angle);
int CosHundredths(int angle);

// One coordinate of a walk across a turned grid. The cell changes once the fraction has reached a whole
// step, forwards or backwards; cells before 0 wrap around.
struct TurnedAxis {
  uint32_t cell = 0;
  int fraction = 0;  // in 1/kSineOne
};

constexpr void Move(TurnedAxis& axis, int distance) {
  axis.fraction += distance;
  const int carry = axis.fraction / kSineOne;
  axis.fraction -= carry * kSineOne;
  axis.cell += carry;
}

}  // namespace truv
