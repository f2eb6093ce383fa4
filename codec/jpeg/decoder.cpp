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

// The bits of a block, from a word read at a whole byte, `filled_at`, that is read again only when it may no
// longer hold a short code; the rarer longer ones are read from the data again. The word stays as it was read
// and the bits at hand are shifted out of it afresh for each code, so that the path from one code to the next
// is a shift, a table read and an addition.
struct BlockBits {
  static constexpr uint32_t kWordBits = sizeof(BitWord) * 8;

  const ScanReader& reader;
  uint32_t filled_at;
  uint32_t used;  // of the word; at most kWordBits - DecodeLookup::kBits once a code is taken
  BitWord word;

  explicit BlockBits(const ScanReader& from)
      : reader(from), filled_at(from.position & ~7u), used(from.position % 8) {
    word = WordAt(reader, filled_at / 8);
  }

  uint32_t Position() const { return filled_at + used; }
  int Valid() const { return kWordBits - static_cast<int>(used); }
  uint32_t Top() const { return truv::jpeg::Top(word << used); }

  // Passing bits and reading the word again are apart, so that the code's other fields need not outlive the
  // reading.
  void Pass(uint32_t count) { used += count; }
  void RefillIfLow() {
    if (used > kWordBits - DecodeLookup::kBits) {
      filled_at += used & ~7u, used %= 8;
      word = WordAt(reader, filled_at / 8);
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

// A code longer than the lookup may reach past the bits at hand. Out of line, since it is rare, and a call
// leaves the block decoder's registers to the short codes.
[[gnu::noinline]] Step FindLongStep(BlockBits in, const DecodeLookup& lookup, ShortCode code) {
  const Symbol symbol = code.run != 0 ? lookup.symbols[code.value]
                        : in.Valid() >= kMaxCodeLength
                            ? FindLongCode(lookup, in.Top())
                            : FindLongCode(lookup, Top(PeekBits(in.reader, in.Position())));
  return {symbol.bits, symbol.run, TakeValue(in, symbol)};
}

inline Step FindStep(const BlockBits& in, const ShortCode* short_codes, const DecodeLookup& lookup) {
  const ShortCode code = short_codes[in.Top() >> (32 - DecodeLookup::kBits)];
  if (code.bits != 0) [[likely]] {
    return {code.bits, code.run, code.value};
  }
  return FindLongStep(in, lookup, code);
}

// Dequantize, for the coefficient at place k of the zig-zag sequence.
inline int16_t DequantizeAt(const ComponentDecoder& component, int k, int value) {
  return DequantizeBy(value, component.factors[k], component.multipliers[k]);
}

// ---- Blocks ----

template <Kernels kKind>
void DecodeBlock(ScanReader& reader, ComponentDecoder& component, int16_t* samples, size_t stride) {
  BlockBits in(reader);
  Step step = FindStep(in, component.dc->short_codes.data(), *component.dc);
  in.Pass(step.bits);
  component.last_dc = static_cast<int16_t>(component.last_dc + step.value);
  const int16_t dc = DequantizeAt(component, 0, component.last_dc);
  in.RefillIfLow();
  step = FindStep(in, component.ac_codes.data(), *component.ac);
  in.Pass(step.bits);
  if (step.run == kRunToEnd) {
    InverseDctFlatOf<kKind>(dc, samples, stride);
  } else {
    Block block;
    ClearBlock(block);
    block[0] = dc;
    for (int k = 1;;) {
      k += step.run;
      // Nothing is written for the end of the block, nor for zeros, which the block holds already.
      if (step.value != 0) {
        block[component.places[k]] = DequantizeAt(component, k, step.value);
      } else if (k >= kBlockSize) {
        break;
      }
      if (++k >= kBlockSize) break;
      in.RefillIfLow();
      step = FindStep(in, component.ac_codes.data(), *component.ac);
      in.Pass(step.bits);
    }
    InverseDct8x8Of<kKind>(block, samples, stride);
  }
  reader.position = in.Position();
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

// The blocks of an MCU row's first MCU; those of the next MCU lie a fixed number of samples to the right.
struct McuBlocks {
  struct BlockAt {
    ComponentDecoder* component;
    int16_t* samples;
    size_t stride;
    size_t step;
  };
  int count = 0;
  std::array<BlockAt, kMaxMcuBlocks> blocks;
};

McuBlocks FindMcuBlocks(Decoder& decoder, int row) {
  McuBlocks mcu;
  ForEachBlock(decoder.band, *decoder.frame, 0, row, [&](int i, int16_t* samples, size_t stride) {
    const size_t step = decoder.band[i].blocks.across * kBlockSide;
    mcu.blocks[mcu.count++] = {&decoder.components[i], samples, stride, step};
  });
  return mcu;
}

template <Kernels kKind>
void DecodeMcu(Decoder& decoder, const McuBlocks& mcu, int column) {
  for (int j = 0; j < mcu.count; ++j) {
    const McuBlocks::BlockAt& block = mcu.blocks[j];
    DecodeBlock<kKind>(decoder.reader, *block.component, block.samples + column * block.step, block.stride);
  }
}

template <Kernels kKind>
void SkipMcu(Decoder& decoder, const McuBlocks& mcu) {
  Block unused;
  for (int j = 0; j < mcu.count; ++j) {
    DecodeBlock<kKind>(decoder.reader, *mcu.blocks[j].component, unused.data(), kBlockSide);
  }
}

template <Kernels kKind>
void FillWithGray(const McuBlocks& mcu, int first_column, int end_column) {
  for (int column = first_column; column < end_column; ++column) {
    for (int j = 0; j < mcu.count; ++j) {
      const McuBlocks::BlockAt& block = mcu.blocks[j];
      InverseDctFlatOf<kKind>(0, block.samples + column * block.step, block.stride);
    }
  }
}

}  // namespace

TRUV_ALIGNS_STACK int StartDecoder(Decoder& decoder, const Frame& frame, int mcu_rows) {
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
    ComponentDecoder& component = decoder.components[i];
    const Dequantizers in_block = MakeDequantizers(frame.components[i].quant);
    for (int k = 0; k < kGuardedPlaces; ++k) {
      const int from = k < kBlockSize ? k : k < kGuardedPlaces - 1 ? k - kBlockSize : kBlockSize - 1;
      component.factors[k] = 1 << in_block[from].shift;
      component.multipliers[k] = in_block[from].multiplier;
      component.places[k] = in_block[from].place;
    }
    component.dc = lookup_of(frame.components[i].dc);
    component.ac = lookup_of(frame.components[i].ac);
    component.ac_codes = component.ac->short_codes;
  }
  return AllocateBand(decoder.band, frame, mcu_rows);
}

TRUV_ALIGNS_STACK int BeginScan(Decoder& decoder, ScanSource source) {
  ResetDcPredictors(decoder);
  decoder.mcus_to_restart = decoder.frame->restart_interval;
  return StartScan(decoder.reader, source);
}

namespace {

template <Kernels kKind>
int DecodeMcusWith(Decoder& decoder, int mcu_row, int first_column, int count) {
  const int visible_end = std::min(first_column + count, McusAcross(*decoder.frame));
  const McuBlocks mcu = FindMcuBlocks(decoder, mcu_row);
  for (int column = first_column; column < first_column + count; ++column) {
    TRY(PrepareMcu(decoder.reader));
    TRY(RestartIfDue(decoder));
    column < visible_end ? DecodeMcu<kKind>(decoder, mcu, column) : SkipMcu<kKind>(decoder, mcu);
    if (BitsLeft(decoder.reader) >= 0) continue;

    if (decoder.reader.end == SegmentEnd::kEndOfData) return ERR_CODEC_EOF;
    // A marker came early. Without an interval to say where its data belongs, that is the next row.
    if (decoder.frame->restart_interval == 0) {
      FillWithGray<kKind>(mcu, column, visible_end);
      return Restart(decoder);
    }
  }
  return SUCCESS;
}

}  // namespace

// The kernels are chosen once for a run of MCUs and not for each block. The full transform stays a call:
// built in here, it would leave the Huffman decoding of a 32-bit build fewer registers, and takes longer.
TRUV_ALIGNS_STACK int DecodeMcus(Decoder& decoder, int mcu_row, int first_column, int count) {
  return WithKernels(
      [&](auto kind) { return DecodeMcusWith<kind()>(decoder, mcu_row, first_column, count); });
}

}  // namespace truv::jpeg
