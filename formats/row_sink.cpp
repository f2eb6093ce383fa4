/*
 * Takes decoded rows from a reader and turns them into what the caller asked for. BeginRows must
 * come first: it settles size, depth and colours, describes the bitmap and prepares the buffers. A
 * row then comes in through DeliverRow or DeliverRows and goes through Pass, which resizes,
 * ConvertAndGive, which converts or dithers, and Give, which stores it and calls the callback.
 * Interlaced rows that need their natural order wait in PassInOrder before that. Whether `output`,
 * `whole_image`, `across` and `down` are set tells the later steps which of these apply.
 */
#include "formats/row_sink.h"

#include "kernel/bitmap.h"

namespace truv {
namespace {

// The row of the picture that comes `index`-th in GIF's passes: 0, 8, ...; 4, 12, ...; 2, 6, ...; 1, 3, ...
int InterlacedRow(int index, int height) {
  // With a height of 10 the passes have 2, 1, 2 and 5 rows. Index 3 becomes 3 - 2 - 1 = 0 in the
  // third pass and so is row 2; index 6 falls through to the last pass as 1, which gives row 3.
  constexpr struct { int first, step; } kPasses[] = {{0, 8}, {4, 8}, {2, 4}};
  for (const auto [first, step] : kPasses) {
    const int rows = (height - first + step - 1) / step;
    if (index < rows) return first + index * step;
    index -= rows;
  }
  return 1 + 2 * index;
}

// ---- Describing the caller's bitmap ----

// Storage that the caller brought is kept, as long as the rows fit into it.
int Reshape(BitmapHandle& bitmap, int width, int height, int bpp) {
  if (!IsAllocated(&bitmap)) return TR_InitBitmap(&bitmap, width, height, bpp);
  const int64_t line = ComputeBytesPerLine(bitmap.Width, bpp);
  if (line > bitmap.BytesPerLine) return ERR_BAD_BPP;
  DeletePalettes(bitmap);
  // Keeps what tells about the storage. Marks of an earlier image, such as interlacing or a grey
  // palette, go, and are set anew where they apply to this one.
  bitmap.Flags &= BMF_ALLOCATED | BMF_MEMORY | BMF_DISK | BMF_ACCESSED | BMF_ABSOLUTE_RECT;
  bitmap.InfoHeader.biBitCount = static_cast<WORD>(bitmap.BitsPerPixel = bpp);
  bitmap.BytesPerLine = static_cast<UINT>(line);
  bitmap.Size = bitmap.BytesPerLine * bitmap.Height;
  bitmap.ColorsUsed = ColorCount(bpp);
  return SUCCESS;
}

void DescribePlacement(BitmapHandle& bitmap, const RowSink& sink) {
  const ImageDescription& image = sink.image;
  bitmap.Format = image.format;
  bitmap.ViewPerspective = image.view;
  if (image.interlaced && !sink.whole_image.data()) bitmap.Flags |= BMF_INTERLACED;
  if (image.resolution) {
    bitmap.XResolution = image.resolution->x;
    bitmap.YResolution = image.resolution->y;
  }
  if (sink.request.any_format) return;
  bitmap.OriginX = image.origin_x;
  bitmap.OriginY = image.origin_y;
  bitmap.InfoHeader.biSizeImage = bitmap.InfoHeader.biClrUsed = 0;
}

// A format's own function tells what the file's table was like; TR_LoadFile always gives a full palette.
int DescribeColors(BitmapHandle& bitmap, const RowSink& sink) {
  const ImageDescription& image = sink.image;
  const bool gray = IsGrayPalette(image.colors);
  // Deep pixels have no colours of their own, so only those of a palette count.
  if (image.bpp > 8) bitmap.ColorsUsed = image.color_count;
  if (sink.request.any_format) {
    if (gray && image.bpp == 8) bitmap.Flags |= BMF_GRAY_PALETTE;
  } else {
    if (bitmap.BitsPerPixel == image.bpp) bitmap.ColorsUsed = image.color_count;
    if (bitmap.ColorsUsed == 0) return SUCCESS;
    bitmap.Flags |= BMF_OWN_PALETTE | (gray ? BMF_GRAY_PALETTE : 0);
  }
  return SetPalette(bitmap, image.colors.data());
}

// ---- Converting ----

// A format's own function widens the channels of a 16-bit file by filling them up with ones.
template <bool Swap>
void WidenWithOnes(const RowConverter&, const uint8_t* in, uint8_t* out, size_t width) {
  // Zero stays 0, so black stays black; 1 becomes 15 and 31 becomes 255. The remainder cuts off
  // the higher fields and the top bit.
  const auto widen = [](uint32_t field) { return field % 32 ? field % 32 * 8 + 7 : 0; };
  for (size_t x = 0; x < width; ++x) {
    const uint32_t value = GetValue<16>(in, x);
    PutColor<24, Swap ? ORDER_BGR : ORDER_RGB>(out, x,
                                               MakeRgb(widen(value), widen(value >> 5), widen(value >> 10)));
  }
}

// Also gives the bitmap its colour order and palette.
int PlanConversion(RowSink& sink, BitmapHandle& bitmap, bool dither) {
  const ImageDescription& image = sink.image;
  const LoadRequest& request = sink.request;
  const PixelFormat from = {image.bpp, image.order, image.colors};
  const int bpp = bitmap.BitsPerPixel;
  if (dither) {
    bitmap.Order = ORDER_RGB;
    TRY(SetFixedPalette(bitmap));
    TRY(StartDither(sink.dither, from, sink.width, bitmap.DitherMethod, {bpp}));
    return sink.output.Allocate(bitmap.BytesPerLine);
  }

  const int order = request.order == ORDER_RGB || request.order == ORDER_BGR ? request.order : image.order;
  if (bpp > 8 || !request.any_format) bitmap.Order = order;
  // TR_LoadFile keeps a deep image's palette only while the pixels keep their depth.
  const bool keeps_palette =
      image.bpp > 8 && image.color_count > 0 && (!request.any_format || bpp == image.bpp);
  if (bpp <= 8 || keeps_palette) TRY(DescribeColors(bitmap, sink));
  // `output` stays empty here, which is how the later steps know that rows pass unchanged. Channel
  // order means nothing to palette indexes.
  if (bpp == image.bpp && (bpp <= 8 || order == image.order)) return SUCCESS;

  sink.converter = MakeRowConverter(from, {bpp, order, image.colors});
  if (image.bpp == 16 && bpp == 24 && !request.any_format) {
    sink.converter.convert = order == image.order ? WidenWithOnes<false> : WidenWithOnes<true>;
  }
  return sink.output.Allocate(bitmap.BytesPerLine);
}

// ---- Delivering ----

bool InMemory(const BitmapHandle& bitmap) {
  return (bitmap.Flags & (BMF_ACCESSED | BMF_DISK)) == BMF_ACCESSED;
}

// Rows that a decoder made in their places need not move.
bool AlreadyStored(const RowSink& sink, const uint8_t* rows) {
  const uint8_t* places = RowsInPlace(sink);
  return places && rows == places + size_t{sink.request.bitmap->BytesPerLine} * sink.rows_given;
}

// Stores finished rows, and shows them to the callback.
int Give(RowSink& sink, uint8_t* rows, int count) {
  const LoadRequest& request = sink.request;
  const bool interlaced = sink.image.interlaced && !sink.whole_image.data();
  if (sink.access && !AlreadyStored(sink, rows)) {
    // Resizing would have put the rows in order, so here the delivered height is also the file's,
    // as InterlacedRow needs. Such rows come one at a time.
    const int y = interlaced ? InterlacedRow(sink.rows_given, sink.height) : sink.rows_given;
    const int bytes = request.bitmap->BytesPerLine * count;
    const int stored = TR_PutBitmapRow(request.bitmap, rows, y, bytes);
    if (stored != bytes) return stored < 0 ? stored : ERR_WRITE;
  }
  sink.rows_given += count;
  const int result = request.callback ? request.callback(request.bitmap, rows, count, request.user) : SUCCESS;
  // An answer of 2 during an interlaced load is not a refusal, and loading goes on. `stopped` sets
  // the callback's refusal apart from an error in the data.
  sink.stopped = result != SUCCESS && !(interlaced && result == 2);
  return sink.stopped ? result : SUCCESS;
}

int ConvertAndGive(RowSink& sink, uint8_t* row) {
  uint8_t* out = sink.output.data();
  if (!out) return Give(sink, row, 1);
  if (sink.converter.convert) {
    ConvertRow(sink.converter, row, out, sink.width);
  } else {
    DitherRow(sink.dither, row, out);
  }
  return Give(sink, out, 1);
}

// The engine's repeats add up only roughly, so the last row makes up the difference.
int RepeatsOf(const RowSink& sink, int y) {
  // If three rows are to become ten and the engine repeats the first two 3 times each, the last is
  // given 4 times. The minimum keeps earlier rows from passing the height.
  const int owed = sink.height - sink.rows_given;
  return y == sink.image.height - 1 ? owed : std::min(RepeatCount(*sink.down, y), owed);
}

// Sends `row`, which is row `y` of the file, on its way.
int Pass(RowSink& sink, int y) {
  const int bpp = sink.image.bpp;
  const int repeats = sink.down ? RepeatsOf(sink, y) : 1;
  if (sink.across && repeats > 0) ResizeRow(*sink.across, sink.input.data(), bpp);
  // Comes after resizing, for the end of the row has moved by then, and a shrunk row has old
  // pixels behind it.
  std::fill_n(&sink.input[PackedRowBytes(sink.width, bpp)], kRowSlack, 0);
  for (int i = 0; i < repeats; ++i) TRY(ConvertAndGive(sink, sink.input.data()));
  return SUCCESS;
}

// Holds interlaced rows back until the last has come.
int PassInOrder(RowSink& sink, int index) {
  const int height = sink.image.height;
  const auto held = [&](int y) { return &sink.whole_image[y * sink.row.size()]; };
  std::ranges::copy(sink.row, held(InterlacedRow(index, height)));
  // The loop runs when the last row has come and not before, so a load that breaks off earlier
  // delivers nothing. The rows go back through `row`, since Pass works on `input`, which `row` is
  // a view of.
  for (int y = 0; index == height - 1 && y < height; ++y) {
    std::copy_n(held(y), sink.row.size(), sink.row.begin());
    TRY(Pass(sink, y));
  }
  return SUCCESS;
}

int PrepareRows(RowSink& sink, bool dither) {
  const ImageDescription& image = sink.image;
  const LoadRequest& request = sink.request;
  const int64_t row_bytes = PackedRowBytes(image.width, image.bpp);
  TRY(sink.input.Allocate(PackedRowBytes(std::max(image.width, sink.width), image.bpp) + kRowSlack));
  sink.row = std::span(sink.input).first(row_bytes);

  if (sink.width != image.width) sink.across = ComputeResizeSteps(image.width, sink.width);
  if (sink.height != image.height) sink.down = ComputeResizeSteps(image.height, sink.height);

  // Dithering counts here for TR_LoadFile alone; a format's own function gets dithered rows in the
  // order of the passes, unless something else calls for sorting.
  const bool reduces = dither && request.any_format && request.bitmap->BitsPerPixel <= image.bpp;
  const bool needs_order = (request.flags & LOAD_GIF_WHOLE) || reduces || sink.across || sink.down;
  return image.interlaced && needs_order ? sink.whole_image.Allocate(row_bytes * image.height) : SUCCESS;
}

}  // namespace

int BeginRows(RowSink& sink, const ImageDescription& image) {
  if (image.width < 1 || image.height < 1 || !IsBitmapDepth(image.bpp)) return ERR_UNKNOWN_FORMAT;
  sink.image = image;
  const int most_colors = image.deep_palette && image.bpp > 8 ? 256 : ColorCount(image.bpp);
  sink.image.color_count = std::min(image.color_count, most_colors);
  std::fill(sink.image.colors.begin() + sink.image.color_count, sink.image.colors.end(), RGBQUAD{});
  if (image.color_count == 0) sink.image.colors = GrayRamp(ColorCount(image.bpp));

  const LoadRequest& request = sink.request;
  const bool sized = request.width != 0 && request.height != 0;
  sink.width = sized ? request.width : image.width;
  sink.height = sized ? request.height : image.height;
  const int bpp = request.bpp ? request.bpp : image.bpp;
  // 24 bits loaded as 8 are dithered; 4 loaded as 8 are not, unless the fixed palette is asked
  // for.
  const bool dither = bpp <= 8 && (bpp < image.bpp || (request.flags & LOAD_FIXED_PALETTE));

  BitmapHandle& bitmap = *request.bitmap;
  // The order matters: Reshape sets the line length that PlanConversion allocates by, and
  // PrepareRows decides on `whole_image`, which DescribePlacement reads.
  TRY(Reshape(bitmap, sink.width, sink.height, bpp));
  TRY(PrepareRows(sink, dither));
  DescribePlacement(bitmap, sink);
  TRY(PlanConversion(sink, bitmap, dither));

  if (!(request.flags & LOAD_ALLOCATE)) return SUCCESS;
  TRY(TR_AllocateBitmap(&bitmap, STORAGE_AUTO));
  return request.flags & LOAD_STORE ? sink.access.emplace(bitmap).status() : SUCCESS;
}

int DeliverRow(RowSink& sink) {
  const int index = sink.rows_taken++;
  // Surplus rows are dropped without an error, so a decoder may run past the last one.
  if (index >= sink.image.height) return SUCCESS;
  return sink.whole_image.data() ? PassInOrder(sink, index) : Pass(sink, index);
}

int DeliverRow(RowSink& sink, size_t filled) {
  if (filled < sink.row.size()) {
    // With 100 rows of 30 bytes, 12 bytes for row 99, counted from 0, are completed by 18 zeros,
    // while 12 for row 98 end the load. In an interlaced image the last row is the last to come,
    // not the lowest.
    if (filled == 0 || sink.rows_taken != sink.image.height - 1) return ERR_READ;
    std::memset(&sink.row[filled], 0, sink.row.size() - filled);
  }
  return DeliverRow(sink);
}

uint8_t* RowsInPlace(const RowSink& sink) {
  const BitmapHandle& bitmap = *sink.request.bitmap;
  const bool unchanged = !sink.output.data() && !sink.across && !sink.down && !sink.image.interlaced;
  // Storage that the caller brought can have longer lines than the file's rows need, and rows
  // decoded there at the file's spacing would land in the wrong places.
  const bool same_rows = bitmap.BytesPerLine == ComputeBytesPerLine(sink.image.width, sink.image.bpp);
  return sink.access && InMemory(bitmap) && unchanged && same_rows && !sink.request.callback ? bitmap.Data
                                                                                             : nullptr;
}

int DeliverRows(RowSink& sink, uint8_t* rows, int count) {
  count = std::min(count, sink.image.height - sink.rows_taken);
  // RowsInPlace asks for the same conditions, so rows decoded in their places take this way, and
  // Give finds them already stored.
  if (count > 0 && !sink.output.data() && !sink.across && !sink.down && !sink.image.interlaced) {
    sink.rows_taken += count;
    return Give(sink, rows, count);
  }
  for (; count > 0; --count, rows += ComputeBytesPerLine(sink.image.width, sink.image.bpp)) {
    std::copy_n(rows, sink.row.size(), sink.row.begin());
    TRY(DeliverRow(sink));
  }
  return SUCCESS;
}

bool RowsNeedPalette(const RowSink& sink) {
  return sink.rows_given > 0 && sink.request.callback && !IsAllocated(sink.request.bitmap);
}

int ReadPlainRows(ByteReader& in, RowSink& sink, int alignment) {
  return DecodeRows(sink, [&](std::span<uint8_t> row) {
    const size_t filled = ReadUpTo(in, row);
    // A row of 5 bytes at an alignment of 4 is followed by 3 to skip. `filled` is taken before
    // that, so a last row whose padding is missing still counts as complete.
    Skip(in, RoundUp(row.size(), alignment) - row.size());
    return filled;
  });
}

}  // namespace truv
