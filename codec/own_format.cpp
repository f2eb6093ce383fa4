// The library's own compressed file: a header, perhaps a stamp, a JPEG scan with the standard tables and no
// markers, and a trailer. See docs/formats.md.

#include "codec/container.h"
#include "codec/file_header.h"

namespace truv {
namespace {

constexpr std::string_view kOtherMagic = "QMV ";  // is only read
constexpr uint8_t kBodyMask = 0xA7;

// The magic has been checked. A file of the 1-bit codec has the same one.
int ReadHeader(ByteReader& in, CodecFileHeader& header) {
  TRY(ReadBytes(in, {reinterpret_cast<uint8_t*>(&header), sizeof header}));
  return header.bpp == 1 ? ERR_UNKNOWN_FORMAT : SUCCESS;
}

// Braces make the three reads happen from left to right, which parentheses would not guarantee.
// The order is the one in which WriteOwnHeader puts the fields: width, height, depth.
StampShape ReadStampShape(ByteReader& in) { return {ReadByte(in), ReadByte(in), ReadByte(in)}; }

jpeg::Sampling SamplingOf(int flags) {
  // Gray and 1x1 take precedence over the 2x2 flag. 2x1 has no flag of its own: FlagsOf sets none
  // for it, and it is what remains here.
  if (flags & (kCodedGray | kCoded1x1)) return jpeg::k1x1;
  return flags & kCoded2x2 ? jpeg::k2x2 : jpeg::k2x1;
}

uint8_t FlagsOf(const CodecHeader& header) {
  const jpeg::Frame& frame = header.frame;
  return (header.half_height ? kCodedHalfHeight : 0) | (frame.gray ? kCodedGray : 0) |
         (frame.sampling == jpeg::k1x1 ? kCoded1x1 : 0) | (frame.sampling == jpeg::k2x2 ? kCoded2x2 : 0);
}

}  // namespace

bool IsOwnFile(ByteReader& in) {
  const std::string_view magic = PeekText(in, kCodecMagicText.size());
  return magic == kCodecMagicText || magic == kOtherMagic;
}

int ReadOwnHeader(ByteReader& in, CodecHeader& header) {
  // The trailer is optional. The resolution and the scan's end are set from it only when it is
  // found, and the end then keeps its bytes out of the scan.
  if (const std::optional<CodecFileTrailer> trailer = ReadCodecFileTrailer(in)) {
    header.resolution = trailer->resolution;
    header.scan_end = in.size - kCodecTrailerSize;
  }
  Rewind(in);
  CodecFileHeader stored;
  TRY(ReadHeader(in, stored));
  // Skipping the stamp or the palette leaves the reader at the scan. ReadStampShape has already
  // taken the stamp's three shape bytes, so only its pixels remain to be skipped.
  if (stored.extra_block == kExtraStamp) Skip(in, StampBytes(ReadStampShape(in)));
  if (stored.extra_block == kExtraPalette) Skip(in, kStampPaletteBytes);
  TRY(in.status);

  const int flags = stored.coding_flags;
  header.frame = {stored.width, stored.height, (flags & kCodedGray) != 0, SamplingOf(flags)};
  header.top_first = stored.orientation & kFirstRowTop;
  header.half_height = flags & kCodedHalfHeight;
  return jpeg::SetStandardTables(header.frame, stored.quality, CustomQuantTable());
}

// The reader must be at the start of the file, as nothing rewinds it here. Any failure to read the
// header, a 1-bit file included, counts as having no stamp. On success the reader is left at the
// stamp's pixels.
int FindOwnStamp(ByteReader& in, StampShape& shape) {
  CodecFileHeader header;
  if (ReadHeader(in, header) != SUCCESS || header.extra_block != kExtraStamp) return ERR_NO_STAMP;
  shape = ReadStampShape(in);
  TRY(in.status);
  return shape.bpp == 8 || shape.bpp == 24 ? SUCCESS : ERR_BAD_BPP;
}

void WriteOwnHeader(BlockWriter& out, const CodecHeader& header, const Stamp* stamp) {
  const CodecFileHeader stored = {.extra_block = stamp ? kExtraStamp : uint8_t{0},
                                  .coding_flags = FlagsOf(header),
                                  .width = static_cast<uint16_t>(header.frame.width),
                                  .height = static_cast<uint16_t>(header.frame.height),
                                  .bpp = static_cast<uint8_t>(header.source_bpp),
                                  .orientation = header.top_first ? kFirstRowTop : uint8_t{0},
                                  .quality = static_cast<uint16_t>(header.quality)};
  PutBytes(out, BytesOf(stored));
  if (!stamp) return;
  // Each field is read back as a single byte, so a stamp's side can be at most 255.
  for (const int field : {stamp->shape.width, stamp->shape.height, stamp->shape.bpp}) PutByte(out, field);
  PutBytes(out, stamp->bytes);
}

// The header's resolution must be set, since it is used here without a test.
void WriteOwnTrailer(BlockWriter& out, const CodecHeader& header) {
  PutText(out, kCodecMagicText);
  PutLittle16(out, header.resolution->x);
  PutLittle16(out, header.resolution->y);
  PutZeros(out, 4);
}

// XOR with a fixed mask undoes itself, so the same call serves writing and reading: 0x12 becomes
// 0xB5, and 0xB5 becomes 0x12 again.
void TransformBodyBytes(std::span<uint8_t> bytes) {
  for (uint8_t& byte : bytes) byte ^= kBodyMask;
}

}  // namespace truv
