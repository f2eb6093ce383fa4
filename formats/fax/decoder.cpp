// A row is decoded into a change list, a byte at a time through the state tables, and then painted.

#include "formats/fax/decoder.h"

#include <algorithm>
#include <cstring>

#include "formats/fax/tables.h"
#include "kernel/rows.h"

namespace truv {
namespace {

using namespace fax;

// The state of one row. It is a local, and all that takes it is inlined, so that it lives in registers.
struct Line {
  FaxDecoder& decoder;
  BitCursor in;
  int width;
  int* first;
  int* end;    // of the changes so far
  int a0 = 0;  // the pixels left of it are known
};

[[gnu::noinline]] std::span<const uint8_t> ReadMore(FaxDecoder& decoder) {
  const std::span bytes(decoder.coded.data(), decoder.input.read(decoder.input.source, decoder.coded));
  if (decoder.params.lsb_first) ReverseBits(bytes);
  return bytes;
}

bool HasInput(Line& line) {
  if (line.in.next != line.in.end) [[likely]] {
    return true;
  }
  const std::span bytes = ReadMore(line.decoder);
  line.in = {bytes.data(), bytes.data() + bytes.size()};
  return !bytes.empty();
}

// Gives 1 at the end of the input.
int ReadBit(Line& line) {
  if (!HasInput(line)) return 1;
  const int bit = *line.in.next >> (7 - line.in.bit) & 1;
  line.in.bit = (line.in.bit + 1) % 8;
  line.in.next += line.in.bit == 0;
  return bit;
}

void SkipPastEol(Line& line, int zeros) {
  while (HasInput(line)) {
    const bool one = ReadBit(line);
    if (one && zeros >= kEolZeros) break;
    zeros = one ? 0 : std::min(zeros + 1, kEolZeros);
  }
  line.decoder.past_eol = true;
}

// Gives kNoSymbol at the end of the input.
int ReadSymbol(Line& line, StateTables machine, int color = 0) {
  for (size_t state = 8 * color + line.in.bit; HasInput(line); ++line.in.next) {
    const size_t index = 256 * state + *line.in.next;
    state = machine.next_states[index];
    if (const int symbol = machine.symbols[index]; symbol != kNoSymbol) {
      line.in.bit = static_cast<unsigned>(state);
      line.in.next += state == 0;
      return symbol;
    }
  }
  return kNoSymbol;
}

int ColorOf(const Line& line) { return (line.end - line.first) & 1; }

// Two changes in one column cancel, so that no data can make a list longer than the line.
void ChangeColor(Line& line) {
  if (line.end[-1] == line.a0) [[unlikely]] {
    --line.end;
  } else {
    *line.end++ = line.a0;
  }
}

void AddPixels(Line& line, int color, int count) {
  if (ColorOf(line) != color) ChangeColor(line);
  line.a0 = std::min(line.a0 + count, line.width);
}

// The length of a run, or an ERR_FAX_ code. A length above the width is not exact.
int ReadRun(Line& line, int color) {
  for (int run = 0;;) {
    const int symbol = ReadSymbol(line, g_machines[kRunMachine], color);
    const unsigned index = symbol - kFirstRunCode - color * kRunCodeCount;
    if (index < kMakeUpStep) return run + static_cast<int>(index);
    if (symbol == kNoSymbol) return ERR_FAX_NO_DATA;
    if (symbol == kBadRunCode) return ERR_FAX_BAD_CODE;
    if (symbol == kEolForRun) return ERR_FAX_EOL;
    run = std::min(run + MakeUpRun(static_cast<int>(index)), line.width + 1);
  }
}

int DecodeRun(Line& line) {
  const int run = ReadRun(line, ColorOf(line));
  if (run < 0) return run;
  // Modified Huffman drops a run that is too long, where T.4 and T.6 cut it.
  if (run > line.width - line.a0 && line.decoder.params.coding == FaxCoding::kModifiedHuffman) {
    AddPixels(line, 0, run);
  }
  line.a0 = std::min(line.a0 + run, line.width);
  ChangeColor(line);
  return SUCCESS;
}

int DecodeRow1D(Line& line) {
  while (line.a0 < line.width) TRY(DecodeRun(line));
  return SUCCESS;
}

bool HasEols(const Line& line) { return line.decoder.params.coding != FaxCoding::kT6; }

// ERR_FAX_EOL if that, and not an exit code, ends the mode.
int DecodeUncompressed(Line& line) {
  for (;;) {
    const int symbol = ReadSymbol(line, g_machines[kUncompressedMachine]);
    if (symbol == kNoSymbol) return line.a0 < line.width ? ERR_FAX_NO_DATA : SUCCESS;
    if (symbol == kEolInUncompressed) {
      if (HasEols(line)) SkipPastEol(line, kEolZeros);
      return ERR_FAX_EOL;
    }
    if (symbol >= kWhitesThenExit) {
      AddPixels(line, 0, symbol - kWhitesThenExit);
      AddPixels(line, ReadBit(line), 0);
      return SUCCESS;
    }
    AddPixels(line, 0, symbol - kWhitesThenBlack);
    if (symbol != kFiveWhites) AddPixels(line, 1, 1);
  }
}

// The result of a row that has something else in the place of a mode code.
int EndAtSymbol(Line& line, int symbol) {
  if (symbol == kNoSymbol) return ERR_FAX_NO_DATA;
  if (symbol == kOtherExtension || !HasEols(line)) return SUCCESS;
  SkipPastEol(line, kEolForModeZeros);
  return ERR_FAX_EOL_IN_ROW;
}

int DecodeRow2D(Line& line, const int* b1) {
  const StateTables modes = g_machines[kModeMachine];
  for (;;) {
    const int mode = ReadSymbol(line, modes);
    if (const int offset = mode - kVerticalMode; std::abs(offset) <= kMaxVerticalOffset) [[likely]] {
      line.a0 = std::min(std::max(*b1++ + offset, line.a0), line.width);
      ChangeColor(line);
    } else if (mode == kHorizontalMode) {
      TRY(DecodeRun(line));
      TRY(DecodeRun(line));
    } else if (mode == kPassMode) {
      line.a0 = b1[1];
    } else if (mode == kUncompressedMode) {
      const int color = ColorOf(line);
      TRY(DecodeUncompressed(line));
      b1 += ColorOf(line) != color;
    } else {
      return EndAtSymbol(line, mode);
    }
    if (line.a0 == line.width) return SUCCESS;
    b1 = FindB1(b1, line.a0);
  }
}

// Reads what comes before a row, and tells whether the row is coded against the one above.
bool StartRow(Line& line) {
  const FaxCoding coding = line.decoder.params.coding;
  if (coding == FaxCoding::kT6) return true;
  if (coding == FaxCoding::kModifiedHuffman) {
    line.in.next += std::exchange(line.in.bit, 0) != 0;
    return false;
  }
  if (!line.decoder.past_eol) SkipPastEol(line, 0);
  line.decoder.past_eol = false;
  return coding == FaxCoding::kT4TwoDimensional && ReadBit(line) == 0;
}

// Each change flips the rest of its word, and the last pixel of each word then flips all of the next.
// No branch depends on the picture.
void PaintRow(std::span<const int> changes, std::span<Word> words, std::span<uint8_t> row) {
  std::ranges::fill(words, 0);
  for (const unsigned x : changes) words[x / kWordBits] ^= ~Word{0} >> x % kWordBits;
  Word carry = 0;
  for (Word& word : words) {
    const Word pixels = word ^ carry;
    carry ^= -(word & 1);
    word = SwapWord(pixels);
  }
  std::memcpy(row.data(), words.data(), row.size());
}

}  // namespace

FaxInput InputFrom(ByteReader& in) {
  return {[](void* source, std::span<uint8_t> bytes) {
            return ReadUpTo(*static_cast<ByteReader*>(source), bytes);
          },
          &in};
}

FaxDecoder::~FaxDecoder() {
  if (holds_tables) ReleaseTables();
}

int StartFaxDecode(FaxDecoder& decoder, const FaxParams& params, FaxInput input) {
  if (!decoder.holds_tables) TRY(AcquireTables());
  decoder.holds_tables = true;
  TRY(StartLines(decoder.lines, params.width));
  const size_t words = params.width / kWordBits + 1;
  if (decoder.words.size() != words) TRY(decoder.words.Allocate(words));
  if (!decoder.coded.data()) TRY(decoder.coded.Allocate(kCodedBufferSize));
  decoder.params = params;
  decoder.input = input;
  decoder.cursor = {};
  decoder.past_eol = false;
  return SUCCESS;
}

[[gnu::flatten]] int DecodeFaxRow(FaxDecoder& decoder, uint8_t* row, bool last) {
  ChangeLists& lines = decoder.lines;
  Line line = {decoder, decoder.cursor, decoder.params.width, lines.coding, lines.coding};
  const int result = StartRow(line) ? DecodeRow2D(line, lines.reference) : DecodeRow1D(line);
  AddPixels(line, 0, 0);
  decoder.cursor = line.in;
  PaintRow({line.first, line.end}, decoder.words, {row, static_cast<size_t>(PackedRowBytes(line.width, 1))});
  CloseList(line.end, line.width);
  std::swap(lines.reference, lines.coding);

  if (result == ERR_FAX_EOL || result == ERR_FAX_BAD_CODE) {
    decoder.past_eol = result == ERR_FAX_EOL;
    return decoder.params.coding == FaxCoding::kModifiedHuffman ? ERR_FAX_BAD_CODE : SUCCESS;
  }
  return result == ERR_FAX_NO_DATA && last && line.a0 > 0 ? SUCCESS : result;
}

}  // namespace truv
