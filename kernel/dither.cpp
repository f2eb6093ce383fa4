/*
 * Reduces rows of pixels to palette indexes by nearest match, an ordered screen or error
 * diffusion. StartDither sizes the buffers and picks one function for the method and the kind of
 * palette; DitherRow then unpacks a row to RGB, runs that function and packs the indexes. The
 * context carries the row counter, the recent errors and the colour cache from row to row, so rows
 * must come in order, one call each. Whole bitmaps go through DitherRows, while the line functions
 * keep a context in the bitmap between calls.
 */
#include "kernel/dither.h"

#include "kernel/bitmap.h"

namespace truv {

int g_default_dither_method = DITHER_ORDERED;

namespace {

// This range check is what keeps a method inside kMethods, which is indexed by the same codes.
constexpr bool IsDitherMethod(int method) { return method >= DITHER_NEAREST && method <= DITHER_ORDERED; }

// ---- From a colour to an index ----

enum class Mapping { kCached, kFixed2, kFixed16, kFixed256 };

// Matches the corner of the cell, not the colour that asked, so the answer does not depend on
// which colour came first. The index is stored plus 1, since 0 means unknown; index 255 becomes
// 256, which is why the cache has 16-bit entries.
[[gnu::noinline]] int FillCacheCell(DitherContext& context, int cell) {
  const ColorSpan candidates = std::span(context.candidates).first(context.candidate_count);
  return context.cache[cell] = context.candidate_indexes[NearestPaletteIndex(candidates, CornerOf(cell))] + 1;
}

// Of the 16 fixed colours only black and the seven bright ones are used.
constexpr int BrightIndex(bool red, bool green, bool blue) {
  // Red counts 1, green 2 and blue 4, so yellow gives 3 and index 11, and white gives 15.
  const int channels = blue << 2 | green << 1 | red;
  return channels ? channels + 8 : 0;
}

template <Mapping M>
int MapColor(DitherContext& context, Rgb color) {
  if constexpr (M == Mapping::kFixed2) {
    return GrayLevel(color) >> 7;
  } else if constexpr (M == Mapping::kFixed16) {
    return BrightIndex(color.r >> 7, color.g >> 7, color.b >> 7);
  } else if constexpr (M == Mapping::kFixed256) {
    // Three bits of red, three of green and two of blue: (255, 128, 64) gives 0xE0 | 0x10 | 0x01,
    // which is 0xF1.
    return (color.r & 0xE0) | (color.g & 0xE0) >> 3 | color.b >> 6;
  } else {
    const int cell = CellOf(color), known = context.cache[cell];
    return (known ? known : FillCacheCell(context, cell)) - 1;
  }
}

// ---- The methods ----

template <Mapping M>
void MapNearest(DitherContext& context) {
  std::ranges::transform(context.pixels, context.indexes.begin(),
                         [&](Rgb color) { return MapColor<M>(context, color); });
}

template <Mapping M>
void DitherOrdered(DitherContext& context) {
  const Screen& screen = *context.screen;
  uint8_t thresholds[8];
  // The screen repeats every 8 pixels, so its row for this line is copied once, already shifted by
  // first_column.
  for (uint32_t x = 0; x < 8; ++x) thresholds[x] = screen[context.line % 8][(context.first_column + x) % 8];
  // The closer together the colours of a palette, the less noise is added.
  const int shift = M == Mapping::kFixed256 || context.out_bpp == 8 ? 3 : context.out_bpp == 4 ? 2 : 0;
  const Rgb* pixels = context.pixels.data();
  uint8_t* indexes = context.indexes.data();

  for (size_t x = 0, width = context.width; x < width; ++x) {
    const Rgb color = pixels[x];
    const int threshold = thresholds[x % 8];
    if constexpr (M == Mapping::kFixed2) {
      // With two colours the threshold decides directly. Level 0 is never above a threshold, so
      // black stays free of dots.
      indexes[x] = threshold < GrayLevel(color);
    } else if constexpr (M == Mapping::kFixed16) {
      indexes[x] = BrightIndex(threshold < color.r, threshold < color.g, threshold < color.b);
    } else {
      // The noise runs from -128 to 127 before the shift and from -16 to 15 after a shift by 3;
      // threshold 200 then adds 9. All three channels get the same amount, which changes
      // brightness more than hue.
      const int noise = (threshold - 128) >> shift;
      indexes[x] = MapColor<M>(context, {ClampToByte(color.r + noise), ClampToByte(color.g + noise),
                                         ClampToByte(color.b + noise)});
    }
  }
}

constexpr int kReach = 3;  // the widest kernel spreads an error this far to each side, and down
// The row being written, and the rows above it that a kernel can still draw on.
constexpr int kErrorRows = kReach + 1;

// The weights of each kernel below add up to its divisor, so an error is passed on whole, apart
// from rounding, clamping and what falls off the edges. In the first row only the two columns
// right of the middle are read, because the pixels to the left are already done.
struct DiffusionKernel {
  int divisor;
  int weights[kErrorRows][2 * kReach + 1];  // from the pixel's own row down; it is in the middle column
};

// clang-format off
constexpr DiffusionKernel kFloydSteinberg = {16, {{ 0,  0,  0,  0,  7,  0,  0},
                                                  { 0,  0,  3,  5,  1,  0,  0}}};
constexpr DiffusionKernel kStucki =         {42, {{ 0,  0,  0,  0,  8,  4,  0},
                                                  { 0,  2,  4,  8,  4,  2,  0},
                                                  { 0,  1,  2,  4,  2,  1,  0}}};
constexpr DiffusionKernel kBurkes =         {32, {{ 0,  0,  0,  0,  8,  4,  0},
                                                  { 0,  2,  4,  8,  4,  2,  0}}};
constexpr DiffusionKernel kSierra =         {32, {{ 0,  0,  0,  0,  5,  3,  0},
                                                  { 0,  2,  4,  5,  4,  2,  0},
                                                  { 0,  0,  2,  3,  2,  0,  0}}};
// The one kernel here that reaches three rows down, and so the one that needs the full ring. Its
// own row skips the next pixel and feeds the one after.
constexpr DiffusionKernel kStevensonArce = {200, {{ 0,  0,  0,  0,  0, 32,  0},
                                                  {12,  0, 26,  0, 30,  0, 16},
                                                  { 0, 12,  0, 26,  0, 12,  0},
                                                  { 5,  0, 12,  0, 12,  0,  5}}};
constexpr DiffusionKernel kJarvis =         {48, {{ 0,  0,  0,  0,  7,  5,  0},
                                                  { 0,  3,  5,  7,  5,  3,  0},
                                                  { 0,  1,  3,  5,  3,  1,  0}}};
// clang-format on

// The errors of the row `above` rows up, with kReach pixels of zeros on either side.
int16_t* ErrorRow(const DitherContext& context, int above) {
  // At width 10 a row takes 3 * (10 + 6) = 48 entries, and its first pixel is 9 entries in.
  const size_t stride = context.errors.size() / kErrorRows;
  return &context.errors[(context.line - above) % kErrorRows * stride + 3 * kReach];
}

// Errors are gathered, not scattered: what the rows above leave to this one depends on none of its pixels,
// so it is summed in a loop that vectorises, and only the two weights within the row stay serial.
template <const DiffusionKernel& K>
void GatherErrors(DitherContext& context) {
  const int16_t* rows[kErrorRows];
  for (int above = 1; above < kErrorRows; ++above) rows[above] = ErrorRow(context, above);
  int32_t* inherited = context.inherited.data();

  for (ptrdiff_t i = 0, count = context.inherited.size(); i < count; ++i) {
    int sum = 0;
#pragma GCC unroll 3
    for (int above = 1; above < kErrorRows; ++above) {
#pragma GCC unroll 7
      for (int dx = -kReach; dx <= kReach; ++dx) {
        // Kernels say where an error goes, and this looks back to where it came from, hence the
        // minus sign: the 3 of Floyd-Steinberg, one column left of the middle, is applied to the
        // error of the upper right neighbour. A step of 3 entries stays in the same channel, and
        // the padding absorbs reads past either end.
        sum += K.weights[above][kReach + dx] * rows[above][i - 3 * dx];
      }
    }
    // Left undivided, so that rounding happens once, in Diffuse. Errors of up to 255 times weights
    // of up to 200 in total need more than 16 bits.
    inherited[i] = sum;
  }
}

template <const DiffusionKernel& K, Mapping M>
void Diffuse(DitherContext& context) {
  GatherErrors<K>(context);
  const Rgb* pixels = context.pixels.data();
  const int32_t* inherited = context.inherited.data();
  // This slot still holds the errors of four rows ago, which no kernel reaches any more, so it can
  // be overwritten.
  int16_t* errors = ErrorRow(context, 0);
  uint8_t* indexes = context.indexes.data();

  int previous[3] = {}, before[3] = {};  // the errors one and two pixels to the left
  for (size_t x = 0, width = context.width; x < width; ++x) {
    const auto adjust = [&](int c, int level) {
      // With Floyd-Steinberg, nothing inherited and an error of 40 on the left, 7 * 40 / 16 adds
      // 17 to the level. The division truncates towards zero.
      const int sum = inherited[3 * x + c] + K.weights[0][kReach + 1] * previous[c] +
                      K.weights[0][kReach + 2] * before[c];
      return ClampToByte(level + sum / K.divisor);
    };
    const auto record = [&](int c, int error) {
      // The old `previous` moves on to `before` as the new error takes its place.
      before[c] = std::exchange(previous[c], error);
      errors[3 * x + c] = static_cast<int16_t>(error);
    };
    const Rgb wanted = {adjust(0, pixels[x].r), adjust(1, pixels[x].g), adjust(2, pixels[x].b)};
    const int index = MapColor<M>(context, wanted);
    // The index refers to the full palette, not to the list of candidates.
    const Rgb got = ToRgb(context.colors[index]);
    // Measured from the clamped colour, so an error stays within -255 to 255, fits its 16 bits and
    // cannot build up without limit.
    record(0, wanted.r - got.r);
    record(1, wanted.g - got.g);
    record(2, wanted.b - got.b);
    indexes[x] = static_cast<uint8_t>(index);
  }
}

// In the order of the DITHER_ codes.
template <Mapping M>
constexpr std::array kMethods = {
    &MapNearest<M>,       &Diffuse<kFloydSteinberg, M>, &Diffuse<kStucki, M>, &Diffuse<kBurkes, M>,
    &Diffuse<kSierra, M>, &Diffuse<kStevensonArce, M>,  &Diffuse<kJarvis, M>, &DitherOrdered<M>};

// ---- Starting ----

void ListCandidates(DitherContext& context, ColorSpan colors, int excluded_bits) {
  for (size_t i = 0; i < colors.size(); ++i) {
    if (colors[i].rgbReserved & excluded_bits) continue;
    context.candidates[context.candidate_count] = colors[i];
    // Remembers the palette index, since skipped entries make the position in the list differ from
    // it. Entries are appended, so the count must be 0 at the start.
    context.candidate_indexes[context.candidate_count++] = static_cast<uint8_t>(i);
  }
}

int PrepareCache(DitherContext& context, ColorSpan colors, const UINT* match_table) {
  ListCandidates(context, colors, kEntryReserved | kEntryEmpty);
  // If the flags rule out every entry they are ignored, because the search needs something to
  // choose from.
  if (context.candidate_count == 0) ListCandidates(context, colors, 0);

  TRY(context.cache.Allocate(kColorCells));
  if (match_table) {
    // Entries are indexes plus 1, so with 16 colours 16 is still valid, while 17 becomes 0 and is
    // matched on demand. The table must have kColorCells entries.
    std::transform(match_table, match_table + kColorCells, context.cache.begin(),
                   [&](UINT entry) { return entry <= colors.size() ? entry : 0; });
  }
  // A palette colour maps to itself, even if another lies closer to the corner of its cell.
  for (int i = 0; i < context.candidate_count; ++i) {
    uint16_t& entry = context.cache[CellOf(ToRgb(context.candidates[i]))];
    // The first claim on a cell wins, be it from the match table or an earlier colour: (8, 8, 8)
    // and (15, 15, 15) share cell 1057, and both map to whichever is listed first.
    if (entry == 0) entry = context.candidate_indexes[i] + 1;
  }
  return SUCCESS;
}

int ChooseMapping(DitherContext& context, int method, const DitherTarget& target) {
  const int depth =
      target.colors.empty() ? target.bpp : DepthForColors(static_cast<int>(target.colors.size()));
  const ColorSpan fixed = std::span(FixedColors(depth)).first(ColorCount(depth));
  const ColorSpan colors = target.colors.empty() ? fixed : target.colors;
  // Diffuse looks up here the colour that an index really gives.
  std::ranges::copy(colors, context.colors.begin());

  // A caller's palette that equals the fixed one byte for byte also gets the quick arithmetic. The
  // flag byte counts in the comparison, so a fixed palette with an entry marked as excluded goes
  // through the cache.
  if (target.match_table || !std::ranges::equal(std::as_bytes(colors), std::as_bytes(fixed))) {
    context.dither = kMethods<Mapping::kCached>[method];
    return PrepareCache(context, colors, target.match_table);
  }
  context.dither = depth == 1   ? kMethods<Mapping::kFixed2>[method]
                   : depth == 4 ? kMethods<Mapping::kFixed16>[method]
                                : kMethods<Mapping::kFixed256>[method];
  return SUCCESS;
}

}  // namespace

PixelFormat DitherSourceOf(const BitmapHandle& bitmap) {
  return {bitmap.BitsPerPixel, bitmap.Order, BitmapColors(bitmap, kWhite)};
}

int StartDither(DitherContext& context, const PixelFormat& source, int width, int method,
                const DitherTarget& target) {
  if (!IsBitmapDepth(source.bpp) || !IsDitherMethod(method) || width < 0) return ERR_INVALID_PARAMETER;
  context.width = width;
  // PackIndexes does not mask, so the target's colours must not need more bits than this.
  context.out_bpp = target.bpp;
  // DitherRow writes through a byte pointer into an array of Rgb, so the target has to be 24 bits
  // in RGB order.
  context.to_rgb = MakeRowConverter(source, {24, ORDER_RGB});
  TRY(context.pixels.Allocate(width));
  TRY(context.indexes.Allocate(width));
  if (method != DITHER_NEAREST && method != DITHER_ORDERED) {
    // Widened to 64 bits before multiplying, so that a large width cannot overflow an int. Width
    // 100 takes 4 * 3 * 106 = 1272 entries.
    TRY(context.errors.Allocate(kErrorRows * 3 * (int64_t{width} + 2 * kReach)));
    TRY(context.inherited.Allocate(3 * int64_t{width}));
  }
  return ChooseMapping(context, method, target);
}

void DitherRow(DitherContext& context, const uint8_t* in, uint8_t* out) {
  // The whole row is read into `pixels` before anything is written, which is why `in` and `out`
  // may overlap.
  ConvertRow(context.to_rgb, in, reinterpret_cast<uint8_t*>(context.pixels.data()), context.width);
  context.dither(context);
  PackIndexes(context.indexes.data(), out, context.width, context.out_bpp);
  // Moves both the ring of errors and the row of the screen on by one.
  ++context.line;
}

int DitherRows(BitmapHandle& source, BitmapHandle& result, int method, const DitherTarget& target,
               RowProgress range) {
  DitherContext context;
  // One context serves all rows, so errors flow from each row into those after it.
  TRY(StartDither(context, DitherSourceOf(source), source.Width, method, target));
  return TransformRows(source, result, range,
                       [&](const uint8_t* in, uint8_t* out, int) { DitherRow(context, in, out); });
}

int DitherBitmapInto(BitmapHandle& source, BitmapHandle& result, int method, int bpp) {
  // Only an equal or smaller depth is accepted: a 4-bit source cannot go to 8 bits.
  if (!IsIndexedDepth(bpp) || bpp > source.BitsPerPixel) return ERR_NOT_SUPPORTED;
  TRY(DescribeAtDepth(result, source, bpp));
  result.Order = ORDER_BGR;
  TRY(TR_AllocateBitmap(&result, STORAGE_AUTO));
  // The target below names no colours, so the indexes refer to the fixed palette, and the result
  // has to carry it.
  TRY(SetFixedPalette(result));
  return DitherRows(source, result, method, {bpp}, kFullProgress);
}

}  // namespace truv

