/*
 * Compresses bytes into literals and back-references over a ring of recent data, and expands them
 * again. Once the look-ahead is full, each new byte drops the oldest string from the search trees,
 * inserts the next one and, when the last token's bytes are used up, codes another. The decoder
 * returns one byte per call; nothing marks the end, so its caller has to know the length.
 */
#include "codec/lossless/lz.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <utility>

namespace truv::lossless {
namespace {

// The entry nodes[kNone] absorbs writes to the parent of an absent child, so linking needs no
// test.
constexpr uint16_t kNone = MatchTree::kNone;

int Wrap(int position) { return position & (kWindowSize - 1); }

// ---- Finding matches ----

int CommonLength(const uint8_t* a, const uint8_t* b) {
  static_assert(std::endian::native == std::endian::little);
  for (int length = 0; length < kMaxMatch; length += sizeof(size_t)) {
    size_t x, y;
    std::memcpy(&x, a + length, sizeof x);
    std::memcpy(&y, b + length, sizeof y);
    // Little-endian order puts the first differing byte lowest: a difference in byte 3 leaves 24
    // to 31 zero bits, and 3 after the division.
    if (x != y) return length + std::countr_zero(x ^ y) / 8;
  }
  return kMaxMatch;
}

// Hangs `heir`, which may be kNone, where `node` hangs, and leaves `node` in no tree.
void Relink(MatchTree& tree, int node, uint16_t heir) {
  const uint16_t parent = tree.nodes[node].parent;
  MatchTree::Node& above = tree.nodes[parent];
  (above.right == node ? above.right : above.left) = heir;
  tree.nodes[heir].parent = parent;
  tree.nodes[node].parent = kNone;
}

// Gives `heir`, which is in no tree, the place and the children of `node`.
void ReplaceNode(MatchTree& tree, int node, uint16_t heir) {
  // The copy comes first because Relink clears the parent of `node`.
  const MatchTree::Node links = tree.nodes[heir] = tree.nodes[node];
  tree.nodes[links.left].parent = tree.nodes[links.right].parent = heir;
  Relink(tree, node, heir);
}

// Returns the longest match met on the way down, and among those the nearest.
Match InsertMatchNode(MatchTree& tree, uint16_t position) {
  const uint8_t* string = &tree.ring[position];
  Match best;
  uint16_t node = MatchTree::kFirstRoot + string[0];
  uint16_t* link = &tree.nodes[node].right;
  while (*link != kNone) {
    node = *link;
    const uint8_t* other = &tree.ring[node];
    const Match match = {CommonLength(string, other), Wrap(position - node)};
    if (match.length > best.length || (match.length == best.length && match.distance < best.distance)) {
      best = match;
    }
    if (match.length == kMaxMatch) {
      // The new string matches just as far and stays in the window longer, so the old one can go.
      ReplaceNode(tree, node, position);
      return best;
    }
    link = string[match.length] > other[match.length] ? &tree.nodes[node].right : &tree.nodes[node].left;
  }
  *link = position;
  tree.nodes[position] = {.parent = node};
  return best;
}

void DeleteMatchNode(MatchTree& tree, int position) {
  const auto [parent, left, right] = tree.nodes[position];
  if (parent == kNone) return;
  if (left == kNone || right == kNone) return Relink(tree, position, left == kNone ? right : left);
  uint16_t heir = left;
  while (tree.nodes[heir].right != kNone) heir = tree.nodes[heir].right;
  // The heir, the largest string on the left, comes out first, since ReplaceNode overwrites its
  // links. If it is the direct left child, this also corrects the link that is then copied.
  Relink(tree, heir, tree.nodes[heir].left);
  ReplaceNode(tree, position, heir);
}

// ---- Tokens ----

void EncodeToken(LzEncoder& lz) {
  // Near the end of the input a match may run on into bytes beyond the look-ahead.
  const int length = std::min(lz.match.length, lz.look_ahead);
  if (length < kMinMatch) {
    EncodeModelSymbol(lz.coder, lz.models.characters, lz.tree.ring[lz.position]);
    lz.covered = 1;
    return;
  }
  // Distance 6 gives offset 5 and three bits; distance 1 gives offset 0 and none.
  const uint32_t offset = lz.match.distance - 1;
  const int bits = std::bit_width(offset);
  EncodeModelSymbol(lz.coder, lz.models.characters, kLiteralCount + length - kMinMatch);
  EncodeModelSymbol(lz.coder, lz.models.distance_bits, bits);
  EncodeEvenBits(lz.coder, offset, bits);
  lz.covered = length;
}

void EncodeFirstToken(LzEncoder& lz) {
  // The place is not wrapped here, so `position` must be at least kMaxMatch.
  for (int back = 1; back <= kMaxMatch; ++back) InsertMatchNode(lz.tree, lz.position - back);
  lz.match = InsertMatchNode(lz.tree, lz.position);
  EncodeToken(lz);
}

// The place after a full look-ahead, where the window's oldest string starts.
int OldestPosition(const LzEncoder& lz) { return Wrap(lz.position + kMaxMatch); }

void Advance(LzEncoder& lz) {
  DeleteMatchNode(lz.tree, OldestPosition(lz));
  lz.position = Wrap(lz.position + 1);
  // Positions inside a match enter the tree too, so later strings can refer to them.
  lz.match = InsertMatchNode(lz.tree, lz.position);
  if (--lz.covered == 0) EncodeToken(lz);
}

}  // namespace

void LzArithEncodeByte(LzEncoder& lz, uint8_t byte) {
  if (lz.look_ahead < kMaxMatch) {
    lz.tree.ring[lz.position + lz.look_ahead] = byte;
    if (++lz.look_ahead == kMaxMatch) EncodeFirstToken(lz);
    return;
  }
  const size_t place = OldestPosition(lz);
  lz.tree.ring[place] = byte;
  // Repeats the ring's start after its end, so CommonLength can read a string straight through.
  if (kWindowSize + place < lz.tree.ring.size()) lz.tree.ring[kWindowSize + place] = byte;
  Advance(lz);
}

void EndLzArithEncoder(LzEncoder& lz) {
  // Still 0 only if the input never filled the look-ahead.
  if (lz.covered == 0) EncodeFirstToken(lz);
  while (--lz.look_ahead > 0) Advance(lz);
  EndArithmeticEncoder(lz.coder);
}

uint8_t LzArithDecodeByte(LzDecoder& lz) {
  if (!lz.started) StartArithmeticDecoder(lz.coder);
  lz.started = true;
  uint8_t& byte = lz.ring[lz.position];
  const int position = std::exchange(lz.position, Wrap(lz.position + 1));
  if (lz.match.length == 0) {
    const int value = DecodeModelSymbol(lz.coder, lz.models.characters);
    if (value < kLiteralCount) return byte = static_cast<uint8_t>(value);
    lz.match.length = value - kLiteralCount + kMinMatch;
    lz.match.distance = DecodeEvenBits(lz.coder, DecodeModelSymbol(lz.coder, lz.models.distance_bits)) + 1;
  }
  --lz.match.length;
  // A distance shorter than the match reads bytes that the same match has just written: distance 1
  // repeats the last byte.
  return byte = lz.ring[Wrap(position - lz.match.distance)];
}

}  // namespace truv::lossless
