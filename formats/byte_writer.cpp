/*
 * Gathers output in a buffer and hands it to the file through WriteThrough, which leaves the file
 * alone once `status` holds an error. The bytes are still counted in `buffer_position` then, so
 * Position keeps advancing and a caller can check late. Start prepares the writer for both ways of
 * opening, and Finish comes last, as it writes out the rest and commits.
 */
#include "formats/byte_writer.h"

#include <algorithm>

namespace truv {
namespace {

// The buffer comes first, so that a lack of memory never costs the caller an existing file.
int Start(ByteWriter& out, const char* name, FileMode mode) {
  TRY(AllocateFileBuffer(out.buffer));
  out.next = out.buffer.begin();
  out.end = out.buffer.end();
  out.status = SUCCESS;
  out.buffer_position = 0;
  return Open(out.file, name, mode);
}

int WriteThrough(ByteWriter& out, std::span<const uint8_t> bytes) {
  out.buffer_position += bytes.size();
  TRY(out.status);
  if (out.buffer_position > kMaxBytes) return out.status = ERR_WRITE;  // no seek could reach the rest
  return out.status = WriteAll(out.file, bytes.data(), static_cast<uint32_t>(bytes.size()));
}

}  // namespace

int Create(ByteWriter& out, const char* name, FileMode mode) { return Start(out, name, mode); }

int OpenForAppend(ByteWriter& out, ByteReader& existing, const char* name) {
  const int opened = Start(out, name, FileMode::kUpdate);
  if (opened == ERR_CREATE) {
    // A file that is there but will not open for writing must not be replaced.
    if (File file; Open(file, name, FileMode::kRead) == SUCCESS) return ERR_CREATE;
    TRY(Create(out, name));
  } else {
    TRY(opened);
  }
  // `existing` borrows the writer's File, so `out` has to outlive it.
  return Attach(existing, out.file);
}

int Flush(ByteWriter& out) {
  // `next` goes back to the start before the write is tried, so WriteByte finds room afterwards
  // even if the write fails.
  return WriteThrough(out, {out.buffer.begin(), std::exchange(out.next, out.buffer.begin())});
}

int Seek(ByteWriter& out, int64_t position) {
  // The buffered bytes belong at the old position and have to go out before it changes.
  TRY(Flush(out));
  out.buffer_position = position;
  return out.status = SeekTo(out.file, position);
}

int Finish(ByteWriter& out) {
  TRY(Flush(out));
  return out.status = Commit(out.file);
}

int WriteBytes(ByteWriter& out, std::span<const uint8_t> bytes) {
  // Earlier bytes go out first, which keeps the order right when a block larger than the whole
  // buffer then bypasses it.
  if (bytes.size() > static_cast<size_t>(out.end - out.next)) Flush(out);
  if (bytes.size() > out.buffer.size()) return WriteThrough(out, bytes);
  out.next = std::ranges::copy(bytes, out.next).out;
  return out.status;
}

int WriteText(ByteWriter& out, std::string_view text) {
  return WriteBytes(out, {reinterpret_cast<const uint8_t*>(text.data()), text.size()});
}

int WriteZeros(ByteWriter& out, int64_t count) {
  for (; count > 0; --count) WriteByte(out, 0);
  return out.status;
}

int WriteColors(ByteWriter& out, std::span<const RGBQUAD> colors, int order, int spare) {
  for (const RGBQUAD color : colors) {
    WriteByte(out, order == ORDER_BGR ? color.rgbBlue : color.rgbRed);
    WriteByte(out, color.rgbGreen);
    WriteByte(out, order == ORDER_BGR ? color.rgbRed : color.rgbBlue);
    WriteZeros(out, spare);
  }
  return out.status;
}

}  // namespace truv
