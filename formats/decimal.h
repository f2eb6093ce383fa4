// The numbers in the text of CALS headers and PostScript programs.

#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace truv {

inline bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Nothing for a word that is no number, or too large a one. Square brackets may cling to it.
inline std::optional<int> ParseNumber(std::string_view word) {
  int64_t value = 0;
  for (const char c : word) {
    if (c == '[' || c == ']') continue;
    if (!IsDigit(c) || (value = value * 10 + (c - '0')) > INT32_MAX) return std::nullopt;
  }
  return static_cast<int>(value);
}

}  // namespace truv
