// Operations chosen by number.

#include <truv.h>

// TR_ProcessBitmap reads this struct through its caller's pointer, so a change that alters its
// size stops the build here.
static_assert(sizeof(ProcessParams) == 24);

namespace {

// The method stays in the bitmap, whose record the change of depth builds anew.
int ChangeDepth(BitmapHandle* bitmap, int bpp, UINT flags) {
  if (bitmap) bitmap->DitherMethod = DITHER_BURKES;
  const int result = TR_ColorResolution(bitmap, bpp, flags, nullptr, nullptr);
  if (bitmap) bitmap->DitherMethod = DITHER_BURKES;
  return result;
}

int RunWithParams(BitmapHandle* bitmap, UINT operation, const ProcessParams& params) {
  switch (operation) {
    case PROC_ROTATE: return TR_RotateBitmap(bitmap, params.Angle, params.Resize);
    case PROC_SIZE: return TR_SizeBitmap(bitmap, params.Width, params.Height);
    case PROC_INTENSITY: return TR_ChangeBitmapIntensity(bitmap, params.Intensity);
    case PROC_COLORRES_FIXED: return ChangeDepth(bitmap, params.BitsPerPixel, CRF_FIXED_PALETTE);
    // Any number that neither switch names ends here, so a new PROC_ code below PROC_HALFTONE
    // changes the colour depth until it gets its own case.
    default: return ChangeDepth(bitmap, params.BitsPerPixel, CRF_OPTIMIZED_PALETTE);
  }
}

}  // namespace

int WINAPI TR_ProcessBitmap(BitmapHandle* bitmap, UINT operation, const ProcessParams* params) {
  // A number above PROC_HALFTONE comes back as the result itself, before the bitmap or the
  // parameters are looked at.
  if (operation > PROC_HALFTONE) return static_cast<int>(operation);
  switch (operation) {
    case PROC_FLIP: return TR_FlipBitmap(bitmap);
    case PROC_REVERSE: return TR_ReverseBitmap(bitmap);
    case PROC_GRAYSCALE: return TR_GrayScaleBitmap(bitmap);
    case PROC_HALFTONE: return TR_HalfToneBitmap(bitmap, HALFTONE_DISPERSED);
    // Only the operations that read parameters need them; the four cases above accept a null
    // `params`.
    default: return params ? RunWithParams(bitmap, operation, *params) : ERR_INVALID_PARAMETER;
  }
}
