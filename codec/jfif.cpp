// JFIF and plain baseline JPEG files: the marker segments in front of the scan (T.81 annex B).

#include "codec/container.h"
#include "formats/format_table.h"

namespace truv {
namespace {

using namespace std::string_view_literals;
using jpeg::kMarkerPrefix;

// The second byte of a marker; the first is kMarkerPrefix.
enum Marker {
  kSof0 = 0xC0,
  kDht = 0xC4,
  kSoi = 0xD8,
  kEoi = jpeg::kEndOfImage,
  kSos = 0xDA,
  kDqt = 0xDB,
  kDnl = 0xDC,
  kDri = 0xDD,
  kApp0 = 0xE0,
  kApp14 = 0xEE,
  kApp15 = 0xEF,
  kCom = 0xFE,
};

constexpr int kLengthBytes = 2;  // a segment's length counts itself
constexpr int kMaxSegmentData = UINT16_MAX - kLengthBytes;
// The table's number and 64 steps of one byte, 65 in all.
constexpr int kStoredQuantSize = 1 + jpeg::kBlockSize;
// Set in the id of an AC table, so 0x11 is AC table 1 and 0x01 is DC table 1.
constexpr int kAcClass = 0x10;

// A stream may begin this far into a file, behind the header of some wrapper.
constexpr size_t kStartRange = 2000;
// The start marker and the first byte of the marker after it, which makes a chance match less
// likely.
constexpr auto kStart = "\xFF\xD8\xFF"sv;

constexpr auto kJfif = "JFIF\0"sv;
constexpr int kJfifVersion = 0x0100;
constexpr int kDotsPerInch = 1;

constexpr auto kJfxx = "JFXX\0"sv;
constexpr size_t kStampRange = 1000;
// The name with its null, then the code, the width and the height: 8 bytes.
constexpr int kJfxxFixedBytes = kJfxx.size() + 3;
enum StampCode { kJpegStamp = 0x10, kIndexedStamp = 0x11, kColorStamp = 0x13 };

// The comment in our own files, whose last digit tells the row order.
constexpr auto kTopFirstSignature = "TRUV Imaging Works Co. V1.01\0"sv;
constexpr auto kBottomUpSignature = "TRUV Imaging Works Co. V1.00\0"sv;
// Where the text stands when the comment directly follows the JFIF segment: 2 bytes of start
// marker, 18 of JFIF segment and 4 of comment marker and length.
constexpr size_t kSignatureOffset = 24;
// The last digit is character 27 of the signature, and 24 + 27 = 51.
constexpr size_t kRowOrderOffset = 51;

// ---- Finding the frame ----

bool IsTopFirst(ByteReader& in) {
  const std::string_view start = PeekText(in, kRowOrderOffset + 1);
  // Files are top-down unless they say otherwise: one that is too short, or of another maker,
  // counts as such.
  if (start.size() <= kRowOrderOffset || start.back() == '1') return true;
  const std::string_view maker(&start[kSignatureOffset], 4);
  return maker != "TRUV" && maker != "WUB ";
}

// One wrapper ends its headers with the second comment, and not with the scan header.
bool ScanFollowsComments(ByteReader& in) {
  constexpr auto kName = "[JPEGr"sv;
  constexpr size_t kNameOffset = 63;
  const std::string_view start = PeekText(in, kNameOffset + kName.size());
  return start.size() == kNameOffset + kName.size() && start[0] == '\x18' && start[2] == '\x9C' &&
         start.ends_with(kName);
}

int SeekFirstSegment(ByteReader& in) {
  const size_t start = PeekText(in, kStartRange).find(kStart);
  // Leaves the position at the marker after the start marker. The offset found serves as a file
  // position, so the reader must stand at the start of the file when this is called.
  return start == std::string_view::npos ? ERR_UNKNOWN_FORMAT : Seek(in, start + 2);
}

// Returns the code of the marker at the current position, or 0.
int ReadMarker(ByteReader& in) {
  // A marker may have any number of fill bytes in front, all equal to the prefix; the first byte
  // that differs is the code.
  int code = ReadByte(in);
  if (code != kMarkerPrefix) return 0;
  while (code == kMarkerPrefix) code = ReadByte(in);
  return code;
}

// The end of the file counts as a marker, so that callers do not look for more bytes there.
bool AtMarker(ByteReader& in) { return Peek(in).empty() || Peek(in)[0] == kMarkerPrefix; }

// One writer leaves some after its comment.
int SkipStrayBytes(ByteReader& in) {
  constexpr int kMaxStrayBytes = 42;
  // Looks no further than 42 bytes, and stops in front of the prefix so that ReadMarker finds it.
  const size_t count = PeekText(in, kMaxStrayBytes).find(static_cast<char>(kMarkerPrefix));
  return count == std::string_view::npos ? ERR_UNKNOWN_FORMAT : Skip(in, count);
}

// Reads a segment's length, and returns where it ends.
int64_t ReadSegmentEnd(ByteReader& in) {
  // A length below 2 is taken as 2, so the end never lies before the position and a walk cannot go
  // backwards. A length of 67 read at position 100 gives 102 + 67 - 2 = 167.
  const int length = std::max<int>(ReadBig16(in), kLengthBytes);
  return Position(in) + length - kLengthBytes;
}

// Returns the number of components.
int ReadFrameSize(ByteReader& in, jpeg::Frame& frame) {
  Skip(in, 1);  // the precision
  frame.height = ReadBig16(in);
  frame.width = ReadBig16(in);
  const int components = ReadByte(in);
  frame.gray = components == 1;
  return components;
}

// Passes over the segments, whatever they are and however many (an ICC profile may come in up to 255 parts),
// up to a baseline frame header with a size. Each step takes at least two bytes, so the walk ends with the
// file.
int ScanJpegInfo(ByteReader& in, jpeg::Frame& frame) {
  TRY(SeekFirstSegment(in));
  for (;;) {
    const int marker = ReadMarker(in);
    // The start marker stands alone, without a length.
    if (marker == kSoi) continue;
    if (marker == 0) break;
    const int64_t end = ReadSegmentEnd(in);
    // Other kinds of frame are passed over like any segment, so a progressive file ends the walk
    // with an error.
    if (marker == kSof0) {
      ReadFrameSize(in, frame);
      return frame.width > 0 && frame.height > 0 ? in.status : ERR_UNKNOWN_FORMAT;
    }
    TRY(Seek(in, end));
    // A second quantization table may follow that the segment's length does not count;
    // ReadDqtSegment allows for the same.
    if (marker == kDqt && !AtMarker(in)) Skip(in, kStoredQuantSize);
    if (marker == kCom) TRY(SkipStrayBytes(in));
  }
  return ERR_UNKNOWN_FORMAT;
}

// ---- Reading the segments ----

// A file that defines only table 0 may mean it as table 1 too.
template <class Table, int Count>
struct TableSlots {
  std::array<Table, Count> tables = {};
  std::array<bool, Count> defined = {};
  bool has_second = false;

