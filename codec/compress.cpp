// Compressing a bitmap into a file, and stamps.

#include "codec/compression.h"
#include "formats/format_table.h"
#include "kernel/bitmap.h"

namespace truv {
namespace {

// Joins the two writers: the user pointer is the file's ByteWriter, and the result of the write
// becomes the status of the BlockWriter, which stops at a failure.
int WINAPI WriteCompressedBlock(BitmapHandle*, void* block, UINT count, void* writer) {
  return WriteBytes(*static_cast<ByteWriter*>(writer), {static_cast<uint8_t*>(block), count});
}

int CompressBitmap(BitmapHandle* bitmap, const char* file, int type, int quality, const Stamp* stamp) {
  if (!IsAllocated(bitmap)) return ERR_NOT_ALLOCATED;
  // The encoder gets either 8-bit gray or 24-bit colour. A 1-bit picture always goes as gray; one
  // with up to 8 bits does so only if its palette is flagged as gray, and is widened to 24 bits
  // otherwise.
  const bool gray =
      bitmap->BitsPerPixel == 1 || (bitmap->BitsPerPixel <= 8 && (bitmap->Flags & BMF_GRAY_PALETTE));
  return WriteCodecFile({.name = file, .bitmap = bitmap, .bpp = gray ? 8 : 24, .quality = quality}, type,
                        stamp);
}

// ---- Stamps ----

int ReduceStampColors(ScratchBitmap& stamp, bool dither) {
  // Dithering is done at any depth. Without it a picture of 8 bits or fewer keeps its palette, and
  // only deeper ones get a new palette of up to 256 colours.
  if (dither) return TR_DitherBitmap(&stamp.bitmap, DITHER_BURKES, 8);
  if (stamp.bitmap.BitsPerPixel <= 8) return SUCCESS;
  ScratchBitmap optimized;
  TRY(TR_OptimizeBitmap(&stamp.bitmap, &optimized.bitmap, DITHER_NEAREST, ColorCount(8)));
  ReplaceBitmap(stamp.bitmap, optimized);
  return SUCCESS;
}

int MakeStamp(BitmapHandle& source, bool dither, Stamp& stamp) {
  const auto [width, height, bpp] = stamp.shape;
  ScratchBitmap reduced;
  // The picture is resized at the source's own depth, and its colours are reduced only afterwards,
  // at the small size.
  TRY(InitBitmapLike(reduced.bitmap, source, width, height, source.BitsPerPixel));
  // Stamp rows are stored from the top.
  reduced.bitmap.ViewPerspective = VIEW_TOP_DOWN;
  TRY(TR_ResizeBitmap(&source, &reduced.bitmap));
  if (bpp == 8) TRY(ReduceStampColors(reduced, dither));

  TRY(stamp.bytes.Allocate(StampBytes(stamp.shape)));
  uint8_t* next = stamp.bytes.data();
  // Taken after the reduction, which may have changed both depth and palette.
  const PixelFormat format = FormatOf(reduced.bitmap);
  if (bpp == 8) {
    for (size_t i = 0; i < format.colors.size(); ++i) {
      PutColor<24, ORDER_RGB>(next, i, ToRgb(format.colors[i]));
    }
    // The pixels start after the full 768 palette bytes, even if the picture has fewer than 256
    // colours.
    next += kStampPaletteBytes;
  }
  // The target palette is the one just written, so the indices in the rows refer to it.
  const RowConverter converter = MakeRowConverter(format, {bpp, ORDER_BGR, format.colors});
  return VisitRows(reduced.bitmap, kNoProgress, [&](const uint8_t* row, int y) {
    ConvertRow(converter, row, next + y * PackedRowBytes(stamp.shape.width, stamp.shape.bpp),
               stamp.shape.width);
  });
}

int ReadStamp(ByteReader& in, StampShape shape, BitmapHandle& bitmap) {
  TRY(TR_InitBitmap(&bitmap, shape.width, shape.height, shape.bpp));
  bitmap.ViewPerspective = VIEW_TOP_DOWN;
  bitmap.Order = ORDER_BGR;
  if (shape.bpp == 8) {
    Palette colors;
    TRY(ReadColors(in, colors, ORDER_RGB));
    TRY(SetPalette(bitmap, colors.data()));
    RefreshColorTable(bitmap);
  }
  TRY(TR_AllocateBitmap(&bitmap, STORAGE_AUTO));
  const size_t row_bytes = PackedRowBytes(shape.width, shape.bpp);
  TRY(EditRows(bitmap, kNoProgress, [&](uint8_t* row, int) { ReadBytes(in, {row, row_bytes}); }));
  // The row callback returns nothing, so a read that failed in the loop is reported from the
  // reader's status.
  return in.status;
}

}  // namespace

// The position in the table is the CMP_ type, so the order matters: FMT_TIFF_JPEG_2X2 is at 4 and
// gives type 4. ContainerOf relies on the same numbering, with odd types for JFIF. The alias is
// looked up as FMT_CMP.
std::optional<int> CompressTypeOf(int format) {
  constexpr int kFormatOfType[] = {FMT_CMP,           FMT_JFIF,     FMT_TIFF_JPEG,    FMT_JFIF_2X2,
                                   FMT_TIFF_JPEG_2X2, FMT_JFIF_2X1, FMT_TIFF_JPEG_2X1};
  const int* found = std::ranges::find(kFormatOfType, format == FMT_CMP_ALIAS ? FMT_CMP : format);
  if (found == std::end(kFormatOfType)) return std::nullopt;
  return static_cast<int>(found - kFormatOfType);
}

int WriteCodecFile(const SaveRequest& request, int type, const Stamp* stamp) {
  RowSource source;
  const int order = request.bitmap->Order == ORDER_BGR ? ORDER_BGR : ORDER_RGB;  // the encoder takes either
  TRY(BeginSaveRows(source, request,
                    {.depths = {8, 24}, .max_size = jpeg::kMaxSide, .order = order, .gray = true}));
  if (type != CMP_OWN && request.quality < 2) return ERR_BAD_QUALITY;
  Record<Compression> run;
  TRY(run.Allocate());
  TRY(PlanCompression(*run, source.description, type, request.quality));
  // The plan took this from the source's view, but the loop below asks for the rows from the top,
  // whatever that view is.
  run->header.top_first = true;
  // Tested before the file is created, so a stamp that does not fit leaves no file behind.
  if (stamp && run->header.container == Container::kJfif && !FitsJfif(stamp->shape)) return ERR_BAD_SIZE;

  ByteWriter out;
  TRY(Create(out, request.name));
  // The run keeps pointers to this block and to the file writer, so it must not be used beyond
  // this function.
  uint8_t block[kSmallBlockSize];
  run->out = {nullptr, WriteCompressedBlock, &out, block};
  TRY(StartCompression(*run, stamp));
  for (int y = 0; y < source.description.Height; ++y) {
    const uint8_t* row = nullptr;
    TRY(ViewSaveRow(source, y, row));
    TRY(CompressRow(*run, row));
  }
  TRY(EndCompression(*run));
  // Only a TIFF has such a field. The last row has flushed the block by now, so going back
  // overwrites four bytes that are already written.
  if (const std::optional<LateField> field = TileByteCount(*run)) {
    Seek(out, field->position);
    WriteLittle32(out, field->value);
  }
  return Finish(out);
}

// The format has to be one that CompressTypeOf knows, since its result is used without a test.
int SaveCodecFile(const SaveRequest& request) {
  return WriteCodecFile(request, *CompressTypeOf(request.format), nullptr);
}

}  // namespace truv

