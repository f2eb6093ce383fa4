#include "tests/support/imports.h"

#include <gtest/gtest.h>

#include <cstring>

namespace truv::test {
namespace {

// The entry of the import address table that the loader filled for the function, found by the names that
// the import lookup table keeps beside it (the PE format's import directory).
void** FindImport(const char* module, const char* function) {
  const auto base = reinterpret_cast<const BYTE*>(GetModuleHandleA("truv.dll"));
  if (!base) return nullptr;
  const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
  const auto* headers = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
  const IMAGE_DATA_DIRECTORY& directory = headers->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
  const auto* library = reinterpret_cast<const IMAGE_IMPORT_DESCRIPTOR*>(base + directory.VirtualAddress);
  for (; library->Name; ++library) {
    if (_stricmp(reinterpret_cast<const char*>(base + library->Name), module) != 0) continue;
    const auto* names = reinterpret_cast<const IMAGE_THUNK_DATA*>(base + library->OriginalFirstThunk);
    auto* slots = reinterpret_cast<IMAGE_THUNK_DATA*>(const_cast<BYTE*>(base) + library->FirstThunk);
    for (; names->u1.AddressOfData; ++names, ++slots) {
      if (IMAGE_SNAP_BY_ORDINAL(names->u1.Ordinal)) continue;
      const auto* named = reinterpret_cast<const IMAGE_IMPORT_BY_NAME*>(base + names->u1.AddressOfData);
      if (std::strcmp(reinterpret_cast<const char*>(named->Name), function) == 0) {
        return reinterpret_cast<void**>(&slots->u1.Function);
      }
    }
  }
  return nullptr;
}

void Store(void** slot, void* value) {
  DWORD protection;
  VirtualProtect(slot, sizeof *slot, PAGE_READWRITE, &protection);
  *slot = value;
  VirtualProtect(slot, sizeof *slot, protection, &protection);
}

}  // namespace

ImportSwap::ImportSwap(const char* module, const char* function, void* replacement)
    : slot_(FindImport(module, function)) {
  if (!slot_) {
    ADD_FAILURE() << "truv.dll imports no " << function << " from " << module;
    return;
  }
  original_ = *slot_;
  Store(slot_, replacement);
}

ImportSwap::~ImportSwap() {
  if (slot_) Store(slot_, original_);
}

}  // namespace truv::test
