// PNG, by way of libpng's plain row interface. libpng reaches memory and files only through the hooks here,
// and reports an error by a long jump, which never gets further than Attempt.

#include <png.h>

#include <csetjmp>
#include <ctime>

#include "formats/format_table.h"

namespace truv {
namespace {

constexpr std::string_view kSignature = "\x89PNG\r\n\x1A\n";

// Deflate spends at least two bits on a match, which is at most 258 bytes long.
constexpr int64_t kMaxDeflateRatio = 1032;

// ---- Living with libpng ----

struct Png {
  png_structp state = nullptr;
  png_infop info = nullptr;
  int failure;  // what an error in libpng is reported as
};

Png& OwnerOf(png_structp state) { return *static_cast<Png*>(png_get_error_ptr(state)); }

png_voidp AllocPngMemory(png_structp, png_alloc_size_t size) {
  return size <= kMaxBytes ? AllocMemory(static_cast<int64_t>(size)) : nullptr;
}

void FreePngMemory(png_structp, png_voidp block) { FreeMemory(block); }

void IgnorePngWarning(png_structp, png_const_charp) {}

void RaisePngError(png_structp state, png_const_charp message) {
  // Only the text tells a stream that stops before the last row from a damaged one.
  if (std::string_view(message) == "Not enough image data") OwnerOf(state).failure = ERR_READ;
  png_longjmp(state, 1);
}

void ReadPngData(png_structp state, png_bytep data, size_t length) {
  ByteReader& in = *static_cast<ByteReader*>(png_get_io_ptr(state));
  if (ReadBytes(in, {data, length}) != SUCCESS) {
    OwnerOf(state).failure = ERR_READ;
    png_longjmp(state, 1);
  }
  // If libpng asked for more image data than the file has left, the rows in that rest would be lost.
  png_set_compression_buffer_size(state, std::clamp<int64_t>(Remaining(in), 1, PNG_IDAT_READ_SIZE));
}

void WritePngData(png_structp state, png_bytep data, size_t length) {
  ByteWriter& out = *static_cast<ByteWriter*>(png_get_io_ptr(state));
  if (WriteBytes(out, {data, length}) != SUCCESS) png_longjmp(state, 1);
}

void SkipPngFlush(png_structp) {}

// `create` makes libpng's structure for reading or for writing.
int Start(Png& png, decltype(png_create_read_struct_2)& create) {
  png.state = create(PNG_LIBPNG_VER_STRING, &png, RaisePngError, IgnorePngWarning, nullptr, AllocPngMemory,
                     FreePngMemory);
  png.info = png_create_info_struct(png.state);
  png_set_user_limits(png.state, PNG_UINT_31_MAX, PNG_UINT_31_MAX);
  return png.info ? SUCCESS : ERR_PNG_MEMORY;
}

// Runs calls of libpng that may fail. The jump leaves `calls`, so it must hold nothing with a destructor.
template <class Calls>
int Attempt(Png& png, Calls calls) {
  if (setjmp(png_jmpbuf(png.state))) return png.failure;
  calls();
  return SUCCESS;
}

// ---- Reading ----

// The depth at which a file is delivered; 0 for a colour type that does not exist.
int DeliveredDepth(int color_type, int bit_depth) {
  switch (color_type) {
    case PNG_COLOR_TYPE_GRAY:
    case PNG_COLOR_TYPE_PALETTE: return bit_depth == 2 || bit_depth == 16 ? 8 : bit_depth;
    case PNG_COLOR_TYPE_RGB: return 24;
    case PNG_COLOR_TYPE_GRAY_ALPHA:
    case PNG_COLOR_TYPE_RGB_ALPHA: return 32;
    default: return 0;
  }
}

// Reads up to the image data, passing over every ancillary chunk unparsed.
void ReadChunks(const Png& png, ByteReader& in) {
  constexpr int kAllButTransparency = -1;
  constexpr png_byte kTransparency[] = "tRNS";
  png_set_read_fn(png.state, &in, ReadPngData);
  png_set_keep_unknown_chunks(png.state, PNG_HANDLE_CHUNK_NEVER, nullptr, kAllButTransparency);
  png_set_keep_unknown_chunks(png.state, PNG_HANDLE_CHUNK_NEVER, kTransparency, 1);
  png_read_info(png.state, png.info);
}

// Has libpng turn the file's samples into pixels of DeliveredDepth.
void ChooseTransforms(const Png& png) {
  const int color_type = png_get_color_type(png.state, png.info);
  const int bit_depth = png_get_bit_depth(png.state, png.info);
  if (bit_depth == 16) png_set_strip_16(png.state);
  if (bit_depth == 2 && color_type == PNG_COLOR_TYPE_GRAY) png_set_expand_gray_1_2_4_to_8(png.state);
  if (bit_depth == 2 && color_type == PNG_COLOR_TYPE_PALETTE) png_set_packing(png.state);
  if (color_type == PNG_COLOR_TYPE_GRAY_ALPHA) png_set_gray_to_rgb(png.state);
  png_set_interlace_handling(png.state);
  png_read_update_info(png.state, png.info);
}

ImageDescription Describe(const Png& png, const FileInfoRecord& info) {
  ImageDescription image = {
      .format = FMT_PNG, .width = info.Width, .height = info.Height, .bpp = info.BitsPerPixel};
  png_colorp palette = nullptr;
  png_get_PLTE(png.state, png.info, &palette, &image.color_count);
  for (int i = 0; i < image.color_count; ++i) {
    image.colors[i] = ToQuad({palette[i].red, palette[i].green, palette[i].blue});
  }
  return image;
}

int ReadNextRow(Png& png, RowSink& sink) {
  TRY(Attempt(png, [&] { png_read_row(png.state, sink.row.data(), nullptr); }));
  return DeliverRow(sink);
}

// The first six passes of Adam7 make up the even rows and the last one the odd rows, so only half of the
// image has to be held. libpng leaves alone a row that is not in the current pass.
int ReadInterlacedRows(Png& png, RowSink& sink) {
  const int height = sink.image.height;
  Buffer<> even_rows;
  TRY(even_rows.Allocate(DivideRoundingUp(height, 2) * sink.row.size()));
  const auto held = [&](int y) { return &even_rows[y / 2 * sink.row.size()]; };
  TRY(Attempt(png, [&] {
    for (int pass = 1; pass < PNG_INTERLACE_ADAM7_PASSES; ++pass) {
      for (int y = 0; y < height; ++y) png_read_row(png.state, held(y), nullptr);
    }
  }));
  for (int y = 0; y < height; ++y) {
    if (y % 2 == 0) std::copy_n(held(y), sink.row.size(), sink.row.begin());
    TRY(ReadNextRow(png, sink));
  }
  return SUCCESS;
}

// ---- Writing ----

void WriteLeadingChunks(const Png& png, ByteWriter& out, const RowSource& source) {
  const BitmapHandle& image = source.description;
  const bool indexed = image.BitsPerPixel <= 8;
  png_set_write_fn(png.state, &out, WritePngData, SkipPngFlush);
  png_set_IHDR(png.state, png.info, image.Width, image.Height, indexed ? image.BitsPerPixel : 8,
               indexed ? PNG_COLOR_TYPE_PALETTE : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_BASE, PNG_FILTER_TYPE_BASE);
  if (indexed) {
    png_color palette[PNG_MAX_PALETTE_LENGTH];
    std::ranges::transform(ColorsOf(source), palette, [](RGBQUAD color) {
      return png_color{color.rgbRed, color.rgbGreen, color.rgbBlue};
    });
    png_set_PLTE(png.state, png.info, palette, image.ColorsUsed);
  }
  png_write_info(png.state, png.info);
}

void WriteTrailingChunks(const Png& png) {
  png_time now;
  png_convert_from_time_t(&now, std::time(nullptr));
  png_set_tIME(png.state, png.info, &now);
  png_write_end(png.state, png.info);
}

}  // namespace

int GetPngFileInfo(ByteReader& in, FileInfoRecord& info) {
  if (!ReadMagic(in, kSignature)) return ERR_UNKNOWN_FORMAT;
  Skip(in, 8);  // the length and name of the header chunk
  const uint32_t width = ReadBig32(in), height = ReadBig32(in);
  const int bit_depth = ReadByte(in), color_type = ReadByte(in), compression = ReadByte(in);
  TRY(Skip(in, 6));  // filter, interlace and checksum

  const int bpp = DeliveredDepth(color_type, bit_depth);
  if (bpp == 0 || compression != PNG_COMPRESSION_TYPE_BASE || std::max(width, height) > PNG_UINT_31_MAX) {
    return ERR_UNKNOWN_FORMAT;
  }
  SetImageInfo(info, FMT_PNG, static_cast<int>(width), static_cast<int>(height), bpp);
  SetCompressionName(info, "ZIPLIB");
  info.Order = ORDER_RGB;
  return SUCCESS;
}

int ReadPngFile(ByteReader& in, RowSink& sink) {
  FileInfoRecord info;
  TRY(GetPngFileInfo(in, info));
  if (!IsBitmapDepth(info.BitsPerPixel)) return ERR_BAD_BPP;
  Rewind(in);

  Png png = {.failure = ERR_UNKNOWN_FORMAT};
  const ScopeExit destroy([&] { png_destroy_read_struct(&png.state, &png.info, nullptr); });
  TRY(Start(png, png_create_read_struct_2));
  TRY(Attempt(png, [&] { ReadChunks(png, in); }));
  // libpng would clear buffers for a row of any length, even one that the file is too short to hold.
  if (png_get_rowbytes(png.state, png.info) > uint64_t(Remaining(in) * kMaxDeflateRatio)) return ERR_READ;

  TRY(BeginRows(sink, Describe(png, info)));
  TRY(Attempt(png, [&] { ChooseTransforms(png); }));
  if (png_get_rowbytes(png.state, png.info) != sink.row.size()) return ERR_UNKNOWN_FORMAT;
  if (png_get_interlace_type(png.state, png.info) != PNG_INTERLACE_NONE) return ReadInterlacedRows(png, sink);
  for (int y = 0; y < info.Height; ++y) TRY(ReadNextRow(png, sink));
  return SUCCESS;
}

int SavePngFile(const SaveRequest& request) {
  RowSource source;
  TRY(BeginSaveRows(source, request, {.depths = {1, 4, 8, 24}, .max_size = INT32_MAX}));
  Png png = {.failure = ERR_WRITE};
  const ScopeExit destroy([&] { png_destroy_write_struct(&png.state, &png.info); });
  TRY(Start(png, png_create_write_struct_2));

  ByteWriter out;
  TRY(Create(out, request.name));
  TRY(Attempt(png, [&] { WriteLeadingChunks(png, out, source); }));
  TRY(EncodeRows(source, VIEW_TOP_DOWN, [&](std::span<uint8_t> row) {
    return Attempt(png, [&] { png_write_row(png.state, row.data()); });
  }));
  TRY(Attempt(png, [&] { WriteTrailingChunks(png); }));
  return Finish(out);
}

}  // namespace truv
