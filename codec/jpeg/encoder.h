// The baseline encoder: rows of pixels in, the entropy-coded data of one scan out.

#pragma once

#include <type_traits>

#include "codec/jpeg/band.h"
#include "codec/jpeg/dct.h"
#include "codec/jpeg/encode_kernels.h"

namespace truv::jpeg {

// Takes coded bytes, which it may change, and returns a result code.
struct ScanSink {
  int (*write)(void* context, std::span<uint8_t> bytes);
  void* context;
};

struct HuffmanCode {
  uint16_t bits;
  uint16_t length;
};

using CodeTable = std::array<HuffmanCode, 256>;  // by symbol

// The code of a symbol with room for the value that follows it: the code shifted left by the value's size,
// to which a positive value is added as it is. For a negative one the size's bits are set as well, so that
// adding the value leaves value - 1 in them.
struct CodeBeforeValue {
  uint32_t bits;
  uint32_t length;  // of both
};

// By symbol, the negative values' after the positive ones'. A DC symbol is the size of a difference of two
// 16-bit coefficients, which has up to 16 bits; an AC symbol has the size in its low 4 bits.
constexpr int kNegativeDcCodes = 17, kNegativeAcCodes = 256;
using DcCodesBeforeValues = std::array<CodeBeforeValue, 2 * kNegativeDcCodes>;
using AcCodesBeforeValues = std::array<CodeBeforeValue, 2 * kNegativeAcCodes>;

struct ComponentEncoder {
  Block reciprocals;
  CodeTable dc, ac;
  DcCodesBeforeValues dc_before_values;
  AcCodesBeforeValues ac_before_values;
  int last_dc = 0;
};

struct BitWriter {
  using Word = std::conditional_t<sizeof(uintptr_t) == 8, uint64_t, uint32_t>;
  Word bits = 0;  // the lowest `count` are still to be written
  int count = 0;
  uint8_t* next = nullptr;
};

// Too large for the stack.
struct Encoder {
  const Frame* frame = nullptr;
  ScanSink sink = {};
  int bytes_per_pixel = 0;
  int rows_taken = 0;

  // What each value of a pixel's three channels adds to its Y, Cb and Cr, which share one number.
  std::array<std::array<int64_t, 256>, 3> shares;
  using Sampler = void (*)(Encoder&, const uint8_t* pixels, int first, int count, int line);
  Sampler sample = nullptr;
  Sampler plain_sample = nullptr;                    // for what the vector kernels leave
  std::array<ColorSampler, 2> vector_samplers = {};  // the widest first
  Band band;
  int (*encode_mcu_row)(Encoder&) = nullptr;

  std::array<ComponentEncoder, 3> components;
  BitWriter writer;
  std::array<uint8_t, 16384> bytes;
};

// The frame, sampled 1x1, 2x1 or 2x2 and without restarts, must outlive the encoder. Its rows have 8 bits
// if it is grey, else 16, 24 or 32 in the given ORDER_.
int StartEncoder(Encoder& encoder, const Frame& frame, int bpp, int order, ScanSink sink);

// Takes the next row. The frame's last row ends the scan.
int EncodeRow(Encoder& encoder, const uint8_t* pixels);

}  // namespace truv::jpeg
