// Encodes rows as Modified Huffman, T.4 or T.6 data.

#pragma once

#include "formats/byte_writer.h"
#include "formats/fax/coding.h"

namespace truv {

// Where coded bytes go. `write` returns a result code.
struct FaxOutput {
  int (*write)(void* target, std::span<const uint8_t> bytes) = nullptr;
  void* target = nullptr;
};

FaxOutput OutputTo(ByteWriter& out);

namespace fax {

struct PendingBits {
  uint8_t* next = nullptr;  // where they will go
  uint32_t bits = 0;        // at the low end
  unsigned count = 0;       // below 8
};

}  // namespace fax

struct FaxEncoder {
  FaxParams params;
  FaxOutput output;
  int status = SUCCESS;  // the output's first failure
  int rows = 0;
  fax::PendingBits pending;
  fax::ChangeLists lines;
  Buffer<> coded;
};

// Starts a stream. Call it again for each strip; that costs no allocation.
int StartFaxEncode(FaxEncoder& encoder, const FaxParams& params, FaxOutput output);

// Bits beyond the width are ignored. Two-dimensional T.4 codes every fourth row on its own.
int EncodeFaxRow(FaxEncoder& encoder, const uint8_t* row);

// Ends the stream as its coding asks (Modified Huffman has no end mark). Only now has the output got it all.
int EndFaxPage(FaxEncoder& encoder);

}  // namespace truv
