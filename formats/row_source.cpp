/*
 * Supplies a writer with the rows of a picture in the depth, order and colours that its format
 * takes. BeginSaveRows has to come first: it checks the request against the target, fills in
 * `description` and chooses between dithering, conversion and a plain copy. GetSaveRow then
 * follows that choice for one line, taking the pixels through FetchStoredRow from the callback or
 * the bitmap. EncodeRows calls it row by row, also for WritePlainRows, and ViewSaveRow goes round
 * it where a stored row will do as it is.
 */
#include "formats/row_source.h"

#include "kernel/bitmap.h"

namespace truv {
namespace {

// Without the whole image at hand no palette can be optimised, so fewer colours mean the fixed ones.
bool UsesFixedPalette(const SaveRequest& request) {
  const UINT choice = request.flags & (SVF_FIXED_PALETTE | SVF_OPTIMIZED_PALETTE);
  // Both flags at once, or neither, also mean the fixed palette.
  return choice != SVF_OPTIMIZED_PALETTE || request.bitmap->BitsPerPixel > request.bpp;
}

// Also gives the description its colours.
int PlanConversion(RowSource& source, bool gray) {
  const BitmapHandle& bitmap = *source.request.bitmap;
  BitmapHandle& description = source.description;
  const int bpp = description.BitsPerPixel;
  const bool fixed = bpp <= 8 && !gray && UsesFixedPalette(source.request);

  const PixelFormat from = FormatOf(bitmap);
  const PixelFormat to = {gray ? kGrayDepth : bpp, description.Order,
                          gray    ? kGrayRamp
                          : fixed ? FixedColors(bpp)
                                  : from.colors};
  std::copy_n(to.colors.begin(), description.ColorsUsed, description.ColorTable);
  description.Flags |= gray ? BMF_GRAY_PALETTE : fixed ? BMF_FIXED_PALETTE : 0;

  // A bitmap that already has the fixed colours and loses no depth needs no dithering; it is
  // converted below if its depth differs, or else copied.
  if (fixed && (bpp < from.bpp || !(bitmap.Flags & BMF_FIXED_PALETTE))) {
    return StartDither(source.dither, DitherSourceOf(bitmap), bitmap.Width, bitmap.DitherMethod, {bpp});
  }
  if (to.bpp != from.bpp || (bpp > 8 && to.order != from.order)) {
    source.converter = MakeRowConverter(from, to);
  }
  return SUCCESS;
}

int FetchStoredRow(RowSource& source, int row, const uint8_t*& pixels) {
  const SaveRequest& request = source.request;
  if (request.callback) {
    pixels = source.input.data();
    return request.callback(request.bitmap, source.input.data(), row, 1, request.user);
  }
  pixels = FetchRow(*source.stored, row);
  return source.stored->status;
}

}  // namespace

bool WantsAppend(const SaveRequest& request) {
  return (request.flags & SVF_APPEND_PAGE) || g_file_options.PageNumber >= 2;
}

int BeginSaveRows(RowSource& source, const SaveRequest& request, const SaveTarget& target) {
  if (!request.bitmap || (!request.callback && !IsAllocated(request.bitmap))) return ERR_NOT_ALLOCATED;
  BitmapHandle& bitmap = *request.bitmap;
  if (std::ranges::count(target.depths, request.bpp) == 0 || !IsBitmapDepth(bitmap.BitsPerPixel)) {
    return ERR_BAD_BPP;
  }
  const auto [least, most] = std::minmax(bitmap.Width, bitmap.Height);
  if (least < 1 || most > target.max_size) return ERR_BAD_SIZE;

  source.request = request;
  TRY(DescribeAtDepth(source.description, bitmap, request.bpp));
  source.description.Order = request.bpp > 8 ? target.order : ORDER_RGB;
  TRY(source.output.Allocate(source.description.BytesPerLine));
  source.row = std::span(source.output).first(PackedRowBytes(bitmap.Width, request.bpp));

  RefreshColorTable(bitmap);
  TRY(PlanConversion(source, target.gray && request.bpp == 8));
  // A bitmap whose entry 0 is black and entry 1 white, saved to a format that wants kLight, has
  // its bits inverted. kAsInBitmap equals neither side and changes nothing. The test needs the
  // colours that PlanConversion has just filled in.
  if (request.bpp == 1 && target.zero_bits == (ZeroIsDarker(source) ? ZeroBits::kLight : ZeroBits::kDark)) {
    InvertSaveRows(source);
  }
  if (request.callback) {
    // The callback fills as many bytes as the record says a row has, whether or not it tells the truth.
    const int64_t line = ComputeBytesPerLine(bitmap.Width, bitmap.BitsPerPixel);
    return source.input.Allocate(std::max<int64_t>(line, bitmap.BytesPerLine));
  }
  return source.stored.emplace(bitmap).status;
}

bool ZeroIsDarker(const RowSource& source) {
  const int zero = GrayLevel(ToRgb(ColorsOf(source)[0])), one = GrayLevel(ToRgb(ColorsOf(source)[1]));
  // Two equal greys are compared with the middle instead: with both at 40, the 0 bits count as
  // dark.
  return zero != one ? zero < one : zero < 128;
}

void InvertSaveRows(RowSource& source) {
  // This toggles, so a second call undoes the first.
  source.invert = !source.invert;
  std::swap(source.description.ColorTable[0], source.description.ColorTable[1]);
}

int GetSaveRow(RowSource& source, int y) {
  const BitmapHandle& description = source.description;
  const std::span<uint8_t> row = source.row;
  const uint8_t* pixels = nullptr;
  TRY(FetchStoredRow(source, StoredRow(description, y), pixels));

  if (source.dither.dither) {
    DitherRow(source.dither, pixels, row.data());
  } else if (source.converter.convert) {
    ConvertRow(source.converter, pixels, row.data(), description.Width);
  } else {
    std::copy_n(pixels, row.size(), row.begin());
  }
  // Ten 1-bit pixels leave -10 & 7 = 6 bits over in the last byte, and the mask 0xC0 keeps the 2
  // that belong to the row. A row of whole bytes gives 0 and keeps its last byte entire.
  const int spare_bits = -int64_t{description.Width} * description.BitsPerPixel & 7;
  row.back() &= 0xFF << spare_bits;
  if (source.invert) InvertBytes(row.data(), row.size());
  return SUCCESS;
}

int ViewSaveRow(RowSource& source, int y, const uint8_t*& row) {
  // Below 8 bits a row goes through GetSaveRow even if nothing converts it, because the spare bits
  // of its last byte are dealt with there.
  const bool as_stored = !source.dither.dither && !source.converter.convert && !source.invert &&
                         source.description.BitsPerPixel % 8 == 0;
  if (!as_stored) {
    row = source.row.data();
    return GetSaveRow(source, y);
  }
  return FetchStoredRow(source, StoredRow(source.description, y), row);
}

int WritePlainRows(ByteWriter& out, RowSource& source, int view, int alignment) {
  return EncodeRows(source, view, [&](std::span<uint8_t> row) {
    // Reaches past `row` into the same buffer, where the zeros for the padding lie.
    return WriteBytes(out, std::span(source.output).first(RoundUp(row.size(), alignment)));
  });
}

}  // namespace truv
