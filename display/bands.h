// What the painters share: reading the source's rows, and handing finished lines to GDI in bands.

#pragma once

#include "display/paint.h"
#include "kernel/palette.h"
#include "kernel/rows.h"

namespace truv {

// One paint call under way.
struct Painter {
  const PaintRequest& request;
  const Geometry& geometry;
  bool indexed;                         // GDI gets indexes into the selected palette instead of colours
  std::optional<BitmapRows> rows = {};  // none when they come from the request's buffer
};

// The row `level` rows above the bottom of the picture. Only the geometry's columns are valid, and only until
// the next fetch.
const uint8_t* FetchLevel(Painter& painter, int level);

// Collects device lines, from the bottom of the visible rectangle upwards.
struct Band {
  struct Info {
    BITMAPINFOHEADER header;
    union {
      Palette colors;
      std::array<WORD, 256> indexes;
    };
  };

  Info info;
  UINT usage = DIB_RGB_COLORS;
  size_t stride = 0;
  int capacity = 0;
  int count = 0;
  Buffer<> lines;
};

int StartBand(Band& band, const Painter& painter, int bpp, const Palette& colors);
void AddLine(Band& band, const Painter& painter, const uint8_t* line, int y);

// Paints the lines that `make_line(const NearestWalk& up, int y)` returns, of `bpp` bits in `colors`.
template <class MakeLine>
int PaintBands(Painter& painter, int bpp, const Palette& colors, MakeLine make_line) {
  Band band;
  TRY(StartBand(band, painter, bpp, colors));
  const RECT& visible = painter.geometry.visible;
  NearestWalk up = painter.geometry.up;
  for (int y = visible.bottom; y > visible.top; Advance(up)) {
    const uint8_t* line = make_line(up, --y);
    if (painter.rows) TRY(painter.rows->status);
    AddLine(band, painter, line, y);
  }
  return SUCCESS;
}

// The painters that scale black-and-white bitmaps.
int PaintScaleToGray(Painter& painter);
int PaintFavorBlack(Painter& painter);

}  // namespace truv
