// Changing a bitmap's depth, and choosing the palette of the result.

#include "kernel/bitmap.h"
#include "kernel/dither.h"
#include "kernel/optimize.h"

namespace truv {
namespace {

// The low six bits of the flags hold the mode; a whole byte at CRF_DITHER_SHIFT holds the
// dithering method.
constexpr UINT kModeMask = 0x3F;
// MakePlan strips this bit before it compares the mode with CRF_OPTIMIZED_PALETTE, so there it
// makes no difference.
constexpr UINT kOptimizedAlias = 0x02;
constexpr UINT kMethodMask = 0xFF << CRF_DITHER_SHIFT;

// Borrowed from the caller, who must keep the table alive while it is set here.
UINT* g_user_match_table = nullptr;

struct Request {
  int bpp;
  UINT mode;
  int method;
  const RGBQUAD* palette;
  int count;
  LoadRowCallback callback;
  void* user;
};

// How the rows get to the target's colours.
struct Plan {
  Palette colors = {};
  int dither_count = 0;  // the entries to dither to; 0 to convert without dithering
  // Points at the user's table or into `own_table`, so the plan has to outlive the conversion of
  // the rows.
  const UINT* match_table = nullptr;
  Buffer<UINT> own_table;
};

// Puts a palette screen's static colours at both ends, where they are in the system palette.
void GetStaticSystemColors(std::span<RGBQUAD> colors) {
  const HDC screen = GetDC(nullptr);
  if (!screen) return;
  const ScopeExit release([=] { ReleaseDC(nullptr, screen); });
  // Only a palette device has static colours to keep; on others the entries stay as they were.
  if (!(GetDeviceCaps(screen, RASTERCAPS) & RC_PALETTE)) return;

  const auto copy = [=](int first, std::span<RGBQUAD> out) {
    for (RGBQUAD& color : out) {
      PALETTEENTRY entry = {};
      GetSystemPaletteEntries(screen, first++, 1, &entry);
      color = ToQuad({entry.peRed, entry.peGreen, entry.peBlue});
    }
  };
  // With 20 reserved entries and room for 256 colours, 10 go to each end, the upper ones from the
  // last 10 system entries. For 16 colours the clamp gives 8 and 8, so the two ends cannot
  // overlap.
  const int reserved = std::clamp(GetDeviceCaps(screen, NUMRESERVED), 0, static_cast<int>(colors.size()));
  const int low = reserved / 2, high = reserved - low;
  copy(0, colors.first(low));
  copy(GetDeviceCaps(screen, SIZEPALETTE) - high, colors.last(high));
}

// An entry marked both empty and reserved is not free, so no optimised colour is put there.
bool IsFree(RGBQUAD entry) { return (entry.rgbReserved & (kEntryReserved | kEntryEmpty)) == kEntryEmpty; }

// Builds the palette in layers: empty entries first, then system colours if asked for, then the
// caller's taken entries over those. The optimiser's colours fill what is still free, in order.
int PlanOptimizedPalette(Plan& plan, BitmapHandle& source, const Request& request) {
  std::fill_n(plan.colors.begin(), ColorCount(request.bpp), RGBQUAD{2, 2, 2, kEntryEmpty});
  const auto entries = std::span(plan.colors).first(request.count);
  if (request.mode & CRF_KEEP_SYSTEM_COLORS) GetStaticSystemColors(entries);
  for (int i = 0; request.palette && i < request.count; ++i) {
    if (!IsFree(request.palette[i])) entries[i] = request.palette[i];
  }

  // The optimiser's numbering holds in the target only if its colours come first there.
  const int free_count = static_cast<int>(std::ranges::count_if(entries, IsFree));
  // If the entries are free, free, taken, the optimiser's colours 0 and 1 keep their numbers and
  // its match table holds. With taken, free, free they would land at 1 and 2, and the table would
  // be one too low.
  const bool free_first = free_count > 0 && std::ranges::is_partitioned(entries, IsFree);
  // Dithering is skipped only if the depth does not drop and the source's colours fit into free
  // entries at the front, as when a 16-colour bitmap goes to 8 bits with all 256 entries free.
  if (request.bpp < source.BitsPerPixel || source.ColorsUsed > free_count || !free_first) {
    plan.dither_count = ColorCount(request.bpp);
  }
  // With nothing free, `free_first` is false and dithering is already chosen, so the palette is
  // complete without the optimiser.
  if (free_count == 0) return SUCCESS;

  Palette optimized;
  TRY(OptimizePalette(source, std::span(optimized).first(free_count), plan.own_table));
  if (free_first) plan.match_table = plan.own_table.data();
  const RGBQUAD* next = optimized.data();
  for (RGBQUAD& entry : entries) {
    if (IsFree(entry)) entry = *next++;
  }
  return SUCCESS;
}

// Also gives the target its colour order or its palette.
int MakePlan(Plan& plan, BitmapHandle& source, BitmapHandle& target, const Request& request) {
  // Above 8 bits there is no palette to plan. CRF_BGR_ORDER is the one mode bit allowed, and
  // without it the target is in RGB order.
  if (request.bpp > 8) {
    target.Order = request.mode == CRF_BGR_ORDER ? ORDER_BGR : ORDER_RGB;
    return request.mode & ~CRF_BGR_ORDER ? ERR_INVALID_PARAMETER : SUCCESS;
  }
  if (request.mode == CRF_FIXED_PALETTE) {
    plan.colors = FixedColors(request.bpp);
    plan.dither_count = ColorCount(request.bpp);
    return SetFixedPalette(target);
  }
  if ((request.mode & ~CRF_USE_MATCH_TABLE) == CRF_USER_PALETTE && request.palette) {
    std::copy_n(request.palette, request.count, plan.colors.begin());
    // Entries past the caller's count stay black in the target's palette but are not dithered to.
    plan.dither_count = request.count;
    if (request.mode & CRF_USE_MATCH_TABLE) plan.match_table = g_user_match_table;
  } else if ((request.mode & ~(CRF_KEEP_SYSTEM_COLORS | kOptimizedAlias)) == CRF_OPTIMIZED_PALETTE) {
    TRY(PlanOptimizedPalette(plan, source, request));
    target.Flags |= BMF_OPTIMIZED_PALETTE;
  } else {
    return ERR_INVALID_PARAMETER;
  }
  return SetPalette(target, plan.colors.data());
}

// Calls `convert(in, out)` for every row, and hands the result to the callback and to the target's storage.
template <class Convert>
int DeliverRows(BitmapHandle& source, BitmapHandle& target, const Request& request, Convert convert) {
  // Rows are made in a buffer of their own because the target may have no storage, in which case
  // only the callback gets them.
  Buffer<> row;
  TRY(row.Allocate(target.BytesPerLine));
  BitmapRows from(source), to(target);
  const bool store = IsAllocated(&target);
  TRY(from.status);
  if (store) TRY(to.status);
  return ForEachRow(source.Height, kFullProgress, [&](int y) {
    convert(FetchRow(from, y), row.data());
    TRY(from.status);
    // An error from the callback ends the conversion before its row is stored.
    if (request.callback) TRY(request.callback(&target, row.data(), 1, request.user));
    return store ? StoreRow(to, y, row.data()) : SUCCESS;
  });
}

// The plan must precede the allocation and the rows, as it settles the target's colour order and
// palette. On failure the target is left for TR_ColorResBitmap to free.
int ResolveColors(BitmapHandle& source, BitmapHandle& target, bool store, const Request& request) {
  Plan plan;
  TRY(DescribeAtDepth(target, source, request.bpp));
  TRY(MakePlan(plan, source, target, request));
  if (store) TRY(TR_AllocateBitmap(&target, STORAGE_AUTO));
  RefreshColorTable(target);  // for the callback
  // Runs on every way out from here, failures included, once the rows and the callback are done
  // with the plain colours.
  const ScopeExit index([&] { SetIndexedColorTable(target); });

  // Reached with 0 for depths above 8 and for an optimised palette that takes the source's colours
  // as they are.
  if (plan.dither_count == 0) {
    const RowConverter converter =
        MakeRowConverter(FormatOf(source), {request.bpp, target.Order, plan.colors});
    return DeliverRows(source, target, request, [&](const uint8_t* in, uint8_t* out) {
      ConvertRow(converter, in, out, source.Width);
    });
  }
  DitherContext context;
  TRY(StartDither(context, DitherSourceOf(source), source.Width, request.method,
                  {request.bpp, std::span(plan.colors).first(plan.dither_count), plan.match_table}));
  return DeliverRows(source, target, request,
                     [&](const uint8_t* in, uint8_t* out) { DitherRow(context, in, out); });
}

// Dithers even where the source's colours would fit. The match table can be used as it is, since
// the entries hold only the optimiser's colours in its own order.
int OptimizeInto(BitmapHandle& source, BitmapHandle& target, int method, int count) {
  constexpr ProgressRange kRowsShare = {30, 100};  // choosing the palette is the rest
  const int bpp = DepthForColors(count);
  TRY(DescribeAtDepth(target, source, bpp, KeptResolution::kDefault));
  TRY(TR_AllocateBitmap(&target, STORAGE_AUTO));
  target.Order = ORDER_BGR;
  target.Flags |= BMF_OPTIMIZED_PALETTE;
  TRY(ReportProgress(0));

  Palette colors = {};
  Buffer<UINT> match_table;
  const auto entries = std::span(colors).first(count);
  TRY(OptimizePalette(source, entries, match_table));
  TRY(SetPalette(target, colors.data()));
  return DitherRows(source, target, method, {bpp, entries, match_table.data()}, kRowsShare);
}

}  // namespace
}  // namespace truv

