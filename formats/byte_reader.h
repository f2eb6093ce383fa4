// Buffered reading of an image file. Errors are sticky: past the end every read gives zeros, so a parser
// reads a header straight through and asks `status` once.

#pragma once

#include <span>
#include <string_view>

#include "kernel/file.h"
#include "kernel/memory.h"

namespace truv {

// The buffer is never smaller, however short memory is.
inline constexpr size_t kMaxPeek = 2048;

// Positions count from the start of the window, which at first is the whole file.
struct ByteReader {
  const uint8_t* next = nullptr;  // the buffered bytes not yet read
  const uint8_t* end = nullptr;
  int status = SUCCESS;        // ERR_READ once a read has come up short
  bool bits_reversed = false;  // set before the first read, it turns every byte end for end

  const char* name = nullptr;
  int64_t origin = 0;        // of the window, in the file
  int64_t size = 0;          // of the window
  int64_t end_position = 0;  // of `end`
  File* file = nullptr;      // every read seeks first, so several readers can share it
  File own_file;
  Buffer<> buffer;
};

int Open(ByteReader& in, const char* name);

// Reads a file that is open already.
int Attach(ByteReader& in, File& file);

// Makes `in` a second reader, of a part of another's window. It can be aimed anew any number of times.
int OpenSection(ByteReader& in, const ByteReader& whole, int64_t offset, int64_t size);

inline int64_t Position(const ByteReader& in) { return in.end_position - (in.end - in.next); }
inline int64_t Remaining(const ByteReader& in) { return in.size - Position(in); }

// Going outside the window is like reading past its end. Both return `status`.
int Seek(ByteReader& in, int64_t position);
inline int Skip(ByteReader& in, int64_t count) { return Seek(in, Position(in) + count); }

// Seek that sends the file there too, for an offset that a header states: a file that cannot seek there then
// fails with ERR_SEEK, however much of it the buffer happens to hold.
int SeekFile(ByteReader& in, int64_t position);

// Goes back to the start and forgets that a read came up short.
void Rewind(ByteReader& in);

// The buffered bytes: at least `wanted` (up to kMaxPeek) unless the window ends first, which is no error.
// An inner loop works through them and then moves `next` on.
std::span<const uint8_t> Peek(ByteReader& in, size_t wanted = 1);

// Returns the number of bytes read; fewer than asked for is no error.
size_t ReadUpTo(ByteReader& in, std::span<uint8_t> bytes);

// Returns `status`.
int ReadBytes(ByteReader& in, std::span<uint8_t> bytes);

// Reads a signature of this length, and tells whether it is this one.
bool ReadMagic(ByteReader& in, std::string_view magic);

uint8_t RefillAndReadByte(ByteReader& in);

inline uint8_t ReadByte(ByteReader& in) { return in.next != in.end ? *in.next++ : RefillAndReadByte(in); }

inline uint16_t ReadLittle16(ByteReader& in) {
  const int low = ReadByte(in);
  return static_cast<uint16_t>(ReadByte(in) << 8 | low);
}

inline uint16_t ReadBig16(ByteReader& in) {
  const int high = ReadByte(in);
  return static_cast<uint16_t>(high << 8 | ReadByte(in));
}

inline uint32_t ReadLittle32(ByteReader& in) {
  const uint32_t low = ReadLittle16(in);
  return uint32_t{ReadLittle16(in)} << 16 | low;
}

inline uint32_t ReadBig32(ByteReader& in) {
  const uint32_t high = ReadBig16(in);
  return high << 16 | ReadBig16(in);
}

// Colour-table entries of three bytes, in ORDER_RGB or ORDER_BGR, each followed by `spare` unused ones.
int ReadColors(ByteReader& in, std::span<RGBQUAD> colors, int order, int spare = 0);

// The largest file buffer that can be had.
int AllocateFileBuffer(Buffer<>& buffer);

}  // namespace truv