using namespace truv;

int WINAPI TR_CompressBitmap(BitmapHandle* bitmap, const char* file, int type, int quality, int) {
  return CompressBitmap(bitmap, file, type, quality, nullptr);
}

int WINAPI TR_CompressBitmapWithStamp(BitmapHandle* bitmap, const char* file, int type, int quality,
                                      int stamp_width, int stamp_height, int stamp_bpp, int dither) {
  constexpr int kMinWidth = 4;
  // Both sides are limited to 255, the most that a byte holds.
  if (stamp_width < kMinWidth || stamp_height < 1 || std::max(stamp_width, stamp_height) > UINT8_MAX) {
    return ERR_BAD_SIZE;
  }
  if (stamp_bpp != 8 && stamp_bpp != 24) return ERR_INVALID_PARAMETER;
  // CompressBitmap tests this too, but MakeStamp reads the bitmap first.
  if (!IsAllocated(bitmap)) return ERR_NOT_ALLOCATED;
  Stamp stamp = {{stamp_width, stamp_height, stamp_bpp}};
  // Only the value 1 asks for dithering; any other takes the nearest colours.
  TRY(MakeStamp(*bitmap, dither == 1, stamp));
  return CompressBitmap(bitmap, file, type, quality, &stamp);
}

int WINAPI TR_GetCompressFileStamp(const char* file, BitmapHandle* bitmap) {
  if (!bitmap) return ERR_NOT_ALLOCATED;
  ByteReader in;
  Container container;
  TRY(OpenCompressedFile(in, file, container));
  if (container == Container::kTiff) return ERR_NO_STAMP;
  StampShape shape;
  TRY(container == Container::kOwn ? FindOwnStamp(in, shape) : FindJfifStamp(in, shape));
  // A stamp without area counts as success, and the caller's bitmap is left untouched.
  if (shape.width == 0 || shape.height == 0) return SUCCESS;

  // Built apart, so the caller's bitmap is replaced only once the whole stamp has been read and is
  // accessible in memory or on disk.
  ScratchBitmap stamp;
  TRY(ReadStamp(in, shape, stamp.bitmap));
  TR_AccessBitmap(&stamp.bitmap);
  if (!(stamp.bitmap.Flags & (BMF_ACCESSED | BMF_DISK))) return ERR_NO_MEMORY;
  *bitmap = stamp.Release();
  return SUCCESS;
}
