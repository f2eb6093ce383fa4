// Convolution: the built-in kernels, the caller's, sharpening and embossing.

#include <cstdlib>

#include "process/amount.h"
#include "process/window.h"

namespace truv {
namespace {

// The weights of an emboss kernel add up to zero, so flat areas would come out black; the bias
// lifts them to mid-grey.
constexpr int kEmbossBias = 128;

// In the order of the SFLT_ codes.
// clang-format off
constexpr int8_t kBuiltInWeights[SFLT_LINE_FALLING + 1][9] = {
    { 0,  1,  0,   0,  0,  0,   0, -1,  0},  // EMBOSS_N
    { 0,  0,  1,   0,  0,  0,  -1,  0,  0},  // EMBOSS_NE
    { 0,  0,  0,  -1,  0,  1,   0,  0,  0},  // EMBOSS_E
    {-1,  0,  0,   0,  0,  0,   0,  0,  1},  // EMBOSS_SE
    { 0, -1,  0,   0,  0,  0,   0,  1,  0},  // EMBOSS_S
    { 0,  0, -1,   0,  0,  0,   1,  0,  0},  // EMBOSS_SW
    { 0,  0,  0,   1,  0, -1,   0,  0,  0},  // EMBOSS_W
    { 1,  0,  0,   0,  0,  0,   0,  0, -1},  // EMBOSS_NW
    { 1,  1,  1,   1, -2,  1,  -1, -1, -1},  // GRADIENT_N
    { 1,  1,  1,  -1, -2,  1,  -1, -1,  1},  // GRADIENT_NE
    {-1,  1,  1,  -1, -2,  1,  -1,  1,  1},  // GRADIENT_E
    {-1, -1,  1,  -1, -2,  1,   1,  1,  1},  // GRADIENT_SE
    {-1, -1, -1,   1, -2,  1,   1,  1,  1},  // GRADIENT_S
    { 1, -1, -1,   1, -2, -1,   1,  1,  1},  // GRADIENT_SW
    { 1,  1, -1,   1, -2, -1,   1,  1, -1},  // GRADIENT_W
    { 1,  1,  1,   1, -2, -1,   1, -1, -1},  // GRADIENT_NW
    { 0, -1,  0,  -1,  4, -1,   0, -1,  0},  // LAPLACE_CROSS
    {-1, -1, -1,  -1,  8, -1,  -1, -1, -1},  // LAPLACE_FULL
    { 1, -2,  1,  -2,  4, -2,   1, -2,  1},  // LAPLACE_ALT
    {-1,  0, -1,   0,  4,  0,  -1,  0, -1},  // LAPLACE_DIAG
    { 0, -1,  0,   0,  2,  0,   0, -1,  0},  // LAPLACE_HORZ
    { 0,  0,  0,  -1,  2, -1,   0,  0,  0},  // LAPLACE_VERT
    { 1,  2,  1,   0,  0,  0,  -1, -2, -1},  // SOBEL_HORZ
    { 1,  0, -1,   2,  0, -2,   1,  0, -1},  // SOBEL_VERT
    {-1, -1, -1,   0,  0,  0,   1,  1,  1},  // PREWITT_HORZ
    { 1,  0, -1,   1,  0, -1,   1,  0, -1},  // PREWITT_VERT
    {-1,  0,  0,   0,  1,  0,   0,  0,  0},  // SHIFTDIFF_DIAG
    { 0, -1,  0,   0,  1,  0,   0,  0,  0},  // SHIFTDIFF_HORZ
    { 0,  0,  0,  -1,  1,  0,   0,  0,  0},  // SHIFTDIFF_VERT
    {-1, -1, -1,   2,  2,  2,  -1, -1, -1},  // LINE_HORZ
    {-1,  2, -1,  -1,  2, -1,  -1,  2, -1},  // LINE_VERT
    {-1, -1,  2,  -1,  2, -1,   2, -1, -1},  // LINE_RISING
    { 2, -1, -1,  -1,  2, -1,  -1, -1,  2},  // LINE_FALLING
};
// clang-format on

SpatialFilterKernel BuiltInKernel(size_t code) {
  SpatialFilterKernel kernel = {1, code <= SFLT_EMBOSS_NW ? kEmbossBias : 0, 3};
  std::ranges::copy(kBuiltInWeights[code], kernel.Weights);
  return kernel;
}

// Convolve picks a Sum wide enough for the worst case, so the cast back from the promoted int
// loses nothing.
template <class Sum>
void AddWeighted(Sum* __restrict sums, const uint8_t* in, Sum weight, size_t count) {
  for (size_t i = 0; i < count; ++i) sums[i] = static_cast<Sum>(sums[i] + in[i] * weight);
}

// Division rounds towards zero and comes before the bias: a sum of -300 with divisor 2 and bias
// 128 gives -150 + 128 = -22, clamped to 0.
template <class Sum>
void ScaleSums(Sum* sums, size_t count, int divisor, Sum bias, uint8_t* __restrict out) {
  if (divisor != 1) {
    for (size_t i = 0; i < count; ++i) sums[i] = static_cast<Sum>(sums[i] / divisor);
  }
  for (size_t i = 0; i < count; ++i) out[i] = static_cast<uint8_t>(std::clamp<Sum>(sums[i] + bias, 0, 255));
}

// Goes weight by weight over a whole output row rather than pixel by pixel, which makes the inner
// loops simple runs that vectorize. The sums start again at zero for each row.
template <class Sum>
int ConvolveRows(Window& window, const SpatialFilterKernel& kernel, std::span<const int> weights) {
  Buffer<Sum> sums;
  TRY(sums.Allocate(window.count));
  return FilterRows(window, [&](uint8_t* out, int) {
    std::ranges::fill(sums, 0);
    for (int i = 0; i < std::ssize(weights); ++i) {
      // Many built-in kernels are mostly zeros; the first emboss kernel needs only two of its nine
      // passes.
      if (weights[i] == 0) continue;
      AddWeighted<Sum>(sums.data(), CellOf(window, i / window.size, i % window.size), weights[i],
                       window.count);
    }
    ScaleSums<Sum>(sums.data(), window.count, kernel.Divisor, kernel.Bias, out);
  });
}

int Convolve(BitmapHandle& bitmap, const SpatialFilterKernel& kernel) {
  if (kernel.Divisor == 0) return ERR_INVALID_PARAMETER;
  Window window(bitmap);
  TRY(OpenWindow(window, kernel.Dim, KernelWalk(kernel.Dim)));
  // Comes after OpenWindow, since window.size is what decides how many weights count.
  const std::span<const int> weights(kernel.Weights, window.size * window.size);

  // The narrower the sums, the more of them fit a vector register.
  int64_t largest = std::abs(int64_t{kernel.Bias});
  // The worst case takes every pixel as 255 and every weight as positive, so partial sums stay
  // within it too. The full Laplace kernel has absolute weights adding up to 16, hence 4080, which
  // fits int16_t.
  for (const int64_t weight : weights) largest += 255 * std::abs(weight);
  if (largest <= INT16_MAX) return ConvolveRows<int16_t>(window, kernel, weights);
  if (largest <= INT32_MAX) return ConvolveRows<int32_t>(window, kernel, weights);
  return ConvolveRows<int64_t>(window, kernel, weights);
}

}  // namespace
}  // namespace truv

