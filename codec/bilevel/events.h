// The events that describe a row against the one before it, and how they become bits.
//
// The Code functions serve both directions, so that the two cannot learn differently. Given a BitWriter they
// write their last argument; given a BitReader they ignore it. Either way they return what was coded.

#pragma once

#include "codec/bilevel/huffman.h"

namespace truv::bilevel {

// ---- Coding modes ----

inline constexpr int kExactMode = 0;
inline constexpr int kFirstPairMode = 2;  // from here on, the first row of a pair may be left out
inline constexpr int kLastMode = 3;

// What a stream's two sides have to agree on.
struct BilevelImage {
  int width = 0;
  int height = 0;
  int mode = kExactMode;
  bool older_variant = false;  // is only read
};

// Whether a flag bit comes before row `y`, to tell if it is left out.
inline bool HasPairFlag(const BilevelImage& image, int y) {
  return image.mode >= kFirstPairMode && y % 2 == 0 && y + 1 < image.height;
}

// ---- Events ----
//
// Positions have the names that T.4 gives them: a0 is where coding stands, a1 and a2 are the row's next
// changes of colour, b1 and b2 those of the row above.

inline constexpr int kMaxOffset = 4;    // the events 0 to 8 are vertical: a1 = b1 + kV0 - event
inline constexpr int kV0 = kMaxOffset;  // a1 = b1
inline constexpr int kHorizontal = 9;   // two run lengths follow
inline constexpr int kPass = 10;        // a0 moves to b2
inline constexpr int kLongV0Run = 11;   // a count of V0 events follows
inline constexpr int kEventCount = 12;
inline constexpr int kNoEvent = -1;

// Whether an event has no meaning once b1 is at the row's end. There it ends the row, and then serves again
// as the first event of the next.
inline bool CarriesOver(int event, int mode) {
  return event < kV0 || event == kPass || (mode != kExactMode && event > kV0 && event < kHorizontal);
}

// ---- The model ----

struct SmallTree : AdaptiveHuffmanTree {
  SmallTree() : AdaptiveHuffmanTree(kSmallTreeValues) {}
};

struct PairTree : AdaptiveHuffmanTree {
  PairTree() : AdaptiveHuffmanTree(kPairTreeValues) {}
};

struct EventPair {
  int first = 0;
  int second = 0;
};

// The raw bits of a value that is new to its tree.
inline constexpr int kEventBits = 4;
inline constexpr int kCountBits = 6;
inline constexpr int kRunTopBits = 6;
inline constexpr int kOlderRunTopBits = 3;

// A run length is cut into a low, a middle and a top part.
inline constexpr int kRunLowBits = 5;
inline constexpr int kRunMiddleBits = 4;
inline constexpr int kLongestRun = (1 << (kRunLowBits + kRunMiddleBits + kRunTopBits)) - 1;

struct EventModel {
  std::array<PairTree, kEventCount> pairs;               // by the event before the pair
  std::array<std::array<SmallTree, 2>, 2> after_widest;  // in place of those after the events 0 and 8
  SmallTree halves;                                      // of a pair that is new to its tree
  SmallTree counts;
  std::array<std::array<SmallTree, 3>, 2> runs;  // by colour and part
  int run_top_bits = kRunTopBits;
  int last_event = kV0;
};

inline int CodeRawBits(BitWriter& out, int count, int value) {
  PutCodeBits(out, value, count);
  return value;
}

inline int CodeRawBits(BitReader& in, int count, int) {
  int value = 0;
  while (count-- > 0) value = value << 1 | GetCodeBit(in);
  return value;
}

inline int CodeSymbol(BitWriter& out, const AdaptiveHuffmanTree& tree, int value) {
  const int symbol = HasLeaf(tree, value) ? value : EscapeSymbol(tree);
  PutSymbol(out, tree, symbol);
  return symbol;
}

inline int CodeSymbol(BitReader& in, const AdaptiveHuffmanTree& tree, int) { return GetSymbol(in, tree); }

// `code_new()` codes a value that the tree does not know yet.
template <class Bits, class CodeNew>
int CodeValue(Bits& stream, AdaptiveHuffmanTree& tree, CodeNew code_new, int value) {
  int coded = CodeSymbol(stream, tree, value);
  if (coded == EscapeSymbol(tree)) {
    coded = code_new();
    if (coded >= tree.value_count || HasLeaf(tree, coded)) {
      Fail(stream, kInvalidCode);
      return 0;
    }
  }
  UpdateTree(tree, coded);
  return coded;
}

template <class Bits>
int CodeSmallValue(Bits& stream, SmallTree& tree, int raw_bits, int value) {
  return CodeValue(
      stream, tree, [&] { return CodeRawBits(stream, raw_bits, value); }, value);
}

template <class Bits>
EventPair CodeSeparately(Bits& stream, SmallTree& first_tree, SmallTree& second_tree, EventPair pair) {
  pair.first = CodeSmallValue(stream, first_tree, kEventBits, pair.first);
  pair.second = CodeSmallValue(stream, second_tree, kEventBits, pair.second);
  return pair;
}

// A reader must stop at an event of kEventCount or more, before it asks for another pair.
template <class Bits>
EventPair CodeEventPair(Bits& stream, EventModel& model, EventPair pair = {}) {
  if (model.last_event == kV0 - kMaxOffset || model.last_event == kV0 + kMaxOffset) {
    auto& [first_tree, second_tree] = model.after_widest[model.last_event > kV0];
    pair = CodeSeparately(stream, first_tree, second_tree, pair);
  } else {
    const auto join = [](EventPair events) { return events.first << kEventBits | events.second; };
    const auto code_new = [&] { return join(CodeSeparately(stream, model.halves, model.halves, pair)); };
    const int joined = CodeValue(stream, model.pairs[model.last_event], code_new, join(pair));
    pair = {joined >> kEventBits, joined % (1 << kEventBits)};
  }
  model.last_event = pair.second;
  return pair;
}

template <class Bits>
int CodeV0Count(Bits& stream, EventModel& model, int count = 0) {
  return CodeSmallValue(stream, model.counts, kCountBits, count);
}

// Codes the low `bits` of a value under a bit that tells whether there is more, which `code_rest(rest)`
// codes.
template <class Bits, class CodeRest>
int CodeRunPart(Bits& stream, SmallTree& tree, int bits, CodeRest code_rest, int value) {
  const int more = 1 << bits;
  const int part = CodeSmallValue(stream, tree, bits + 1, value < more ? value : more + value % more);
  return part < more ? part : part - more + (code_rest(value >> bits) << bits);
}

// Up to kLongestRun.
template <class Bits>
int CodeRunLength(Bits& stream, EventModel& model, bool color, int length = 0) {
  auto& trees = model.runs[color];
  const auto code_top = [&](int top) { return CodeSmallValue(stream, trees[2], model.run_top_bits, top); };
  const auto code_middle = [&](int rest) {
    return CodeRunPart(stream, trees[1], kRunMiddleBits, code_top, rest);
  };
  return CodeRunPart(stream, trees[0], kRunLowBits, code_middle, length);
}

}  // namespace truv::bilevel
