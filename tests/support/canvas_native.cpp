#include "tests/support/canvas.h"

#include "tests/standin/devices.h"

namespace truv::test {

static_assert(kUnpainted == standin::kBlank);

Canvas::Canvas(int width, int height) : dc(standin::MakeDevice(width, height, 24)) {}
Canvas::~Canvas() { DeleteDC(dc); }

Picture Canvas::Read() const {
  const standin::Surface& surface = standin::SurfaceOf(dc);
  return {surface.width, surface.height, surface.pixels};
}

}  // namespace truv::test
