// Buffered writing of an image file. Errors are sticky: a writer puts out a header straight through, and
// asks `status` once a row and Finish at the end.

#pragma once

#include "formats/byte_reader.h"

namespace truv {

// Unless it is finished, it closes the file without writing what it still holds, and a file written through
// the library's own functions is then left as it was before (see Open).
struct ByteWriter {
  uint8_t* next = nullptr;  // the free part of the buffer
  uint8_t* end = nullptr;
  int status = SUCCESS;  // the first ERR_WRITE or ERR_SEEK

  int64_t buffer_position = 0;  // where in the file the buffer goes
  File file;
  Buffer<> buffer;
};

// Creates the file, or empties it.
int Create(ByteWriter& out, const char* name, FileMode mode = FileMode::kCreate);

// Opens a file that is to get another page, or creates it. `existing` reads what it holds; after using that,
// Seek before writing.
int OpenForAppend(ByteWriter& out, ByteReader& existing, const char* name);

// These return `status`.
int Flush(ByteWriter& out);
int Seek(ByteWriter& out, int64_t position);
int Finish(ByteWriter& out);  // flushes and closes, and so commits the file
int WriteBytes(ByteWriter& out, std::span<const uint8_t> bytes);
int WriteText(ByteWriter& out, std::string_view text);
int WriteZeros(ByteWriter& out, int64_t count);

// Colour-table entries of three bytes, in ORDER_RGB or ORDER_BGR, each followed by `spare` zeros.
int WriteColors(ByteWriter& out, std::span<const RGBQUAD> colors, int order, int spare = 0);

inline int64_t Position(const ByteWriter& out) {
  return out.buffer_position + (out.next - out.buffer.data());
}

// Each writes the low bits of its value.
inline void WriteByte(ByteWriter& out, uint32_t value) {
  if (out.next == out.end) Flush(out);
  *out.next++ = static_cast<uint8_t>(value);
}

inline void WriteLittle16(ByteWriter& out, uint32_t value) {
  WriteByte(out, value);
  WriteByte(out, value >> 8);
}

inline void WriteBig16(ByteWriter& out, uint32_t value) {
  WriteByte(out, value >> 8);
  WriteByte(out, value);
}

inline void WriteLittle32(ByteWriter& out, uint32_t value) {
  WriteLittle16(out, value);
  WriteLittle16(out, value >> 16);
}

inline void WriteBig32(ByteWriter& out, uint32_t value) {
  WriteBig16(out, value >> 16);
  WriteBig16(out, value);
}

}  // namespace truv
