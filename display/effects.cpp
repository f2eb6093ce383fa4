// Transition effects. An effect only decides which piece of the destination is painted when.

#include <bit>

#include "display/paint.h"
#include "kernel/bitmap.h"
#include "kernel/dither.h"

namespace truv {
namespace {

// Keeps every count of pieces, and every coordinate within the target, well inside an int.
constexpr int64_t kMaxTargetArea = 1 << 30;

// DISP_FASTPAINT is set during an effect for rows up to this long.
constexpr UINT kMaxFastRowBytes = 16384;

// The part of the destination that an effect fills. Pieces are placed from its top left corner.
struct Stage {
  const PaintRequest& request;
  int width;
  int height;
};

int PaintPiece(const Stage& stage, RECT piece) {
  PaintRequest request = stage.request;
  RECT& clip = request.placement.dest_clip;
  piece = IntersectRects(piece, {0, 0, stage.width, stage.height});
  clip =
      RectAt(int64_t{clip.left} + piece.left, int64_t{clip.top} + piece.top, WidthOf(piece), HeightOf(piece));
  return PaintBitmapToDC(request);
}

int PaintAtOnce(const Stage& stage) { return PaintBitmapToDC(stage.request); }

// Calls `paint(i)` for `count` elements, with progress: each pass takes every `passes`-th.
template <class Paint>
int Interlace(int count, int passes, Paint paint) {
  Progress progress;
  TRY(BeginProgress(progress, count));
  for (int pass = 0; pass < passes; ++pass) {
    for (int i = pass; i < count; i += passes) {
      TRY(paint(i));
      TRY(AdvanceProgress(progress));
    }
  }
  return SUCCESS;
}

// ---- Lines and frames ----

enum Lines { kRows, kColumns };
enum Sweep { kForwards, kBackwards, kInwards, kOutwards };

template <Lines L, Sweep S, int Passes>
int PaintLines(const Stage& stage) {
  const auto paint_line = [&](int at) {
    return PaintPiece(stage,
                      L == kRows ? RECT{0, at, stage.width, at + 1} : RECT{at, 0, at + 1, stage.height});
  };
  const int size = L == kRows ? stage.height : stage.width;
  const int count = S == kInwards || S == kOutwards ? (size + 1) / 2 : size;
  return Interlace(count, Passes, [&](int i) {
    const int inset = S == kOutwards ? count - 1 - i : i;
    if (S != kBackwards) TRY(paint_line(inset));
    return S == kForwards ? SUCCESS : paint_line(size - 1 - inset);
  });
}

// The number of one-pixel frames from the border to the centre.
int DepthOf(const Stage& stage) { return (std::min(stage.width, stage.height) + 1) / 2; }

RECT Inset(const Stage& stage, int by) { return {by, by, stage.width - by, stage.height - by}; }

template <Sweep S, int Passes>
int PaintFrames(const Stage& stage) {
  const int count = DepthOf(stage);
  return Interlace(count, Passes, [&](int i) {
    const auto [left, top, right, bottom] = Inset(stage, S == kOutwards ? count - 1 - i : i);
    TRY(PaintPiece(stage, {left, top, left + 1, bottom}));
    TRY(PaintPiece(stage, {right - 1, top, right, bottom}));
    TRY(PaintPiece(stage, {left + 1, top, right - 1, top + 1}));
    return PaintPiece(stage, {left + 1, bottom - 1, right - 1, bottom});
  });
}

// ---- Scattered blocks ----

// With mask k, a Galois shift register runs through every value of k bits but 0.
constexpr uint32_t kTapMasks[] = {0x1,       0x1,        0x3,       0x6,      0xC,       0x14,      0x30,
                                  0x60,      0xB8,       0x110,     0x240,    0x500,     0xCA0,     0x1B00,
                                  0x3500,    0x6000,     0xB400,    0x12000,  0x20400,   0x72000,   0x90000,
                                  0x140000,  0x300000,   0x420000,  0xD80000, 0x1200000, 0x3880000, 0x7200000,
                                  0x9000000, 0x14000000, 0x32800000};
static_assert(std::size(kTapMasks) > std::bit_width(uint64_t{kMaxTargetArea - 1}));

constexpr int kWhole = 0;  // as a block's width or height: that of the stage

template <int BlockWidth, int BlockHeight>
int PaintBlocks(const Stage& stage) {
  const int width = BlockWidth == kWhole ? stage.width : BlockWidth;
  const int height = BlockHeight == kWhole ? stage.height : BlockHeight;
  const auto columns = static_cast<uint32_t>(DivideRoundingUp(stage.width, width));
  const auto count = static_cast<uint32_t>(DivideRoundingUp(stage.height, height) * columns);
  const uint32_t mask = kTapMasks[std::bit_width(count - 1)];

  uint32_t state = 1;
  const auto next_block = [&] {
    for (;;) {
      const uint32_t block = std::exchange(state, state >> 1 ^ (state & 1 ? mask : 0));
      if (block < count) return block;
    }
  };
  return Interlace(count, 1, [&](uint32_t i) {
    const uint32_t block = i + 1 < count ? next_block() : 0;
    return PaintPiece(stage, RectAt(block % columns * width, block / columns * height, width, height));
  });
}

// ---- Spirals ----

constexpr int kSpiralBand = 16;

// The number of pieces is only estimated, so progress waits short of 100 until the spiral ends.
struct Spiral {
  const Stage& stage;
  Progress progress = {};
  uint32_t pieces = 0;
};

int BeginSpiral(Spiral& spiral) {
  const auto [shorter, longer] = std::minmax(spiral.stage.width, spiral.stage.height);
  return BeginProgress(spiral.progress,
                       static_cast<uint32_t>(DivideRoundingUp(shorter, kSpiralBand) * longer));
}

// Paints one side of a ring, line by line.
int PaintSide(Spiral& spiral, const RECT& side, Lines lines, Sweep sweep) {
  const LONG first = lines == kRows ? side.top : side.left, end = lines == kRows ? side.bottom : side.right;
  for (LONG i = first; i < end; ++i) {
    const LONG at = sweep == kForwards ? i : end - 1 - (i - first);
    TRY(PaintPiece(spiral.stage, lines == kRows ? RECT{side.left, at, side.right, at + 1}
                                                : RECT{at, side.top, at + 1, side.bottom}));
    if (++spiral.pieces < spiral.progress.units) TRY(AdvanceProgress(spiral.progress));
  }
  return SUCCESS;
}

struct Ring {
  RECT top, right, bottom, left;
};

Ring RingAt(const Stage& stage, int inset) {
  const auto [left, top, right, bottom] = Inset(stage, inset);
  return {{left, top, right, std::min<LONG>(bottom, top + kSpiralBand)},
          {std::max<LONG>(left, right - kSpiralBand), top + kSpiralBand, right, bottom},
          {left, std::max<LONG>(top, bottom - kSpiralBand), right - kSpiralBand, bottom},
          {left, top + kSpiralBand, std::min<LONG>(right, left + kSpiralBand), bottom}};
}

int PaintSpiralInwards(const Stage& stage) {
  Spiral spiral = {stage};
  TRY(BeginSpiral(spiral));
  for (int inset = 0; inset < DepthOf(stage); inset += kSpiralBand) {
    const Ring ring = RingAt(stage, inset);
    TRY(PaintSide(spiral, ring.top, kColumns, kForwards));
    TRY(PaintSide(spiral, ring.right, kRows, kForwards));
    TRY(PaintSide(spiral, ring.bottom, kColumns, kBackwards));
    TRY(PaintSide(spiral, ring.left, kRows, kBackwards));
  }
  return ReportProgress(100);
}

int PaintSpiralOutwards(const Stage& stage) {
  Spiral spiral = {stage};
  TRY(BeginSpiral(spiral));
  for (int inner = DepthOf(stage); inner > 0; inner -= kSpiralBand) {
    const Ring ring = RingAt(stage, inner - kSpiralBand);
    TRY(PaintSide(spiral, ring.left, kRows, kForwards));
    TRY(PaintSide(spiral, ring.bottom, kColumns, kForwards));
    TRY(PaintSide(spiral, ring.right, kRows, kBackwards));
    TRY(PaintSide(spiral, ring.top, kColumns, kBackwards));
  }
  return ReportProgress(100);
}

// In the order of the EFFECT_ codes.
constexpr std::array kEffects = {
    &PaintAtOnce,
    &PaintLines<kRows, kForwards, 1>,
    &PaintLines<kRows, kBackwards, 1>,
    &PaintLines<kColumns, kForwards, 1>,
    &PaintLines<kColumns, kBackwards, 1>,
    &PaintBlocks<2, 2>,
    &PaintBlocks<4, 4>,
    &PaintBlocks<8, 8>,
    &PaintBlocks<16, 16>,
    &PaintBlocks<kWhole, 1>,
    &PaintBlocks<1, kWhole>,
    &PaintLines<kColumns, kOutwards, 1>,
    &PaintLines<kRows, kOutwards, 1>,
    &PaintLines<kRows, kOutwards, 8>,
    &PaintLines<kColumns, kOutwards, 8>,
    &PaintFrames<kInwards, 1>,
    &PaintFrames<kOutwards, 1>,
    &PaintFrames<kInwards, 8>,
    &PaintFrames<kOutwards, 8>,
    &PaintSpiralInwards,
    &PaintSpiralOutwards,
    &PaintLines<kRows, kInwards, 1>,
    &PaintLines<kColumns, kInwards, 1>,
    &PaintLines<kColumns, kInwards, 8>,
    &PaintLines<kRows, kInwards, 8>,
    &PaintLines<kColumns, kForwards, 8>,
    &PaintLines<kColumns, kBackwards, 8>,
    &PaintLines<kRows, kBackwards, 8>,
    &PaintLines<kRows, kForwards, 8>,
};
static_assert(kEffects.size() == EFFECT_HBLINDS_DOWN + 1);

// Error diffusion would start afresh in every piece, so it is done to the whole bitmap first.
int DitherAhead(HDC dc, BitmapHandle& bitmap, BitmapHandle& dithered) {
  const int device_bits = DeviceBits(dc);
  if (g_display_mode & DISP_ORDEREDDITHER) return SUCCESS;
  if (ChoosePaintMethod(bitmap, device_bits, g_display_mode) != PaintMethod::kDither) return SUCCESS;
  const ScopedValue<StatusCallback> silence(g_status_callback, nullptr);
  return DitherBitmapInto(bitmap, dithered, DITHER_FLOYD_STEINBERG, device_bits);
}

}  // namespace
}  // namespace truv

