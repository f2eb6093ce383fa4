/*
 * Keeps the decoder's state tables in memory while someone holds a reference to them. The first
 * AcquireTables loads all tables from the module's resources, and the ReleaseTables that brings
 * the count to zero frees them. The exported pair draws on the same count, so an application can
 * keep the tables loaded between decodes.
 */
#include "formats/fax/tables.h"

#include <utility>

#include "kernel/guards.h"
#include "kernel/startup.h"

namespace truv::fax {

std::array<StateTables, kMachineCount> g_machines;

namespace {

int g_references = 0;
int g_exported_references = 0;  // counted apart, so that no caller can give back a running decoder's
std::array<HGLOBAL, 2 * kMachineCount> g_resources;

const uint8_t* LoadTable(int id) {
  const HRSRC found = FindResourceA(g_module, MAKEINTRESOURCEA(id), MAKEINTRESOURCEA(kTableResourceType));
  // Ids count from 1. The handle is stored before it is checked, so that FreeTables finds it after
  // a partial load.
  const HGLOBAL loaded = g_resources[id - 1] = found ? LoadResource(g_module, found) : nullptr;
  return loaded ? static_cast<const uint8_t*>(LockResource(loaded)) : nullptr;
}

bool LoadTables() {
  for (int machine = 0; machine < kMachineCount; ++machine) {
    g_machines[machine] = {LoadTable(SymbolTableId(machine)), LoadTable(StateTableId(machine))};
    if (!g_machines[machine].symbols || !g_machines[machine].next_states) return false;
  }
  return true;
}

void FreeTables() {
  g_machines = {};
  for (HGLOBAL& resource : g_resources) {
    if (resource) FreeResource(std::exchange(resource, nullptr));
  }
}

}  // namespace

int AcquireTables() {
  if (g_references == 0 && !LoadTables()) {
    // Drops whatever did load. The count stays 0, so the next call tries again.
    FreeTables();
    return ERR_NO_MEMORY;
  }
  ++g_references;
  return SUCCESS;
}

void ReleaseTables() {
  if (--g_references == 0) FreeTables();
}

}  // namespace truv::fax

using namespace truv::fax;

int WINAPI TR_Create1BitTable() {
  TRY(AcquireTables());
  ++g_exported_references;
  return SUCCESS;
}

void WINAPI TR_Free1BitTable() {
  if (g_exported_references == 0) return;
  --g_exported_references;
  ReleaseTables();
}
