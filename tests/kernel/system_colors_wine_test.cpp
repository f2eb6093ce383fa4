/*
 * Checks, on a palette screen and a true-colour one, whether reducing a photograph to 8 bits
 * reserves palette entries for the system colours.
 */
#include "tests/kernel/reference.h"

namespace truv::test {
namespace {

std::vector<COLORREF> ReducedColors(UINT flags) {
  const Picture picture = Photograph(40, 30);
  Bitmap bitmap = MakeBitmap(picture);
  bitmap.DitherMethod = DITHER_NEAREST;
  EXPECT_EQ(TR_ColorResolution(&bitmap, 8, flags, nullptr, nullptr), SUCCESS);
  EXPECT_LT(MeanDifference(PictureOf(bitmap), picture), 6);
  return ColorRefsOf(QuadsOf(bitmap));
}

TEST(PaletteScreenSystemColors, StayAtBothEndsOfAnOptimizedPalette) {
  PALETTEENTRY system[256];
  const HDC screen = GetDC(nullptr);
  ASSERT_EQ(GetDeviceCaps(screen, NUMRESERVED), 20);
  ASSERT_EQ(GetSystemPaletteEntries(screen, 0, 256, system), 256u);
  ReleaseDC(nullptr, screen);

  const std::vector<COLORREF> colors = ReducedColors(CRF_KEEP_SYSTEM_COLORS);
  // The step from 9 to 246 visits just the first ten and last ten entries, the 20 that the screen
  // reserves.
  for (int i = 0; i < 256; i = i == 9 ? 246 : i + 1) {
    EXPECT_EQ(colors[i], RGB(system[i].peRed, system[i].peGreen, system[i].peBlue)) << i;
  }
  EXPECT_EQ(colors[255], RGB(255, 255, 255));
}

// With nothing to reserve, both flags must produce identical palettes.
TEST(SystemColors, TakeNoEntriesOnATrueColourScreen) {
  EXPECT_EQ(ReducedColors(CRF_KEEP_SYSTEM_COLORS), ReducedColors(CRF_OPTIMIZED_PALETTE));
}

}  // namespace
}  // namespace truv::test
