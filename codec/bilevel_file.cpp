// The 1-bit file: the codec's 24-byte header, then the event stream of the rows in stored order.
// See docs/formats.md.

#include "codec/bilevel/decoder.h"
#include "codec/bilevel/encoder.h"
#include "codec/file_header.h"
#include "formats/format_table.h"
#include "kernel/bitmap.h"

namespace truv {
namespace {

using namespace bilevel;

// More bits of the header's orientation byte. Of each group a writer sets the lowest and a reader takes any.
constexpr uint8_t kEntry0White = 0x01, kEntry0WhiteBits = 0x0F;
constexpr uint8_t kMark = 0x40, kMarkBits = 0xC0;  // the older variant has none

constexpr CodecFileHeader kBlankHeader = {
    .extra_block = 1, .coding_flags = 3, .reserved7 = {0, 0, 2, 0, 3}, .bpp = 1};

// The header's quality field holds the coding mode, so reading and saving both test it here before
// it reaches the decoder or the encoder.
bool IsCodingMode(int mode) { return mode >= kExactMode && mode <= kLastMode; }

// The file stores no palette, only which of black and white is entry 0. An orientation of 0x41 has
// one of the low four bits set and gives white, black; 0x40 gives black, white.
ImageDescription Describe(const CodecFileHeader& header) {
  const bool white_first = header.orientation & kEntry0WhiteBits;
  return {.format = FMT_CMP,
          .width = header.width,
          .height = header.height,
          .bpp = 1,
          .view = ViewOf(header),
          .color_count = 2,
          .colors = {ToQuad(white_first ? kWhite : kBlack), ToQuad(white_first ? kBlack : kWhite)}};
}

// The decoder pulls its input through this. On a failed read the reader's status goes back in the
// byte's place, so one int carries either.
int NextByte(void* reader) {
  ByteReader& in = *static_cast<ByteReader*>(reader);
  const int byte = ReadByte(in);
  return in.status == SUCCESS ? byte : in.status;
}

// Fills in what varies in the header, then creates the file. A bottom-up source whose entry 0 is
// the lighter one gets 0x40 | 0x01 = 0x41, which Describe turns back into white first. Width and
// height are cut to 16 bits here.
int CreateWithHeader(ByteWriter& out, const RowSource& source) {
  const BitmapHandle& description = source.description;
  CodecFileHeader header = kBlankHeader;
  header.width = static_cast<uint16_t>(description.Width);
  header.height = static_cast<uint16_t>(description.Height);
  header.orientation =
      kMark | (ZeroIsDarker(source) ? 0 : kEntry0White) | (IsBottomUp(description) ? 0 : kFirstRowTop);
  header.quality = static_cast<uint16_t>(source.request.quality);
  TRY(Create(out, source.request.name));
  return WriteBytes(out, BytesOf(header));
}

// Gives a bitmap the picture of another of its size and depth.
int CopyPicture(BitmapHandle& target, BitmapHandle& source) {
  TRY(TR_CopyBitmapData(&target, &source));
  // View and colours must follow the pixels: the file's rows may run either way and its entry 0
  // may be black or white, whatever the target had before.
  target.ViewPerspective = source.ViewPerspective;
  return SetPalette(target, BitmapColors(source).data());
}

// Storage that the caller already has must be 1-bit and of exactly the file's size, which is
// checked before any decoding. The file is decoded into a scratch bitmap, so a file that fails
// halfway leaves the caller's picture as it was.
int LoadIntoStorage(const char* name, const FileInfoRecord& info, BitmapHandle& bitmap) {
  if (bitmap.BitsPerPixel != 1) return ERR_BAD_BPP;
  if (bitmap.Width != info.Width || bitmap.Height != info.Height) return ERR_BAD_SIZE;
  ScratchBitmap loaded;
  TRY(LoadFormatBitmap(ReadBilevelFile, name, &loaded.bitmap));
  return CopyPicture(bitmap, loaded.bitmap);
}

}  // namespace

int GetBilevelFileInfo(ByteReader& in, FileInfoRecord& info) {
  TRY(GetCodecFileInfo(in, info));
  // The header is common to the codec's files, so the depth alone decides whether this reader
  // takes one.
  return info.BitsPerPixel == 1 ? SUCCESS : ERR_UNKNOWN_FORMAT;
}

int ReadBilevelFile(ByteReader& in, RowSink& sink) {
  CodecFileHeader header;
  TRY(ReadCodecFileHeader(in, header));
  if (!IsCodingMode(header.quality)) return ERR_BAD_QUALITY;
  Record<BilevelDecoder> decoder;
  TRY(decoder.Allocate());
  // The last field is true for the older variant, which has neither of the mark bits.
  const BilevelImage image = {header.width, header.height, header.quality, !(header.orientation & kMarkBits)};
  TRY(StartBilevelDecoder(*decoder, image, {NextByte, &in}));
  TRY(BeginRows(sink, Describe(header)));
  // Each row is decoded straight into the sink's row buffer and delivered before the next one
  // overwrites it. The first error ends the loop.
  for (int y = 0; y < image.height; ++y) {
    TRY(DecodeBilevelRow(*decoder, sink.row.data()));
    TRY(DeliverRow(sink));
  }
  return SUCCESS;
}

int SaveBilevelFile(const SaveRequest& request) {
  if (!IsCodingMode(request.quality)) return ERR_BAD_QUALITY;
  // The request is const, and the rows have to arrive with 1 bit whatever depth it asked for.
  SaveRequest one_bit = request;
  one_bit.bpp = 1;
  RowSource source;
  TRY(BeginSaveRows(source, one_bit, {.depths = {1}}));
  const BitmapHandle& description = source.description;
  Record<BilevelEncoder> encoder;
  TRY(encoder.Allocate());
  TRY(StartBilevelEncoder(*encoder, {description.Width, description.Height, request.quality}));

  // Only coding tells whether a very wide image has a run that is too long, so its file has to wait.
  const bool may_not_fit = description.Width > kLongestRun;
  ByteWriter out;
  // Takes what the encoder has gathered so far, which may be one row's events or those of the
  // whole image.
  const auto write_coded = [&] { return WriteBytes(out, TakeBytes(encoder->events.out)); };
  const auto encode = [&](std::span<uint8_t> row) {
    TRY(EncodeBilevelRow(*encoder, row.data()));
    return may_not_fit ? SUCCESS : write_coded();
  };
  // In the usual case the header goes out first and each row's bytes follow at once, so the coded
  // image does not pile up in memory.
  if (!may_not_fit) TRY(CreateWithHeader(out, source));
  TRY(EncodeRows(source, description.ViewPerspective, encode));
  // For a very wide image all the coded bytes are still in the encoder here. A run that was too
  // long has already returned an error above, before a file was created.
  if (may_not_fit) TRY(CreateWithHeader(out, source));
  write_coded();
  return Finish(out);
}

}  // namespace truv

