#include "display/bands.h"

#include <numeric>

#include "display/dib.h"
#include "kernel/bitmap.h"

namespace truv {
namespace {

// The most that 16-bit display and printer drivers can be trusted with in one call.
constexpr int64_t kMaxBandBytes = 65536;

}  // namespace

const uint8_t* FetchLevel(Painter& painter, int level) {
  const PaintRequest& request = painter.request;
  const BitmapHandle& bitmap = request.bitmap;
  const int row = StoredRow(bitmap, bitmap.Height - 1 - level);
  if (request.buffer) {
    return request.buffer + static_cast<size_t>(row - request.first_row) * bitmap.BytesPerLine;
  }
  return FetchColumns(*painter.rows, row, painter.geometry.across.position, painter.geometry.end_column);
}

int StartBand(Band& band, const Painter& painter, int bpp, const Palette& colors) {
  const Geometry& geometry = painter.geometry;
  const int64_t stride = ComputeBytesPerLine(geometry.width, bpp);
  band.capacity =
      static_cast<int>(std::clamp<int64_t>(kMaxBandBytes / stride, 1, HeightOf(geometry.visible)));
  // Some drivers read a little past the last line.
  TRY(band.lines.Allocate((band.capacity + 1) * stride));
  band.stride = static_cast<size_t>(stride);
  band.info.header = MakeDibHeader(geometry.width, band.capacity, bpp, ColorCount(bpp));
  if (bpp <= 8 && painter.indexed) {
    band.usage = DIB_PAL_COLORS;
    band.info.indexes = {};
    std::iota(band.info.indexes.begin(), band.info.indexes.end(), 0);
  } else {
    band.info.colors = colors;
  }
  return SUCCESS;
}

void AddLine(Band& band, const Painter& painter, const uint8_t* line, int y) {
  const RECT& visible = painter.geometry.visible;
  const int width = painter.geometry.width;
  BITMAPINFOHEADER& header = band.info.header;
  std::copy_n(line, PackedRowBytes(width, header.biBitCount), &band.lines[band.count++ * band.stride]);
  if (band.count < band.capacity && y > visible.top) return;

  const int count = std::exchange(band.count, 0);
  header.biHeight = count;
  header.biSizeImage = static_cast<DWORD>(count * band.stride);
  // The result is of no use: a band that is merely hidden may count as not drawn.
  StretchDIBits(painter.request.dc, visible.left, y, width, count, 0, 0, width, count, band.lines.data(),
                reinterpret_cast<const BITMAPINFO*>(&band.info), band.usage, painter.request.rop);
}

}  // namespace truv
