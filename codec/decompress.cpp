// Decompressing a file: to a callback, to a bitmap, and for the load pipeline.

#include "codec/compression.h"
#include "codec/jpeg/decoder.h"
#include "codec/row_delivery.h"
#include "formats/format_table.h"
#include "formats/memory_file.h"
#include "kernel/bitmap.h"

namespace truv {
namespace {

// Set by TR_SetGrayFixedPalette for the whole process, and read by DitherFor when a decode starts.
bool g_gray_fixed_palette = false;

// ---- From the file to rows ----

struct Decompression {
  // Borrowed: the reader has to outlive the run.
  ByteReader* in = nullptr;
  CodecHeader header;
  jpeg::Decoder decoder;
  RowDelivery delivery;
};

// Feeds the decoder and never reads past the end of the scan. With the end at 5000, the position
// at 4800 and a buffer of 512, it returns 200 bytes; at or past the end it returns 0.
int ReadScanBytes(void* context, std::span<uint8_t> buffer) {
  const Decompression& run = *static_cast<Decompression*>(context);
  const int64_t wanted = std::clamp<int64_t>(run.header.scan_end - Position(*run.in), 0, buffer.size());
  const size_t count = ReadUpTo(*run.in, buffer.first(wanted));
  // The scan bytes of the own format are stored transformed, and are turned back in place. Only
  // the bytes just read may be touched.
  if (run.header.container == Container::kOwn) TransformBodyBytes(buffer.first(count));
  // A short read is no error in itself, only a failure of the file is.
  return run.in->file->failure == SUCCESS ? static_cast<int>(count) : ERR_READ;
}

// The image and its tiles, in MCUs.
struct Grid {
  // Tiles and image are counted in the same unit, so DecodeScan can step from one tile to the next
  // by plain addition.
  int columns, rows;
  int tile_columns, tile_rows;
};

Grid GridOf(const CodecHeader& header) {
  const jpeg::Frame& frame = header.frame;
  const auto mcus = [](int pixels, int mcu) { return static_cast<int>(DivideRoundingUp(pixels, mcu)); };
  // Sizes are rounded up, and a tile larger than the image is cut to it. With MCUs of 16 by 16, an
  // image of 100 by 60 in tiles of 64 by 64 has 7 columns and 4 rows, and its tiles have 4 of
  // each.
  return {jpeg::McusAcross(frame), mcus(frame.height, jpeg::McuHeight(frame)),
          mcus(std::min(header.tiles.width, frame.width), jpeg::McuWidth(frame)),
          mcus(std::min(header.tiles.height, frame.height), jpeg::McuHeight(frame))};
}

// Rows are delivered as the last tile across completes them, so the band is a tile high only if there are
// tiles side by side.
int BandRows(const Grid& grid) { return grid.tile_columns < grid.columns ? grid.tile_rows : 1; }

// Tiles that share a long stretch of bytes must not cost much time, so none gets more than it could need with
// every byte stuffed.
int BeginTile(Decompression& run, const Grid& grid, int tile) {
  // The first tile starts where the headers ended, so there is nothing to seek.
  if (tile > 0) {
    TRY(SeekTile(*run.in, run.header, tile));
    // Multiplied in 64 bits, as large tiles could overflow an int.
    const int64_t most = int64_t{2} * jpeg::kMaxMcuBytes * grid.tile_columns * grid.tile_rows;
    // ReadScanBytes stops at this end, which is how the limit takes effect.
    run.header.scan_end = std::min(run.header.scan_end, Position(*run.in) + most);
  }
  return jpeg::BeginScan(run.decoder, {ReadScanBytes, &run});
}

// Decodes one tile into the band, an MCU row at a time. The tiles of the bottom row may reach past
// the image; the rows below it are not decoded.
int DecodeTile(Decompression& run, const Grid& grid, int left, int top) {
  const jpeg::Frame& frame = run.header.frame;
  const int mcu_height = jpeg::McuHeight(frame);
  for (int row = top; row < std::min(top + grid.tile_rows, grid.rows); ++row) {
    // `top` is a multiple of the tile height, so this is the row within the tile: row 6 of tiles 4
    // high goes to band row 2. With a band of one row it is always 0.
    const int band_row = row % BandRows(grid);
    TRY(jpeg::DecodeMcus(run.decoder, band_row, left, grid.tile_columns));
    // Tiles further left only fill their part of the band. The tile that reaches the right edge
    // completes the row and delivers it.
    if (left + grid.tile_columns < grid.columns) continue;
    // The last MCU row may be cut: of 60 lines in MCUs of 16, the fourth delivers 12.
    TRY(DeliverMcuRow(run.delivery, run.decoder.band, band_row * mcu_height,
                      std::min(mcu_height, frame.height - row * mcu_height)));
  }
  return SUCCESS;
}

// Tiles are numbered from left to right and then downwards. The order matters, since the last tile
// across delivers what its neighbours left in the band.
int DecodeScan(Decompression& run, const Grid& grid) {
  int tile = 0;
  for (int top = 0; top < grid.rows; top += grid.tile_rows) {
    for (int left = 0; left < grid.columns; left += grid.tile_columns) {
      TRY(BeginTile(run, grid, tile++));
      TRY(DecodeTile(run, grid, left, top));
    }
  }
  return SUCCESS;
}

// Reads the headers and sets the decoder up; no row is delivered yet. `run` keeps a pointer to
// `in`.
int StartDecode(Decompression& run, ByteReader& in, Container container) {
  // The flag is set while rows are being delivered, so a callback that tries to decode another
  // file gets this error.
  if (g_codec_busy) return ERR_CODEC_BUSY;
  run.in = &in;
  run.header.container = container;
  const auto read = container == Container::kOwn    ? ReadOwnHeader
                    : container == Container::kJfif ? ReadJpegHeaders
                                                    : ReadTiffJpegHeader;
  TRY(read(in, run.header));
  // Has to come before GridOf, which divides by the MCU size that follows from the frame's
  // sampling.
  TRY(jpeg::CheckDecodableFrame(run.header.frame));
  return jpeg::StartDecoder(run.decoder, run.header.frame, BandRows(GridOf(run.header)));
}

int DecodeToCallback(Decompression& run, const RowRequest& request) {
  // Cleared again on every way out, errors included.
  const ScopedValue busy(g_codec_busy, true);
  TRY(StartDelivery(run.delivery, run.header.frame, run.header.half_height, request));
  const int result = DecodeScan(run, GridOf(run.header));
  // An error from the flush takes precedence over the result of the scan.
  TRY(FlushRows(run.delivery));  // also those before a fault in the data
  return result;
}

// How the rows for a `bpp` of 4 or 8 come by the fixed palette, unless they are greys.
std::optional<int> DitherFor(const jpeg::Frame& frame, int bpp) {
  // No value means no dithering: for rows of 16 or 24 bits, and for greys unless the switch asks
  // for the fixed palette.
  if (bpp > 8 || (frame.gray && !g_gray_fixed_palette)) return std::nullopt;
  // Colours at 8 bits get the ordered pattern; 4 bits, and greys on the fixed palette, get error
  // diffusion.
  return bpp == 8 && !frame.gray ? DITHER_ORDERED : DITHER_FLOYD_STEINBERG;
}

// ---- Describing the caller's bitmap ----

int DescribeColors(BitmapHandle& bitmap, bool fixed, bool gray) {
  const ScopedValue depth(bitmap.BitsPerPixel, 8);  // of the rows, whatever the caller's record says
  bitmap.ColorsUsed = ColorCount(8);
  TRY(fixed ? SetFixedPalette(bitmap) : SetPalette(bitmap, kGrayRamp.data()));
  // Cleared first, as the caller's record may still have the flag from an earlier picture.
  bitmap.Flags = (bitmap.Flags & ~BMF_GRAY_PALETTE) | (gray ? BMF_GRAY_PALETTE : 0);
  return SUCCESS;
}

// Colours that become indexes of the fixed palette are decoded for a 24-bit picture of the caller's size:
// the caller's record takes from the file only the palette and the row order.
int DescribeIndexes(BitmapHandle& bitmap, const CodecHeader& header) {
  bitmap.ViewPerspective = ViewOf(header);
  return DescribeColors(bitmap, true, false);
}

// Fills in what the callback may look up in the bitmap while rows arrive. Width and height stay
// the caller's, for they set the size of the output.
int DescribeRows(BitmapHandle& bitmap, const CodecHeader& header, const RowRequest& request, int bpp) {
  bitmap.OriginX = bitmap.OriginY = 0;
  bitmap.ViewPerspective = ViewOf(header);
  if (header.resolution) {
    bitmap.XResolution = header.resolution->x;
    bitmap.YResolution = header.resolution->y;
  }
  BITMAPINFOHEADER& info = bitmap.InfoHeader;
  // The right side is built in full before it is assigned, so the three old values are still there
  // to be read. All fields not named become 0.
  info = {.biSize = sizeof info,
          .biWidth = info.biWidth,
          .biHeight = info.biHeight,
          .biPlanes = 1,
          .biBitCount = static_cast<WORD>(request.bpp),
          .biClrImportant = info.biClrImportant};
  if (request.bpp != 8) return SUCCESS;
  // 8 bits tell a grey file from a colour one even on the fixed palette.
  const bool fixed = request.dither.has_value();
  // A grey file asked for at 4 bits on the fixed palette is therefore not marked as grey, while at
  // 8 bits it is.
  return DescribeColors(bitmap, fixed, header.frame.gray && (bpp == 8 || !fixed));
}

// ---- Into a bitmap ----

constexpr int kBitmapAlignment = 4;

// Passed as the user pointer of TR_DecompressFile by PlaceRows, and used up by one decode.
struct RowPlacer {
  BitmapRows rows;
  int bpp;  // of the rows that come
  RowConverter converter;
  // Rows come without a number, so they are counted here.
  int next_row = 0;
};

int WINAPI DecompressRowPlacer(BitmapHandle* bitmap, void* rows, int count, void* user) {
  RowPlacer& placer = *static_cast<RowPlacer*>(user);
  const uint8_t* row = static_cast<uint8_t*>(rows);
  // The step is the line size at the depth of the incoming rows, not of the bitmap. It fits
  // because PlaceRows asks for rows padded to kBitmapAlignment.
  for (; count > 0; --count, row += ComputeBytesPerLine(bitmap->Width, placer.bpp)) {
    const int y = placer.next_row++;
    // Without a converter the row is stored straight from the decoder's memory. With one it is
    // first converted into a blank row of the bitmap, which is then stored.
    if (placer.converter.convert) ConvertRow(placer.converter, row, BlankRow(placer.rows, y), bitmap->Width);
    TRY(placer.converter.convert ? StoreRow(placer.rows, y) : StoreRow(placer.rows, y, row));
  }
  return SUCCESS;
}

// Decodes into a bitmap that is already allocated, at its own depth.
int PlaceRows(const char* name, BitmapHandle& bitmap) {
  const int bpp = bitmap.BitsPerPixel;
  // The decoder has no 16-bit rows: they come with 24 bits, and the converter brings them down to
  // 16.
  RowPlacer placer = {BitmapRows(bitmap), bpp == 16 ? 24 : bpp};
  TRY(placer.rows.status);
  if (placer.bpp != bpp) placer.converter = MakeRowConverter({placer.bpp, bitmap.Order}, {bpp, bitmap.Order});
  TRY(TR_DecompressFile(name, &bitmap, DecompressRowPlacer, bpp, &placer, kBitmapAlignment));
  // DescribeRows has put the depth of the rows here, 24 for a 16-bit bitmap, so the true one is
  // restored.
  bitmap.InfoHeader.biBitCount = static_cast<WORD>(bpp);
  return SUCCESS;
}

// A failure frees the bitmap.
int DecompressInto(const char* name, BitmapHandle& bitmap) {
  const int result = PlaceRows(name, bitmap);
  if (result != SUCCESS) TR_FreeBitmap(&bitmap);
  return result;
}

// `order` comes by value, so a caller may pass the bitmap's own Order and have it outlast
// TR_InitBitmap.
int MakeBitmapFor(BitmapHandle& bitmap, const FileInfoRecord& info, int bpp, int order, int storage) {
  TRY(TR_InitBitmap(&bitmap, info.Width, info.Height, bpp));
  bitmap.Order = order;
  return TR_AllocateBitmap(&bitmap, storage);
}

// ---- Into the load pipeline ----

int WINAPI PassToSink(BitmapHandle*, void* rows, int count, void* sink) {
  return DeliverRows(*static_cast<RowSink*>(sink), static_cast<uint8_t*>(rows), count);
}

// Tells the sink what is going to come. Only 8 and 24 bits occur, and a grey file gives 8 whatever
// was asked for. A file coded at half height counts double: 240 coded rows make a picture of 480.
ImageDescription DescribeImage(const CodecHeader& header, const LoadRequest& request) {
  const Container container = header.container;
  const bool tiff = container == Container::kTiff;
  // A callback can tell whether rows were converted, since they then come one by one.
  const bool as_wanted = !request.callback && request.order != ORDER_ANY;
  return {.format = tiff                            ? FMT_TIFF_JPEG
                    : container == Container::kJfif ? FMT_JFIF
                                                    : FMT_CMP,
          .width = header.frame.width,
          .height = header.half_height ? 2 * header.frame.height : header.frame.height,
          .bpp = header.frame.gray || request.bpp == 8 ? 8 : 24,
          .view = ViewOf(header),
          .order = as_wanted ? request.order
                   : tiff    ? ORDER_RGB
                             : ORDER_BGR,
          .resolution = header.resolution};
}

}  // namespace

// The way in for the load pipeline: finds the container, reads the headers, announces the image to
// the sink and sends it the rows. The sink must know size, depth and palette before the first row
// arrives.
int ReadCodecFile(ByteReader& in, RowSink& sink) {
  Container container;
  TRY(ProbeCompressedFile(in, container));
  Record<Decompression> run;
  TRY(run.Allocate());
  TRY(StartDecode(*run, in, container));

  ImageDescription image = DescribeImage(run->header, sink.request);
  // Uses the depth that the image will have, not the one requested, so a grey file counts as 8
  // bits here.
  const std::optional<int> dither = DitherFor(run->header.frame, image.bpp);
  if (dither) {
    image.colors = FixedColors(8);
    image.color_count = ColorCount(8);
  }
  if (image.bpp == 8 && (sink.request.bpp == 0 || sink.request.bpp == 8)) {
    // The choice of palette has been made above and the rows come in their final depth, so the
    // request must no longer ask for it when BeginRows sees it.
    sink.request.flags &= ~LOAD_FIXED_PALETTE;
  }
  TRY(BeginRows(sink, image));
  return DecodeToCallback(*run, {PassToSink, nullptr, &sink, image.width, image.height, image.bpp,
                                 image.order, kBitmapAlignment, dither, RowsInPlace(sink)});
}

int DecompressBitmap(const char* file, BitmapHandle* bitmap, int bpp, int storage) {
  // Checked before the old image is freed, so a wrong depth leaves the bitmap as it was. A file
  // that cannot be read does not: by then the old image is gone.
  if (bpp != 8 && bpp != 16 && bpp != 24) return ERR_BAD_BPP;
  if (!bitmap) return ERR_NOT_ALLOCATED;
  if (IsAllocated(bitmap)) TR_FreeBitmap(bitmap);
  FileInfoRecord info;
  TRY(TR_FileInfo(file, &info));
  TRY(MakeBitmapFor(*bitmap, info, bpp, ORDER_BGR, storage));
  return DecompressInto(file, *bitmap);
}

}  // namespace truv

