// Dilation and erosion: the largest or the smallest value under an element.

#include "process/window.h"

namespace truv {
namespace {

constexpr int kOut = 256;  // the weight of a cell that is not part of the element

// The shapes of the BFLT_MAX_ codes, and again of the BFLT_MIN_ codes.
constexpr int kBuiltInElements[BFLT_MIN_FULL][9] = {
    {0, 0, 0, 0, 0, 0, 0, 0, 0},
    {kOut, kOut, kOut, 0, 0, 0, kOut, kOut, kOut},
    {kOut, 0, kOut, kOut, 0, kOut, kOut, 0, kOut},
    {kOut, kOut, 0, kOut, 0, kOut, 0, kOut, kOut},
};

// The weight is added with saturation but without leaving bytes, sixteen of which fit a vector register.
template <bool Maximum>
void KeepExtremes(uint8_t* __restrict out, const uint8_t* in, int weight, size_t count) {
  const int shift = std::clamp(weight, -255, 255);
  const uint8_t low = ClampToByte(-shift), high = ClampToByte(255 - shift);
  for (size_t i = 0; i < count; ++i) {
    const auto value = static_cast<uint8_t>(std::min(std::max(in[i], low), high) + shift);
    out[i] = Maximum ? std::max(out[i], value) : std::min(out[i], value);
  }
}

int FilterExtremes(BitmapHandle& bitmap, bool maximum, int size, const int* weights) {
  Window window(bitmap);
  TRY(OpenWindow(window, size, KernelWalk(size)));
  const auto keep = maximum ? KeepExtremes<true> : KeepExtremes<false>;
  return FilterRows(window, [&](uint8_t* out, int) {
    std::fill_n(out, window.count, maximum ? 0 : 255);
    for (int i = 0; i < size * size; ++i) {
      if (weights[i] != kOut) keep(out, CellOf(window, i / size, i % size), weights[i], window.count);
    }
  });
}

}  // namespace
}  // namespace truv

using namespace truv;

int WINAPI TR_BinaryFilterBitmap(BitmapHandle* bitmap, UINT_PTR filter) {
  if (!IsAllocated(bitmap)) return ERR_NOT_ALLOCATED;
  if (filter > kLastFilterCode) {
    const auto* kernel = reinterpret_cast<const BinaryFilterKernel*>(filter);
    return FilterExtremes(*bitmap, kernel->Type != 0, kernel->Dim, kernel->Weights);
  }
  if (filter > BFLT_MIN_DIAG) return ERR_INVALID_PARAMETER;
  return FilterExtremes(*bitmap, filter < BFLT_MIN_FULL, 3, kBuiltInElements[filter % BFLT_MIN_FULL]);
}