using namespace truv;

int WINAPI TR_DecompressBitmap1Bit(const char* name, BitmapHandle* bitmap) {
  if (!bitmap) return ERR_NOT_ALLOCATED;
  FileInfoRecord info;
  if (const int result = TR_FileInfo(name, &info); result != SUCCESS) {
    // Apart from a lack of memory, whatever keeps the file from being recognised is reported as an
    // unknown format.
    return result == ERR_NO_MEMORY ? result : ERR_UNKNOWN_FORMAT;
  }
  if (info.BitsPerPixel != 1) return ERR_BAD_BPP;
  if (info.Format == FMT_TIFF) return TR_LoadTIFBitmap(name, bitmap);
  if (info.Format != FMT_CMP) return 0;

  // A bitmap with storage keeps it and has to match the file; one without gets its storage from
  // the loader.
  TRY(IsAllocated(bitmap) ? LoadIntoStorage(name, info, *bitmap)
                          : LoadFormatBitmap(ReadBilevelFile, name, bitmap));
  BITMAPINFOHEADER& header = bitmap->InfoHeader;
  // Both ways of loading a CMP file meet here, so these fields are 0 whether the storage is new or
  // was the caller's. A TIFF has returned before this.
  header.biXPelsPerMeter = header.biYPelsPerMeter = 0;
  header.biClrUsed = header.biClrImportant = 0;
  TR_ReleaseBitmap(bitmap);
  return SUCCESS;
}
