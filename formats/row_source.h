// All that a writer does besides encoding. The writer says what its format takes; the source fetches the
// rows, from the bitmap or the caller's callback, and converts or dithers them to that.

#pragma once

#include <initializer_list>
#include <optional>

#include "formats/byte_writer.h"
#include "kernel/dither.h"

namespace truv {

struct SaveRequest {
  const char* name;
  BitmapHandle* bitmap;
  int format;  // FMT_ code
  int bpp;
  int quality = 0;
  UINT flags = 0;  // the caller's SVF_ bits
  SaveRowCallback callback = nullptr;
  void* user = nullptr;
};

// Whether a multi-page format adds a page instead of starting the file anew.
bool WantsAppend(const SaveRequest& request);

// What the 0 bits of a 1-bit image stand for in the file.
enum class ZeroBits { kAsInBitmap, kDark, kLight };

// What a format can hold, and how it wants its rows.
struct SaveTarget {
  std::initializer_list<int> depths;
  int max_size = UINT16_MAX;  // of the width and of the height
  int order = ORDER_RGB;
  ZeroBits zero_bits = ZeroBits::kAsInBitmap;
  bool gray = false;  // at 8 bits, grey levels instead of indexes
};

struct RowSource {
  // The rows as the writer gets them: size, depth, order, resolution and ColorTable. It owns nothing.
  BitmapHandle description = {};
  std::span<uint8_t> row;  // the last one fetched, without padding; zeros follow up to BytesPerLine

  // The rest is the source's own.
  SaveRequest request = {};
  std::optional<BitmapRows> stored;
  Buffer<> input;  // for the callback to fill
  Buffer<> output;
  RowConverter converter;
  DitherContext dither;
  bool invert = false;
};

// ERR_BAD_BPP or ERR_BAD_SIZE for what the target cannot hold. Call it before creating the file.
int BeginSaveRows(RowSource& source, const SaveRequest& request, const SaveTarget& target);

inline ColorSpan ColorsOf(const RowSource& source) {
  return ColorSpan(source.description.ColorTable, source.description.ColorsUsed);
}

// Whether entry 0 of a 1-bit source is the darker of its two colours.
bool ZeroIsDarker(const RowSource& source);

// From now on, inverts the rows of a 1-bit source; its two colours change places to match.
void InvertSaveRows(RowSource& source);

// Fetches line `y` of the picture, counted from the top, into `row`. The writer may change it there.
int GetSaveRow(RowSource& source, int y);

// The same for a writer that only reads the row, which stays valid until the next call. A row that needs no
// change is not copied.
int ViewSaveRow(RowSource& source, int y, const uint8_t*& row);

// Calls `int write(std::span<uint8_t> row)` for every row, in the order of a VIEW_ code.
template <class Write>
int EncodeRows(RowSource& source, int view, Write write) {
  for (int i = 0, height = source.description.Height; i < height; ++i) {
    TRY(GetSaveRow(source, view == VIEW_BOTTOM_UP ? height - 1 - i : i));
    TRY(write(source.row));
  }
  return SUCCESS;
}

// Writes the rows as they are, each padded with zeros to a multiple of `alignment` (1, 2 or 4) bytes.
int WritePlainRows(ByteWriter& out, RowSource& source, int view, int alignment = 1);

// A resolution for a 16-bit field.
constexpr uint16_t ClampResolution(int dpi) {
  return static_cast<uint16_t>(std::clamp(dpi, 0, int{UINT16_MAX}));
}

}  // namespace truv
