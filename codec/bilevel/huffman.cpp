#include "codec/bilevel/huffman.h"

namespace truv::bilevel {
namespace {

using Node = AdaptiveHuffmanTree::Node;

constexpr int kRoot = 0;

// The root's weight at which all weights are halved. It keeps every code within 22 bits.
constexpr int kMaxWeight = 36864;

Node Leaf(int symbol, uint16_t weight) { return {weight, 0, static_cast<uint16_t>(symbol), true}; }
Node Branch(int child, int weight) {
  return {static_cast<uint16_t>(weight), 0, static_cast<uint16_t>(child)};
}

// Puts a node with all that hangs on it at a place in the tree, under that place's parent.
void Place(AdaptiveHuffmanTree& tree, uint16_t place, Node node) {
  node.parent = tree.nodes[place].parent;
  tree.nodes[place] = node;
  if (node.is_leaf) {
    tree.leaf_of[node.child] = place;
  } else {
    tree.nodes[node.child].parent = tree.nodes[node.child + 1].parent = place;
  }
}

// The lightest leaf moves down a level and gets the new one beside it.
void AddLeaf(AdaptiveHuffmanTree& tree, int symbol) {
  const int first = tree.node_count;
  const Node lightest = tree.nodes[first - 1];
  tree.node_count += 2;
  Place(tree, first, lightest);
  Place(tree, first + 1, Leaf(symbol, 0));
  Place(tree, first - 1, Branch(first, lightest.weight));
}

void RebuildTree(AdaptiveHuffmanTree& tree) {
  auto& nodes = tree.nodes;
  int vacant = tree.node_count - 1;
  for (int i = vacant; i >= kRoot; --i) {
    if (nodes[i].is_leaf) nodes[vacant--] = Leaf(nodes[i].child, (nodes[i].weight + 1) / 2);
  }
  // A branch goes behind the heavier nodes, and ahead of those of its own weight.
  for (int child = tree.node_count - 2; vacant >= kRoot; child -= 2, --vacant) {
    const Node branch = Branch(child, nodes[child].weight + nodes[child + 1].weight);
    int place = vacant;
    for (; nodes[place + 1].weight > branch.weight; ++place) nodes[place] = nodes[place + 1];
    nodes[place] = branch;
  }
  for (int i = kRoot; i < tree.node_count; ++i) Place(tree, i, nodes[i]);
}

}  // namespace

AdaptiveHuffmanTree::AdaptiveHuffmanTree(int values) : value_count(values), node_count(3) {
  Place(*this, kRoot, Branch(1, 2));
  Place(*this, 1, Leaf(value_count, 1));
  Place(*this, 2, Leaf(EscapeSymbol(*this), 1));
}

void PutSymbol(BitWriter& out, const AdaptiveHuffmanTree& tree, int symbol) {
  uint32_t code = 0;
  int length = 0;
  // First children are the odd nodes.
  for (int node = tree.leaf_of[symbol]; node != kRoot; node = tree.nodes[node].parent) {
    code |= (~node & 1) << length++;
  }
  PutCodeBits(out, code, length);
}

int GetSymbol(BitReader& in, const AdaptiveHuffmanTree& tree) {
  const Node* node = &tree.nodes[kRoot];
  while (!node->is_leaf) node = &tree.nodes[node->child + GetCodeBit(in)];
  return node->child;
}

void UpdateTree(AdaptiveHuffmanTree& tree, int symbol) {
  auto& nodes = tree.nodes;
  if (!HasLeaf(tree, symbol)) AddLeaf(tree, symbol);
  if (nodes[kRoot].weight == kMaxWeight) RebuildTree(tree);
  for (int node = tree.leaf_of[symbol]; node != kRoot;) {
    const int weight = ++nodes[node].weight;
    int place = node;
    while (nodes[place - 1].weight < weight) --place;
    if (place != node) {
      const Node overtaken = nodes[place];
      Place(tree, place, nodes[node]);
      Place(tree, node, overtaken);
    }
    node = nodes[place].parent;
  }
  ++nodes[kRoot].weight;
}

}  // namespace truv::bilevel
