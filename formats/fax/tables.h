// The fax decoder's state tables, which the module carries as resources.

#pragma once

#include "formats/fax/codes.h"

namespace truv::fax {

struct StateTables {
  const uint8_t* symbols = nullptr;
  const uint8_t* next_states = nullptr;
};

// Valid from a successful AcquireTables until the matching ReleaseTables.
extern std::array<StateTables, kMachineCount> g_machines;

int AcquireTables();
void ReleaseTables();

}  // namespace truv::fax
