// What the stand-in's source files share: the controls, the counters and the table of handles.

#pragma once

#include <windows.h>

#include <memory>

#include "tests/standin/devices.h"
#include "tests/standin/standin.h"

namespace truv::standin {

// Picks one call out of a series to fail.
struct Fault {
  int countdown = 0;
  bool fired = false;

  bool Strikes() {
    if (countdown == 0 || --countdown > 0) return false;
    fired = true;
    return true;
  }
};

struct Controls {
  System system = System::kWindowsNt;
  int screen_depth = 24;
  Printer printer;
  size_t allocation_limit = INT32_MAX;
  Fault allocation;
  Fault file_call;
  const char* library = nullptr;  // the file name of the one in the program's folder
  bool journal = false;
};

inline constinit Controls controls;
inline constinit Usage live;

// Adds the name of a call to the journal, when it is kept.
void Note(const char* call);

// Ends the program over a call that Windows might let pass but that is certainly a mistake.
[[noreturn]] void Misuse(const char* what);

// Whatever a handle stands for. A handle's value is never used twice, so a stale one is always noticed.
struct Object {
  virtual ~Object() = default;
};

HANDLE AddObject(std::unique_ptr<Object> object);
Object* FindObject(HANDLE handle);
void RemoveObject(HANDLE handle);

// The object behind a handle, or null when there is none of this kind.
template <class Kind>
Kind* Find(HANDLE handle) {
  return dynamic_cast<Kind*>(FindObject(handle));
}

// Destroys an object of this kind. Null gives false; any other wrong handle is a misuse.
template <class Kind>
bool Destroy(HANDLE handle, const char* misuse) {
  if (!handle) return false;
  if (!Find<Kind>(handle)) Misuse(misuse);
  RemoveObject(handle);
  return true;
}

// What DeleteObject deletes.
struct GdiObject : Object {};

}  // namespace truv::standin