using namespace truv;

int WINAPI TR_SpatialFilterBitmap(BitmapHandle* bitmap, UINT_PTR filter) {
  if (!IsAllocated(bitmap)) return ERR_NOT_ALLOCATED;
  // The argument is either a code or the address of a caller's kernel: values above
  // kLastFilterCode are taken as addresses. Codes beyond the table are refused below.
  if (filter > kLastFilterCode) {
    return Convolve(*bitmap, *reinterpret_cast<const SpatialFilterKernel*>(filter));
  }
  return filter < std::size(kBuiltInWeights) ? Convolve(*bitmap, BuiltInKernel(filter))
                                             : ERR_INVALID_PARAMETER;
}

int WINAPI TR_SharpenBitmap(BitmapHandle* bitmap, int amount) {
  if (!IsAllocated(bitmap)) return ERR_NOT_ALLOCATED;
  if (!IsAmount(amount)) return ERR_INVALID_PARAMETER;
  if (amount == 0) return SUCCESS;

  // The weaker the effect, the more the pixel itself outweighs its neighbours.
  constexpr int kMostRestraint = 71;
  // Falls from 71 at strength 1 to 0 at 1000; strength 500 gives 500 * 71 / 999 = 35.
  const int restraint = (kFullAmount - std::abs(amount)) * kMostRestraint / (kFullAmount - 1);
  const int n = amount > 0 ? -1 : 1, center = restraint + (amount > 0 ? 9 : 1);
  // The divisor is the sum of the weights, so flat areas keep their level. Amount 1000 gives
  // center 9 and divisor 1; -1000 gives nine equal weights over 9, a plain mean. Since restraint
  // is not negative, the divisor is at least 1.
  return Convolve(*bitmap, {center + 8 * n, 0, 3, {n, n, n, n, center, n, n, n, n}});
}

int WINAPI TR_EmbossBitmap(BitmapHandle* bitmap, UINT direction, UINT depth) {
  if (!IsAllocated(bitmap)) return ERR_NOT_ALLOCATED;
  if (direction > EMBOSS_NW || depth > kFullAmount) return ERR_INVALID_PARAMETER;

  // From the middle depth, sixteen steps lead to each end.
  constexpr int kMiddle = kFullAmount / 2, kSteps = 16;
  const int beyond = static_cast<int>(depth) - kMiddle;
  // Rounded to the nearest step: depth 500 gives 1, 250 gives 1 + 4250 / 500 = 9, and both 0 and
  // 1000 give 17.
  const int factor = 1 + (kSteps * std::abs(beyond) + kMiddle / 2) / kMiddle;
  // Relies on the emboss codes following one another in the order of the directions.
  SpatialFilterKernel kernel = BuiltInKernel(SFLT_EMBOSS_N + direction);
  // Below the middle the relief is divided down, above it the weights are multiplied up. At depth
  // 1000 two weights of 17 reach at most 255 * 34 + 128 = 8798, still within int16_t.
  if (beyond <= 0) {
    kernel.Divisor = factor;
  } else {
    for (int& weight : kernel.Weights) weight *= factor;
  }
  return Convolve(*bitmap, kernel);
}
