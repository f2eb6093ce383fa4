#include "codec/jpeg/decoder.h"

#include <algorithm>

namespace truv::jpeg {
namespace {

// ---- Huffman decoding (T.81 F.2.2) ----

constexpr uint8_t kRunToEnd = kBlockSize;

// Of the symbols without a value, all but the end of the block count as sixteen zeros.
Symbol MakeSymbol(int symbol, int length) {
  const uint8_t size = symbol & 15;
  const uint8_t run = size > 0 ? symbol >> 4 : symbol == kEndOfBlock ? kRunToEnd : 15;
  return {static_cast<uint8_t>(length + size), static_cast<uint8_t>(length), size, run};
}

// The value after a code: as it stands if its first bit is 1, else that less 2^size - 1.
inline int ValueOf(Symbol symbol, uint32_t bits) {
  const int32_t aligned = static_cast<int32_t>(bits << symbol.length);
  const int32_t negative = ~aligned >> 31;
  const int32_t magnitude = static_cast<uint32_t>(aligned ^ negative) >> 1 >> (31 - symbol.size);
  return (magnitude ^ negative) - negative;
}

void BuildDecodeLookup(const HuffmanSpec& spec, DecodeLookup& lookup) {
  lookup.short_codes.fill({});
  int index = 0;
  GenerateHuffmanCodes(spec, [&](int symbol, int code, int length) {
    const Symbol entry = lookup.symbols[index] = MakeSymbol(symbol, length);
    lookup.end_code[length] = code + 1;
    lookup.end_index[length] = ++index;
    const int spare = DecodeLookup::kBits - length;
    if (spare < 0) return;
    const int first = code << spare;
    for (int next = 0; next < 1 << spare; ++next) {
      const uint32_t bits = static_cast<uint32_t>(first + next) << (32 - DecodeLookup::kBits);
      lookup.short_codes[first + next] =
          entry.bits <= DecodeLookup::kBits
              ? ShortCode{entry.bits, entry.run, static_cast<int16_t>(ValueOf(entry, bits))}
              : ShortCode{0, 1, static_cast<int16_t>(index - 1)};
    }
  });
}

bool SameCodes(const HuffmanSpec& a, const HuffmanSpec& b) {
  return a.counts == b.counts &&
         std::equal(a.symbols.begin(), a.symbols.begin() + SymbolCount(a), b.symbols.begin());
}

// Bits that are no code end the block.
Symbol FindLongCode(const DecodeLookup& lookup, uint32_t bits) {
  for (int length = DecodeLookup::kBits + 1; length <= kMaxCodeLength; ++length) {
    const int from_end = lookup.end_code[length] - static_cast<int>(bits >> (32 - length));
    if (from_end > 0) return lookup.symbols[lookup.end_index[length] - from_end];
  }
  return MakeSymbol(kEndOfBlock, kMaxCodeLength);
}

inline uint32_t Top(BitWord bits) { return static_cast<uint32_t>(bits >> (sizeof bits * 8 - 32)); }

// The bits of a block, from a word read at `filled_at` that is read again only when it may no longer hold a
// short code; the rarer longer ones are read from the data again. The word stays as it was read and the bits
// at hand are shifted out of it afresh for each code: a 32-bit build keeps the word on the stack, and a
// shift of it in place would put a store and its load in the path from one code to the next.
struct BlockBits {
  const ScanReader& reader;
  uint32_t filled_at;
  uint32_t used = 0;  // of the word; at most kValidBits - DecodeLookup::kBits once a code is taken
  BitWord word;

  explicit BlockBits(const ScanReader& from) : reader(from), filled_at(from.position) {
    word = PeekBits(reader, filled_at);
  }

  uint32_t Position() const { return filled_at + used; }
  int Valid() const { return kValidBits - static_cast<int>(used); }
  uint32_t Top() const { return truv::jpeg::Top(word << used); }

