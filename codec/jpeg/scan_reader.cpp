#include "codec/jpeg/scan_reader.h"

#include <algorithm>

#include "kernel/guards.h"

namespace truv::jpeg {
namespace {

// Takes the byte after an FF: a stuffed zero, a marker's code, or one more FF of fill (T.81 B.1.1.2).
void TakeCode(ScanReader& reader) {
  const uint8_t code = reader.raw[reader.raw_next++];
  reader.after_prefix = code == kMarkerPrefix;
  if (code == 0) {
    reader.bytes[reader.size++] = kMarkerPrefix;
  } else if (code != kMarkerPrefix) {
    reader.end = code == kEndOfImage ? SegmentEnd::kEndOfData : SegmentEnd::kMarker;
  }
}

// Takes the bytes up to and including the next FF.
void TakeData(ScanReader& reader) {
  const uint8_t* first = &reader.raw[reader.raw_next];
  const int limit = std::min(reader.raw_end - reader.raw_next, ScanReader::kCapacity - reader.size);
  const auto* prefix = static_cast<const uint8_t*>(std::memchr(first, kMarkerPrefix, limit));
  const int count = prefix ? static_cast<int>(prefix - first) : limit;
  std::memcpy(&reader.bytes[reader.size], first, count);
  reader.size += count;
  reader.after_prefix = prefix != nullptr;
  reader.raw_next += count + reader.after_prefix;
}

// Takes bytes until the segment ends or there is no more room.
int TakeSegment(ScanReader& reader) {
  while (reader.end == SegmentEnd::kNotSeen && reader.size < ScanReader::kCapacity) {
    if (reader.raw_next < reader.raw_end) {
      reader.after_prefix ? TakeCode(reader) : TakeData(reader);
      continue;
    }
    const int count = reader.source.read(reader.source.context, reader.raw);
    if (count < 0) return count;
    reader.raw_next = 0;
    reader.raw_end = count;
    if (count == 0) reader.end = SegmentEnd::kEndOfData;
  }
  return SUCCESS;
}

int Refill(ScanReader& reader) {
  const int used = reader.position / 8;
  reader.size -= used;
  reader.position %= 8;
  std::memmove(reader.bytes.data(), &reader.bytes[used], reader.size);
  TRY(TakeSegment(reader));
  std::fill_n(&reader.bytes[reader.size], kMaxMcuBytes, 0);
  return SUCCESS;
}

}  // namespace

int StartScan(ScanReader& reader, ScanSource source) {
  reader.source = source;
  reader.raw_next = reader.raw_end = 0;
  reader.after_prefix = false;
  return SkipMarkers(reader);
}

int SkipMarkers(ScanReader& reader) {
  do {
    reader.size = reader.position = 0;
    reader.end = SegmentEnd::kNotSeen;
    TRY(TakeSegment(reader));
  } while (reader.size == 0 && reader.end == SegmentEnd::kMarker);
  return Refill(reader);
}

int PrepareMcu(ScanReader& reader) {
  if (reader.end == SegmentEnd::kNotSeen) {
    return BitsLeft(reader) < kMaxMcuBytes * 8 ? Refill(reader) : SUCCESS;
  }
  if (BitsLeft(reader) < 0) reader.position = reader.size * 8;  // back to the first of the zeros
  return SUCCESS;
}

}  // namespace truv::jpeg
