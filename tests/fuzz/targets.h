// The fuzz targets: each hands untrusted bytes to a part of the library. The last bytes of an input also
// choose the settings and arguments, so any plain file is an input as it stands.

#pragma once

#include <functional>
#include <span>
#include <string_view>

#include "tests/support/harness.h"

namespace truv::fuzz {

using test::Bytes;
using Input = std::span<const uint8_t>;

struct Target {
  std::string name;
  std::function<int(Input)> run;
  std::function<std::vector<Bytes>()> seeds;  // sound inputs, made by the library's own writers
};

const std::vector<Target>& Targets();

// NULL if there is none of that name.
const Target* FindTarget(std::string_view name);

// Runs one input with little memory, and returns the library's result. Aborts if the input takes too long or
// leaves anything behind.
int Run(const Target& target, Input input);

}  // namespace truv::fuzz
