/*
 * Serves a window of a file through one buffer. SetWindow aims the reader for each way of opening
 * it, Fetch brings bytes in from the file, and Peek, ReadUpTo and the reads built on them hand
 * those out. The bytes from the buffer's start to `end` are the ones just before `end_position`,
 * and Seek relies on that to step back without reading. A shortfall ends in Fail, and the reader
 * stays failed until Rewind or a new window.
 */
#include "formats/byte_reader.h"

#include <algorithm>
#include <cstring>

#include "kernel/rows.h"

namespace truv {
namespace {

constexpr size_t kPreferredBufferSize = 32 * 1024;

void DropBuffered(ByteReader& in, int64_t position) {
  in.next = in.end = in.buffer.data();
  in.end_position = position;
}

int SetWindow(ByteReader& in, File& file, int64_t origin, int64_t size) {
  if (!in.buffer.data()) TRY(AllocateFileBuffer(in.buffer));
  in.file = &file;
  in.origin = origin;
  in.size = size;
  in.status = SUCCESS;
  DropBuffered(in, 0);
  return SUCCESS;
}

// Reads on from `end_position`, and returns the number of bytes read.
size_t Fetch(ByteReader& in, uint8_t* bytes, size_t count) {
  // The window's end is the limit, so a section does not run into the bytes behind it: at 96 of
  // 100, a request for 2048 becomes 4.
  const auto wanted = static_cast<uint32_t>(std::min<int64_t>(count, in.size - in.end_position));
  if (wanted == 0 || in.status != SUCCESS || in.file->failure != SUCCESS) return 0;
  if (SeekTo(*in.file, in.origin + in.end_position) != SUCCESS) return 0;
  const int got = std::max(ReadUpTo(*in.file, bytes, wanted), 0);
  in.end_position += got;
  if (in.bits_reversed) ReverseBits({bytes, bytes + got});
  return got;
}

int Fail(ByteReader& in) {
  DropBuffered(in, in.size);
  return in.status = ERR_READ;
}

}  // namespace

int AllocateFileBuffer(Buffer<>& buffer) {
  return buffer.Allocate(kPreferredBufferSize) == SUCCESS ? SUCCESS : buffer.Allocate(kMaxPeek);
}

int Open(ByteReader& in, const char* name) {
  TRY(Open(in.own_file, name, FileMode::kRead));
  in.name = name;
  return Attach(in, in.own_file);
}

int Attach(ByteReader& in, File& file) {
  const int size = SeekToEnd(file);
  return size < 0 ? ERR_READ : SetWindow(in, file, 0, size);
}

int OpenSection(ByteReader& in, const ByteReader& whole, int64_t offset, int64_t size) {
  offset = std::clamp<int64_t>(offset, 0, whole.size);
  in.name = whole.name;
  return SetWindow(in, *whole.file, whole.origin + offset, std::clamp<int64_t>(size, 0, whole.size - offset));
}

int Seek(ByteReader& in, int64_t position) {
  if (in.status != SUCCESS || position < 0 || position > in.size) return Fail(in);
  const int64_t behind_end = in.end_position - position;
  // With `end_position` 5000 and 2048 bytes buffered, position 4900 is 100 behind `end` and needs
  // no read, while 2000 or 5001 drops the buffer.
  if (behind_end >= 0 && behind_end <= in.end - in.buffer.data()) {
    in.next = in.end - behind_end;
  } else {
    DropBuffered(in, position);
  }
  return SUCCESS;
}

int SeekFile(ByteReader& in, int64_t position) {
  TRY(Seek(in, position));
  return SeekTo(*in.file, in.origin + position);
}

void Rewind(ByteReader& in) {
  // Seek fails on a reader whose `status` is still set, so this has to come first.
  in.status = SUCCESS;
  Seek(in, 0);
}

std::span<const uint8_t> Peek(ByteReader& in, size_t wanted) {
  if (const size_t held = in.end - in.next; held < wanted && in.end_position < in.size) {
    // What is held moves to the front, so that old and new bytes form one span; a span from an
    // earlier Peek is then stale.
    uint8_t* start = in.buffer.data();
    std::memmove(start, in.next, held);
    in.next = start;
    in.end = start + held + Fetch(in, start + held, in.buffer.size() - held);
  }
  return {in.next, in.end};
}

size_t ReadUpTo(ByteReader& in, std::span<uint8_t> bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    const size_t wanted = bytes.size() - done;
    if (in.next == in.end && wanted >= in.buffer.size()) {
      // Fetch moves `end_position` on without filling the buffer, so bytes left there would
      // mislead Seek.
      DropBuffered(in, in.end_position);
      return done + Fetch(in, &bytes[done], wanted);
    }
    const size_t count = std::min(wanted, Peek(in).size());
    if (count == 0) break;
    std::memcpy(&bytes[done], in.next, count);
    in.next += count;
    done += count;
  }
  return done;
}

int ReadBytes(ByteReader& in, std::span<uint8_t> bytes) {
  const std::span missing = bytes.subspan(ReadUpTo(in, bytes));
  std::ranges::fill(missing, 0);
  return missing.empty() ? in.status : Fail(in);
}

bool ReadMagic(ByteReader& in, std::string_view magic) {
  bool same = true;
  // There is no early exit, so the reader ends up behind the signature even on a mismatch.
  for (const char expected : magic) same &= ReadByte(in) == static_cast<uint8_t>(expected);
  return same && in.status == SUCCESS;
}

uint8_t RefillAndReadByte(ByteReader& in) {
  if (!Peek(in).empty()) return *in.next++;
  Fail(in);
  return 0;
}

int ReadColors(ByteReader& in, std::span<RGBQUAD> colors, int order, int spare) {
  for (RGBQUAD& entry : colors) {
    // Braces evaluate from left to right, which keeps the three reads in file order.
    Rgb color = {ReadByte(in), ReadByte(in), ReadByte(in)};
    if (order == ORDER_BGR) std::swap(color.r, color.b);
    entry = ToQuad(color);
    Skip(in, spare);
  }
  return in.status;
}

}  // namespace truv
