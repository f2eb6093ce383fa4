// The strength of an effect, which callers give in thousandths.

#pragma once

namespace truv {

inline constexpr int kFullAmount = 1000;

constexpr bool IsAmount(int amount) { return amount >= -kFullAmount && amount <= kFullAmount; }

// That share of a number of levels. Negative amounts round towards zero, so -1000 falls one short.
constexpr int ShareOf(int levels, int amount) { return (amount * levels + kFullAmount / 2) / kFullAmount; }

}  // namespace truv