  // With `stands_in`, the table also fills slot 1 until a real table 1 comes. That one wins in
  // either order: if it came earlier, `has_second` keeps it, and if it comes later, it overwrites
  // the copy.
  void Define(int slot, const Table& table, bool stands_in) {
    tables[slot] = table;
    defined[slot] = true;
    has_second |= slot == 1;
    if (stands_in && !has_second) tables[1] = table, defined[1] = true;
  }
};

// Table numbers as the file gives them, unchecked. They become tables only in AssignTables, since
// a table may be defined after the frame that names it.
struct Selectors {
  size_t quant, dc, ac;
};

// What the headers say, gathered until all are read. `frame` refers to the caller's header, so
// size, sampling and restart interval go straight there.
struct Segments {
  jpeg::Frame& frame;
  Resolution density = {0, 0};
  TableSlots<jpeg::QuantTable, 4> quant;
  TableSlots<jpeg::HuffmanSpec, 2> dc, ac;
  std::array<Selectors, 3> selectors = {};
  int component_count = 0;
  bool has_jfif = false;
  bool marked_as_rgb = false;
};

int ReadAppSegment(ByteReader& in, int marker, int64_t end, Segments& segments) {
  constexpr int kJfifSize = 12, kAdobeSize = 12;
  // Peeks no further than the segment's end, so a short segment fails the size tests below.
  const std::string_view data = PeekText(in, std::min<int64_t>(end - Position(in), kJfifSize));
  if (marker == kApp0 && data.size() == kJfifSize && data.starts_with(kJfif)) {
    Skip(in, kJfif.size() + 3);  // the version and the unit
    segments.density = {ReadBig16(in), ReadBig16(in)};
    segments.has_jfif = true;
  } else if (marker == kApp14 && data.size() == kAdobeSize && data.starts_with("Adobe")) {
    segments.marked_as_rgb |= data.back() == 0;  // no colour transform
  }
  // Whatever was read or skipped, the next segment starts here.
  return Seek(in, end);
}

int ReadSof0Segment(ByteReader& in, int64_t end, Segments& segments) {
  constexpr int kMaxSize = 17;
  if (end - Position(in) > kMaxSize) return ERR_UNKNOWN_FORMAT;
  jpeg::Frame& frame = segments.frame;
  segments.component_count = ReadFrameSize(in, frame);
  // Leaves one or three components; a file with four is refused.
  if (segments.component_count != jpeg::ComponentCount(frame)) return ERR_UNKNOWN_FORMAT;

  char names[3] = {};
  jpeg::Sampling samplings[3];
  for (int i = 0; i < segments.component_count; ++i) {
    names[i] = ReadByte(in);
    const int factors = ReadByte(in);
    // The high nibble is across and the low one down: 0x21 is 2 by 1.
    samplings[i] = {factors >> 4, factors & 15};
    segments.selectors[i].quant = ReadByte(in);
  }
  TRY(Seek(in, end));
  // Some files mark RGB only by the names of their components.
  segments.marked_as_rgb |= std::string_view(names, 3) == "RGB";
  frame.sampling = frame.gray ? jpeg::k1x1 : samplings[0];
  // Only the first component may have more samples than the others.
  return samplings[1] == jpeg::k1x1 && samplings[2] == jpeg::k1x1 ? SUCCESS : ERR_CODEC_SAMPLING;
}

int ReadQuantTable(ByteReader& in, Segments& segments, bool alone) {
  const int slot = ReadByte(in);  // a table of 16-bit steps has the high nibble set
  jpeg::QuantTable table;
  TRY(ReadBytes(in, table));
  // Also catches tables of 16-bit steps, whose number is at least 16.
  if (slot >= std::ssize(segments.quant.tables)) return ERR_UNKNOWN_FORMAT;
  segments.quant.Define(slot, table, alone);
  return SUCCESS;
}

// The size must be a whole number of tables: 130 bytes are two of them. Only a table that is alone
// in its segment stands in for table 1.
int ReadDqtSegment(ByteReader& in, int64_t end, Segments& segments) {
  const int64_t size = end - Position(in), count = size / kStoredQuantSize;
  if (size % kStoredQuantSize != 0 || count > std::ssize(segments.quant.tables)) return ERR_UNKNOWN_FORMAT;
  for (int i = 0; i < count; ++i) TRY(ReadQuantTable(in, segments, count == 1));
  // Some writers leave the second table out of the length.
  return AtMarker(in) ? SUCCESS : ReadQuantTable(in, segments, false);
}

int ReadDhtSegment(ByteReader& in, int64_t end, Segments& segments) {
  // One segment may hold several tables, each with its own id.
  while (Position(in) < end) {
    const int id = ReadByte(in), slot = id & ~kAcClass;
    // Baseline files have two tables of each class.
    if (slot > 1) return ERR_UNKNOWN_FORMAT;
    jpeg::HuffmanSpec spec = {};
    TRY(ReadHuffmanSpec(in, spec));
    (id & kAcClass ? segments.ac : segments.dc).Define(slot, spec, true);
  }
  return SUCCESS;
}

int ReadSosSegment(ByteReader& in, int64_t end, Segments& segments) {
  constexpr int kMaxSize = 12;
  if (end - Position(in) > kMaxSize) return ERR_UNKNOWN_FORMAT;
  // A scan header that runs past the end of the file has no data after it.
  if (end > in.size) return ERR_CODEC_SEGMENT_LENGTH;
  if (ReadByte(in) != segments.component_count) return ERR_UNKNOWN_FORMAT;
  for (Selectors& selectors : std::span(segments.selectors).first(segments.component_count)) {
    // The low byte holds two table numbers, DC in the high nibble: 0x10 is DC table 1 and AC table
    // 0.
    const int tables = ReadBig16(in) & 0xFF;  // after the component's name
    selectors.dc = tables >> 4;
    selectors.ac = tables & 15;
  }
  // The coded data begins here, so the position must be exact when ReadSegments returns.
  return Seek(in, end);
}

int ReadNumberSegment(ByteReader& in, int64_t end, int& number) {
  if (end > in.size) return ERR_CODEC_SEGMENT_LENGTH;
  number = ReadBig16(in);
  return Seek(in, end);
}

// The writer that leaves stray bytes after its comment also restarts without saying so.
int ReadComSegment(ByteReader& in, int64_t end, Segments& segments) {
  constexpr int kUndeclaredInterval = 16;
  TRY(Seek(in, end));
  if (AtMarker(in)) return SUCCESS;
  segments.frame.restart_interval = kUndeclaredInterval;
  return SkipStrayBytes(in);
}

// Stricter than ScanJpegInfo, which passes over what it does not know: an unknown marker is an
// error here, as the picture could not be decoded. So a file may have valid info and still fail to
// load.
int ReadSegment(ByteReader& in, int marker, int64_t end, Segments& segments) {
  switch (marker) {
    case kSof0: return ReadSof0Segment(in, end, segments);
    case kDqt: return ReadDqtSegment(in, end, segments);
    case kDht: return ReadDhtSegment(in, end, segments);
    case kSos: return ReadSosSegment(in, end, segments);
    case kDnl: return ReadNumberSegment(in, end, segments.frame.height);
    case kDri: return ReadNumberSegment(in, end, segments.frame.restart_interval);
    case kCom: return ReadComSegment(in, end, segments);
  }
  return marker >= kApp0 && marker <= kApp15 ? ReadAppSegment(in, marker, end, segments) : ERR_UNKNOWN_FORMAT;
}

int ReadSegments(ByteReader& in, Segments& segments) {
  // Peeks at the start of the file, so it has to run before the seek.
  const bool scan_follows_comments = ScanFollowsComments(in);
  TRY(SeekFirstSegment(in));
  for (int comments = 0;;) {
    const int marker = ReadMarker(in);
    if (marker == kSoi) continue;
    if (marker == kEoi) return ERR_CODEC_EOF;
    const int64_t end = ReadSegmentEnd(in);
    // Ends the loop when the file runs out within a marker or a length.
    TRY(in.status);
    if (scan_follows_comments && marker == kCom && ++comments == 2) return Seek(in, end);
    TRY(ReadSegment(in, marker, end, segments));
    if (!scan_follows_comments && marker == kSos) return SUCCESS;
  }
}

int AssignTables(const Segments& segments) {
  for (int i = 0; i < segments.component_count; ++i) {
    const auto [quant, dc, ac] = segments.selectors[i];
    // The numbers come from the file, up to 255 for the quantization table and 15 for the others,
    // and are used as indexes just below.
    if (quant >= segments.quant.tables.size() || std::max(dc, ac) >= segments.dc.tables.size()) {
      return ERR_UNKNOWN_FORMAT;
    }
    // Whether the quantization table was defined goes along, since an undefined slot holds only
    // zeros.
    segments.frame.components[i] = {segments.quant.tables[quant], segments.dc.tables[dc],
                                    segments.ac.tables[ac], segments.quant.defined[quant]};
  }
  return SUCCESS;
}

// ---- Writing the segments ----

void PutMarker(BlockWriter& out, int marker) { PutBig16(out, kMarkerPrefix << 8 | marker); }

void BeginSegment(BlockWriter& out, int marker, size_t size) {
  PutMarker(out, marker);
  // The length counts itself but not the marker: 14 bytes of JFIF data are written as 16.
  PutBig16(out, static_cast<uint32_t>(size) + kLengthBytes);
}

void WriteJfifSegment(BlockWriter& out, Resolution resolution) {
  // After the name come 2 bytes of version, 1 of unit, 4 of density and 2 of thumbnail size.
  BeginSegment(out, kApp0, kJfif.size() + 9);
  PutText(out, kJfif);
  PutBig16(out, kJfifVersion);
  PutByte(out, kDotsPerInch);
  PutBig16(out, resolution.x);
  PutBig16(out, resolution.y);
  PutZeros(out, 2);  // the size of a thumbnail
}

void WriteJfxxSegment(BlockWriter& out, const Stamp& stamp) {
  BeginSegment(out, kApp0, kJfxxFixedBytes + stamp.bytes.size());
  PutText(out, kJfxx);
  PutByte(out, stamp.shape.bpp == 8 ? kIndexedStamp : kColorStamp);
  PutByte(out, stamp.shape.width);
  PutByte(out, stamp.shape.height);
  PutBytes(out, stamp.bytes);
}

// Cb and Cr always share their tables, so a table's number is that of the first component to use it.
void WriteDqtSegment(BlockWriter& out, const jpeg::Frame& frame, int table_count) {
  BeginSegment(out, kDqt, table_count * kStoredQuantSize);
  for (int i = 0; i < table_count; ++i) {
    PutByte(out, i);
    PutBytes(out, frame.components[i].quant);
  }
}

void WriteDhtSegment(BlockWriter& out, const jpeg::Frame& frame) {
  // The third component has the tables of the second, so at most two sets are written.
  const auto used = std::span(frame.components).first(frame.gray ? 1 : 2);
  int size = 0;
  for (const jpeg::Component& component : used) {
    // Each table has one byte of id in front. The size must be known in advance, because the
    // length is written before the tables.
    size += 1 + StoredSize(component.dc) + 1 + StoredSize(component.ac);
  }
  BeginSegment(out, kDht, size);
  // The DC tables come first, then the AC tables: ids 0x00, 0x01, 0x10, 0x11.
  for (const int table_class : {0, kAcClass}) {
    for (int i = 0; i < std::ssize(used); ++i) {
      PutByte(out, table_class | i);
      WriteHuffmanSpec(out, table_class == kAcClass ? used[i].ac : used[i].dc);
    }
  }
}

void WriteSof0Segment(BlockWriter& out, const jpeg::Frame& frame, int quant_tables) {
  const int count = jpeg::ComponentCount(frame);
  BeginSegment(out, kSof0, 6 + 3 * count);
  PutByte(out, 8);  // bits to the sample
  PutBig16(out, frame.height);
  PutBig16(out, frame.width);
  PutByte(out, count);
  for (int i = 0; i < count; ++i) {
    const jpeg::Sampling sampling = i == 0 ? frame.sampling : jpeg::k1x1;
    PutByte(out, i + 1);
    PutByte(out, sampling.across << 4 | sampling.down);
    // With two tables the components use 0, 1, 1, and with one table 0, 0, 0.
    PutByte(out, std::min(i, quant_tables - 1));
  }
}

void WriteSosSegment(BlockWriter& out, int count) {
  // The count, two bytes for each component and three closing bytes: 10 for a colour picture.
  BeginSegment(out, kSos, 4 + 2 * count);
  PutByte(out, count);
  for (int i = 0; i < count; ++i) {
    PutByte(out, i + 1);
    PutByte(out, i == 0 ? 0x00 : 0x11);  // its DC and AC tables
  }
  // Baseline scans cover all coefficients, 0 to 63, in one pass.
  for (const int whole_blocks : {0, jpeg::kBlockSize - 1, 0}) PutByte(out, whole_blocks);
}

}  // namespace

int GetJpegFileInfo(ByteReader& in, FileInfoRecord& info) {
  // Comes before the scan, because it peeks from the start of the file and the scan moves the
  // position.
  info.ViewPerspective = IsTopFirst(in) ? VIEW_TOP_DOWN : VIEW_BOTTOM_UP;
  jpeg::Frame frame;
  TRY(ScanJpegInfo(in, frame));
  SetImageInfo(info, FMT_JFIF, frame.width, frame.height, frame.gray ? 8 : 24);
  SetCompressionName(info, "JPEG");
  info.Order = ORDER_BGR;
  return SUCCESS;
}

int ReadJpegHeaders(ByteReader& in, CodecHeader& header) {
  header.top_first = IsTopFirst(in);
  Segments segments = {header.frame};
  const int result = ReadSegments(in, segments);
  if (result != SUCCESS) return result == ERR_READ ? ERR_CODEC_NO_INPUT : result;
  // A JFIF segment outweighs the marks, as JFIF colours are YCbCr by definition.
  if (segments.marked_as_rgb && !segments.has_jfif && !header.frame.gray) return ERR_UNKNOWN_FORMAT;
  // Stays 0 by 0 if the file has no JFIF segment.
  header.resolution = segments.density;
  return AssignTables(segments);
}

int FindJfifStamp(ByteReader& in, StampShape& shape) {
  constexpr auto kApp0Marker = "\xFF\xE0"sv;
  constexpr size_t kNameOffset = kApp0Marker.size() + kLengthBytes;
  const std::string_view start = PeekText(in, kStampRange);
  // Starts at 4, so that the marker and length in front of the name can be looked at.
  size_t name = start.find("JFXX", kNameOffset);
  // The four letters may also occur in other data, so a match counts only with an APP0 marker 4
  // bytes before it.
  while (name != start.npos && std::string_view(&start[name - kNameOffset], 2) != kApp0Marker) {
    name = start.find("JFXX", name + 1);
  }
  if (name == start.npos) return ERR_NO_STAMP;

  Seek(in, name + kJfxx.size());
  const int code = ReadByte(in);
  shape = {ReadByte(in), ReadByte(in), code == kColorStamp ? 24 : 8};
  // A stamp that is itself a JPEG stream counts as none.
  return code == kJpegStamp ? ERR_NO_STAMP : in.status;
}

// The length field has 16 bits, which leaves 65533 bytes of data and 65525 for the stamp.
bool FitsJfif(StampShape shape) { return kJfxxFixedBytes + StampBytes(shape) <= kMaxSegmentData; }

void WriteJpegHeaders(BlockWriter& out, const CodecHeader& header, const Stamp* stamp) {
  const jpeg::Frame& frame = header.frame;
  PutMarker(out, kSoi);
  // Directly after the start marker, where JFIF wants it. `header.resolution` must have a value.
  WriteJfifSegment(out, *header.resolution);
  if (stamp) WriteJfxxSegment(out, *stamp);
  // Both signatures have the same length, so the size of one serves for either.
  BeginSegment(out, kCom, kTopFirstSignature.size());
  PutText(out, header.top_first ? kTopFirstSignature : kBottomUpSignature);

  // Equal tables are written once, and the frame header then names table 0 for all components.
  const int quant_tables = frame.gray || frame.components[0].quant == frame.components[1].quant ? 1 : 2;
  WriteDqtSegment(out, frame, quant_tables);
  WriteDhtSegment(out, frame);
  WriteSof0Segment(out, frame, quant_tables);
  WriteSosSegment(out, jpeg::ComponentCount(frame));
}

void WriteEoi(BlockWriter& out) { PutMarker(out, kEoi); }

}  // namespace truv