  void Skip(uint32_t count) {
    used += count;
    if (used > kValidBits - DecodeLookup::kBits) {
      filled_at += used, used = 0;
      word = PeekBits(reader, filled_at);
    }
  }
};

// The value after the code at the top of the bits, which the register may not hold whole.
inline int TakeValue(const BlockBits& in, Symbol symbol) {
  if (symbol.bits > in.Valid()) [[unlikely]] {
    const Symbol value_alone = {symbol.size, 0, symbol.size, symbol.run};
    return ValueOf(value_alone, Top(PeekBits(in.reader, in.Position() + symbol.length)));
  }
  return ValueOf(symbol, in.Top());
}

// A code and its value, as the block decoder takes them.
struct Step {
  uint32_t bits;
  uint32_t run;
  int value;  // 0 only for the symbols without one
};

inline Step FindStep(const BlockBits& in, const DecodeLookup& lookup) {
  const uint32_t top = in.Top();
  const ShortCode code = lookup.short_codes[top >> (32 - DecodeLookup::kBits)];
  if (code.bits != 0) [[likely]] {
    return {code.bits, code.run, code.value};
  }
  // A code longer than the lookup may reach past the bits at hand.
  const Symbol symbol = code.run != 0 ? lookup.symbols[code.value]
                        : in.Valid() >= kMaxCodeLength
                            ? FindLongCode(lookup, top)
                            : FindLongCode(lookup, Top(PeekBits(in.reader, in.Position())));
  return {symbol.bits, symbol.run, TakeValue(in, symbol)};
}

// ---- Blocks ----

template <Kernels kKind>
void DecodeBlock(ScanReader& reader, ComponentDecoder& component, int16_t* samples, size_t stride) {
  BlockBits in(reader);
  Step step = FindStep(in, *component.dc);
  const auto advance = [&] {
    in.Skip(step.bits);
    step = FindStep(in, *component.ac);
  };

  component.last_dc = static_cast<int16_t>(component.last_dc + step.value);
  const int16_t dc = Dequantize(component.last_dc, component.dequantizers[0]);
  advance();
  if (step.run == kRunToEnd) {
    InverseDctFlatOf<kKind>(dc, samples, stride);
  } else {
    Block block;
    ClearBlock(block);
    block[0] = dc;
    for (int k = 1;; advance()) {
      k += step.run;
      // Nothing is written for the end of the block, nor for zeros that reach past it.
      if (step.value == 0 && k >= kBlockSize) break;
      const Dequantizer& dequantizer = component.dequantizers[k];
      block[dequantizer.place] = Dequantize(step.value, dequantizer);
      if (++k >= kBlockSize) break;
    }
    InverseDct8x8Of<kKind>(block, samples, stride);
  }
  reader.position = in.Position() + step.bits;
}

// ---- MCUs and restarts ----

void ResetDcPredictors(Decoder& decoder) {
  for (ComponentDecoder& component : decoder.components) component.last_dc = 0;
}

int Restart(Decoder& decoder) {
  ResetDcPredictors(decoder);
  return SkipMarkers(decoder.reader);
}

// A restart needs both its turn and its marker, since an interval may be only a guess.
int RestartIfDue(Decoder& decoder) {
  constexpr int kMaxPaddingBits = 32;
  if (decoder.frame->restart_interval == 0 || decoder.mcus_to_restart-- > 0) return SUCCESS;
  decoder.mcus_to_restart = decoder.frame->restart_interval - 1;
  const bool at_marker =
      decoder.reader.end == SegmentEnd::kMarker && BitsLeft(decoder.reader) <= kMaxPaddingBits;
  return at_marker ? Restart(decoder) : SUCCESS;
}

template <Kernels kKind>
void DecodeMcu(Decoder& decoder, int column, int row) {
  ForEachBlock(decoder.band, *decoder.frame, column, row, [&](int i, int16_t* samples, size_t stride) {
    DecodeBlock<kKind>(decoder.reader, decoder.components[i], samples, stride);
  });
}

template <Kernels kKind>
void SkipMcu(Decoder& decoder) {
  Block unused;
  ForEachBlock(decoder.band, *decoder.frame, 0, 0, [&](int i, int16_t*, size_t) {
    DecodeBlock<kKind>(decoder.reader, decoder.components[i], unused.data(), kBlockSide);
  });
}

template <Kernels kKind>
void FillWithGray(Decoder& decoder, int first_column, int end_column, int row) {
  for (int column = first_column; column < end_column; ++column) {
    ForEachBlock(decoder.band, *decoder.frame, column, row,
                 [](int, int16_t* samples, size_t stride) { InverseDctFlatOf<kKind>(0, samples, stride); });
  }
}

}  // namespace

int StartDecoder(Decoder& decoder, const Frame& frame, int mcu_rows) {
  decoder.frame = &frame;
  std::array<const HuffmanSpec*, std::tuple_size_v<decltype(decoder.lookups)>> built;
  int built_count = 0;
  const auto lookup_of = [&](const HuffmanSpec& spec) {
    const auto end = built.begin() + built_count;
    const auto same =
        std::find_if(built.begin(), end, [&](const HuffmanSpec* other) { return SameCodes(spec, *other); });
    if (same == end) {
      built[built_count++] = &spec;
      BuildDecodeLookup(spec, decoder.lookups[same - built.begin()]);
    }
    return &decoder.lookups[same - built.begin()];
  };
  for (int i = 0; i < ComponentCount(frame); ++i) {
    const Dequantizers in_block = MakeDequantizers(frame.components[i].quant);
    auto& guarded = decoder.components[i].dequantizers;
    std::ranges::copy(in_block, guarded.begin());
    std::copy_n(in_block.begin(), kGuardedPlaces - kBlockSize - 1, guarded.begin() + kBlockSize);
    guarded.back() = in_block.back();
    decoder.components[i].dc = lookup_of(frame.components[i].dc);
    decoder.components[i].ac = lookup_of(frame.components[i].ac);
  }
  return AllocateBand(decoder.band, frame, mcu_rows);
}

int BeginScan(Decoder& decoder, ScanSource source) {
  ResetDcPredictors(decoder);
  decoder.mcus_to_restart = decoder.frame->restart_interval;
  return StartScan(decoder.reader, source);
}

namespace {

template <Kernels kKind>
int DecodeMcusWith(Decoder& decoder, int mcu_row, int first_column, int count) {
  const int visible_end = std::min(first_column + count, McusAcross(*decoder.frame));
  for (int column = first_column; column < first_column + count; ++column) {
    TRY(PrepareMcu(decoder.reader));
    TRY(RestartIfDue(decoder));
    column < visible_end ? DecodeMcu<kKind>(decoder, column, mcu_row) : SkipMcu<kKind>(decoder);
    if (BitsLeft(decoder.reader) >= 0) continue;

    if (decoder.reader.end == SegmentEnd::kEndOfData) return ERR_CODEC_EOF;
    // A marker came early. Without an interval to say where its data belongs, that is the next row.
    if (decoder.frame->restart_interval == 0) {
      FillWithGray<kKind>(decoder, column, visible_end, mcu_row);
      return Restart(decoder);
    }
  }
  return SUCCESS;
}

}  // namespace

// The kernels are chosen once for a run of MCUs and not for each block. The full transform stays a call:
// built in here, it would leave the Huffman decoding of a 32-bit build fewer registers, and takes longer.
int DecodeMcus(Decoder& decoder, int mcu_row, int first_column, int count) {
  return WithKernels(
      [&](auto kind) { return DecodeMcusWith<kind()>(decoder, mcu_row, first_column, count); });
}

}  // namespace truv::jpeg
