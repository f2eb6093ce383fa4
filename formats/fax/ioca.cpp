// MO:DCA files with IOCA images. A file is a row of structured fields. The contents of neighbouring Image
// Picture Data fields, put together, are one image's self-defining fields; and the contents of its Image Data
// fields, put together, are the coded stream. All numbers are big-endian.

#include "formats/fax/stream.h"
#include "formats/format_table.h"

namespace truv {
namespace {

// Structured fields
constexpr int kSfHeaderSize = 8;
constexpr int kSfClass = 0xD3;
constexpr int kSfHasExtension = 0x01;
constexpr int kImageDataDescriptor = 0xA6FB;
constexpr int kImagePictureData = 0xEEFB;

// Self-defining fields
constexpr int kBeginSegment = 0x70;
constexpr int kEndSegment = 0x71;
constexpr int kBeginImageContent = 0x91;
constexpr int kEndImageContent = 0x93;
constexpr int kImageSize = 0x94;
constexpr int kImageEncoding = 0x95;
constexpr int kIdeSize = 0x96;
constexpr int kLutId = 0x97;
constexpr int kIdeStructure = 0x9B;
constexpr int kExtendedSdf = 0xFE;  // starts the identifiers of two bytes, which have lengths of two
// One-byte identifiers stay below 0x100 and two-byte ones keep 0xFE in their high byte, so a
// single int tells both kinds apart.
constexpr int kImageData = 0xFE92;

constexpr int kImageSizeBytes = 9;
constexpr int kExtendedSdfHeaderSize = 4;
constexpr size_t kImageDataBytes = 8176;  // in each field that is written

enum UnitBase { kTenInches, kTenCentimetres };
constexpr int kFirstCompression = 0x80;  // the three follow each other as the FMT_ICA_ codes do
constexpr int kTopRowFirst = 1;
constexpr int kBottomRowFirst = 3;

// ---- Fields ----

struct Field {
  int id = 0;
  int size = 0;  // of the contents
};

// The length counts the eight bytes of the header too, so a field of length 8 is empty. A size
// below 0 shows a length that cannot be true.
int ReadSfHeader(ByteReader& in, Field& field) {
  const int length = ReadBig16(in);
  if (ReadByte(in) != kSfClass || length > INT16_MAX) return ERR_UNKNOWN_FORMAT;
  field = {ReadBig16(in), length - kSfHeaderSize};
  const int flags = ReadByte(in);
  ReadBig16(in);  // the sequence number
  if (flags & kSfHasExtension) {
    const int extension = ReadByte(in);
    Skip(in, extension);
    field.size -= 1 + extension;
  }
  return field.size < 0 ? ERR_UNKNOWN_FORMAT : in.status;
}

// Reads across the structured fields of one image.
struct Segment {
  ByteReader& in;
  // The two counts are nested: headers of self-defining fields use up sf_left alone, coded data
  // uses up both. A header or a piece of data may thus be split between structured fields at any
  // byte.
  size_t sf_left = 0;    // of the Image Picture Data field
  size_t data_left = 0;  // of the Image Data field
  bool ended = false;
};

// Returns how many bytes it got: at least one unless the segment has ended.
size_t ReadSome(Segment& segment, std::span<uint8_t> bytes) {
  // Empty fields are passed over by going round again. Another identifier or a bad header ends the
  // image, and that header has then been consumed.
  for (Field field; !segment.ended && segment.sf_left == 0; segment.sf_left = field.size) {
    segment.ended = ReadSfHeader(segment.in, field) != SUCCESS || field.id != kImagePictureData;
  }
  if (segment.ended) return 0;
  const size_t count = ReadUpTo(segment.in, bytes.first(std::min(bytes.size(), segment.sf_left)));
  segment.sf_left -= count;
  // `bytes` must not be empty, since a count of 0 is taken for the end of the input.
  segment.ended = count == 0;
  return count;
}

int ReadNumber(Segment& segment, int size) {
  int value = 0;
  // Bytes past the end count as 0, so a header read there has identifier 0, which no parser here
  // accepts.
  for (; size > 0; --size) {
    uint8_t byte = 0;
    ReadSome(segment, {&byte, 1});
    value = value << 8 | byte;
  }
  return value;
}

Field ReadSdfHeader(Segment& segment) {
  const int id = ReadNumber(segment, 1);
  if (id != kExtendedSdf) return {id, ReadNumber(segment, 1)};
  // Braces evaluate from left to right, and the order of the reads depends on it: FE 92 00 10
  // gives identifier 0xFE92 and size 16.
  return {id << 8 | ReadNumber(segment, 1), ReadNumber(segment, 2)};
}

// The start of a field's contents, filled up with zeros.
using Parameters = std::array<int, kImageSizeBytes>;

// Stops before the contents of an Image Data field.
int ReadSdf(Segment& segment, Parameters& parameters) {
  const Field field = ReadSdfHeader(segment);
  parameters = {};
  if (field.id == kImageData) {
    segment.data_left = field.size;
    return field.id;
  }
  // Bytes past the ninth are dropped but still read, so that the next header is found.
  for (int i = 0; i < field.size; ++i) {
    const int byte = ReadNumber(segment, 1);
    if (i < kImageSizeBytes) parameters[i] = byte;
  }
  return field.id;
}

size_t ReadIocaData(void* source, std::span<uint8_t> bytes) {
  Segment& segment = *static_cast<Segment*>(source);
  // Moves on to the next Image Data field, past empty ones. Any other field, such as the end of
  // the image content, ends the stream.
  while (!segment.ended && segment.data_left == 0) {
    const Field field = ReadSdfHeader(segment);
    segment.ended |= field.id != kImageData;
    segment.data_left = field.size;
  }
  const size_t count = ReadSome(segment, bytes.first(std::min(bytes.size(), segment.data_left)));
  segment.data_left -= count;
  return count;
}

// ---- Parsing ----

// Goes to the image asked for, or to the last one.
int SeekPage(ByteReader& in, int& number) {
  const int wanted = std::max(g_file_options.PageNumber, 1);
  int64_t start = 0;
  number = 0;
  // An image starts at a picture data field that does not follow another one: in the sequence
  // data, data, other, data, the first and the fourth field start images 1 and 2. If the file ends
  // early, `start` and `number` stay with the last image found.
  for (Field field, previous; number < wanted; previous = field) {
    const int64_t position = Position(in);
    if (ReadSfHeader(in, field) != SUCCESS) break;
    if (field.id == kImagePictureData && previous.id != kImagePictureData) {
      start = position;
      ++number;
    }
    Skip(in, field.size);
  }
  Rewind(in);
  return number == 0 ? ERR_UNKNOWN_FORMAT : Seek(in, start);
}

int ParseImageSize(const Parameters& size, LoadInfoRecord& page) {
  const auto word = [&](int at) { return size[at] << 8 | size[at + 1]; };
  // With ten inches as the unit, 2000 dots become 200 dpi; with ten centimetres, 787 become 254 *
  // 787 / 1000 = 199, rounded down.
  const auto dpi = [unit = size[0]](int dots) {
    return unit == kTenInches ? dots / 10 : unit == kTenCentimetres ? 254 * dots / 1000 : dots;
  };
  page.XResolution = dpi(word(1));
  page.YResolution = dpi(word(3));
  page.Width = word(5);
  page.Height = word(7);
  return page.Width != 0 && page.Height != 0 ? SUCCESS : ERR_UNKNOWN_FORMAT;
}

void SetFlag(LoadInfoRecord& page, UINT flag, bool set) {
  page.Flags = set ? page.Flags | flag : page.Flags & ~flag;
}

int ParseImageEncoding(const Parameters& encoding, LoadInfoRecord& page) {
  const int recording = encoding[1], bit_order = encoding[2];
  page.Format = FMT_ICA_G3_1D + (encoding[0] - kFirstCompression);
  SetFlag(page, LIF_TOP_DOWN, recording == kTopRowFirst);
  SetFlag(page, LIF_LSB_FIRST, bit_order == 1);
  const bool known = page.Format >= FMT_ICA_G3_1D && page.Format <= FMT_ICA_G4 && bit_order <= 1 &&
                     (recording == kTopRowFirst || recording == kBottomRowFirst);
  return known ? SUCCESS : ERR_UNKNOWN_FORMAT;
}

// Leaves the segment at the coded data.
int ReadIocaInfo(Segment& segment, LoadInfoRecord& page, int& number) {
  TRY(SeekPage(segment.in, number));
  Parameters parameters;
  for (const int id : {kBeginSegment, kBeginImageContent}) {
    if (ReadSdf(segment, parameters) != id) return ERR_UNKNOWN_FORMAT;
  }
  // Format and width start at 0, which is how the image data case notices that the encoding or the
  // size was missing.
  page = {.BitsPerPixel = 1};
  for (;;) {
    // These fields may come in any order, and a later one overrides an earlier one of its kind.
    // Identifier 0, read past the end, falls to the default, so a file cut short ends the loop.
    switch (ReadSdf(segment, parameters)) {
      case kImageSize: TRY(ParseImageSize(parameters, page)); break;
      case kImageEncoding: TRY(ParseImageEncoding(parameters, page)); break;
      case kIdeSize: TRY(parameters[0] == 1 ? SUCCESS : ERR_UNKNOWN_FORMAT); break;
      case kIdeStructure: SetFlag(page, LIF_BLACK_IS_ZERO, parameters[0] & 1); break;
      case kLutId: break;
      case kImageData: return page.Format != 0 && page.Width != 0 ? SUCCESS : ERR_UNKNOWN_FORMAT;
      default: return ERR_UNKNOWN_FORMAT;
    }
  }
}

// ---- Writing ----

void WriteSfHeader(ByteWriter& out, int id, size_t size) {
  WriteBig16(out, static_cast<uint32_t>(kSfHeaderSize + size));
  WriteByte(out, kSfClass);
  WriteBig16(out, id);
  WriteZeros(out, 3);  // flags and sequence number
}

void WriteList(ByteWriter& out, std::initializer_list<int> bytes) {
  for (const int byte : bytes) WriteByte(out, byte);
}

void WriteImageSize(ByteWriter& out, const BitmapHandle& image) {
  WriteByte(out, kTenInches);
  for (const int dpi : {image.XResolution, image.YResolution}) {
    WriteBig16(out, ClampResolution(10 * ClampResolution(dpi)));
  }
  WriteBig16(out, image.Width);
  WriteBig16(out, image.Height);
}

void WriteIocaHeader(ByteWriter& out, const BitmapHandle& image, int format) {
  // The sum of what follows the second header: 7 bytes, the 9 of the image size, 5 for the
  // encoding and 3 for kIdeSize. It must change with the lists, or a reader looks for the next
  // header in the wrong place.
  constexpr int kParameterBytes = 24;
  constexpr int kIocaObject = 0xFF;
  WriteSfHeader(out, kImageDataDescriptor, kImageSizeBytes);
  WriteImageSize(out, image);
  WriteSfHeader(out, kImagePictureData, kParameterBytes);
  WriteList(out, {kBeginSegment, 0, kBeginImageContent, 1, kIocaObject, kImageSize, kImageSizeBytes});
  WriteImageSize(out, image);
  WriteList(out, {kImageEncoding, 3, kFirstCompression + (format - FMT_ICA_G3_1D), kTopRowFirst, 0});
  WriteList(out, {kIdeSize, 1, 1});
}

// Gathers coded bytes until they fill an Image Data field.
struct DataFields {
  ByteWriter& out;
  Buffer<> bytes;
  size_t count = 0;
};

int WriteDataField(DataFields& fields) {
  WriteSfHeader(fields.out, kImagePictureData, kExtendedSdfHeaderSize + fields.count);
  WriteBig16(fields.out, kImageData);
  WriteBig16(fields.out, static_cast<uint32_t>(fields.count));
  return WriteBytes(fields.out, {fields.bytes.data(), std::exchange(fields.count, 0)});
}

int WriteIocaData(void* target, std::span<const uint8_t> bytes) {
  DataFields& fields = *static_cast<DataFields*>(target);
  while (!bytes.empty()) {
    // A full buffer is written when more bytes come, not at once, so the last bytes are left to
    // SaveIocaFile. Of 16384 bytes passed to an empty buffer, two fields of 8176 go out and 32
    // stay.
    if (fields.count == kImageDataBytes) TRY(WriteDataField(fields));
    const size_t count = std::min(bytes.size(), kImageDataBytes - fields.count);
    std::copy_n(bytes.begin(), count, &fields.bytes[fields.count]);
    fields.count += count;
    bytes = bytes.subspan(count);
  }
  return SUCCESS;
}

}  // namespace

int GetIocaFileInfo(ByteReader& in, FileInfoRecord& info) {
  Segment segment = {in};
  LoadInfoRecord page;
  // PageNumber receives the image reached: with 5 asked for in a file of 3, it becomes 3.
  TRY(ReadIocaInfo(segment, page, info.PageNumber));
  DescribeFaxPage(page, info);
  return SUCCESS;
}

int ReadIocaFile(ByteReader& in, RowSink& sink) {
  Segment segment = {in};
  LoadInfoRecord page;
  int number;
  TRY(ReadIocaInfo(segment, page, number));
  // Parsing stopped at the first coded byte, and the same segment carries that position, with
  // data_left, into the callback.
  return ReadFaxStream({ReadIocaData, &segment}, page, sink);
}

int SaveIocaFile(const SaveRequest& request) {
  RowSource source;
  TRY(BeginFaxRows(source, request, UINT16_MAX));
  ByteWriter out;
  DataFields fields = {out};
  // Comes before Create, so that a failed allocation returns before there is any output.
  TRY(fields.bytes.Allocate(kImageDataBytes));
  TRY(Create(out, request.name));
  WriteIocaHeader(out, source.description, request.format);
  TRY(WriteFaxStream(source, {WriteIocaData, &fields}));
  // Up to 8176 bytes are still held back, so this has to follow the stream and precede the end
  // fields.
  WriteDataField(fields);
  // Two identifiers, each with a length of 0, make the 4 bytes. ReadIocaData stops at the first of
  // them.
  WriteSfHeader(out, kImagePictureData, 4);
  WriteList(out, {kEndImageContent, 0, kEndSegment, 0});
  return Finish(out);
}

}  // namespace truv
