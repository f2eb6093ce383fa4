// From a file of another format to a compressed one, and back. No target is created before its source has
// been read to the end, so the two may be the same file.

#include "codec/compression.h"
#include "formats/format_table.h"
#include "kernel/bitmap.h"

namespace truv {
namespace {

// ---- Compressing: the rows stream through, and the result waits in memory ----

struct PendingFile {
  // Its length is the room there is, often more than `size`, the part in use.
  Buffer<> bytes;
  size_t size = 0;
};

// Returns `count` more bytes to fill, or null.
uint8_t* Extend(PendingFile& file, size_t count) {
  // Summed in 64 bits, so that the addition does not wrap where size_t has 32.
  const int64_t size = int64_t{0} + file.size + count;
  // Grows to half as much again as is needed, so that row after row does not mean resize after
  // resize: 1000 bytes wanted give room for 1500.
  if (size > std::ssize(file.bytes) && file.bytes.Resize(size + size / 2) != SUCCESS) return nullptr;
  // The new bytes begin at the old size. The pointer holds only until the next call, which may
  // move the buffer.
  return &file.bytes[std::exchange(file.size, static_cast<size_t>(size))];
}

// Writes `size` bytes and not the whole buffer. The file is left open, since only the caller's
// Commit puts it in place.
int WriteOut(File& file, const PendingFile& pending, const char* name) {
  TRY(Open(file, name, FileMode::kCreateWriteOnly));
  return WriteAll(file, pending.bytes.data(), static_cast<uint32_t>(pending.size));
}

// What the row callback needs from one call to the next. The loader passes it through as the user
// pointer.
struct FileCompression {
  int type = 0;
  int quality = 0;
  bool keeps_alpha = false;
  Compression run;
  RowConverter converter;
  Buffer<> row;
  uint8_t block[kSmallBlockSize];
  PendingFile compressed, alpha;
};

// Collects the codec's output. The bytes are copied out of `block`, which belongs to the job and
// serves for the whole run.
int WINAPI CompressFileOutputCallback(BitmapHandle*, void* block, UINT count, void* file) {
  uint8_t* room = Extend(*static_cast<PendingFile*>(file), count);
  if (!room) return ERR_NO_MEMORY;
  std::memcpy(room, block, count);
  return SUCCESS;
}

// Runs at the first rows and not before the load, because only then has the loader filled in the
// palette flag and the row order of the source. Greys are coded from 8-bit rows, everything else
// from 24-bit rows.
int StartFileCompression(FileCompression& job, const BitmapHandle& source) {
  const bool gray = source.Flags & BMF_GRAY_PALETTE;
  BitmapHandle rows;
  TRY(DescribeAtDepth(rows, source, gray ? 8 : 24));
  rows.Flags |= source.Flags & BMF_GRAY_PALETTE;
  // Any order but BGR counts as RGB; the converter below is given the same order, so the rows
  // match the plan.
  rows.Order = source.Order == ORDER_BGR ? ORDER_BGR : ORDER_RGB;
  TRY(PlanCompression(job.run, rows, job.type, job.quality));

  job.converter = MakeRowConverter(FormatOf(source), {gray ? kGrayDepth : 24, rows.Order});
  // This allocation also marks the job as started: CompressFileRowCallback tests the row buffer
  // and comes here only while it is null.
  TRY(job.row.Allocate(rows.BytesPerLine));
  job.run.out = {nullptr, CompressFileOutputCallback, &job.compressed, job.block};
  return StartCompression(job.run, nullptr);
}

// Takes every fourth byte of a 32-bit row, so pixel 2 gives row[11]. The result has `width` bytes
// to the row, without padding.
int KeepAlphaBytes(PendingFile& file, const uint8_t* row, int width) {
  uint8_t* alpha = Extend(file, width);
  if (!alpha) return ERR_NO_MEMORY;
  for (int x = 0; x < width; ++x) alpha[x] = row[4 * x + 3];
  return SUCCESS;
}

// Takes `count` rows that lie BytesPerLine apart. An error goes back to the loader as the
// callback's result.
int WINAPI CompressFileRowCallback(BitmapHandle* source, void* rows, int count, void* user) {
  FileCompression& job = *static_cast<FileCompression*>(user);
  if (!job.row.data()) TRY(StartFileCompression(job, *source));
  for (const uint8_t* row = static_cast<uint8_t*>(rows); count > 0; --count, row += source->BytesPerLine) {
    // Taken from the source row, as the converted row has no fourth channel.
    if (job.keeps_alpha) TRY(KeepAlphaBytes(job.alpha, row, source->Width));
    ConvertRow(job.converter, row, job.row.data(), source->Width);
    TRY(CompressRow(job.run, job.row.data()));
  }
  return SUCCESS;
}

// The target's name with the extension .ALF, unless it has that already.
int MakeAlphaName(std::string_view target, Buffer<char>& name) {
  constexpr std::string_view kExtension = ".ALF";
  // The last dot counts only if no path separator or drive colon follows it: "pic.jpg" becomes
  // "pic.ALF", but "a.b\pic" becomes "a.b\pic.ALF".
  const size_t last = target.find_last_of("./\\:");
  const size_t stem = last != target.npos && target[last] == '.' ? last : target.size();
  const auto upper = [](char c) { return c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c; };
  // The picture and its alpha would otherwise go to the same name. Case is ignored for the letters
  // a to z, so "pic.alf" is refused too.
  if (std::ranges::equal(std::span(target).subspan(stem), kExtension, {}, upper)) {
    return ERR_INVALID_PARAMETER;
  }
  // One more than the letters, for the terminating null: "pic.jpg" takes 3 + 4 + 1 = 8.
  TRY(name.Allocate(stem + kExtension.size() + 1));
  std::ranges::copy(kExtension, std::copy_n(target.begin(), stem, name.begin()));
  return SUCCESS;
}

using FileLoader = decltype(TR_LoadBMPFile);

// An interlaced GIF has its rows in picture order only when it is whole.
int WINAPI LoadWholeGif(const char* name, BitmapHandle* bitmap, LoadRowCallback callback, int, void* user) {
  // Has the signature of the other loaders, so that CompressFileToCodec can use it in their place.
  // The unnamed argument, the depth, is ignored. The whole picture lands in `bitmap`, which the
  // caller has to free.
  TRY(TR_LoadGIFBitmap(name, bitmap));
  BitmapRows rows(*bitmap);
  TRY(rows.status);
  // Hands the rows over one at a time, as a streaming loader would; a failing callback ends the
  // walk with its error.
  TRY(ForEachRow(bitmap->Height, kNoProgress,
                 [&](int y) { return callback(bitmap, FetchRow(rows, y), 1, user); }));
  // Checked once more, since fetching the rows may have changed it.
  return rows.status;
}

// The common path of the functions that take one file format. `load` drives it: it reads the
// source and calls CompressFileRowCallback, which starts the codec at the first rows and feeds it
// from then on. The output gathers in the job, and the target is opened only after the last row
// has been coded.
int CompressFileToCodec(FileLoader& load, const char* source, const char* target, int type, int quality,
                        bool alpha = false) {
  FileInfoRecord info;
  TRY(TR_FileInfo(source, &info));
  // Sources of 1 or 4 bits are turned away here; TR_CompressALL takes them by way of a bitmap.
  if (info.BitsPerPixel < 8) return ERR_NOT_SUPPORTED;
  if (!target) return ERR_CREATE;
  Record<FileCompression> job;
  TRY(job.Allocate());
  job->type = type;
  job->quality = quality;
  job->keeps_alpha = alpha && info.BitsPerPixel == 32;
  Buffer<char> alpha_name;
  // Made before the load, so that a name that cannot be used is refused before any work is done.
  if (job->keeps_alpha) TRY(MakeAlphaName(target, alpha_name));

  ScratchBitmap description = {{.Order = ORDER_ANY}};
  TRY(load(source, &description.bitmap, CompressFileRowCallback, info.BitsPerPixel, &*job));
  TRY(EndCompression(job->run));
  // A field whose value is known only when all is coded. It can still be filled in because the
  // output is in memory; memcpy is used as its position need not be aligned.
  if (const std::optional<LateField> field = TileByteCount(job->run)) {
    std::memcpy(&job->compressed.bytes[field->position], &field->value, sizeof field->value);
  }
  // Without alpha, `alpha_file` is never opened, and Commit gets it as it is.
  File alpha_file, file;
  if (job->keeps_alpha) TRY(WriteOut(alpha_file, job->alpha, alpha_name.data()));
  TRY(WriteOut(file, job->compressed, target));
  // Neither takes the place of a file that was there before both are whole.
  return Commit(alpha_file, file);
}

// ---- Decompressing: by way of a bitmap ----

struct TargetType {
  int code;
  int format;
  int bpp;
};

// The codes are the callers' numbers and have no system: 8 is a 24-bit TIFF, while 24 is a 24-bit
// BMP. Each code stands here once, so the order of the rows does not matter.
constexpr TargetType kTargetTypes[] = {
    {0, FMT_TGA, 8},          {1, FMT_TGA, 16},         {2, FMT_TGA, 24},         {3, FMT_TGA, 32},
    {130, FMT_TIFF, 1},       {7, FMT_TIFF, 8},         {16, FMT_TIFF, 16},       {8, FMT_TIFF, 24},
    {131, FMT_TIFF_LZW, 1},   {30, FMT_TIFF_LZW, 8},    {31, FMT_TIFF_LZW, 16},   {32, FMT_TIFF_LZW, 24},
    {140, FMT_TIFF_CCITT, 1}, {141, FMT_TIFF_G3_1D, 1}, {142, FMT_TIFF_G3_2D, 1}, {143, FMT_TIFF_G4, 1},
    {150, FMT_CALS, 1},       {151, FMT_MAC, 1},        {152, FMT_IMG, 1},        {153, FMT_MSP, 1},
    {160, FMT_WPG, 1},        {161, FMT_WPG, 4},        {162, FMT_WPG, 8},        {170, FMT_RAS, 1},
    {171, FMT_RAS, 4},        {172, FMT_RAS, 8},        {173, FMT_RAS, 24},       {174, FMT_RAS, 32},
    {180, FMT_PCT, 1},        {181, FMT_PCT, 4},        {182, FMT_PCT, 8},        {183, FMT_PCT, 24},
    {132, FMT_BMP, 1},        {4, FMT_BMP, 4},          {5, FMT_BMP, 8},          {24, FMT_BMP, 24},
    {133, FMT_BMP_OS2, 1},    {104, FMT_BMP_OS2, 4},    {108, FMT_BMP_OS2, 8},    {124, FMT_BMP_OS2, 24},
    {134, FMT_PCX, 1},        {135, FMT_PCX, 4},        {9, FMT_PCX, 8},          {11, FMT_PCX, 24},
    {10, FMT_GIF, 8},         {13, FMT_WMF, 1},         {14, FMT_WMF, 8},         {15, FMT_WMF, 24},
    {12, FMT_EPS, 8},         {190, FMT_BMP_OS2_2, 1},  {191, FMT_BMP_OS2_2, 4},  {192, FMT_BMP_OS2_2, 8},
    {193, FMT_BMP_OS2_2, 24},
};

// Null for a code that is not in the table.
const TargetType* FindTargetType(int code) {
  const TargetType* found = std::ranges::find(kTargetTypes, code, &TargetType::code);
  return found == std::end(kTargetTypes) ? nullptr : found;
}

// Fills `info`, and refuses a file that can be read but is not of a compressed format.
int IdentifyCompressed(const char* source, FileInfoRecord& info) {
  TRY(TR_FileInfo(source, &info));
  return CompressTypeOf(info.Format) ? SUCCESS : ERR_UNKNOWN_FORMAT;
}

// Greys come out as 24 bits too; the callers leave the reduction to the function that saves.
int DecompressInColor(const char* source, BitmapHandle& image) {
  FileInfoRecord info;
  TRY(IdentifyCompressed(source, info));
  return DecompressBitmap(source, &image, 24, STORAGE_AUTO);
}

// Colours are dithered to the fixed palette, and greys stay greys. No progress is reported.
int ReduceDepth(BitmapHandle& image, int bpp) {
  // Targets above 8 bits keep the bitmap as it is, and their depth is passed on to the function
  // that saves.
  if (bpp >= image.BitsPerPixel || bpp > 8) return SUCCESS;
  // Put back on every way out.
  const ScopedValue<StatusCallback> silent(g_status_callback, nullptr);
  if (!(image.Flags & BMF_GRAY_PALETTE)) return TR_DitherBitmap(&image, image.DitherMethod, bpp);
  // The ramp has as many greys as the depth has colours, 16 for 4 bits.
  return TR_ColorResBitmap(&image, &image, bpp, CRF_USER_PALETTE, GrayRamp(ColorCount(bpp)).data(), 0,
                           nullptr, nullptr);
}

// `code` has to stand for one of `formats`.
int DecompressTo(std::initializer_list<int> formats, const char* source, const char* target, int code) {
  FileInfoRecord info;
  TRY(IdentifyCompressed(source, info));
  const TargetType* type = FindTargetType(code);
  // Targets of 1 bit are refused although the table has them: code 132 works in TR_DecompressALL
  // but not here.
  if (!type || type->bpp == 1 || std::ranges::count(formats, type->format) == 0) return ERR_INVALID_PARAMETER;

  // An empty bitmap is set up only to learn the default resolution, which most targets get further
  // down.
  BitmapHandle blank;
  TRY(TR_InitBitmap(&blank, 0, 0, 24));
  ScratchBitmap image;
  // Stays at 8 bits only if the file is grey and the target has no more than 8. A colour file for
  // an 8-bit target is decoded at 24 bits, and ReduceDepth then dithers it by the bitmap's own
  // method.
  TRY(DecompressBitmap(source, &image.bitmap, info.BitsPerPixel == 8 && type->bpp <= 8 ? 8 : 24,
                       STORAGE_AUTO));
  TRY(ReduceDepth(image.bitmap, type->bpp));
  if (type->format != FMT_BMP || type->bpp != 24) {  // the only one that takes the resolution over
    image.bitmap.XResolution = blank.XResolution;
    image.bitmap.YResolution = blank.YResolution;
  }
  if (type->format != FMT_TIFF) return SaveFormatBitmap(type->format, target, &image.bitmap, type->bpp);
  return SaveTiffAsStored({target, &image.bitmap, FMT_TIFF, type->bpp, 0, SVF_OPTIMIZED_PALETTE});
}

}  // namespace

// Converts without a bitmap in between where that is possible. nullopt means that this way does
// not suit and nothing was written, so the caller can take another; a number is the final result,
// be it success or failure.
std::optional<int> ConvertFileDirect(const char* source, const char* target, int format, int quality) {
  FileInfoRecord info;
  if (const int identified = TR_FileInfo(source, &info); identified != SUCCESS) return identified;
  const std::optional<int> type = CompressTypeOf(format);
  // Only 24-bit sources go directly, so the depth never has to change.
  if (!type || info.BitsPerPixel != 24) return std::nullopt;
  // Other programs would show a bottom-up JFIF file upside down.
  if (ContainerOf(*type) == Container::kJfif && info.ViewPerspective == VIEW_BOTTOM_UP) return std::nullopt;

  switch (info.Format) {
    case FMT_TIFF: return TR_CompressTIF(source, target, *type, quality, 0);
    case FMT_BMP: return TR_CompressBMP(source, target, *type, quality, 0);
    case FMT_TGA: return TR_CompressTGA(source, target, *type, quality, 0, 0);
  }
  return std::nullopt;
}

}  // namespace truv

