// For the tests of the formats that no other program reads.

#pragma once

#include "tests/support/harness.h"

namespace truv::test {

// FNV-1a. The values pinned with it come from a separate model of each format, not from the library.
inline uint32_t Fingerprint(const Bytes& bytes) {
  uint32_t hash = 2166136261;
  for (const uint8_t byte : bytes) hash = (hash ^ byte) * 16777619;
  return hash;
}

}  // namespace truv::test
