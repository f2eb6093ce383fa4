// All that a reader does besides decoding. The reader says what the file holds and hands over its rows as
// they are; the sink describes the caller's bitmap, and resizes, converts, dithers, stores and forwards them.

#pragma once

#include <optional>

#include "formats/byte_reader.h"
#include "kernel/dither.h"
#include "kernel/resize.h"

namespace truv {

struct Resolution {
  int x, y;  // dots per inch
};

// The image as the file has it.
struct ImageDescription {
  int format = 0;  // FMT_ code
  int width = 0;
  int height = 0;
  int bpp = 0;
  int view = VIEW_TOP_DOWN;
  int order = ORDER_RGB;
  int color_count = 0;  // the entries of `colors` that the file defines; with none, they are greys
  Palette colors = {};
  bool deep_palette = false;  // above 8 bits, `colors` are a palette to show the pixels in fewer colours
  std::optional<Resolution> resolution;
  int origin_x = 0;
  int origin_y = 0;
  bool interlaced = false;  // the rows come in GIF's four passes
};

// What the caller wants. Zeros and ORDER_ANY mean: as the file has it.
struct LoadRequest {
  BitmapHandle* bitmap;
  int bpp = 0;
  int order = ORDER_ANY;
  int width = 0;
  int height = 0;
  UINT flags = 0;  // LOAD_ bits
  LoadRowCallback callback = nullptr;
  void* user = nullptr;
  bool any_format = false;  // it comes from TR_LoadFile, not from a function of one format
};

struct RowSink {
  LoadRequest request;
  std::span<uint8_t> row;  // for the reader to fill: the pixels of one row, without padding

  // The rest is the sink's own.
  ImageDescription image;
  int rows_taken = 0;
  bool stopped = false;  // by the callback's answer
  Buffer<> input;        // holds `row`, with room to stretch it
  Buffer<> whole_image;  // while interlaced rows are being put in order

  int width = 0;  // as delivered
  int height = 0;
  int rows_given = 0;
  std::optional<ResizeSteps> across, down;
  RowConverter converter;
  DitherContext dither;
  Buffer<> output;                     // empty when rows pass unchanged
  std::optional<BitmapAccess> access;  // while rows are being stored
};

// A decoder may overrun `row` by this many bytes; they are cleared before the row goes anywhere.
inline constexpr int kRowSlack = 16;

// ERR_UNKNOWN_FORMAT for an empty image or a depth that no bitmap has; ERR_BAD_SIZE for one too large.
int BeginRows(RowSink& sink, const ImageDescription& image);

// Takes `row`, and may leave anything in it.
int DeliverRow(RowSink& sink);

// The same when the data ran out after `filled` bytes of it: the last row is completed with zeros, and any
// other is ERR_READ.
int DeliverRow(RowSink& sink, size_t filled);

// Where a decoder may put rows that need no change before `count` of them are given to DeliverRows: their
// places in the bitmap's storage, when rows are stored in memory and nothing else is to see them first. Null
// when they must come from the decoder's own buffer.
uint8_t* RowsInPlace(const RowSink& sink);

// Takes `count` rows that lie ComputeBytesPerLine apart. If they need no change, the callback gets them in
// one call.
int DeliverRows(RowSink& sink, uint8_t* rows, int count);

// Whether rows have reached the callback of a bitmap without storage, which then has only the palette to show
// them by: a load that fails after that leaves it the palette, for the caller to free.
bool RowsNeedPalette(const RowSink& sink);

// Delivers what `size_t decode(std::span<uint8_t> row)` fills, for every row of the image.
template <class Decode>
int DecodeRows(RowSink& sink, Decode decode) {
  while (sink.rows_taken < sink.image.height) TRY(DeliverRow(sink, decode(sink.row)));
  return SUCCESS;
}

// The same for rows that are stored as they are, each padded to a multiple of `alignment` bytes.
int ReadPlainRows(ByteReader& in, RowSink& sink, int alignment = 1);

}  // namespace truv