using namespace truv;

// The last argument is ignored, as in the four functions that follow.
int WINAPI TR_CompressBMP(const char* source, const char* target, int type, int quality, int) {
  return CompressFileToCodec(TR_LoadBMPFile, source, target, type, quality);
}

int WINAPI TR_CompressGIF(const char* source, const char* target, int type, int quality, int) {
  return CompressFileToCodec(LoadWholeGif, source, target, type, quality);
}

int WINAPI TR_CompressPCX(const char* source, const char* target, int type, int quality, int) {
  return CompressFileToCodec(TR_LoadPCXFile, source, target, type, quality);
}

int WINAPI TR_CompressTIF(const char* source, const char* target, int type, int quality, int) {
  return CompressFileToCodec(TR_LoadTIFFile, source, target, type, quality);
}

// With `alpha` set, a 32-bit source also gets a second file beside the target, with the extension
// .ALF. For other depths the argument has no effect.
int WINAPI TR_CompressTGA(const char* source, const char* target, int type, int quality, int, int alpha) {
  return CompressFileToCodec(TR_LoadTGAFile, source, target, type, quality, alpha != 0);
}

// Takes whatever TR_LoadBitmap can read, by way of a whole bitmap. The codec gets greys or 24-bit
// BGR, so other depths are converted first.
int WINAPI TR_CompressALL(const char* source, const char* target, int type, int quality, int reserved) {
  ScratchBitmap loaded;
  BitmapHandle& image = loaded.bitmap;
  TRY(TR_LoadBitmap(source, &image, 0, ORDER_BGR));
  if (image.BitsPerPixel == 1) {
    // Two colours have a coding of their own, for which `quality` is not used. The other types
    // cannot hold 1 bit, so there the picture becomes grey.
    if (type == CMP_OWN) return TR_CompressBitmap1Bit(&image, target, FMT_CMP_1BIT);
    TRY(TR_GrayScaleBitmap(&image));
  } else if (image.BitsPerPixel != 24 && !(image.Flags & BMF_GRAY_PALETTE)) {
    TRY(TR_ColorResolution(&image, 24, CRF_BGR_ORDER, nullptr, nullptr));
  }
  return TR_CompressBitmap(&image, target, type, quality, reserved);
}

