// The GDI objects that the stand-in's source files share.

#pragma once

#include "tests/standin/state.h"

namespace truv::standin {

struct Palette : GdiObject {
  std::vector<PALETTEENTRY> entries;
  int selections = 0;
};

struct DeviceContext : Object {
  std::shared_ptr<Surface> surface;
  HPALETTE palette = nullptr;
};

}  // namespace truv::standin
