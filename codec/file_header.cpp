/*
 * Reads the fixed header at the start of the file and the optional trailer at its end, and turns
 * both into the general file record. The header comes first and decides whether the file is
 * accepted; a file without a trailer is still valid and leaves the trailer's fields in the record
 * alone.
 */
#include "codec/file_header.h"

#include <bit>

#include "formats/format_table.h"

namespace truv {
namespace {

// The header is read straight into the struct, so its layout and byte order have to be those of
// the file.
static_assert(sizeof(CodecFileHeader) == 24 && std::endian::native == std::endian::little);

constexpr std::array<char, 4> kOtherMagic = {'G', 'H', 'Y', 'N'};  // is only read

// Braces evaluate from left to right, so the fields are read in file order: 8 bytes, which with
// the magic make the 12 of the trailer.
CodecFileTrailer ReadTrailerFields(ByteReader& in) {
  return {{ReadLittle16(in), ReadLittle16(in)}, ReadLittle16(in), ReadLittle16(in)};
}

}  // namespace

int ReadCodecFileHeader(ByteReader& in, CodecFileHeader& header) {
  TRY(ReadBytes(in, {reinterpret_cast<uint8_t*>(&header), sizeof header}));
  return header.magic == kCodecFileMagic || header.magic == kOtherMagic ? SUCCESS : ERR_UNKNOWN_FORMAT;
}

// The magic stands either after the fields or before them.
std::optional<CodecFileTrailer> ReadCodecFileTrailer(ByteReader& in) {
  Seek(in, in.size - kCodecTrailerSize);
  if (const CodecFileTrailer trailer = ReadTrailerFields(in); ReadMagic(in, kCodecMagicText)) return trailer;
  Seek(in, in.size - kCodecTrailerSize);
  if (ReadMagic(in, kCodecMagicText)) return ReadTrailerFields(in);
  return std::nullopt;
}

int GetCodecFileInfo(ByteReader& in, FileInfoRecord& info) {
  CodecFileHeader header;
  TRY(ReadCodecFileHeader(in, header));
  const int height = header.coding_flags & kCodedHalfHeight ? 2 * header.height : header.height;
  // The 1-bit mark goes before the grey flag.
  const int bpp = header.bpp == 1 ? 1 : header.coding_flags & kCodedGray ? 8 : 24;
  SetImageInfo(info, FMT_CMP, header.width, height, bpp);
  SetCompressionName(info, "TRUV");
  info.ViewPerspective = ViewOf(header);
  info.Order = ORDER_BGR;
  if (const auto trailer = ReadCodecFileTrailer(in)) {
    info.XResolution = trailer->resolution.x;
    info.YResolution = trailer->resolution.y;
    info.Extra1 = trailer->extra1;
    info.Extra2 = trailer->extra2;
  }
  return SUCCESS;
}

}  // namespace truv