using namespace truv;

int WINAPI TR_SetCallbackLine(int count) {
  // On success the return value is the count itself.
  return count < 1 ? ERR_INVALID_PARAMETER : g_callback_lines = count;
}

int WINAPI TR_SetGrayFixedPalette(int fixed) {
  g_gray_fixed_palette = fixed != 0;
  return SUCCESS;
}

int WINAPI TR_DecompressFile(const char* file, BitmapHandle* bitmap, DecodeRowCallback callback, int bpp,
                             void* user, int align) {
  if (!bitmap) return ERR_NOT_ALLOCATED;
  // Zeroed because the file is looked at only for 8 bits; for other depths BitsPerPixel stays 0
  // and `to_indexes` false.
  FileInfoRecord info = {};
  if (bpp == 8) TRY(TR_FileInfo(file, &info));
  const bool to_indexes = info.BitsPerPixel == 24;  // where the caller's order does not count
  if (!to_indexes && bitmap->Order != ORDER_RGB && bitmap->Order != ORDER_BGR) return ERR_INVALID_PARAMETER;

  ByteReader in;
  Container container;
  TRY(OpenCompressedFile(in, file, container));
  if (bpp == 1 || !IsBitmapDepth(bpp)) return ERR_BAD_BPP;
  if (align < 0 || !callback || bitmap->Width < 1 || bitmap->Height < 1) return ERR_INVALID_PARAMETER;

  Record<Decompression> run;
  TRY(run.Allocate());
  TRY(StartDecode(*run, in, container));
  // Indexes of 4 bits are delivered one to a byte, and 16-bit output as 24 bits. The dithering
  // still goes by the depth that the caller named.
  const RowRequest request = {callback,
                              bitmap,
                              user,
                              bitmap->Width,
                              bitmap->Height,
                              bpp == 4    ? 8
                              : bpp == 16 ? 24
                                          : bpp,
                              to_indexes ? ORDER_RGB : bitmap->Order,
                              align,
                              DitherFor(run->header.frame, bpp)};
  // Before the decode, since the callback gets this bitmap with the first rows and may need its
  // palette.
  TRY(to_indexes ? DescribeIndexes(*bitmap, run->header) : DescribeRows(*bitmap, run->header, request, bpp));
  const int result = DecodeToCallback(*run, request);
  // Rows that the callback had keep their palette, for the caller to free; without them it means nothing.
  if (result != SUCCESS && request.bpp == 8 && !IsAllocated(bitmap) && !run->delivery.handed_over) {
    DeletePalettes(*bitmap);
  }
  return result;
}

