// JPEG in a tiled TIFF, with Compression 6. The layout is this library's own, and no general TIFF reader
// could parse it: the entries have a fixed order that is not that of their tags, a resolution is a double,
// an array of one value still lies at an offset, and Orientation 3 means the top row first.

#include <bit>

#include "codec/container.h"
#include "formats/format_table.h"

namespace truv {
namespace {

// The length is spelled out because the text holds NUL bytes, and a string_view made from the
// literal alone would stop after the star. Bytes 4 to 7 are the directory offset, 8, so a file
// whose directory lies elsewhere does not match.
constexpr std::string_view kStart = {"II*\0\x08\0\0\0", 8};  // the directory follows at once
constexpr int kEntrySize = 12;

enum Type { kShort = 3, kLong = 4, kRational = 5 };

// The entries, in the order of the file. Those from kColorModel on may also stand anywhere, or be missing.
enum Field {
  kSubfileType,
  kWidth,
  kLength,
  kBitsPerSample,
  kCompression,
  kPhotometric,
  kSamplesPerPixel,
  kXResolution,
  kYResolution,
  kPlanarConfiguration,
  kResolutionUnit,
  kTileWidth,
  kTileLength,
  kTileOffsets,
  kTileByteCounts,
  kJpegProc,
  kRestartInterval,
  kQTables,
  kDcTables,
  kAcTables,
  kOrientation,
  kColorModel,
  kSubSampling,
  kReferenceBlackWhite,
  kFieldCount
};

constexpr uint32_t kAnyCount = 0;

struct Entry {
  int tag;
  Type type;
  uint32_t count;
  std::optional<uint32_t> value;  // if it is always the same
};

// The order must match Field, as the enum value is the index here. An entry with a fixed value is
// checked against it on reading, and written from here whatever the Directory holds.
constexpr Entry kEntries[kFieldCount] = {
    {254, kLong, 1, 0},  {256, kLong, 1},         {257, kLong, 1},         {258, kShort, kAnyCount},
    {259, kLong, 1, 6},  {262, kShort, 1},        {277, kShort, 1},        {282, kRational, 1},
    {283, kRational, 1}, {284, kShort, 1, 1},     {296, kShort, 1},        {322, kShort, 1},
    {323, kShort, 1},    {324, kLong, kAnyCount}, {325, kLong, kAnyCount}, {512, kShort, 1, 0},
    {515, kShort, 1},    {519, kLong, kAnyCount}, {520, kLong, kAnyCount}, {521, kLong, kAnyCount},
    {274, kShort, 1},    {528, kShort, 1, 2},     {530, kShort, 2},        {532, kLong, 6},
};

constexpr int kCoefficientsTag = 529;  // would change the colour conversion
constexpr uint32_t kYCbCr = 6;
constexpr uint32_t kInches = 2;
constexpr uint32_t kBottomUp = 1, kTopFirst = 3;
constexpr int kReferenceCount = 6;

// Both arrays are indexed by Field. A value is either the number itself or the file offset of an
// array, just as the entry stores it; a count of 0 means that the entry was not found.
struct Directory {
  std::array<uint32_t, kFieldCount> values = {};
  std::array<uint32_t, kFieldCount> counts = {};
};

// This is how two 16-bit values lie in one little-endian entry: across 2 and down 1 give
// 0x00010002. DescribeFrame takes them apart again.
constexpr uint32_t PackSampling(jpeg::Sampling sampling) { return sampling.across | sampling.down << 16; }

// ---- Reading ----

int ReadDirectory(ByteReader& in, Directory& directory) {
  if (!ReadMagic(in, kStart)) return ERR_UNKNOWN_FORMAT;
  // These two stand when their entries are missing; any other field left out stays 0.
  directory.values[kOrientation] = kBottomUp;
  directory.values[kSubSampling] = PackSampling(jpeg::k2x1);
  int expected = 0;
  for (int remaining = ReadLittle16(in); remaining > 0; --remaining) {
    const int tag = ReadLittle16(in), type = ReadLittle16(in);
    const uint32_t count = ReadLittle32(in), bits = ReadLittle32(in);
    if (in.status != SUCCESS || tag == kCoefficientsTag) return ERR_UNKNOWN_FORMAT;

    const auto field = std::ranges::find(kEntries, tag, &Entry::tag) - kEntries;
    if (field == kFieldCount || (field < kColorModel && field != expected)) continue;
    const Entry& entry = kEntries[field];
    // A single short fills only the lower half of the four bytes, and the upper half may hold
    // anything. It also means that such a value never exceeds 65535.
    const uint32_t value = type == kShort && count == 1 ? bits & 0xFFFF : bits;
    if (type != entry.type || (entry.count != kAnyCount && count != entry.count) ||
        value != entry.value.value_or(value)) {
      return ERR_UNKNOWN_FORMAT;
    }
    directory.values[field] = value;
    directory.counts[field] = count;
    if (field < kColorModel) ++expected;
  }
  // Orientation is the last of the fixed sequence and the only one that may be missing, so
  // `expected` must have reached at least its index, 20.
  return expected >= kOrientation ? SUCCESS : ERR_UNKNOWN_FORMAT;
}

// The reverse of what Orientation means in any other TIFF.
bool IsTopFirst(const Directory& directory) {
  const uint32_t orientation = directory.values[kOrientation];
  return orientation != 1 && orientation != 2 && orientation != 5 && orientation != 6;
}

// Fills in all of the frame but its tables, which ReadTables adds later. It must run first, since
// the number of components and the MCU size follow from what is set here.
int DescribeFrame(const Directory& directory, jpeg::Frame& frame) {
  const auto& values = directory.values;
  const uint32_t photometric = values[kPhotometric], samples = values[kSamplesPerPixel];
  if (photometric == 0 || photometric == 2 || photometric == 5) {
    return ERR_CODEC_COMPONENT;  // white-is-zero, RGB, CMYK
  }
  // Grey pictures also carry the YCbCr code and differ only in having one sample. The sides are
  // compared while still unsigned, so a huge value cannot turn negative in the frame.
  if (photometric != kYCbCr || (samples != 1 && samples != 3) ||
      std::max(values[kWidth], values[kLength]) > jpeg::kMaxSide) {
    return ERR_UNKNOWN_FORMAT;
  }

  const jpeg::Sampling sampling = {static_cast<uint16_t>(values[kSubSampling]),
                                   static_cast<uint16_t>(values[kSubSampling] >> 16)};
  for (const int factor : {sampling.across, sampling.down}) {
    if (factor != 1 && factor != 2 && factor != 4) return ERR_UNKNOWN_FORMAT;
  }
  frame.width = values[kWidth];
  frame.height = values[kLength];
  frame.gray = samples == 1;
  // With a single component there is nothing to subsample, so the entry's factors are dropped,
  // though they must still have passed the check above.
  frame.sampling = frame.gray ? jpeg::k1x1 : sampling;
  frame.restart_interval = values[kRestartInterval];
  return SUCCESS;
}

// A tile that covers the whole side may have any length, as no other tile follows it. Otherwise
// tiles must meet at an MCU boundary: with MCUs of 16 and an image side of 100, 32 and 120 will
// do, but 24 and 0 will not.
bool IsUsableTileSide(int tile, int image, int mcu) { return tile >= image || (tile > 0 && tile % mcu == 0); }

// On success both tile sides are above 0, which ReadTiffJpegHeader needs because it divides by
// them. A tile height of 0 passes the first test, since 0 is a multiple of anything, and is turned
// down by IsUsableTileSide.
int DescribeTiles(const Directory& directory, const jpeg::Frame& frame, Tiles& tiles) {
  const auto& values = directory.values;
  tiles = {static_cast<int>(values[kTileWidth]), static_cast<int>(values[kTileLength]), values[kTileOffsets],
           values[kTileByteCounts]};
  if (tiles.height < frame.height && tiles.height % jpeg::kBlockSide != 0) return ERR_UNKNOWN_FORMAT;
  if (frame.width == 0 || frame.height == 0) return ERR_CODEC_NO_SIZE;
  const bool usable = IsUsableTileSide(tiles.width, frame.width, jpeg::McuWidth(frame)) &&
                      IsUsableTileSide(tiles.height, frame.height, jpeg::McuHeight(frame));
  return usable ? SUCCESS : ERR_CODEC_NO_TILE_HEIGHT;
}

// Rounds to the nearest whole number, so 72.5 gives 73. Zero, negative, NaN and values too large
// for an int all give 0.
int ReadResolution(ByteReader& in, uint32_t offset) {
  Seek(in, offset);
  // The lower half is read in a statement of its own, because C++ does not fix which operand of
  // `|` is evaluated first.
  const uint64_t low = ReadLittle32(in);
  const double dpi = std::bit_cast<double>(uint64_t{ReadLittle32(in)} << 32 | low);
  return dpi > 0 && dpi < INT32_MAX - 1 ? static_cast<int>(dpi + 0.5) : 0;
}

// Goes to where element `index` of an array of offsets points.
void SeekIndirectly(ByteReader& in, uint32_t array, int index) {
  // The sum is made in 64 bits, so that an array near the 4 GB mark does not wrap round to the
  // start of the file.
  Seek(in, array + int64_t{4} * index);
  Seek(in, ReadLittle32(in));
}

// `end` is raised to the end of each table.
int ReadTables(ByteReader& in, const Directory& directory, jpeg::Frame& frame, int64_t& end) {
  for (int i = 0; i < jpeg::ComponentCount(frame); ++i) {
    jpeg::Component& component = frame.components[i];
    for (const Field field : {kQTables, kDcTables, kAcTables}) {
      // Each component needs its own element in all three arrays, though elements may point to the
      // same table. Three components with a count of 1 fail at the second one.
      if (directory.counts[field] <= static_cast<uint32_t>(i)) return ERR_UNKNOWN_FORMAT;
      SeekIndirectly(in, directory.values[field], i);
      TRY(field == kQTables ? ReadBytes(in, component.quant)
                            : ReadHuffmanSpec(in, field == kDcTables ? component.dc : component.ac));
      end = std::max(end, Position(in));
    }
  }
  return SUCCESS;
}

// ---- Writing ----

int TableSize(const jpeg::Component& component, Field field) {
  return field == kQTables ? jpeg::kBlockSize : StoredSize(field == kDcTables ? component.dc : component.ac);
}

// Works out every offset before anything is written, which lets the header go out in one pass. The
// calls to `place` must follow the order in which WriteTiffJpegHeader writes, with the same sizes.
// Fields with a fixed value are left at 0, as WriteDirectory takes those from kEntries.
Directory PlanDirectory(const CodecHeader& header) {
  const jpeg::Frame& frame = header.frame;
  const int components = jpeg::ComponentCount(frame);
  Directory directory;
  auto &values = directory.values, &counts = directory.counts;
  values[kWidth] = frame.width;
  values[kLength] = frame.height;
  values[kPhotometric] = kYCbCr;
  values[kSamplesPerPixel] = counts[kBitsPerSample] = components;
  values[kResolutionUnit] = kInches;
  values[kTileWidth] = header.tiles.width;
  values[kTileLength] = header.tiles.height;
  values[kOrientation] = header.top_first ? kTopFirst : kBottomUp;
  values[kSubSampling] = PackSampling(frame.sampling);
  counts[kTileOffsets] = counts[kTileByteCounts] = 1;

  // Start bytes, entry count, 24 entries and the closing zero: 8 + 2 + 288 + 4 = 302. In a colour
  // file the bits per sample lie there, the reference levels at 308 and the resolutions at 332 and
  // 340.
  uint32_t next = kStart.size() + 2 + kFieldCount * kEntrySize + 4;
  const auto place = [&](Field field, uint32_t size) { values[field] = std::exchange(next, next + size); };
  place(kBitsPerSample, 2 * components);
  // The two bytes reserved above stay reserved and are still written, so the offsets that follow
  // do not change.
  if (frame.gray) values[kBitsPerSample] = 8;  // where identifying looks for a single value
  place(kReferenceBlackWhite, 4 * kReferenceCount);
  place(kXResolution, sizeof(double));
  place(kYResolution, sizeof(double));
  for (const Field field : {kQTables, kDcTables, kAcTables}) {
    counts[field] = components;
    place(field, 4 * components);
    for (int i = 0; i < components; ++i) next += TableSize(frame.components[i], field);
  }
  place(kTileOffsets, 4);
  place(kTileByteCounts, 4);
  return directory;
}

void WriteDirectory(BlockWriter& out, const Directory& directory) {
  PutText(out, kStart);
  PutLittle16(out, kFieldCount);
  for (int field = 0; field < kFieldCount; ++field) {
    const Entry& entry = kEntries[field];
    PutLittle16(out, entry.tag);
    PutLittle16(out, entry.type);
    PutLittle32(out, entry.count == kAnyCount ? directory.counts[field] : entry.count);
    PutLittle32(out, entry.value.value_or(directory.values[field]));
  }
  PutLittle32(out, 0);  // no further page
}

void WriteTables(BlockWriter& out, std::span<const jpeg::Component> components, Field field) {
  // Takes `out.position` for the offset in the file, so the header must start at position 0. The
  // array comes first and the tables directly after it: at position 348 with three components the
  // first table lies at 360.
  uint32_t offset = static_cast<uint32_t>(out.position + 4 * components.size());
  for (const jpeg::Component& component : components) {
    PutLittle32(out, std::exchange(offset, offset + TableSize(component, field)));
  }
  for (const jpeg::Component& component : components) {
    if (field == kQTables) {
      PutBytes(out, component.quant);
    } else {
      WriteHuffmanSpec(out, field == kDcTables ? component.dc : component.ac);
    }
  }
}

}  // namespace

// A directory that ReadDirectory turns down is no error here: the record then keeps the view that
// GetTiffFileInfo gave it. The rewind is needed because ReadDirectory expects the start bytes.
int GetTiffJpegFileInfo(ByteReader& in, FileInfoRecord& info) {
  TRY(GetTiffFileInfo(in, info));
  if (info.Format != FMT_TIFF_JPEG) return ERR_UNKNOWN_FORMAT;
  Rewind(in);
  if (Directory directory; ReadDirectory(in, directory) == SUCCESS) {
    info.ViewPerspective = IsTopFirst(directory) ? VIEW_TOP_DOWN : VIEW_BOTTOM_UP;
  }
  return SUCCESS;
}

// Leaves the reader at the first tile. Each step relies on the checks of the one before, so the
// order matters.
int ReadTiffJpegHeader(ByteReader& in, CodecHeader& header) {
  Directory directory;
  TRY(ReadDirectory(in, directory));
  TRY(DescribeFrame(directory, header.frame));
  TRY(DescribeTiles(directory, header.frame, header.tiles));
  const auto& values = directory.values;
  header.top_first = IsTopFirst(directory);
  header.resolution = {ReadResolution(in, values[kXResolution]), ReadResolution(in, values[kYResolution])};

  // The first tile follows the last of the arrays and tables. That needs no entry in the tile arrays, which a
  // writer that cannot seek leaves unfilled.
  const int64_t tile_count = DivideRoundingUp(header.frame.width, header.tiles.width) *
                             DivideRoundingUp(header.frame.height, header.tiles.height);
  // The tile arrays are taken to have one element per tile, whatever their counts say. A picture
  // of 100 by 50 in tiles of 64 by 64 has 2 tiles, so 8 bytes follow the start of the later array.
  int64_t end = std::max(std::max(values[kTileOffsets], values[kTileByteCounts]) + 4 * tile_count,
                         std::max(values[kXResolution], values[kYResolution]) + int64_t{sizeof(double)});
  TRY(ReadTables(in, directory, header.frame, end));
  return Seek(in, end);
}

// `tile` is not checked against the number of tiles. The size must be fetched first, since the
// second seek leaves the reader at the tile's data, from where `scan_end` is counted. With a
// stored size of 0, as WriteTiffJpegHeader leaves it, `scan_end` is the start of the tile.
int SeekTile(ByteReader& in, CodecHeader& header, int tile) {
  Seek(in, header.tiles.byte_counts + int64_t{4} * tile);
  const uint32_t size = ReadLittle32(in);
  SeekIndirectly(in, header.tiles.offsets, tile);
  header.scan_end = Position(in) + size;
  return in.status == SUCCESS ? SUCCESS : ERR_CODEC_EOF;
}

// `header.resolution` must be set, and the frame's tables must be final, since their sizes decide
// the offsets. The first tile's data has to be written directly after this.
void WriteTiffJpegHeader(BlockWriter& out, const CodecHeader& header) {
  // Pairs of black and white levels for Y, Cb and Cr. Grey uses the first pair, and the rest are
  // zeros that keep the array at its fixed six values.
  constexpr uint32_t kColorReference[kReferenceCount] = {0, 255, 128, 255, 128, 255},
                     kGrayReference[kReferenceCount] = {0, 255};
  const auto components = std::span(header.frame.components).first(jpeg::ComponentCount(header.frame));
  const Directory directory = PlanDirectory(header);
  WriteDirectory(out, directory);
  for (size_t i = 0; i < components.size(); ++i) PutLittle16(out, 8);
  for (const uint32_t level : header.frame.gray ? kGrayReference : kColorReference) PutLittle32(out, level);
  for (const double dpi : {header.resolution->x, header.resolution->y}) {
    PutBytes(out, std::bit_cast<std::array<uint8_t, sizeof dpi>>(dpi));
  }
  for (const Field field : {kQTables, kDcTables, kAcTables}) WriteTables(out, components, field);
  // The byte count is the last thing in the header, so the only tile starts 4 bytes after it. Its
  // size is not known yet and goes out as 0.
  PutLittle32(out, directory.values[kTileByteCounts] + 4);
  PutLittle32(out, 0);
}

}  // namespace truv
