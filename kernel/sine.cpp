/*
 * Builds a quarter wave of the sine at compile time and serves both functions from it by symmetry,
 * with integer arithmetic at run time.
 */
#include "kernel/sine.h"

#include <array>
#include <numbers>

namespace truv {
namespace {

// Taylor's series; over a quarter turn twelve terms exhaust a double.
constexpr double Sine(double x) {
  double sum = 0, term = x;
  for (int n = 2; n <= 24; n += 2) {
    sum += term;
    term *= -x * x / (n * (n + 1));
  }
  return sum;
}

constexpr auto kQuarterWave = [] {
  std::array<int16_t, kQuarterTurn + 1> table = {};
  for (int i = 0; i <= kQuarterTurn; ++i) {
    table[i] = static_cast<int16_t>(kSineOne * Sine(i * std::numbers::pi / kHalfTurn) + 0.5);
  }
  return table;
}();

}  // namespace

int SinHundredths(int angle) {
  angle = NormalizeAngle(angle);
  const int within_half = angle % kHalfTurn;
  // At 300 degrees within_half is 12000, which mirrors to entry 6000, and the sign turns negative
  // below.
  const int magnitude = kQuarterWave[within_half <= kQuarterTurn ? within_half : kHalfTurn - within_half];
  return angle < kHalfTurn ? magnitude : -magnitude;
}

// Normalising first keeps the added quarter turn from overflowing an int.
int CosHundredths(int angle) { return SinHundredths(NormalizeAngle(angle) + kQuarterTurn); }

}  // namespace truv
