// The baseline decoder: the entropy-coded data of a scan in, the samples of a band out.

#pragma once

#include "codec/jpeg/band.h"
#include "codec/jpeg/dct.h"
#include "codec/jpeg/scan_reader.h"

namespace truv::jpeg {

// What a Huffman code stands for.
struct alignas(4) Symbol {
  uint8_t bits;    // of the code and the value after it together; 0 where the table has no such code
  uint8_t length;  // of the code
  uint8_t size;    // of the value
  uint8_t run;     // of zeros before the value
};

// A code and the value after it, where both fit in the first bits of a lookup; else what finds them.
struct ShortCode {
  uint8_t bits;   // of the code and its value together; 0 where they do not fit
  uint8_t run;    // of zeros before the value; where `bits` is 0, nonzero if the code alone fits
  int16_t value;  // extended, and 0 only for the symbols without a value; else the index in `symbols`
};

struct DecodeLookup {
  static constexpr int kBits = 10;
  std::array<ShortCode, 1 << kBits> short_codes;  // by the next bits

  // Longer codes are rare, and found by their length (T.81 F.2.2.3).
  std::array<int, kMaxCodeLength + 1> end_code;  // one more than the last code of each length
  std::array<int, kMaxCodeLength + 1> end_index;
  std::array<Symbol, 256> symbols;
};

// A run can carry a damaged block's last coefficient up to 15 places past its end. Such a coefficient is
// still written: places 64 to 77 stand for 0 to 13, and 78 for 63.
inline constexpr int kGuardedPlaces = kBlockSize + 15;

// The short AC codes lie beside the dequantisers, so that a 32-bit build reaches both from one register.
// Dequantize's shift is kept as a factor, which leaves the count register to the Huffman decoding.
struct ComponentDecoder {
  std::array<ShortCode, 1 << DecodeLookup::kBits> ac_codes;  // those of `ac`
  // In zig-zag order: 2^shift, the multiplier and the place of each Dequantizer.
  std::array<int32_t, kGuardedPlaces> factors;
  std::array<int32_t, kGuardedPlaces> multipliers;
  std::array<uint8_t, kGuardedPlaces> places;
  const DecodeLookup* dc = nullptr;
  const DecodeLookup* ac = nullptr;
  int16_t last_dc = 0;
};

// Too large for the stack.
struct Decoder {
  const Frame* frame = nullptr;
  std::array<ComponentDecoder, 3> components;
  std::array<DecodeLookup, 6> lookups;  // one for each different table, which keeps them in the cache
  ScanReader reader;
  int mcus_to_restart = 0;
  Band band;
};

// The frame has passed CheckDecodableFrame and must outlive the decoder. The band gets `mcu_rows` rows of
// MCUs.
int StartDecoder(Decoder& decoder, const Frame& frame, int mcu_rows);

// Begins the data of the whole image, or of one tile.
int BeginScan(Decoder& decoder, ScanSource source);

// Decodes the next `count` MCUs into a row of the band, from `first_column` on; those that lie outside the
// image are dropped. ERR_CODEC_EOF if the data ends first.
int DecodeMcus(Decoder& decoder, int mcu_row, int first_column, int count);

}  // namespace truv::jpeg
