// Separating a picture into the grey planes of a colour model, and merging them again.

#include "kernel/bitmap.h"
#include "kernel/convert.h"
#include "kernel/rows.h"

namespace truv {
namespace {

// Sizes the fixed arrays below, so it must be no less than the largest plane count in kModels.
constexpr int kMaxPlanes = 4;

struct Model {
  int space;
  size_t planes;
};

// In the order of the SEP_ codes.
constexpr Model kModels[] = {{CS_BGR, 3}, {CS_CMYK, 4}, {CS_HSV, 3}, {CS_HLS, 3}, {CS_CMY, 3}};

// Tells a failure, which it returns, from a stop, after which the caller still gets the new bitmaps.
template <class Step>
int ForEachRowUntilStopped(int count, int& stop, Step step) {
  int failure = SUCCESS;
  // `failure` records only what a step returned. When ForEachRow ends early for a reason of its
  // own, `failure` is still SUCCESS and the reason is left in `stop`.
  stop = ForEachRow(count, kFullProgress, [&](int y) { return failure = step(y); });
  return failure;
}

// Takes each row to 24-bit BGR, then to the components of `space`, and deals these out to the
// planes. Row y of the source becomes row y of each plane, so the planes must be stored the same
// way up as the source.
int Separate(BitmapHandle& bitmap, std::span<ScratchBitmap> planes, int space, int& stop) {
  const size_t width = bitmap.Width, count = planes.size();
  Buffer<> colors, components;
  TRY(colors.Allocate(int64_t{3} * bitmap.Width));
  TRY(components.Allocate(std::ssize(planes) * int64_t{bitmap.Width}));
  BitmapRows from(bitmap);
  TRY(from.status);
  std::optional<BitmapRows> to[kMaxPlanes];
  for (size_t i = 0; i < count; ++i) TRY(to[i].emplace(planes[i].bitmap).status);

  const RowConverter to_bgr = MakeRowConverter(FormatOf(bitmap), {24, ORDER_BGR});
  return ForEachRowUntilStopped(bitmap.Height, stop, [&](int y) {
    ConvertRow(to_bgr, FetchRow(from, y), colors.data(), bitmap.Width);
    TR_ConvertColorSpace(colors.data(), components.data(), bitmap.Width, CS_BGR, space);
    for (size_t i = 0; i < count; ++i) {
      uint8_t* row = BlankRow(*to[i], y);
      // The components lie interleaved, pixel by pixel: with four planes, plane 2 of pixel 2 is at
      // 2 * 4 + 2 = 10.
      for (size_t x = 0; x < width; ++x) row[x] = components[x * count + i];
      TRY(StoreRow(*to[i], y));
    }
    // A failed fetch is reported after its row has gone to the planes, which the caller then
    // discards.
    return from.status;
  });
}

// Reads the top left part of each plane that `merged` covers, so no plane may be smaller than
// `merged`. Planes can differ in depth, since each has its own converter to grey.
int Merge(std::span<BitmapHandle* const> planes, BitmapHandle& merged, int space, int& stop) {
  const size_t width = merged.Width, count = planes.size();
  Buffer<> grays, components;
  Buffer<RowConverter> to_gray;
  TRY(grays.Allocate(merged.Width));
  TRY(components.Allocate(std::ssize(planes) * int64_t{merged.Width}));
  TRY(to_gray.Allocate(count));
  BitmapRows to(merged);
  TRY(to.status);
  std::optional<BitmapRows> from[kMaxPlanes];
  for (size_t i = 0; i < count; ++i) {
    TRY(from[i].emplace(*planes[i]).status);
    to_gray[i] = MakeRowConverter(FormatOf(*planes[i]), {kGrayDepth});
  }

  return ForEachRowUntilStopped(merged.Height, stop, [&](int line) {
    for (size_t i = 0; i < count; ++i) {
      // `line` counts in picture order and StoredRow finds it in each bitmap, so planes stored
      // different ways up still line up.
      ConvertRow(to_gray[i], FetchRow(*from[i], StoredRow(*planes[i], line)), grays.data(), merged.Width);
      TRY(from[i]->status);
      for (size_t x = 0; x < width; ++x) components[x * count + i] = grays[x];
    }
    const int y = StoredRow(merged, line);
    // The merged bitmap must be 24-bit BGR, because the conversion writes straight into its row.
    TR_ConvertColorSpace(components.data(), BlankRow(to, y), merged.Width, space, CS_BGR);
    return StoreRow(to, y);
  });
}

}  // namespace
}  // namespace truv

using namespace truv;

int WINAPI TR_ColorSeparateBitmap(BitmapHandle* bitmap, BitmapHandle* const planes[], UINT model) {
  if (!IsAllocated(bitmap)) return ERR_NOT_ALLOCATED;
  if (!planes || model >= std::size(kModels)) return ERR_INVALID_PARAMETER;
  const size_t count = kModels[model].planes;

  ScratchBitmap made[kMaxPlanes];
  for (size_t i = 0; i < count; ++i) {
    if (!planes[i]) return ERR_INVALID_PARAMETER;
    // Takes the view perspective of the source, because Separate uses one row number for both.
    TRY(TR_CreateBitmap(&made[i].bitmap, STORAGE_AUTO, bitmap->Width, bitmap->Height, kGrayDepth, ORDER_RGB,
                        nullptr, bitmap->ViewPerspective));
  }
  int stop = SUCCESS;
  TRY(Separate(*bitmap, std::span(made, count), kModels[model].space, stop));
  // The caller's bitmaps are written only after every plane has been made and filled without
  // failure. A stop gets here too, and is returned along with the planes.
  for (size_t i = 0; i < count; ++i) *planes[i] = made[i].Release();
  return stop;
}

int WINAPI TR_ColorMergeBitmap(BitmapHandle* destination, BitmapHandle* const planes[], UINT model) {
  if (!destination || !planes || model >= std::size(kModels)) return ERR_INVALID_PARAMETER;
  const std::span used(planes, kModels[model].planes);
  int width = INT32_MAX, height = INT32_MAX;
  for (const BitmapHandle* plane : used) {
    if (!IsAllocated(plane)) return ERR_NOT_ALLOCATED;
    // The result has the smallest width and the smallest height, which may come from different
    // planes: 100 x 80 and 90 x 120 give 90 x 80.
    width = std::min(width, plane->Width);
    height = std::min(height, plane->Height);
  }

  ScratchBitmap merged;
  if (TR_CreateBitmap(&merged.bitmap, STORAGE_AUTO, width, height, 24, ORDER_BGR, nullptr, VIEW_BOTTOM_UP) !=
      SUCCESS) {
    return ERR_NO_MEMORY;
  }
  int stop = SUCCESS;
  // A failure here returns before `destination` is assigned, so it keeps its old contents.
  TRY(Merge(used, merged.bitmap, kModels[model].space, stop));
  for (BitmapHandle* plane : used) {
    if (PaletteInForce(*plane)) SetIndexedColorTable(*plane);
  }
  *destination = merged.Release();
  return stop;
}
