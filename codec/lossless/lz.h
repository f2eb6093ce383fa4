// The third stage of the lossless stream: LZ77, with literals, lengths and distances coded arithmetically.

#pragma once

#include "codec/lossless/arithmetic.h"

namespace truv::lossless {

inline constexpr int kWindowSize = 8192;
inline constexpr int kMinMatch = 3;
inline constexpr int kMaxMatch = 256;
inline constexpr int kFirstPosition = kWindowSize - kMaxMatch;  // the window starts with zeros before it
inline constexpr int kLiteralCount = 256;
inline constexpr int kMaxDistanceBits = 13;

struct LzModels {
  AdaptiveModel characters{kLiteralCount + kMaxMatch - kMinMatch + 1};  // the literals, then the lengths
  AdaptiveModel distance_bits{kMaxDistanceBits + 1};
};

// The strings of kMaxMatch bytes that start in the window, in one binary search tree for each first byte.
struct MatchTree {
  static constexpr uint16_t kNone = kWindowSize;
  static constexpr int kFirstRoot = kNone + 1;  // a tree hangs on the right of its root

  struct Node {
    uint16_t parent = kNone;
    uint16_t left = kNone;
    uint16_t right = kNone;
  };

  // The start is repeated after the end, so that no string wraps.
  std::array<uint8_t, kWindowSize + kMaxMatch - 1> ring = {};
  std::array<Node, kFirstRoot + kLiteralCount> nodes;
};

struct Match {
  int length = 0;
  int distance = 0;
};

struct LzEncoder {
  ArithmeticEncoder coder;
  LzModels models;
  MatchTree tree;
  int position = kFirstPosition;
  int look_ahead = 0;  // bytes in the ring from `position` on
  int covered = 0;     // those of them that the last token stands for; 0 before the first token
  Match match;         // the best one at `position`
};

void LzArithEncodeByte(LzEncoder& lz, uint8_t byte);

// Codes what is left and ends the stream. At least one byte must have been given.
void EndLzArithEncoder(LzEncoder& lz);

struct LzDecoder {
  ArithmeticDecoder coder;
  LzModels models;
  std::array<uint8_t, kWindowSize> ring = {};
  int position = kFirstPosition;
  Match match;  // what is left to copy
  bool started = false;
};

uint8_t LzArithDecodeByte(LzDecoder& lz);

}  // namespace truv::lossless
