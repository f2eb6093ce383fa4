// Transition effects. An effect only decides which piece of the destination is painted when.

#include <bit>

#include "display/paint.h"
#include "kernel/bitmap.h"
#include "kernel/dither.h"

namespace truv {
namespace {

// DISP_FASTPAINT is set during an effect for rows up to this long.
constexpr UINT kMaxFastRowBytes = 16384;

// In the target's own coordinates, which may pass the range of a LONG: a target is as large as its caller
// makes it, up to 2^32 - 1 pixels each way.
struct Area {
  int64_t left, top, right, bottom;
};

// The part of the destination that an effect fills. Pieces are placed from its top left corner.
struct Stage {
  const PaintRequest& request;
  int64_t width;
  int64_t height;
};

int PaintPiece(const Stage& stage, const Area& piece) {
  PaintRequest request = stage.request;
  RECT& clip = request.placement.dest_clip;
  const RECT target = clip;
  clip = IntersectRects(RectAt(target.left + piece.left, target.top + piece.top, piece.right - piece.left,
                               piece.bottom - piece.top),
                        target);
  return PaintBitmapToDC(request);
}

int PaintAtOnce(const Stage& stage) { return PaintBitmapToDC(stage.request); }

// Calls `paint(i)` for `count` elements, with progress: each pass takes every `passes`-th.
template <class Paint>
int Interlace(uint64_t count, int passes, Paint paint) {
  Progress progress;
  TRY(BeginProgress(progress, count));
  for (int pass = 0; pass < passes; ++pass) {
    for (uint64_t i = pass; i < count; i += passes) {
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
  const auto paint_line = [&](int64_t at) {
    return PaintPiece(stage,
                      L == kRows ? Area{0, at, stage.width, at + 1} : Area{at, 0, at + 1, stage.height});
  };
  const int64_t size = L == kRows ? stage.height : stage.width;
  const int64_t count = S == kInwards || S == kOutwards ? (size + 1) / 2 : size;
  return Interlace(count, Passes, [&](int64_t i) {
    const int64_t inset = S == kOutwards ? count - 1 - i : i;
    if (S != kBackwards) TRY(paint_line(inset));
    return S == kForwards ? SUCCESS : paint_line(size - 1 - inset);
  });
}

// The number of one-pixel frames from the border to the centre.
int64_t DepthOf(const Stage& stage) { return (std::min(stage.width, stage.height) + 1) / 2; }

Area Inset(const Stage& stage, int64_t by) { return {by, by, stage.width - by, stage.height - by}; }

template <Sweep S, int Passes>
int PaintFrames(const Stage& stage) {
  const int64_t count = DepthOf(stage);
  return Interlace(count, Passes, [&](int64_t i) {
    const auto [left, top, right, bottom] = Inset(stage, S == kOutwards ? count - 1 - i : i);
    TRY(PaintPiece(stage, {left, top, left + 1, bottom}));
    TRY(PaintPiece(stage, {right - 1, top, right, bottom}));
    TRY(PaintPiece(stage, {left + 1, top, right - 1, top + 1}));
    return PaintPiece(stage, {left + 1, bottom - 1, right - 1, bottom});
  });
}

// ---- Scattered blocks ----

// With mask k, a Galois shift register runs through every value of k bits but 0. Beyond 31 bits, each mask
// has two or four bits, and was checked to give the register its full period of 2^k - 1.
// clang-format off
constexpr uint64_t kTapMasks[] = {
    0x1, 0x1, 0x3, 0x6, 0xC, 0x14, 0x30, 0x60,
    0xB8, 0x110, 0x240, 0x500, 0xCA0, 0x1B00, 0x3500, 0x6000,
    0xB400, 0x12000, 0x20400, 0x72000, 0x90000, 0x140000, 0x300000, 0x420000,
    0xD80000, 0x1200000, 0x3880000, 0x7200000, 0x9000000, 0x14000000, 0x32800000, 0x48000000,
    0xE0000200, 0x100080000, 0x380000040, 0x500000000,
    0x801000000, 0x1C08000000, 0x3401000000, 0x4400000000,
    0xE000000010, 0x12000000000, 0x38000001000, 0x70040000000,
    0xD0000000020, 0x1B0000000000, 0x341000000000, 0x420000000000,
    0xD00000080000, 0x1008000000000, 0x3800200000000, 0x7000000400000,
    0x9000000000000, 0x1C400000000000, 0x38001000000000, 0x40000040000000,
    0xE0000000002000, 0x102000000000000, 0x200004000000000, 0x700000400000000,
    0xC00000000000000, 0x1C80000000000000, 0x3400000200000000};
// clang-format on
// The most blocks are those of 2 x 2 pixels on a target of 2^32 - 1 pixels each way.
static_assert(std::size(kTapMasks) > std::bit_width((uint64_t{1} << 31) * (uint64_t{1} << 31) - 1));

constexpr int kWhole = 0;  // as a block's width or height: that of the stage

template <int BlockWidth, int BlockHeight>
int PaintBlocks(const Stage& stage) {
  const int64_t width = BlockWidth == kWhole ? stage.width : BlockWidth;
  const int64_t height = BlockHeight == kWhole ? stage.height : BlockHeight;
  const auto columns = static_cast<uint64_t>(DivideRoundingUp(stage.width, width));
  const uint64_t count = static_cast<uint64_t>(DivideRoundingUp(stage.height, height)) * columns;
  const uint64_t mask = kTapMasks[std::bit_width(count - 1)];

  uint64_t state = 1;
  const auto next_block = [&] {
    for (;;) {
      const uint64_t block = std::exchange(state, state >> 1 ^ (state & 1 ? mask : 0));
      if (block < count) return block;
    }
  };
  return Interlace(count, 1, [&](uint64_t i) {
    const uint64_t block = i + 1 < count ? next_block() : 0;
    const auto left = static_cast<int64_t>(block % columns) * width;
    const auto top = static_cast<int64_t>(block / columns) * height;
    return PaintPiece(stage, {left, top, left + width, top + height});
  });
}

// ---- Spirals ----

constexpr int64_t kSpiralBand = 16;

// The number of pieces is only estimated, so progress waits short of 100 until the spiral ends.
struct Spiral {
  const Stage& stage;
  Progress progress = {};
  uint64_t pieces = 0;
};

int BeginSpiral(Spiral& spiral) {
  const auto [shorter, longer] = std::minmax(spiral.stage.width, spiral.stage.height);
  return BeginProgress(spiral.progress,
                       static_cast<uint64_t>(DivideRoundingUp(shorter, kSpiralBand) * longer));
}

// Paints one side of a ring, line by line.
int PaintSide(Spiral& spiral, const Area& side, Lines lines, Sweep sweep) {
  const int64_t first = lines == kRows ? side.top : side.left,
                end = lines == kRows ? side.bottom : side.right;
  for (int64_t i = first; i < end; ++i) {
    const int64_t at = sweep == kForwards ? i : end - 1 - (i - first);
    TRY(PaintPiece(spiral.stage, lines == kRows ? Area{side.left, at, side.right, at + 1}
                                                : Area{at, side.top, at + 1, side.bottom}));
    if (++spiral.pieces < spiral.progress.units) TRY(AdvanceProgress(spiral.progress));
  }
  return SUCCESS;
}

struct Ring {
  Area top, right, bottom, left;
};

Ring RingAt(const Stage& stage, int64_t inset) {
  const auto [left, top, right, bottom] = Inset(stage, inset);
  return {{left, top, right, std::min(bottom, top + kSpiralBand)},
          {std::max(left, right - kSpiralBand), top + kSpiralBand, right, bottom},
          {left, std::max(top, bottom - kSpiralBand), right - kSpiralBand, bottom},
          {left, top + kSpiralBand, std::min(right, left + kSpiralBand), bottom}};
}

int PaintSpiralInwards(const Stage& stage) {
  Spiral spiral = {stage};
  TRY(BeginSpiral(spiral));
  for (int64_t inset = 0; inset < DepthOf(stage); inset += kSpiralBand) {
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
  for (int64_t inner = DepthOf(stage); inner > 0; inner -= kSpiralBand) {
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

  ScratchBitmap dithered;
  TRY(DitherAhead(dc, *bitmap, dithered.bitmap));
  BitmapHandle& shown = IsAllocated(&dithered.bitmap) ? dithered.bitmap : *bitmap;
  const BitmapAccess access(shown);  // once, instead of for every piece
  TRY(access.status());

  const BOOL was_fast = TR_EnableFastPaint(shown.BytesPerLine <= kMaxFastRowBytes);
  const ScopeExit restore([=] { TR_EnableFastPaint(was_fast); });
  const PaintRequest request = {dc, shown, placement, rop};
  return kEffects[effect]({request, WidthOf(target), HeightOf(target)});
}

int WINAPI TR_PaintEffect(HDC dc, BitmapHandle* bitmap, const RECT* clip, UINT effect) {
  if (!bitmap) return ERR_INVALID_PARAMETER;
  const RECT dest = DisplayRectOf(*bitmap);
  return TR_PaintDCEffect(dc, bitmap, nullptr, nullptr, &dest, clip, SRCCOPY, effect);
}
