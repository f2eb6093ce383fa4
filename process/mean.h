// The truncated mean of a number of bytes, by multiplication.

#pragma once

#include <cstddef>
#include <cstdint>

namespace truv {

// Up to here the sum of that many bytes fits 32 bits, and the reciprocal is exact.
inline constexpr uint32_t kMaxQuickCount = 1 << 24;

struct MeanDivisor {
  static constexpr int kShift = 56;

  explicit constexpr MeanDivisor(uint64_t bytes)
      : count(bytes), reciprocal(((1ull << kShift) - 1) / bytes + 1) {}

  uint64_t count;
  uint64_t reciprocal;
};

// For a count of up to kMaxQuickCount.
constexpr uint8_t MeanOf(uint32_t sum, MeanDivisor divisor) {
  return static_cast<uint8_t>(sum * divisor.reciprocal >> MeanDivisor::kShift);
}

// For any count.
constexpr uint8_t MeanOf(uint64_t sum, MeanDivisor divisor) {
  return divisor.count <= kMaxQuickCount ? MeanOf(static_cast<uint32_t>(sum), divisor)
                                         : static_cast<uint8_t>(sum / divisor.count);
}

// Adds a row to the sums of its columns.
template <class Sum>
void AddRow(Sum* __restrict sums, const uint8_t* row, size_t count) {
  for (size_t i = 0; i < count; ++i) sums[i] += row[i];
}

}  // namespace truv