using namespace truv;

int WINAPI TR_DefaultDithering(int method) {
  if (!IsDitherMethod(method)) return ERR_INVALID_PARAMETER;
  g_default_dither_method = method;
  return SUCCESS;
}

int WINAPI TR_StartDithering(BitmapHandle* source, const RGBQUAD* palette, int count) {
  if (!source) return ERR_NOT_ALLOCATED;
  // Cleared before the other checks, so that after any later failure TR_DitherLine finds no
  // context and refuses.
  source->DitherContext = nullptr;
  if (count < 1 || count > 256) return ERR_INVALID_PARAMETER;

  Record<DitherContext> context;
  TRY(context.Allocate());
  // Without a palette, `count` only selects the depth, and the fixed palette of that depth is
  // used.
  const DitherTarget target = {DepthForColors(count), ColorSpan(palette, palette ? count : 0)};
  TRY(StartDither(*context, DitherSourceOf(*source), source->Width, source->DitherMethod, target));
  // Handed over only once everything has succeeded; from here the bitmap holds the context until
  // TR_StopDithering.
  source->DitherContext = context.Release();
  return SUCCESS;
}

int WINAPI TR_DitherLine(BitmapHandle* source, const void* in, void* out) {
  if (!source) return ERR_NOT_ALLOCATED;
  if (!source->DitherContext || !in || !out) return ERR_INVALID_PARAMETER;
  // The width and source format are those noted at the start, so each line must match them.
  DitherRow(*static_cast<DitherContext*>(source->DitherContext), static_cast<const uint8_t*>(in),
            static_cast<uint8_t*>(out));
  return SUCCESS;
}

int WINAPI TR_StopDithering(BitmapHandle* source) {
  if (!source) return ERR_NOT_ALLOCATED;
  // The pointer is cleared as the context goes, so a later TR_DitherLine is refused instead of
  // using a deleted one.
  DeleteRecord(static_cast<DitherContext*>(std::exchange(source->DitherContext, nullptr)));
  return SUCCESS;
}

int WINAPI TR_DitherBitmap(BitmapHandle* bitmap, int method, int bpp) {
  if (!IsAllocated(bitmap)) return ERR_NOT_ALLOCATED;
  ScratchBitmap dithered;
  TRY(DitherBitmapInto(*bitmap, dithered.bitmap, method, bpp));
  // Reached only after success; a failure returns before the caller's bitmap is replaced.
  ReplaceBitmap(*bitmap, dithered);
  return SUCCESS;
}
