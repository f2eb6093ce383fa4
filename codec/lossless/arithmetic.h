// The adaptive arithmetic coder in which the lossless stream ends.

#pragma once

#include <array>

#include "codec/lossless/byte_stream.h"

namespace truv::lossless {

inline constexpr int kMaxModelValues = 510;

// How often each value has come. Symbols rank the values from 1 on, the most frequent first.
struct AdaptiveModel {
  explicit AdaptiveModel(int value_count);

  int count;
  std::array<uint16_t, kMaxModelValues> symbol_of = {};
  std::array<uint16_t, kMaxModelValues + 1> value_of = {};
  std::array<uint16_t, kMaxModelValues + 1> frequency = {};   // 0 for symbol 0
  std::array<uint16_t, kMaxModelValues + 1> cumulative = {};  // of all later symbols; [0] is the total
};

inline constexpr int kCodeBits = 17;

// From `low` up to but without `high`.
struct Interval {
  uint32_t low = 0;
  uint32_t high = 1 << kCodeBits;
};

struct ArithmeticEncoder {
  ByteStream out;
  Interval interval;
  int64_t pending_bits = 0;  // each will be the opposite of the next bit that is settled
  uint32_t byte = 1;         // the bits gathered so far, below a marker bit
};

void EncodeModelSymbol(ArithmeticEncoder& coder, AdaptiveModel& model, int value);

// Codes `count` bits as even chances, the least significant first.
void EncodeEvenBits(ArithmeticEncoder& coder, uint32_t bits, int count);

// Completes the code and hands the rest of the buffer to the callback.
void EndArithmeticEncoder(ArithmeticEncoder& coder);

// Any input decodes to something: `code` never leaves the interval.
struct ArithmeticDecoder {
  ByteStream in;
  Interval interval;
  uint32_t code = 0;
  uint8_t byte = 0;
  int bits_left = 0;  // in `byte`
};

void StartArithmeticDecoder(ArithmeticDecoder& coder);
int DecodeModelSymbol(ArithmeticDecoder& coder, AdaptiveModel& model);
uint32_t DecodeEvenBits(ArithmeticDecoder& coder, int count);

}  // namespace truv::lossless
