/*
 * Fetches one image from a TWAIN source in memory strips and builds a bitmap from it. The source's
 * answers about buffer sizes, image and layout come first, because they fix the bitmap's size and
 * depth and the strip buffer. Each strip is then checked against both, shifted into place and
 * stored row by row until the source reports the last one. The palette is settled after the
 * pixels, and a failure from the first strip onwards frees the bitmap.
 */
#include "twain/transfer.h"

#include "kernel/bit_run.h"
#include "kernel/convert.h"
#include "kernel/rows.h"

namespace truv {
namespace {

// For a source that has no preference.
constexpr int64_t kUsualStripBytes = 64 * 1024;

int PixelsBetween(TW_FIX32 near_edge, TW_FIX32 far_edge, TW_FIX32 dpi) {
  return static_cast<int>(int64_t{InchesToUnits(far_edge, dpi.Whole)} - InchesToUnits(near_edge, dpi.Whole));
}

int CreateImage(BitmapHandle& bitmap, const TW_IMAGEINFO& info, const TW_FRAME& frame) {
  const int bpp = info.BitsPerPixel;
  if (!IsBitmapDepth(bpp) || (bpp > 8 && info.PixelType == TWPT_GRAY)) return ERR_BAD_BPP;
  if (bpp > 8 && info.Planar) return ERR_NOT_SUPPORTED;

  int width = info.ImageWidth, height = info.ImageLength;
  // A source may not know the size before it scans; the layout frame then supplies the missing
  // side.
  if (width == kUnset) width = PixelsBetween(frame.Left, frame.Right, info.XResolution);
  if (height == kUnset) height = PixelsBetween(frame.Top, frame.Bottom, info.YResolution);
  TRY(TR_CreateBitmap(&bitmap, STORAGE_AUTO, width, height, bpp, ORDER_BGR, nullptr, VIEW_TOP_DOWN));
  bitmap.XResolution = info.XResolution.Whole;
  bitmap.YResolution = info.YResolution.Whole;
  return SUCCESS;
}

// The size that the source prefers or, while memory is short, a quarter of the last try.
int AllocateStrip(Buffer<>& buffer, const TW_SETUPMEMXFER& setup, int64_t row_bytes) {
  // A strip must hold at least one whole row and whatever minimum the source states.
  const int64_t least =
      std::max<int64_t>(row_bytes, setup.MinBufSize == TWON_DONTCARE32 ? 0 : setup.MinBufSize);
  const int64_t preferred = setup.Preferred == TWON_DONTCARE32 ? kUsualStripBytes : setup.Preferred;
  int64_t size = RoundUp(std::max(preferred, least), 4);
  // With rows of 3000 bytes and no preference or minimum, this tries 65536, 16384 and 4096, then
  // gives up because 1024 is below a row. The equality test stops a size that rounding keeps at 4
  // from looping for ever.
  while (buffer.Allocate(size) != SUCCESS) {
    const int64_t smaller = RoundUp(size / 4, 4);
    if (smaller < least || smaller == size) return ERR_NO_MEMORY;
    size = smaller;
  }
  return SUCCESS;
}

// Needs at least one row, since Rows - 1 is unsigned. The last row counts without padding: three
// rows of 10 bytes at a stride of 12 need 34 bytes, not 36.
bool StripFits(const TW_IMAGEMEMXFER& strip, uint64_t buffer_size, const BitmapHandle& bitmap) {
  if (int64_t{strip.XOffset} + strip.Columns > bitmap.Width) return false;
  if (int64_t{strip.YOffset} + strip.Rows > bitmap.Height) return false;
  const uint64_t row_bytes = PackedRowBytes(strip.Columns, bitmap.BitsPerPixel);
  if (strip.Rows > 1 && strip.BytesPerRow < row_bytes) return false;
  return uint64_t{strip.BytesPerRow} * (strip.Rows - 1) + row_bytes <= buffer_size;
}

// At 1 and 4 bits a strip may start and end inside a byte: its pixels are shifted into place, and the
// neighbours that share those bytes keep theirs. `shifted` holds a row and kLineUpSlack bytes more.
int StoreStrip(BitmapRows& rows, const TW_IMAGEMEMXFER& strip, std::span<uint8_t> buffer, uint8_t* shifted) {
  if (strip.Compression != TWCP_NONE) return ERR_COMPRESSED_BITS;
  if (strip.Rows == 0) return SUCCESS;
  if (!StripFits(strip, buffer.size(), rows.bitmap)) return ERR_TWAIN_FAILURE;
  if (strip.Columns == 0) return SUCCESS;

  const int bpp = rows.bitmap.BitsPerPixel;
  const BitRun from = RunOfPixels(0, strip.Columns, bpp);
  const BitRun to = RunOfPixels(strip.XOffset, strip.Columns, bpp);
  return ForEachRow(strip.Rows, kNoProgress, [&](int i) {
    uint8_t* pixels = &buffer[i * strip.BytesPerRow];
    if (bpp > 8) SwapRedBlue(pixels, strip.Columns, bpp);
    // A 1-bit strip at XOffset 10 starts two bits into the second byte, while its pixels in the
    // buffer start at bit 0.
    LineUpRun(pixels, from, to.lead, shifted);
    // The row is fetched before it is edited, so pixels that earlier strips put beside this one
    // survive.
    EditRun(FetchRow(rows, strip.YOffset + i), to,
            [&](uint8_t* bytes) { std::memcpy(bytes, shifted, to.bytes); });
    return StoreRow(rows, strip.YOffset + i);
  });
}

// A source that answers success for ever must not keep the loop going: a strip that is not the last has to
// bring pixels, and may not come once the image has them all.
int ReceiveStrips(TwainSession& session, const TW_SETUPMEMXFER& setup, BitmapHandle& bitmap) {
  Buffer<> buffer, shifted;
  TRY(AllocateStrip(buffer, setup, bitmap.BytesPerLine));
  // One bitmap row is enough, because StripFits rejects strips that reach past the bitmap's width.
  TRY(shifted.Allocate(int64_t{bitmap.BytesPerLine} + kLineUpSlack));
  BitmapRows rows(bitmap);
  TRY(rows.status);
  const TW_MEMORY memory = {TWMF_APPOWNS | TWMF_POINTER, static_cast<uint32_t>(buffer.size()), buffer.data()};
  // An image of 100 by 80 owes 8000 pixels. Four strips of 100 by 20 bring that to 0, and a fifth
  // is accepted only if it is the last.
  for (int64_t pixels_owed = int64_t{bitmap.Width} * bitmap.Height;;) {
    constexpr uint32_t kAny = TWON_DONTCARE32;
    TW_IMAGEMEMXFER strip = {TWON_DONTCARE16, kAny, kAny, kAny, kAny, kAny, kAny, memory};
    std::ranges::fill(buffer, 0);
    const int code = CallSource(session, DAT_IMAGEMEMXFER, MSG_GET, &strip);
    // TWRC_XFERDONE still brings pixels, so it skips the error check and the strip is stored
    // before returning.
    if (code != TWRC_XFERDONE) TRY(TwainResult(session, code));
    TRY(StoreStrip(rows, strip, buffer, shifted.data()));
    if (code == TWRC_XFERDONE) return SUCCESS;
    const int64_t pixels = int64_t{strip.Rows} * strip.Columns;
    if (pixels == 0 || pixels_owed <= 0) return ERR_TWAIN_FAILURE;
    pixels_owed -= pixels;
  }
}

int ReceiveColors(TwainSession& session, int count, Palette& colors) {
  TW_PALETTE8 palette = {};
  TRY(TwainResult(session, CallSource(session, DAT_PALETTE8, MSG_GET, &palette)));
  for (const TW_ELEMENT8 element : std::span(palette.Colors, std::min<int>(palette.NumColors, count))) {
    const auto [index, a, b, c] = element;
    // CMY is the complement of RGB: 255, 0, 0 becomes 0, 255, 255.
    colors[index] =
        ToQuad(palette.PaletteType == TWPA_CMY ? MakeRgb(255 - a, 255 - b, 255 - c) : Rgb{a, b, c});
  }
  return SUCCESS;
}

// Replaces the fixed palette that the bitmap was made with, where the source means other colours.
int SettlePalette(TwainSession& session, const TW_IMAGEINFO& info, BitmapHandle& bitmap) {
  Palette colors = {};
  if (bitmap.BitsPerPixel > 8) return SUCCESS;
  if (bitmap.BitsPerPixel == 1) {
    // Vanilla means that 0 is the lightest value, so index 0 becomes white and 1 black.
    if (GetCapability(session, ICAP_PIXELFLAVOR) != TWPF_VANILLA) return SUCCESS;
    colors = {ToQuad(kWhite), ToQuad(kBlack)};
  } else if (info.PixelType == TWPT_GRAY) {
    return SetPalette(bitmap, GrayRamp(bitmap.ColorsUsed).data());
  } else {
    TRY(ReceiveColors(session, bitmap.ColorsUsed, colors));
  }
  bitmap.Flags |= BMF_OWN_PALETTE;
  return SetPalette(bitmap, colors.data());
}

}  // namespace

int TwainMemoryTransfer(TwainSession& session, BitmapHandle& bitmap) {
  TW_SETUPMEMXFER setup = {};
  TW_IMAGEINFO info = {};
  TW_IMAGELAYOUT layout = {};
  TRY(TwainResult(session, CallSource(session, DAT_SETUPMEMXFER, MSG_GET, &setup)));
  TRY(TwainResult(session, CallSource(session, DAT_IMAGEINFO, MSG_GET, &info)));
  TRY(TwainResult(session, CallSource(session, DAT_IMAGELAYOUT, MSG_GET, &layout)));
  TRY(CreateImage(bitmap, info, layout.Frame));

  // The bitmap exists from here on, so errors are collected in result instead of returning through
  // TRY, which would skip the free.
  int result = ReceiveStrips(session, setup, bitmap);
  if (result == SUCCESS) result = SettlePalette(session, info, bitmap);
  if (result != SUCCESS) TR_FreeBitmap(&bitmap);
  return result;
}

}  // namespace truv
