// Decodes Modified Huffman, T.4 and T.6 data, a row at a time.

#pragma once

#include "formats/byte_reader.h"
#include "formats/fax/coding.h"

namespace truv {

// Where coded bytes come from. `read` returns how many it has stored, and 0 at the end.
struct FaxInput {
  size_t (*read)(void* source, std::span<uint8_t> bytes) = nullptr;
  void* source = nullptr;
};

// From the reader's position to the end of its window. The decoder reads ahead.
FaxInput InputFrom(ByteReader& in);

namespace fax {

struct BitCursor {
  const uint8_t* next = nullptr;  // the byte that holds the next bit
  const uint8_t* end = nullptr;
  unsigned bit = 0;  // counted from the top
};

}  // namespace fax

struct FaxDecoder {
  ~FaxDecoder();

  FaxParams params;
  FaxInput input;
  fax::BitCursor cursor;
  bool past_eol = false;  // the EOL before the next T.4 row has been read already
  bool holds_tables = false;
  fax::ChangeLists lines;
  Buffer<fax::Word> words;  // the row being painted
  Buffer<> coded;
};

// Starts a stream. Call it again for each strip; that costs no allocation.
int StartFaxDecode(FaxDecoder& decoder, const FaxParams& params, FaxInput input);

// A damaged T.4 or T.6 row is white from the damage on, and no error. The errors are ERR_FAX_NO_DATA,
// ERR_FAX_EOL_IN_ROW (two-dimensional T.4) and ERR_FAX_BAD_CODE (Modified Huffman); the row is filled even
// then. The data may end within the image's `last` row.
int DecodeFaxRow(FaxDecoder& decoder, uint8_t* row, bool last = false);

}  // namespace truv
