// MacPaint: a 512-byte header of brush patterns and one page of 1-bit rows in PackBits, 0 for white. A
// MacBinary header may come first.

#include "formats/format_table.h"
#include "formats/runs.h"
#include "kernel/bitmap.h"

namespace truv {
namespace {

constexpr int kPageWidth = 576;
constexpr int kPageHeight = 720;
constexpr int kHeaderSize = 512;
constexpr uint32_t kVersion = 2;
// Long enough to hold the type and creator codes at offsets 65 to 72, yet short of the 640 bytes
// that ReadMacFile asks for, so a truncated file can be identified and still fail to load with
// ERR_READ.
constexpr int kShortestFile = 100;  // to be identified
constexpr size_t kShortestRun = 2;

// The MacBinary header.
constexpr int kWrapperSize = 128;
constexpr size_t kLongestName = 63;
constexpr int kFileTypeOffset = 65;
constexpr std::string_view kFileType = "PNTG";
constexpr std::string_view kCreator = "MPNT";

bool FillsPage(const BitmapHandle& bitmap) {
  return bitmap.Width == kPageWidth && bitmap.Height == kPageHeight;
}

// Where the rows start; 0 in a file of another format.
int FindRows(ByteReader& in) {
  // The version is read at the current position, so the reader must stand at the start of the
  // file. The type code at 65 is tested next and wins, giving 128 + 512 = 640; without it, a
  // version of 2 gives 512. The reader is left where the last test ended, so a caller has to seek
  // before it reads rows.
  const uint32_t version = ReadBig32(in);
  Seek(in, kFileTypeOffset);
  if (ReadMagic(in, kFileType)) return kWrapperSize + kHeaderSize;
  return version == kVersion ? kHeaderSize : 0;
}

void WriteHeaders(ByteWriter& out, std::string_view name) {
  // Without a separator find_last_of gives npos, and npos + 1 wraps to 0, so the whole name stays.
  name.remove_prefix(name.find_last_of("\\/:") + 1);
  name = {name.data(), std::min(name.size(), kLongestName)};
  WriteBig16(out, name.size());  // a zero, and the length
  WriteText(out, name);
  // Two length bytes and at most 63 bytes of name end at 65, so this count never falls below zero.
  WriteZeros(out, kFileTypeOffset - Position(out));
  WriteText(out, kFileType);
  WriteText(out, kCreator);
  WriteZeros(out, kWrapperSize + kHeaderSize - Position(out));
}

int WritePage(const SaveRequest& request) {
  RowSource source;
  TRY(BeginSaveRows(source, request, {.depths = {1}, .zero_bits = ZeroBits::kLight}));
  // Tested before Create, so that a picture of the wrong size touches no file.
  if (!FillsPage(source.description)) return ERR_BAD_SIZE;
  ByteWriter out;
  TRY(Create(out, request.name));
  WriteHeaders(out, request.name);
  uint8_t packed[2 * kPageWidth / 8];  // no packet is more than twice as long as what it stands for
  TRY(EncodeRows(source, VIEW_TOP_DOWN, [&](std::span<uint8_t> row) {
    return WriteBytes(out, PackBits(row, packed, kShortestRun));
  }));
  return Finish(out);
}

}  // namespace

int GetMacFileInfo(ByteReader& in, FileInfoRecord& info) {
  if (in.size < kShortestFile || FindRows(in) == 0) return ERR_UNKNOWN_FORMAT;
  SetImageInfo(info, FMT_MAC, kPageWidth, kPageHeight, 1);
  SetCompressionName(info, "Run Length");
  return SUCCESS;
}

int ReadMacFile(ByteReader& in, RowSink& sink) {
  if (in.size < kWrapperSize + kHeaderSize) return ERR_READ;
  const int start = FindRows(in);
  if (start == 0) return ERR_UNKNOWN_FORMAT;
  TRY(Seek(in, start));
  TRY(BeginRows(sink, {.format = FMT_MAC,
                       .width = kPageWidth,
                       .height = kPageHeight,
                       .bpp = 1,
                       .order = ORDER_BGR,
                       .color_count = 2,
                       .colors = {ToQuad(kWhite), ToQuad(kBlack)}}));
  return DecodeExactRows(sink, [&](std::span<uint8_t> row) { return UnpackBits(in, row, Header128::kRun); });
}

// Points `bitmap` at a resized copy unless it already fills the page, so the caller's picture
// keeps its size. `copy` must therefore outlive every use of `bitmap`. An unallocated bitmap
// passes through unchanged, with SUCCESS.
int FitToMacPaintPage(BitmapHandle*& bitmap, BitmapHandle& copy) {
  if (!IsAllocated(bitmap) || FillsPage(*bitmap)) return SUCCESS;
  TRY(TR_CopyBitmap(&copy, bitmap));
  bitmap = &copy;
  return TR_SizeBitmap(&copy, kPageWidth, kPageHeight);
}

int SaveMacFile(const SaveRequest& request) {
  if (request.bpp != 1) return ERR_BAD_BPP;
  SaveRequest fitted = request;
  ScratchBitmap page;
  // With a callback there is no fitting, and WritePage returns ERR_BAD_SIZE for any size but 576
  // by 720.
  if (!request.callback) TRY(FitToMacPaintPage(fitted.bitmap, page.bitmap));
  return WritePage(fitted);
}

}  // namespace truv

using namespace truv;

int WINAPI TR_LoadMACFile(const char* name, BitmapHandle* bitmap, LoadRowCallback callback, int bpp,
                          void* user) {
  return LoadFormatFile(ReadMacFile, name, bitmap, callback, bpp, user, {.null_name = ERR_OPEN});
}

int WINAPI TR_LoadMACBitmap(const char* name, BitmapHandle* bitmap) {
  return LoadFormatBitmap(ReadMacFile, name, bitmap);
}

int WINAPI TR_SaveMACBitmap(const char* name, BitmapHandle* bitmap) {
  ScratchBitmap page;
  TRY(FitToMacPaintPage(bitmap, page.bitmap));
  return SaveFormatBitmap(FMT_MAC, name, bitmap, 1);
}
