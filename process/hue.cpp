// Hue and saturation.

#include "kernel/color_space.h"
#include "process/amount.h"
#include "process/recolor.h"

namespace truv {
namespace {

int ShiftHsv(BitmapHandle& bitmap, uint8_t hue, int saturation) {
  return RecolorBitmap(bitmap, {}, EntryFlags::kClear, [=](Rgb color) {
    const Hsv old = ToHsv(color);
    // Hue is a circle of 256 steps, so the cast wraps it: 250 + 10 gives 4. Saturation has ends
    // and is clamped.
    return ToRgb(Hsv{static_cast<uint8_t>(old.h + hue), ClampToByte(old.s + saturation), old.v});
  });
}

}  // namespace
}  // namespace truv

using namespace truv;

int WINAPI TR_ChangeBitmapHue(BitmapHandle* bitmap, int degrees) {
  if (!IsAllocated(bitmap)) return ERR_NOT_ALLOCATED;
  // The remainder comes first, so the product cannot overflow. 90 degrees gives 64; -90 gives -64,
  // which the cast makes 192, the same as for 270.
  return ShiftHsv(*bitmap, static_cast<uint8_t>(degrees % 360 * 256 / 360), 0);
}

int WINAPI TR_ChangeBitmapSaturation(BitmapHandle* bitmap, int change) {
  if (!IsAllocated(bitmap)) return ERR_NOT_ALLOCATED;
  if (!IsAmount(change)) return ERR_INVALID_PARAMETER;
  return ShiftHsv(*bitmap, 0, ShareOf(255, change));
}
