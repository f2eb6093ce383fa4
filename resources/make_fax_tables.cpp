// Writes the fax decoder's six state tables into the current folder. It runs on the machine that builds.

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "formats/fax/codes.h"

namespace {

using namespace truv::fax;

// The code trees of one machine. A node is numbered by its state, and tree n has its root at 8 * n; the seven
// states after a root stand for the root at the other bits of a byte.
struct Forest {
  struct Branch {
    int symbol = kNoSymbol;
    int node = 0;  // where it leads if it has no symbol
  };

  explicit Forest(int trees) : start_states(8 * trees), nodes(start_states) {}

  int start_states;
  std::vector<std::array<Branch, 2>> nodes;
};

// Returns the node that the code's last bit leaves from.
int Add(Forest& forest, Code code, int symbol, int tree = 0) {
  int node = 8 * tree;
  for (int shift = code.length - 1; shift > 0; --shift) {
    const int bit = code.bits >> shift & 1;
    if (forest.nodes[node][bit].node == 0) {
      forest.nodes[node][bit].node = static_cast<int>(forest.nodes.size());
      forest.nodes.emplace_back();
    }
    node = forest.nodes[node][bit].node;
  }
  forest.nodes[node][code.bits & 1].symbol = symbol;
  return node;
}

Code ZerosThenOne(int zeros) { return {1, static_cast<uint16_t>(zeros + 1)}; }

Forest ModeCodes() {
  Forest forest(1);
  Add(forest, kPassCode, kPassMode);
  Add(forest, kHorizontalCode, kHorizontalMode);
  int symbol = kVerticalMode - kMaxVerticalOffset;
  for (const Code code : kVerticalCodes) Add(forest, code, symbol++);
  Add(forest, {0b0000001'111, 10}, kUncompressedMode);
  for (const Code code : ParseCodes<3>("00000010 000000110 0000001110 ")) Add(forest, code, kOtherExtension);
  Add(forest, {0, kEolForModeZeros}, kEolForMode);
  return forest;
}

// T.4, table 5: the symbols go by the number of leading zeros.
Forest UncompressedCodes() {
  Forest forest(1);
  for (int zeros = 0; zeros < kEolZeros; ++zeros) Add(forest, ZerosThenOne(zeros), kWhitesThenBlack + zeros);
  Add(forest, {0, kEolZeros}, kEolInUncompressed);
  return forest;
}

Forest RunCodes() {
  constexpr int kMostZerosOfARun = 7;
  Forest forest(2);
  int symbol = kFirstRunCode;
  for (const int color : {0, 1}) {
    for (const Code code : kRunCodes[color]) Add(forest, code, symbol++, color);
    for (int zeros = kMostZerosOfARun + 1; zeros < kEolZeros; ++zeros) {
      Add(forest, ZerosThenOne(zeros), kBadRunCode, color);
    }
    const int fill = Add(forest, kEolCode, kEolForRun, color);
    forest.nodes[fill][0].node = fill;  // any number of zeros may come before an EOL
  }
  return forest;
}

// The symbol and the next state.
Forest::Branch Follow(const Forest& forest, int state, int byte) {
  int bit = state < forest.start_states ? state % 8 : 0;
  Forest::Branch at = {kNoSymbol, state - bit};
  while (bit < 8 && at.symbol == kNoSymbol) at = forest.nodes[at.node][byte >> (7 - bit++) & 1];
  if (at.symbol != kNoSymbol) at.node = bit % 8;
  return at;
}

void WriteTable(int id, const std::string& table) {
  std::ofstream file("fax_table_" + std::to_string(id) + ".bin", std::ios::binary);
  if (!(file << table << std::flush)) std::exit(EXIT_FAILURE);
}

void WriteMachine(Machine machine, const Forest& forest, size_t states) {
  std::string symbols(256 * states, 0), next_states = symbols;
  for (size_t i = 0; i < 256 * forest.nodes.size(); ++i) {
    const Forest::Branch step = Follow(forest, static_cast<int>(i / 256), i % 256);
    symbols.at(i) = static_cast<char>(step.symbol);
    next_states.at(i) = static_cast<char>(step.node);
  }
  WriteTable(SymbolTableId(machine), symbols);
  WriteTable(StateTableId(machine), next_states);
}

}  // namespace

int main() {
  WriteMachine(kModeMachine, ModeCodes(), 20);
  WriteMachine(kUncompressedMachine, UncompressedCodes(), 20);
  WriteMachine(kRunMachine, RunCodes(), 230);
}
