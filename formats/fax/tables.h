// The fax decoder's state tables, which the module carries as resources.

#pragma once

#include "formats/fax/codes.h"

namespace truv::fax {

struct StateTables {
  const uint8_t* symbols = nullptr;
  const uint8_t* next_states = nullptr;
};

// Valid from TR_Create1BitTable until the matching TR_Free1BitTable.
extern std::array<StateTables, kMachineCount> g_machines;

}  // namespace truv::fax
