// The engine's entry, and the painters that take the nearest source pixel.

#include "display/paint.h"

#include "display/bands.h"
#include "kernel/dither.h"

namespace truv {
namespace {

// The visible part of a source row at the destination's scale, in the bitmap's format.
const uint8_t* ScaleRow(Painter& painter, int level, uint8_t* scratch) {
  // The result points either at `scratch` or straight into the fetched row, so it must not be kept
  // after another row is fetched.
  const Geometry& geometry = painter.geometry;
  const int bpp = painter.request.bitmap.BitsPerPixel;
  const uint8_t* row = FetchLevel(painter, level);
  // The offset is in bits and 64 bits wide, so a large position times the depth cannot overflow.
  // At 4 bits, position 3 gives bit 12, inside a byte, and the pixels are shifted into `scratch`;
  // position 4 gives bit 16, and the row can be used in place from byte 2.
  const int64_t first_bit = int64_t{geometry.across.position} * bpp;
  if (!KeepsSize(geometry.across)) {
    StretchRowNearest(bpp, geometry.across, row, scratch, geometry.width);
  } else if (first_bit % 8 != 0) {
    CopyBits(row, first_bit, int64_t{geometry.width} * bpp, scratch);
  } else {
    return row + first_bit / 8;
  }
  return scratch;
}

// `finish(pixels, fresh, y)` returns the device line for a scaled row, which is `fresh` unless the line below
// was made from it too.
template <class Finish>
int PaintNearest(Painter& painter, int bpp, const Palette& colors, Finish finish) {
  Buffer<> scratch;
  TRY(scratch.Allocate(PackedRowBytes(painter.geometry.width, painter.request.bitmap.BitsPerPixel)));
  const uint8_t* pixels = nullptr;
  // No row has been fetched yet, so the first line counts as fresh.
  int level = -1;
  return PaintBands(painter, bpp, colors, [&](const NearestWalk& up, int y) {
    // The exchange stores the new level while comparing the old one. Levels 5, 5, 6 give fresh,
    // not fresh, fresh, so an enlarged row is fetched and scaled once however many device lines it
    // fills.
    const bool fresh = std::exchange(level, up.position) != up.position;
    if (fresh) pixels = ScaleRow(painter, level, scratch.data());
    return finish(pixels, fresh, y);
  });
}

// To 24 bits, or to kGrayDepth.
int PaintConverted(Painter& painter, int depth) {
  // The converter is told the grey depth itself, while the buffer and the device lines are sized
  // at 8 bits a pixel.
  const int width = painter.geometry.width, bpp = depth == kGrayDepth ? 8 : depth;
  const RowConverter converter = MakeRowConverter(FormatOf(painter.request.bitmap), {depth, ORDER_BGR});
  Buffer<> line;
  TRY(line.Allocate(PackedRowBytes(width, bpp)));
  return PaintNearest(painter, bpp, kGrayRamp, [&](const uint8_t* pixels, bool fresh, int) {
    // `line` outlives the call, so a repeated row hands back the previous conversion.
    if (fresh) ConvertRow(converter, pixels, line.data(), width);
    return line.data();
  });
}

int PaintDirect(Painter& painter) {
  const BitmapHandle& bitmap = painter.request.bitmap;
  const int bpp = bitmap.BitsPerPixel;
  // Up to 8 bits, and 24 bits in BGR order, the pixels already have a layout that GDI takes. The
  // rest, including 24 bits in another order, goes through the converter.
  if (bpp > 8 && (bpp != 24 || bitmap.Order != ORDER_BGR)) return PaintConverted(painter, 24);
  return PaintNearest(painter, bpp, BitmapColors(bitmap),
                      [](const uint8_t* pixels, bool, int) { return pixels; });
}

int PaintDithered(Painter& painter, int device_bits) {
  if (!IsIndexedDepth(device_bits)) return ERR_INVALID_PARAMETER;
  const Geometry& geometry = painter.geometry;
  const bool ordered = painter.request.mode & DISP_ORDEREDDITHER;
  DitherContext context;
  TRY(StartDither(context, FormatOf(painter.request.bitmap), geometry.width,
                  ordered ? DITHER_ORDERED : DITHER_FLOYD_STEINBERG, {device_bits}));
  // The matrix is replaced only after StartDither has been given the context to set up, and only
  // for one-bit devices.
  if (device_bits == 1 && (painter.request.mode & DISP_CLUSTEREDDITHER)) {
    context.screen = &kClusteredDotMatrix;
  }
  // Counting from the dither origin, not from the visible edge, keeps the pattern in step when an
  // area is painted in pieces. The subtraction is unsigned and wraps: left 10 with origin 12 gives
  // 4294967294, which is -2 modulo 2^32.
  context.first_column = static_cast<uint32_t>(geometry.visible.left) - geometry.dither_origin.x;

  Buffer<> line;
  TRY(line.Allocate(PackedRowBytes(geometry.width, device_bits)));
  return PaintNearest(painter, device_bits, FixedColors(device_bits),
                      [&](const uint8_t* pixels, bool, int y) {
                        // Every device line is dithered anew, fresh or not: the ordered pattern
                        // depends on `y`, and error diffusion carries its error from one line to
                        // the next.
                        if (ordered) context.line = static_cast<uint32_t>(y) - geometry.dither_origin.y;
                        DitherRow(context, pixels, line.data());
                        return line.data();
                      });
}

}  // namespace

int PaintBitmapToDC(const PaintRequest& request) {
  Geometry geometry;
  TRY(ComputeGeometry(request.bitmap, request.placement, geometry));
  // Nothing to show is a success, and returning here avoids opening the storage.
  if (RectIsEmpty(geometry.visible)) return SUCCESS;

  Painter painter = {request, geometry, (request.mode & DISP_INDEXEDPAINT) != 0};
  // Access to the storage is opened only when no buffer stands in for it, and it belongs to
  // `painter`, so it lasts until the chosen painter returns.
  if (!request.buffer) TRY(painter.rows.emplace(request.bitmap).status);

  const int device_bits = DeviceBits(request.dc);
  const PaintMethod method = ChoosePaintMethod(request.bitmap, device_bits, request.mode);
  if (method == PaintMethod::kDither) return PaintDithered(painter, device_bits);

  // The black-and-white painters need rows on either side, which a buffer does not hold.
  const bool has_neighbors = !request.buffer;
  if (method == PaintMethod::kScaleToGray) {
    if (has_neighbors) {
      return geometry.scaled ? PaintScaleToGray(painter) : PaintConverted(painter, kGrayDepth);
    }
    painter.indexed = false;  // the selected palette is the 256 greys, not the bitmap's two colours
  }
  // At its own size, or from a buffer, the picture takes the nearest-pixel path below.
  if (method == PaintMethod::kFavorBlack && has_neighbors && geometry.scaled) return PaintFavorBlack(painter);
  return PaintDirect(painter);
}

// The origin shifts the corner in either case; the flag only decides where the size comes from.
// For a 300 by 200 bitmap with DisplayRect {10, 20, 110, 70} and origin (5, 0), the result is {5,
// 20, 105, 70} with BMF_ABSOLUTE_RECT and {5, 20, 305, 220} without.
RECT DisplayRectOf(const BitmapHandle& bitmap) {
  const RECT& rect = bitmap.DisplayRect;
  const RECT& size = bitmap.Flags & BMF_ABSOLUTE_RECT ? rect : BoundsOf(bitmap);
  return RectAt(int64_t{rect.left} - bitmap.OriginX, int64_t{rect.top} - bitmap.OriginY, WidthOf(size),
                HeightOf(size));
}

}  // namespace truv

