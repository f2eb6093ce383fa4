#include "display/geometry.h"

#include "kernel/bitmap.h"

namespace truv {
namespace {

// A walk's position is an int, and its last step may end a whole source size beyond the picture.
constexpr int64_t kMaxSourceSize = INT32_MAX / 2;
constexpr int64_t kMaxDestSize = INT32_MAX;

struct Interval {
  int64_t first, end;

  int64_t size() const { return end - first; }
};

Interval Columns(const RECT& rect) { return {rect.left, rect.right}; }

// Device rows with their signs changed, so that they count upwards as levels do.
Interval RowsUpwards(const RECT& rect) { return {-int64_t{rect.bottom}, -int64_t{rect.top}}; }

Interval Levels(const RECT& rect, const BitmapHandle& bitmap) {
  if (IsBottomUp(bitmap)) return {rect.top, rect.bottom};
  return {int64_t{bitmap.Height} - rect.bottom, int64_t{bitmap.Height} - rect.top};
}

struct Axis {
  Interval visible;
  NearestWalk walk;
};

// Both clips lie within what they clip. Offsets are in 1 / (source size x destination size) of the whole.
Axis MapAxis(Interval source, Interval source_clip, Interval dest, Interval dest_clip) {
  const int64_t from = source.size(), to = dest.size();
  const int64_t first =
      std::max((source_clip.first - source.first) * to, (dest_clip.first - dest.first) * from);
  const int64_t end = std::min((source_clip.end - source.first) * to, (dest_clip.end - dest.first) * from);

  NearestWalk walk = WalkAcross(static_cast<int>(from), static_cast<int>(to));
  walk.position = ClampToLong(source.first + first / to);
  walk.accumulator = static_cast<uint32_t>(first % to);
  return {{(first + dest.first * from) / from, (end + dest.first * from) / from}, walk};
}

// One column beyond where the walk ends, for the painter that blends neighbours.
int EndColumn(const NearestWalk& walk, int64_t steps, int limit) {
  const int64_t last =
      walk.position + steps * walk.whole + (walk.accumulator + steps * walk.remainder) / walk.modulus;
  return static_cast<int>(std::min<int64_t>(last + 2, limit));
}

}  // namespace

Placement Place(const BitmapHandle& bitmap, const RECT* source, const RECT* source_clip, const RECT& dest,
                const RECT* dest_clip) {
  const RECT part = source ? *source : BoundsOf(bitmap);
  return {part, ClipRect(part, source_clip), dest, ClipRect(dest, dest_clip)};
}

int ComputeGeometry(const BitmapHandle& bitmap, const Placement& placement, Geometry& geometry) {
  const RECT &source = placement.source, &dest = placement.dest;
  const RECT present = IntersectRects(source, BoundsOf(bitmap));
  const RECT source_clip = IntersectRects(present, placement.source_clip);
  const RECT dest_clip = IntersectRects(dest, placement.dest_clip);
  if (RectIsEmpty(source_clip) || RectIsEmpty(dest_clip)) return SUCCESS;
  if (std::max(WidthOf(source), HeightOf(source)) > kMaxSourceSize ||
      std::max(WidthOf(dest), HeightOf(dest)) > kMaxDestSize) {
    return ERR_INVALID_PARAMETER;
  }

  const Interval levels = Levels(source, bitmap);
  const Axis x = MapAxis(Columns(source), Columns(source_clip), Columns(dest), Columns(dest_clip));
  const Axis y = MapAxis(levels, Levels(source_clip, bitmap), RowsUpwards(dest), RowsUpwards(dest_clip));
  if (x.visible.size() <= 0 || y.visible.size() <= 0) return SUCCESS;

  geometry.visible = RectAt(x.visible.first, -y.visible.end, x.visible.size(), y.visible.size());
  geometry.width = static_cast<int>(x.visible.size());
  geometry.scaled = !KeepsSize(x.walk) || !KeepsSize(y.walk);
  geometry.across = x.walk;
  geometry.up = y.walk;
  geometry.end_column = EndColumn(x.walk, geometry.width, present.right);
  // At its own size the matrix stays with the picture, and otherwise with the destination.
  geometry.dither_origin = {dest.left, dest.top};
  if (!geometry.scaled) {
    geometry.dither_origin = {static_cast<LONG>(int64_t{dest.left} - source.left),
                              static_cast<LONG>(dest.top - (bitmap.Height - levels.end))};
  }
  return SUCCESS;
}

}  // namespace truv
