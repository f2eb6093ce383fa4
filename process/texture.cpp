// Textures added to a picture: noise, and the relief of an underlay.

#include "process/amount.h"
#include "process/working_rows.h"

namespace truv {
namespace {

// Carried on from call to call, so a second call continues the sequence. The first draw from 0 is
// 150889.
uint32_t g_noise_state = 0;

// A linear congruential generator whose products fit 32 bits.
uint32_t DrawNoise() { return g_noise_state = (1366 * g_noise_state + 150889) % 714025; }

// This gray leaves a pixel as it is; lighter ones brighten it and darker ones darken it.
constexpr int kNeutralGray = 128;

void AddToBytes(uint8_t* bytes, int count, int change) {
  for (int i = 0; i < count; ++i) bytes[i] = ClampToByte(bytes[i] + change);
}

int AddRelief(BitmapHandle& bitmap, BitmapHandle& relief) {
  BitmapRows relief_rows(relief);
  TRY(relief_rows.status);
  const auto add = [&](uint8_t* pixel, int line) {
    const uint8_t* grays = FetchRow(relief_rows, StoredRow(relief, line % relief.Height));
    // Lays the relief's row side by side and cuts the last piece to fit: a width of 250 over a
    // relief of 100 takes 100, 100 and 50.
    for (int left = bitmap.Width; left > 0; left -= relief.Width) {
      for (const uint8_t gray : std::span(grays, std::min(left, relief.Width))) {
        AddToBytes(pixel, 3, gray - kNeutralGray);
        pixel += 3;
      }
    }
  };
  TRY(EditWorkingRows(bitmap, WorkingForm::kBgrDithered, RowWalk::kAsSeen, kNoProgress, add));
  // The callback returns nothing, so a failed read of the relief shows only here, after the walk.
  return relief_rows.status;
}

}  // namespace
}  // namespace truv

using namespace truv;

int WINAPI TR_AddBitmapNoise(BitmapHandle* bitmap, UINT range, UINT channel) {
  if (!IsAllocated(bitmap)) return ERR_NOT_ALLOCATED;
  if (range > kFullAmount || channel > CHANNEL_BLUE) return ERR_INVALID_PARAMETER;

  const int amplitude = ShareOf(255, range);
  // The bytes lie in the order blue, green, red, so CHANNEL_BLUE gives byte 0.
  const int first = channel == CHANNEL_MASTER ? 0 : CHANNEL_BLUE - channel;
  const int count = channel == CHANNEL_MASTER ? 3 : 1;
  const auto add = [&](uint8_t* pixel, int) {
    for (int x = 0; x < bitmap->Width; ++x, pixel += 3) {
      // One draw serves the whole pixel, so the master channel shifts all three bytes alike. An
      // amplitude of 25 takes the draw modulo 51 and gives -25..25.
      AddToBytes(pixel + first, count, static_cast<int>(DrawNoise() % (2 * amplitude + 1)) - amplitude);
    }
  };
  return EditWorkingRows(*bitmap, WorkingForm::kBgr, RowWalk::kStored, kFullProgress, add);
}

int WINAPI TR_UnderlayBitmap(BitmapHandle* bitmap, BitmapHandle* underlay, int mode) {
  if (!IsAllocated(bitmap) || !IsAllocated(underlay)) return ERR_NOT_ALLOCATED;
  if (mode != UNDERLAY_TILED && mode != UNDERLAY_STRETCHED) return ERR_INVALID_PARAMETER;

  ScratchBitmap relief;
  // The gray conversion and the resizing work on a copy, so the caller's underlay keeps its
  // pixels.
  TRY(TR_CopyBitmap(&relief.bitmap, underlay));
  TRY(TR_GrayScaleBitmap(&relief.bitmap));
  if (mode == UNDERLAY_STRETCHED) TRY(TR_SizeBitmap(&relief.bitmap, bitmap->Width, bitmap->Height));
  return AddRelief(*bitmap, relief.bitmap);
}