using namespace truv;

int WINAPI TR_PaintDC(HDC dc, BitmapHandle* bitmap, const RECT* source, const RECT* source_clip,
                      const RECT* dest, const RECT* dest_clip, DWORD rop) {
  if (!IsAllocated(bitmap)) return ERR_NOT_ALLOCATED;
  if (!dc || !dest) return ERR_INVALID_PARAMETER;
  return PaintBitmapToDC({dc, *bitmap, Place(*bitmap, source, source_clip, *dest, dest_clip), rop});
}

int WINAPI TR_PaintDCBuffer(HDC dc, BitmapHandle* bitmap, const RECT* source, const RECT* source_clip,
                            const RECT* dest, const RECT* dest_clip, DWORD rop, const void* buffer,
                            int first_row, int row_count) {
  // The bitmap need not be allocated, since the pixels come from the buffer; its depth is
  // therefore checked separately.
  if (!bitmap || !buffer) return ERR_NOT_ALLOCATED;
  if (!dc || !dest || !IsBitmapDepth(bitmap->BitsPerPixel)) return ERR_INVALID_PARAMETER;
  // Limits the source to the rows that the caller says are held: first row 100 and 50 rows of a
  // 640-wide bitmap give {0, 100, 640, 150}.
  const RECT held = ClipRect(RectAt(0, first_row, bitmap->Width, row_count), source_clip);
  return PaintBitmapToDC({dc, *bitmap, Place(*bitmap, source, &held, *dest, dest_clip), rop, g_display_mode,
                          static_cast<const uint8_t*>(buffer), first_row});
}

int WINAPI TR_PaintDevice(UINT, HDC dc, BitmapHandle* bitmap, const RECT* clip, UINT, UINT) {
  if (!bitmap) return ERR_NOT_ALLOCATED;
  const RECT dest = DisplayRectOf(*bitmap);
  return TR_PaintDC(dc, bitmap, nullptr, nullptr, &dest, clip, SRCCOPY);
}

int WINAPI TR_PaintBuffer(UINT, HDC dc, BitmapHandle* bitmap, const void* buffer, const RECT* clip, UINT,
                          UINT) {
  if (!bitmap) return ERR_NOT_ALLOCATED;
  const RECT dest = DisplayRectOf(*bitmap);
  // The buffer's rows are numbered from the bottom, the clip's from the top. With height 200, the
  // picture at 0 and a clip from 30 to 80, `above` is 30 and `count` 50, so the first row is 200 -
  // 30 - 50 = 120. Without a clip it is row 0 and the whole height.
  const int64_t above = clip ? int64_t{clip->top} - dest.top : 0;
  const int64_t count = clip ? std::abs(HeightOf(*clip)) : bitmap->Height;
  const ScopedValue view(bitmap->ViewPerspective, VIEW_BOTTOM_UP);
  return TR_PaintDCBuffer(dc, bitmap, nullptr, nullptr, &dest, clip, SRCCOPY, buffer,
                          ClampToLong(bitmap->Height - above - count), ClampToLong(count));
}