using namespace truv;

int WINAPI TR_ColorResBitmap(BitmapHandle* source, BitmapHandle* target, int bpp, UINT flags,
                             const RGBQUAD* palette, int count, LoadRowCallback callback, void* user) {
  if (!IsAllocated(source) || !IsBitmapDepth(bpp)) return ERR_INVALID_PARAMETER;
  // A count out of range, 0 included, means all colours of the depth.
  if (count <= 0 || count > ColorCount(bpp)) count = ColorCount(bpp);

  // The callback is shown the target's own record, so a source that is the target steps aside.
  BitmapHandle original = *source;
  // Describing the result wipes the record when source and target are one, so a palette inside it
  // has to be read from the copy.
  if (palette == source->ColorTable) palette = original.ColorTable;
  const int method = (flags & kMethodMask) >> CRF_DITHER_SHIFT;
  const Request request = {bpp, flags & kModeMask, method, palette, count, callback, user};

  // Without a target the rows go to the callback only, and this record, with its palette, is freed
  // at the end.
  ScratchBitmap description;
  BitmapHandle& result = target ? *target : description.bitmap;
  const int status = ResolveColors(target == source ? original : *source, result, target != nullptr, request);

  // In place, `original` alone still holds the old storage and palettes at this point. They are
  // freed after a success; after a failure the new ones go and the old record is put back.
  if (status != SUCCESS) TR_FreeBitmap(&result);
  if (target != source) return status;
  if (status == SUCCESS) {
    TR_FreeBitmap(&original);
  } else {
    *source = original;
  }
  return status;
}

