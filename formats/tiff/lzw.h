// The LZW coder of TIFF 6.0, section 13. Codes are packed from the top bit down and widen one code early.

#pragma once

#include "formats/byte_writer.h"
#include "formats/lzw_strings.h"

namespace truv {

// ---- Decoding ----

// The decoder also takes the older kind of stream, packed from the bottom bit up, and two ways of going on
// once a table of 12-bit codes is full: with 13-bit codes, as files from earlier versions of this library do,
// or with 12-bit codes and no new strings until the next clear code, as some other writers do.
inline constexpr int kWidestLzwCode = 13;

// What the reader knows of a strip.
struct LzwStrip {
  int64_t size;     // the bytes that may be read, which also tell how its codes go on past a full table
  int64_t spelled;  // the bytes that its rows take
};

// Where a reading of a strip's codes stands. Besides the decoder's own, a trial reading of a copy tells how
// the codes go on past a full table.
struct LzwReading {
  uint8_t coded[8192 + 4];  // a stretch of the strip; codes are fetched four bytes at a time
  uint32_t bit_count;
  uint32_t bit;    // where the next code starts
  int64_t unread;  // bytes of the strip

  bool older_kind;
  bool ended;         // by an end code, or by a code that is no string
  bool broken;        // by a code that is no string
  bool table_filled;  // by 12-bit codes; how the codes go on is yet to be applied
  int widest;         // once the strip has filled a table of 12-bit codes: 12 or 13 bits; else 0
  int next_code;
  int table_end;  // strings are added below it
  int code_width;
  int previous;  // -1 after a clear code
  LzwString strings[1 << kWidestLzwCode];
};

struct TiffLzwDecoder {
  LzwReading reading;
  Buffer<LzwReading> trial;
  int64_t owed;  // by the strip's codes, of the bytes its rows take

  Buffer<> spelled;  // the last string of a row may reach far into the next ones
  uint8_t* start;    // of what has been spelled but not yet taken
  uint8_t* end;
};

int PrepareLzwDecoder(TiffLzwDecoder& lzw, size_t row_bytes);

void StartLzwDecode(TiffLzwDecoder& lzw, ByteReader& in, const LzwStrip& strip);

// Returns the number of bytes filled, which is short of the row only where the strip ends.
size_t DecodeLzw(TiffLzwDecoder& lzw, ByteReader& in, std::span<uint8_t> row);

// Counts the bytes that a strip's codes spell up to their end code, at most `strip.spelled` of them. The
// count is that many where the codes go on, where a code is no string, or where they run out with no end
// code, unless the strip is `whole`: then its bytes end where nothing more can belong to it.
int64_t CountLzwBytes(TiffLzwDecoder& lzw, ByteReader& in, const LzwStrip& strip, bool whole);

// ---- Encoding ----

inline constexpr int kLzwHashBits = 15;

// What changes from byte to byte.
struct LzwEncoderState {
  int prefix = -1;  // the code of the bytes not yet put out
  int next_code;
  int code_width;
  uint32_t bits;  // the low `bit_count` of them await a whole byte
  int bit_count;

  // Since the table was cleared. It is cleared again when their ratio stops improving.
  uint32_t bytes_in;
  uint32_t bits_out;
  uint32_t best_ratio;
  uint32_t checkpoint;
};

struct TiffLzwEncoder {
  LzwEncoderState state;
  uint32_t slots[1 << kLzwHashBits];  // prefix << 20 | byte << 12 | code; 0 in a free slot
};

// A fresh encoder codes one strip, of one byte or more. Both return `out.status`.
int EncodeLzw(TiffLzwEncoder& lzw, ByteWriter& out, std::span<const uint8_t> bytes);
int EndLzwEncode(TiffLzwEncoder& lzw, ByteWriter& out);

}  // namespace truv
