// The module's resources, read from the files that the resource script would link in.

#include <fstream>
#include <iterator>
#include <map>
#include <string>

#include "formats/fax/codes.h"
#include "tests/standin/state.h"

HRSRC FindResourceA(HINSTANCE, LPCSTR name, LPCSTR type) {
  truv::standin::Note("FindResourceA");
  static auto& resources = *new std::map<UINT_PTR, std::string>;
  if (type != MAKEINTRESOURCEA(truv::fax::kTableResourceType)) return nullptr;
  const auto id = reinterpret_cast<UINT_PTR>(name);
  std::string& bytes = resources[id];
  if (bytes.empty()) {
    std::ifstream file(STANDIN_RESOURCE_FOLDER "/fax_table_" + std::to_string(id) + ".bin", std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(file), {});
  }
  return bytes.empty() ? nullptr : reinterpret_cast<HRSRC>(bytes.data());
}

// As on Windows NT, resources stay in place for as long as the module does.
HGLOBAL LoadResource(HINSTANCE, HRSRC resource) { return resource; }
void* LockResource(HGLOBAL resource) { return resource; }
BOOL FreeResource(HGLOBAL) {
  truv::standin::Note("FreeResource");
  return FALSE;
}
