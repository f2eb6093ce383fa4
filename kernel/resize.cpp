/*
 * Resizes by repeating or dropping pixels, along two separate routes. A reader that delivers rows
 * in turn gets a ResizeState from TR_StartResize, passes its rows to TR_Resize, which stretches
 * them in place and says how often they appear, and ends with TR_StopResize; the step tables there
 * are approximate. Whole bitmaps take TR_ResizeBitmap, whose integer walks are exact, and
 * TR_SizeBitmap wraps it to replace a bitmap's own pixels.
 */
#include "kernel/resize.h"

#include "kernel/bitmap.h"
#include "kernel/convert.h"
#include "kernel/rows.h"

struct ResizeState {
  truv::ResizeSteps x, y;
};

namespace truv {
namespace {

// Spreads `count` marks over 256 entries, in 8.8 fixed point.
std::array<uint8_t, 256> MarkEvenlySpacedLevels(int count) {
  std::array<uint8_t, 256> marks = {};
  // A count of 2 marks entries 0 and 128. Up to a count of 255 the spacing is at least one entry,
  // so no two marks coincide; a count of 0 skips the division.
  for (int i = 0; i < count; ++i) marks[(i * (255 * 256 / count) + 128) / 256] = 1;
  return marks;
}

// Walks from the end at which the target cannot overtake the source. What the repeats leave unfilled takes
// the last pixel read.
template <int Bpp>
void RepeatPixels(const ResizeSteps& steps, uint8_t* row) {
  const bool backwards = steps.target_size > steps.source_size;
  const int step = backwards ? -1 : 1;
  const int source_end = backwards ? -1 : steps.source_size, target_end = backwards ? -1 : steps.target_size;
  int from = backwards ? steps.source_size - 1 : 0, to = backwards ? steps.target_size - 1 : 0;

  uint32_t value = 0;
  for (; from != source_end && to != target_end; from += step) {
    // Read before the writes, which may cover this very pixel. Going from 2 to 5 pixels, pixel 1
    // fills targets 4 and 3, then pixel 0 fills 2, 1 and 0.
    value = GetValue<Bpp>(row, from);
    for (int n = RepeatCount(steps, from); n > 0 && to != target_end; --n, to += step) {
      PutValue<Bpp>(row, to, value);
    }
  }
  for (; to != target_end; to += step) PutValue<Bpp>(row, to, value);
}

}  // namespace

ResizeSteps ComputeResizeSteps(int source_size, int target_size) {
  // The size that steps of 1/256 can reach.
  const int64_t scaled = int64_t{target_size} * 256 / source_size * source_size / 256;
  // From 200 to 300, scaled is 300: whole is 1, and the 100 left over become 128 extras in 256.
  const int64_t rest = scaled % source_size * 256;
  const int fraction = static_cast<int>(rest / source_size) + (rest % source_size > source_size / 2);
  return {source_size, target_size, static_cast<int>(scaled / source_size), MarkEvenlySpacedLevels(fraction)};
}

void ResizeRow(const ResizeSteps& steps, uint8_t* row, int bpp) {
  if (steps.source_size != steps.target_size) {
    WithDepth(bpp, [&]<int Bpp>() { RepeatPixels<Bpp>(steps, row); });
  }
}

void StretchRowNearest(int bpp, NearestWalk walk, const uint8_t* in, uint8_t* out, int count) {
  WithDepth(bpp, [=]<int Bpp>() mutable {
    for (int x = 0; x < count; ++x, Advance(walk)) PutValue<Bpp>(out, x, GetValue<Bpp>(in, walk.position));
  });
}

}  // namespace truv

using namespace truv;

int WINAPI TR_StartResize(int source_width, int source_height, int target_width, int target_height,
                          ResizeState** state) {
  if (!state) return ERR_INVALID_PARAMETER;
  *state = nullptr;
  // The step computation divides by the source sizes. *state is null by now, so a failure from
  // here on leaves no stale pointer.
  if (std::min({source_width, source_height, target_width, target_height}) < 1) return ERR_INVALID_PARAMETER;
  *state = NewRecord<ResizeState>();
  if (!*state) return ERR_NO_MEMORY;
  **state = {ComputeResizeSteps(source_width, target_width),
             ComputeResizeSteps(source_height, target_height)};
  return SUCCESS;
}

int WINAPI TR_Resize(void* buffer, int row, int bpp, int* width, int* repeat, const ResizeState* state) {
  if (!buffer || !width || !repeat || !state || row < 0 || !IsBitmapDepth(bpp)) return ERR_INVALID_PARAMETER;
  *width = state->x.target_size;
  *repeat = RepeatCount(state->y, row);
  if (*repeat > 0) ResizeRow(state->x, static_cast<uint8_t*>(buffer), bpp);
  return SUCCESS;
}

int WINAPI TR_StopResize(ResizeState* state) {
  DeleteRecord(state);
  return SUCCESS;
}

int WINAPI TR_ResizeBitmap(BitmapHandle* source, BitmapHandle* target) {
  if (!IsAllocated(source) || !IsAllocated(target)) return ERR_NOT_ALLOCATED;
  const int bpp = source->BitsPerPixel;
  if (target->BitsPerPixel != bpp) return ERR_BAD_BPP;

  Buffer<> row;
  TRY(row.Allocate(target->BytesPerLine));
  BitmapRows from(*source), to(*target);
  TRY(from.status);
  TRY(to.status);

  const bool flip = IsBottomUp(*source) != IsBottomUp(*target);
  const bool swap = (source->Order == ORDER_BGR) != (target->Order == ORDER_BGR);
  const NearestWalk across = WalkAcross(source->Width, target->Width);
  NearestWalk down = WalkAcross(source->Height, target->Height);
  int stretched = -1;
  return ForEachRow(target->Height, kFullProgress, [&](int y) {
    // When enlarging, neighbouring target rows share a source row, so the stretched copy is
    // reused. The initial -1 matches no position, which forces the first fetch.
    if (down.position != stretched) {
      stretched = down.position;
      StretchRowNearest(bpp, across, FetchRow(from, stretched), row.data(), target->Width);
      // FetchRow returns a pointer even after a failed read, so the stretched row counts as valid
      // only past this test.
      TRY(from.status);
      if (swap) SwapRedBlue(row.data(), target->Width, bpp);
    }
    Advance(down);
    return StoreRow(to, flip ? target->Height - 1 - y : y, row.data());
  });
}

int WINAPI TR_SizeBitmap(BitmapHandle* bitmap, int width, int height) {
  if (!IsAllocated(bitmap)) return ERR_INVALID_PARAMETER;
  if (width == bitmap->Width && height == bitmap->Height) return SUCCESS;
  ScratchBitmap resized;
  TRY(InitBitmapLike(resized.bitmap, *bitmap, width, height, bitmap->BitsPerPixel));
  TRY(TR_ResizeBitmap(bitmap, &resized.bitmap));
  // The bitmap's own pixels stay as they were if a step above fails or the callback stops it.
  ReplacePixels(*bitmap, resized);
  return SUCCESS;
}