int WINAPI TR_DecompressMemory(const void* data, BitmapHandle* bitmap, DecodeRowCallback callback, int bpp,
                               void* user, int align, LONG size) {
  // Makes the memory readable under kDummyName while this object lives, so the decode below runs
  // just as for a file. The data must stay in place until the call returns.
  VirtualFile file(data, size);
  TRY(file.status);
  return TR_DecompressFile(kDummyName, bitmap, callback, bpp, user, align);
}

int WINAPI TR_DecompressBitmap(const char* file, BitmapHandle* bitmap, int bpp) {
  return DecompressBitmap(file, bitmap, bpp, STORAGE_MEMORY);
}

// Keeps an allocated bitmap if size and depth fit the file, and otherwise replaces it. The new one
// has the same row order as the old.
int WINAPI TR_DecompressBitmapMemory(const void* data, BitmapHandle* bitmap, int bpp, LONG size) {
  if (!bitmap) return ERR_NOT_ALLOCATED;
  VirtualFile file(data, size);
  TRY(file.status);
  FileInfoRecord info;
  TRY(TR_FileInfo(kDummyName, &info));
  if (bpp != 8 && !IsDirectDepth(bpp)) return ERR_BAD_BPP;

  const bool fits =
      bitmap->Width == info.Width && bitmap->Height == info.Height && bitmap->BitsPerPixel == bpp;
  if (IsAllocated(bitmap) && !fits) TR_FreeBitmap(bitmap);
  if (!IsAllocated(bitmap)) TRY(MakeBitmapFor(*bitmap, info, bpp, bitmap->Order, STORAGE_AUTO));
  TR_AccessBitmap(bitmap);
  // The pixels must be either in reach or on disk before rows can be stored.
  if (!(bitmap->Flags & (BMF_ACCESSED | BMF_DISK))) {
    TR_FreeBitmap(bitmap);
    return ERR_NO_MEMORY;
  }
  TRY(DecompressInto(kDummyName, *bitmap));
  // Only now, because DescribeRows sets the origin to 0 during the decode. The rectangle's edges
  // are inclusive: a picture of 640 by 480 gets 639 and 479.
  bitmap->OriginX = bitmap->DisplayRect.left;
  bitmap->DisplayRect.top = bitmap->Height - 1;
  bitmap->DisplayRect.right = bitmap->Width - 1;
  return SUCCESS;
}