// Goes through the general conversion, and so takes every code in the table, those for 1 bit
// included.
int WINAPI TR_DecompressALL(const char* source, const char* target, int code) {
  const TargetType* type = FindTargetType(code);
  return type ? TR_FileConvert(source, target, type->format, 0, 0, type->bpp, 0) : ERR_INVALID_PARAMETER;
}

int WINAPI TR_DecompressBMP(const char* source, const char* target, int code) {
  return DecompressTo({FMT_BMP, FMT_BMP_OS2, FMT_BMP_OS2_2}, source, target, code);
}

int WINAPI TR_DecompressTGA(const char* source, const char* target, int code) {
  return DecompressTo({FMT_TGA}, source, target, code);
}

int WINAPI TR_DecompressTIF(const char* source, const char* target, int code) {
  return DecompressTo({FMT_TIFF}, source, target, code);
}

// The code is ignored, as the result has 8 bits whatever it says.
int WINAPI TR_DecompressGIF(const char* source, const char* target, int) {
  ScratchBitmap image;
  TRY(DecompressInColor(source, image.bitmap));
  return TR_SaveGIFBitmap(target, &image.bitmap, 8);
}

// Does not look the code up: 11 keeps 24 bits, and any other value gives 8 bits and no error.
int WINAPI TR_DecompressPCX(const char* source, const char* target, int code) {
  constexpr int kCodeFor24Bits = 11;
  ScratchBitmap image;
  TRY(DecompressInColor(source, image.bitmap));
  return TR_SavePCXBitmap(target, &image.bitmap, code == kCodeFor24Bits ? 24 : 8);
}
