// Stands in for a function that truv.dll imports, to make a fault that Windows does not make on request.

#pragma once

#include <windows.h>

namespace truv::test {

// Until it goes out of scope, truv.dll calls `replacement` in the place of `function` of `module` (such as
// "user32.dll"). The replacement must have the function's type, calling convention included.
class ImportSwap {
 public:
  template <class Function>
  ImportSwap(const char* module, const char* function, Function* replacement)
      : ImportSwap(module, function, reinterpret_cast<void*>(replacement)) {}
  ImportSwap(const ImportSwap&) = delete;
  ~ImportSwap();

 private:
  ImportSwap(const char* module, const char* function, void* replacement);

  void** slot_;  // in the library's import address table
  void* original_ = nullptr;
};

}  // namespace truv::test
