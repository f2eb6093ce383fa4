// A Huffman code that adapts to the values it has coded, in the same way on both sides.

#pragma once

#include <array>

#include "codec/bilevel/bits.h"

namespace truv::bilevel {

inline constexpr int kSmallTreeValues = 64;
inline constexpr int kPairTreeValues = 188;

// Its symbols are the values below `value_count`, each of which gets a leaf when it first comes, and two that
// have one from the start: `value_count` itself, and the escape that announces a new value.
struct AdaptiveHuffmanTree {
  static constexpr int kMaxSymbols = kPairTreeValues + 2;

  struct Node {
    uint16_t weight;
    uint16_t parent;
    uint16_t child;  // the first of two adjacent nodes; in a leaf, the symbol
    bool is_leaf;
  };

  explicit AdaptiveHuffmanTree(int values);

  int value_count;
  int node_count;
  std::array<uint16_t, kMaxSymbols> leaf_of = {};    // 0 for none
  std::array<Node, 2 * kMaxSymbols - 1> nodes = {};  // the root first, and none heavier than the one before
};

inline int EscapeSymbol(const AdaptiveHuffmanTree& tree) { return tree.value_count + 1; }
inline bool HasLeaf(const AdaptiveHuffmanTree& tree, int symbol) { return tree.leaf_of[symbol] != 0; }

void PutSymbol(BitWriter& out, const AdaptiveHuffmanTree& tree, int symbol);
int GetSymbol(BitReader& in, const AdaptiveHuffmanTree& tree);

// Counts one more of a symbol, giving it a leaf if it has none.
void UpdateTree(AdaptiveHuffmanTree& tree, int symbol);

}  // namespace truv::bilevel
