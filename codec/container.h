// The three kinds of file around a JPEG scan: what their headers say, and how they are read and written.

#pragma once

#include <optional>

#include "codec/block_writer.h"
#include "codec/jpeg/frame.h"
#include "formats/format.h"

namespace truv {

enum class Container { kOwn, kJfif, kTiff };

constexpr Container ContainerOf(int type) {
  return type == CMP_OWN ? Container::kOwn : type % 2 ? Container::kJfif : Container::kTiff;
}

// Only a TIFF has more than one.
struct Tiles {
  int width = jpeg::kMaxSide;
  int height = jpeg::kMaxSide;
  uint32_t offsets = 0;  // where the file has these two arrays
  uint32_t byte_counts = 0;
};

struct CodecHeader {
  Container container = Container::kJfif;
  jpeg::Frame frame;
  bool top_first = true;
  std::optional<Resolution> resolution;
  Tiles tiles;
  int64_t scan_end = kMaxBytes;  // a position in the file

  // Of the own format only.
  bool half_height = false;  // the frame has every second row
  int quality = 0;           // the scale of the standard tables
  int source_bpp = 0;
};

inline int ViewOf(const CodecHeader& header) { return header.top_first ? VIEW_TOP_DOWN : VIEW_BOTTOM_UP; }

// ---- Stamps ----

// The own format and JFIF store one alike: 256 colours as R, G, B if it has 8 bits, then unpadded rows
// from the top, with 24-bit pixels as B, G, R.
struct StampShape {
  int width = 0;
  int height = 0;
  int bpp = 0;
};

inline constexpr int kStampPaletteBytes = 3 * 256;

constexpr int StampBytes(StampShape shape) {
  return (shape.bpp == 8 ? kStampPaletteBytes : 0) + shape.width * shape.height * (shape.bpp / 8);
}

struct Stamp {
  StampShape shape;
  Buffer<> bytes;
};

// ---- Each container ----
//
// The readers get the file at its start. A header reader leaves it at the scan; a stamp finder leaves it at
// the stamp's bytes, or gives ERR_NO_STAMP. A writer's failure stays in `out`; its `stamp` may be null.

// Up to `count` bytes from the current position on, to search in.
inline std::string_view PeekText(ByteReader& in, size_t count) {
  const std::span<const uint8_t> bytes = Peek(in, count);
  return {reinterpret_cast<const char*>(bytes.data()), std::min(bytes.size(), count)};
}

// The table of TR_LoadCustomQTable, or null.
const jpeg::QuantTable* CustomQuantTable();

bool IsOwnFile(ByteReader& in);
int ReadOwnHeader(ByteReader& in, CodecHeader& header);
int FindOwnStamp(ByteReader& in, StampShape& shape);
void WriteOwnHeader(BlockWriter& out, const CodecHeader& header, const Stamp* stamp);
void WriteOwnTrailer(BlockWriter& out, const CodecHeader& header);

// Disguises the scan of the own format, and undoes that.
void TransformBodyBytes(std::span<uint8_t> bytes);

int ReadJpegHeaders(ByteReader& in, CodecHeader& header);
int FindJfifStamp(ByteReader& in, StampShape& shape);
bool FitsJfif(StampShape shape);
void WriteJpegHeaders(BlockWriter& out, const CodecHeader& header, const Stamp* stamp);
void WriteEoi(BlockWriter& out);

int ReadTiffJpegHeader(ByteReader& in, CodecHeader& header);

// The header ends with the size of the scan, as 32 bits that are 0 until someone fills them in.
void WriteTiffJpegHeader(BlockWriter& out, const CodecHeader& header);

// Goes to a tile after the first, and sets `scan_end`.
int SeekTile(ByteReader& in, CodecHeader& header, int tile);

// A Huffman table as JFIF and TIFF store it.
int ReadHuffmanSpec(ByteReader& in, jpeg::HuffmanSpec& spec);
void WriteHuffmanSpec(BlockWriter& out, const jpeg::HuffmanSpec& spec);
inline int StoredSize(const jpeg::HuffmanSpec& spec) {
  return jpeg::kMaxCodeLength + jpeg::SymbolCount(spec);
}

// ---- Any container ----

// Tells what kind a file is, and leaves it at its start. Else ERR_UNKNOWN_FORMAT.
int ProbeCompressedFile(ByteReader& in, Container& container);

// Opens a file as well. One that cannot be opened is of no known kind either.
int OpenCompressedFile(ByteReader& in, const char* name, Container& container);

}  // namespace truv
