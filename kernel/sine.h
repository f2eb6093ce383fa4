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

}  // namespace truv