using namespace truv;

int WINAPI TR_PaintDCEffect(HDC dc, BitmapHandle* bitmap, const RECT* source, const RECT* source_clip,
                            const RECT* dest, const RECT* dest_clip, DWORD rop, UINT effect) {
  if (!dc || !IsAllocated(bitmap) || !dest || effect >= kEffects.size()) return ERR_INVALID_PARAMETER;
  const Placement placement = Place(*bitmap, source, source_clip, *dest, dest_clip);
  const RECT& target = placement.dest_clip;
  if (RectIsEmpty(target)) return SUCCESS;
  if (WidthOf(target) > kMaxTargetArea / HeightOf(target)) return ERR_INVALID_PARAMETER;

  ScratchBitmap dithered;
  TRY(DitherAhead(dc, *bitmap, dithered.bitmap));
  BitmapHandle& shown = IsAllocated(&dithered.bitmap) ? dithered.bitmap : *bitmap;
  const BitmapAccess access(shown);  // once, instead of for every piece
  TRY(access.status());

  const BOOL was_fast = TR_EnableFastPaint(shown.BytesPerLine <= kMaxFastRowBytes);
  const ScopeExit restore([=] { TR_EnableFastPaint(was_fast); });
  const PaintRequest request = {dc, shown, placement, rop};
  return kEffects[effect]({request, static_cast<int>(WidthOf(target)), static_cast<int>(HeightOf(target))});
}

int WINAPI TR_PaintEffect(HDC dc, BitmapHandle* bitmap, const RECT* clip, UINT effect) {
  if (!bitmap) return ERR_INVALID_PARAMETER;
  const RECT dest = DisplayRectOf(*bitmap);
  return TR_PaintDCEffect(dc, bitmap, nullptr, nullptr, &dest, clip, SRCCOPY, effect);
}
