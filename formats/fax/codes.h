// The code words of ITU-T T.4, and the layout of the decoder's state tables, which are generated from them.

#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace truv::fax {

struct Code {
  uint16_t bits = 0;
  uint16_t length = 0;
};

// Reads code words spelt as in the recommendation, each followed by a blank.
template <size_t Count>
consteval std::array<Code, Count> ParseCodes(std::string_view text, std::string_view more = "") {
  std::array<Code, Count> codes;
  size_t count = 0;
  for (const std::string_view part : {text, more}) {
    for (const char digit : part) {
      if (digit == ' ') {
        ++count;
      } else {
        codes[count].bits = static_cast<uint16_t>(2 * codes[count].bits + (digit - '0'));
        ++codes[count].length;
      }
    }
  }
  return codes;
}

// A colour has terminating codes for runs of 0 to 63, then make-up codes for 64 to 2560 in steps of 64.
inline constexpr int kMakeUpStep = 64;
inline constexpr int kLongestMakeUp = 2560;
inline constexpr int kRunCodeCount = kMakeUpStep + kLongestMakeUp / kMakeUpStep;

constexpr int MakeUpIndex(int run) { return kMakeUpStep - 1 + run / kMakeUpStep; }
constexpr int MakeUpRun(int index) { return (index - (kMakeUpStep - 1)) * kMakeUpStep; }

inline constexpr std::string_view kWhiteCodeText =
    "00110101 000111 0111 1000 1011 1100 1110 1111 "
    "10011 10100 00111 01000 001000 000011 110100 110101 "
    "101010 101011 0100111 0001100 0001000 0010111 0000011 0000100 "
    "0101000 0101011 0010011 0100100 0011000 00000010 00000011 00011010 "
    "00011011 00010010 00010011 00010100 00010101 00010110 00010111 00101000 "
    "00101001 00101010 00101011 00101100 00101101 00000100 00000101 00001010 "
    "00001011 01010010 01010011 01010100 01010101 00100100 00100101 01011000 "
    "01011001 01011010 01011011 01001010 01001011 00110010 00110011 00110100 "
    // 64 to 1728
    "11011 10010 010111 0110111 00110110 00110111 01100100 01100101 01101000 "
    "01100111 011001100 011001101 011010010 011010011 011010100 011010101 011010110 011010111 "
    "011011000 011011001 011011010 011011011 010011000 010011001 010011010 011000 010011011 ";

inline constexpr std::string_view kBlackCodeText =
    "0000110111 010 11 10 011 0011 0010 00011 "
    "000101 000100 0000100 0000101 0000111 00000100 00000111 000011000 "
    "0000010111 0000011000 0000001000 00001100111 00001101000 00001101100 00000110111 00000101000 "
    "00000010111 00000011000 000011001010 000011001011 000011001100 000011001101 000001101000 000001101001 "
    "000001101010 000001101011 000011010010 000011010011 000011010100 000011010101 000011010110 000011010111 "
    "000001101100 000001101101 000011011010 000011011011 000001010100 000001010101 000001010110 000001010111 "
    "000001100100 000001100101 000001010010 000001010011 000000100100 000000110111 000000111000 000000100111 "
    "000000101000 000001011000 000001011001 000000101011 000000101100 000001011010 000001100110 000001100111 "
    // 64 to 1728
    "0000001111 000011001000 000011001001 000001011011 000000110011 000000110100 000000110101 "
    "0000001101100 0000001101101 0000001001010 0000001001011 0000001001100 0000001001101 0000001110010 "
    "0000001110011 0000001110100 0000001110101 0000001110110 0000001110111 0000001010010 0000001010011 "
    "0000001010100 0000001010101 0000001011010 0000001011011 0000001100100 0000001100101 ";

// 1792 to 2560, for both colours.
inline constexpr std::string_view kLongCodeText =
    "00000001000 00000001100 00000001101 000000010010 000000010011 000000010100 000000010101 "
    "000000010110 000000010111 000000011100 000000011101 000000011110 000000011111 ";

// Colours are 0 for white and 1 for black throughout.
inline constexpr std::array kRunCodes = {ParseCodes<kRunCodeCount>(kWhiteCodeText, kLongCodeText),
                                         ParseCodes<kRunCodeCount>(kBlackCodeText, kLongCodeText)};

// Two-dimensional coding (T.4, 4.2). The vertical codes are for a1 - b1 from -3 to 3.
inline constexpr int kMaxVerticalOffset = 3;
inline constexpr auto kVerticalCodes = ParseCodes<7>("0000010 000010 010 1 011 000011 0000011 ");
inline constexpr Code kPassCode = {0b0001, 4};
inline constexpr Code kHorizontalCode = {0b001, 3};

inline constexpr int kEolZeros = 11;
inline constexpr Code kEolCode = {1, kEolZeros + 1};

// The decoder has three state machines. Each is a pair of tables indexed by state * 256 + input byte: the
// symbol that the byte completes, and the next state. A code that starts at bit n of a byte starts in state n
// (a black run in state 8 + n). After a symbol the next state is the bit where the next code starts, 0 when
// the byte is used up; the other states carry part of a code over to the next byte.
enum Machine { kModeMachine, kUncompressedMachine, kRunMachine, kMachineCount };

inline constexpr int kTableResourceType = 512;
constexpr int SymbolTableId(int machine) { return 2 * machine + 1; }
constexpr int StateTableId(int machine) { return 2 * machine + 2; }

inline constexpr int kNoSymbol = 0;

enum ModeSymbol {
  kPassMode = 1,
  kHorizontalMode = 2,
  kVerticalMode = 6,  // plus a1 - b1
  kUncompressedMode = 10,
  kOtherExtension = 11,
  kEolForMode = 12,  // only its first kEolForModeZeros bits have been read
};
inline constexpr int kEolForModeZeros = 7;

enum UncompressedSymbol {
  kWhitesThenBlack = 2,  // plus the number of white pixels, up to 4
  kFiveWhites = 7,
  kWhitesThenExit = 8,      // likewise; the next bit is the colour of the next run
  kEolInUncompressed = 14,  // only its zeros have been read
};

enum RunSymbol {
  kBadRunCode = 1,
  kFirstRunCode = 2,  // plus the index in kRunCodes, where black follows white
  kEolForRun = kFirstRunCode + 2 * kRunCodeCount,
};

}  // namespace truv::fax