int WINAPI TR_ColorResolution(BitmapHandle* bitmap, int bpp, UINT flags, LoadRowCallback callback,
                              void* user) {
  if (!IsAllocated(bitmap)) return ERR_NOT_ALLOCATED;
  // Resolved before the conversion, which overwrites the record. With CRF_USER_PALETTE the bitmap
  // is thus converted to its own present colours.
  const Palette colors = ResolveColorTable(*bitmap);
  flags =
      (flags & ~kMethodMask) | (static_cast<UINT>(bitmap->DitherMethod) << CRF_DITHER_SHIFT & kMethodMask);
  return TR_ColorResBitmap(bitmap, bitmap, bpp, flags, flags & CRF_USER_PALETTE ? colors.data() : nullptr, 0,
                           callback, user);
}

int WINAPI TR_OptimizeBitmap(BitmapHandle* source, BitmapHandle* target, int method, int count) {
  if (count < 1 || count > 256) return ERR_NOT_SUPPORTED;
  if (!IsAllocated(source) || !target) return ERR_NOT_ALLOCATED;
  // OptimizeInto wipes the target's record first, which would lose the source.
  if (target == source) return ERR_INVALID_PARAMETER;
  const int result = OptimizeInto(*source, *target, method, count);
  if (result != SUCCESS) TR_FreeBitmap(target);
  return result;
}

UINT* WINAPI TR_CreateUserMatchTable(const RGBQUAD* palette, int count) {
  Buffer<UINT> table;
  // Without colours every cell holds 0, which matches none.
  if ((!palette && count > 0) || count < 0 || count > 256 || table.Allocate(kColorCells) != SUCCESS) {
    return nullptr;
  }
  for (int cell = 0; cell < kColorCells; ++cell) {
    // Stored one up, so entry 0 becomes 1 and entry 255 becomes 256, which would not fit in a
    // byte.
    table[cell] = NearestPaletteIndex(ColorSpan(palette, count), CornerOf(cell)) + 1;
  }
  return table.Release();
}

// Hands back the previous table without freeing it, so the caller can restore it or free it.
UINT* WINAPI TR_SetUserMatchTable(UINT* table) { return std::exchange(g_user_match_table, table); }

int WINAPI TR_FreeUserMatchTable(UINT* table) {
  // Forgetting the table first keeps later conversions from reading freed memory.
  if (table == g_user_match_table) g_user_match_table = nullptr;
  FreeMemory(table);
  return SUCCESS;
}
