#include "codec/jpeg/encoder.h"

#include <algorithm>
#include <bit>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "codec/jpeg/encode_kernels.h"
#include "kernel/pixel.h"

namespace truv::jpeg {

namespace {

// ---- From pixels to samples ----

// One addition sums all three components: Cb has bits 0-15, Cr bits 16-31 and Y the rest. The two lower
// fields are offset, so that they never borrow; over the pixels of one chroma sample that comes to 0x8000.
constexpr int kCrShift = 16;
constexpr int kYShift = 32;
constexpr int kChromaOffset = 0x8000;

int PixelsPerChroma(const Frame& frame) { return frame.sampling.across * frame.sampling.down; }

void MakeShares(Encoder& encoder, int order) {
  const int pixels_per_chroma = PixelsPerChroma(*encoder.frame);
  const ColorWeights channels[] = {order == ORDER_BGR ? kBlueWeights : kRedWeights, kGreenWeights,
                                   order == ORDER_BGR ? kRedWeights : kBlueWeights};
  for (int channel = 0; channel < 3; ++channel) {
    const int offset = channel == 0 ? kChromaOffset / pixels_per_chroma : 0;
    for (int value = 0; value < 256; ++value) {
      const auto [y, cb, cr] = channels[channel];
      encoder.shares[channel][value] = (int64_t{Share(y, value, 1)} << kYShift) +
                                       (Share(cb, value, pixels_per_chroma) + offset) +
                                       (int64_t{Share(cr, value, pixels_per_chroma) + offset} << kCrShift);
    }
  }
}

template <int Bpp>
inline int64_t SumShares(const Encoder& encoder, const uint8_t* pixels, int x) {
  const auto& [first, second, third] = encoder.shares;
  if constexpr (Bpp == 16) {
    const uint32_t value = GetValue<16>(pixels, x);
    return first[value << 3 & 0xF8] + second[value >> 2 & 0xF8] + third[value >> 7 & 0xF8];
  } else {
    const uint8_t* pixel = pixels + x * (Bpp / 8);
    return first[pixel[0]] + second[pixel[1]] + third[pixel[2]];
  }
}

// These fill `count` columns of a line of the band, from column `first` on.
void SampleGray(Encoder& encoder, const uint8_t* pixels, int first, int count, int line) {
  int16_t* luma = Line(encoder.band[0], line) + first;
  for (int x = 0; x < count; ++x) luma[x] = static_cast<int16_t>((pixels[x] - 128) * 128);
}

template <int Bpp, int Across>
void SampleColor(Encoder& encoder, const uint8_t* pixels, int first, int count, int line) {
  const int down = encoder.frame->sampling.down;
  int16_t* luma = Line(encoder.band[0], line) + first;
  int16_t* cb = Line(encoder.band[1], line / down) + first / Across;
  int16_t* cr = Line(encoder.band[2], line / down) + first / Across;
  const bool begins_chroma = line % down == 0;
  for (int i = 0; i < count / Across; ++i) {
    uint32_t chroma = 0;
    for (int x = i * Across; x < (i + 1) * Across; ++x) {
      const int64_t sum = SumShares<Bpp>(encoder, pixels, x);
      luma[x] = static_cast<int16_t>(sum >> kYShift);
      chroma += static_cast<uint32_t>(sum);
    }
    cb[i] = static_cast<int16_t>((begins_chroma ? -kChromaOffset : cb[i]) + chroma);
    cr[i] = static_cast<int16_t>((begins_chroma ? -kChromaOffset : cr[i]) + (chroma >> kCrShift));
  }
}

// The widest kernel takes what it can, the others the rest.
void SampleWithKernels(Encoder& encoder, const uint8_t* pixels, int first, int count, int line) {
  const int across = encoder.frame->sampling.across, down = encoder.frame->sampling.down;
  for (const ColorSampler kernel : encoder.vector_samplers) {
    if (!kernel) continue;
    const int done = kernel(pixels, count, Line(encoder.band[0], line) + first,
                            Line(encoder.band[1], line / down) + first / across,
                            Line(encoder.band[2], line / down) + first / across, line % down == 0);
    pixels += done * encoder.bytes_per_pixel, first += done, count -= done;
  }
  encoder.plain_sample(encoder, pixels, first, count, line);
}

void ChooseSamplers(Encoder& encoder, int bpp, [[maybe_unused]] int order, [[maybe_unused]] Kernels kernels) {
  const Frame& frame = *encoder.frame;
  encoder.sample = encoder.plain_sample = frame.gray ? SampleGray : WithDirectDepth(bpp, [&]<int Bpp>() {
    return frame.sampling.across == 2 ? SampleColor<Bpp, 2> : SampleColor<Bpp, 1>;
  });
  if (frame.gray) return;
#if TRUV_JPEG_AVX2
  if (kernels == Kernels::kAvx2)
    encoder.vector_samplers[0] = ColorSamplerAvx2(bpp, order, PixelsPerChroma(frame));
#endif
#if defined(__SSE2__)
  if (kernels != Kernels::kPlain)
    encoder.vector_samplers[1] = ColorSamplerSse2(bpp, order, PixelsPerChroma(frame));
#endif
  if (encoder.vector_samplers[1]) encoder.sample = SampleWithKernels;
}

// The last pixel is repeated to the end of its MCU.
void SampleRow(Encoder& encoder, const uint8_t* pixels, int line) {
  const int width = encoder.frame->width, mcu_width = McuWidth(*encoder.frame);
  const int whole = width / mcu_width * mcu_width, size = encoder.bytes_per_pixel;
  encoder.sample(encoder, pixels, 0, whole, line);
  if (whole == width) return;

  uint8_t edge[2 * kBlockSide * sizeof(uint32_t)];
  for (int x = 0; x < mcu_width; ++x) {
    std::copy_n(pixels + std::min(whole + x, width - 1) * size, size, edge + x * size);
  }
  encoder.sample(encoder, edge, whole, mcu_width, line);
}

// ---- Huffman coding (T.81 F.1.2) ----

// A code and its value have 31 bits at most, and stuffing can double them.
constexpr int kMaxCodedMcuBytes = kMaxMcuBlocks * kBlockSize * 8 + 16;

inline void WriteWholeBytes(BitWriter& writer) {
  while (writer.count >= 8) {
    writer.count -= 8;
    const uint8_t byte = static_cast<uint8_t>(writer.bits >> writer.count);
    *writer.next++ = byte;
    if (byte == kMarkerPrefix) *writer.next++ = 0;
  }
}

// Four complete bytes, from the most significant.
inline void PutWord(BitWriter& writer, uint32_t word) {
  const bool needs_stuffing = word & 0x80808080 & ~(word + 0x01010101);
  if (needs_stuffing) {
    for (int shift = 24; shift >= 0; shift -= 8) {
      const uint8_t byte = static_cast<uint8_t>(word >> shift);
      *writer.next++ = byte;
      if (byte == kMarkerPrefix) *writer.next++ = 0;
    }
    return;
  }
  const uint32_t big_endian = __builtin_bswap32(word);
  std::memcpy(writer.next, &big_endian, sizeof word);
  writer.next += sizeof word;
}

// A list of codes ends with one of this length, which no code has.
constexpr int kEndOfCodes = 32;

// `length` is below 32, and `bits` has no more. A 64-bit word takes them whole; a 32-bit one, which spares
// registers on a 32-bit processor, gives up the bits that complete it. With `AtEnd`, it writes nothing for
// the end of a list of codes and answers false there; the test for it is made only where a word is complete.
template <bool AtEnd = false>
inline bool PutBits(BitWriter& writer, uint32_t bits, int length) {
  if constexpr (sizeof(BitWriter::Word) == 8) {
    writer.bits = writer.bits << (length & 31) | bits;  // the end shifts by 0, and adds no bits
    writer.count += length;
    if (writer.count < 32) return true;
    if (AtEnd && length == kEndOfCodes) {
      writer.count -= kEndOfCodes;
      return false;
    }
    PutWord(writer, static_cast<uint32_t>(writer.bits >> (writer.count & 31)));
    writer.count -= 32;
  } else {
    const int total = writer.count + length;
    if (total < 32) {
      writer.bits = writer.bits << length | bits;
      writer.count = total;
      return true;
    }
    if (AtEnd && length == kEndOfCodes) return false;
    const int left_over = total - 32;  // the pending bits are at least 32 - length, so no shift reaches 32
    PutWord(writer, writer.bits << (32 - writer.count) | bits >> left_over);
    writer.bits = bits;
    writer.count = left_over;
  }
  return true;
}

// A code, or the code for a value's size followed by the value: at most 31 bits.
struct CodedBits {
  uint32_t bits;
  int length;
};

inline CodedBits Coded(HuffmanCode code) { return {code.bits, code.length}; }

// An AC coefficient that is coded is never 0, which spares a test.
template <bool NeverZero = false>
inline CodedBits Coded(const HuffmanCode* codes_by_size, int value) {
  const unsigned magnitude = std::abs(value);
  const int size = NeverZero ? 32 - __builtin_clz(magnitude) : std::bit_width(magnitude);
  const HuffmanCode code = codes_by_size[size];
  const int bits = code.bits << size | ((value - (value < 0)) & ((1 << size) - 1));
  return {static_cast<uint32_t>(bits), code.length + size};
}

// For each sixteen of the zig-zag sequence, the bit that stands for each place of the block.
constexpr auto kSequenceBits = [] {
  std::array<std::array<uint16_t, kBlockSize>, 4> bits = {};
  for (int k = 1; k < kBlockSize; ++k) bits[k / 16][kZigZag[k]] = 1 << k % 16;
  return bits;
}();

// A bit for each AC coefficient that is not zero, in zig-zag order: this spares the coder a look at the
// many that are.
inline CoefficientBits FindCoefficients(const Block& block) {
  uint16_t a = 0, b = 0, c = 0, d = 0;
  for (int i = 0; i < kBlockSize; ++i) {
    const uint16_t present = block[i] ? 0xFFFF : 0;
    a |= present & kSequenceBits[0][i];
    b |= present & kSequenceBits[1][i];
    c |= present & kSequenceBits[2][i];
    d |= present & kSequenceBits[3][i];
  }
  return {a | uint32_t{b} << 16, c | uint32_t{d} << 16};
}

#if defined(__SSE2__)
// For a row of the block and a byte with a bit for each of its places that holds zero, the bits of the other
// AC places in each half of the zig-zag sequence.
struct SequenceBitsOfRows {
  std::array<std::array<uint32_t, 256>, kBlockSide> first, second;
};

constexpr SequenceBitsOfRows kSequenceBitsOfRows = [] {
  std::array<uint8_t, kBlockSize> order = {};
  for (int k = 0; k < kBlockSize; ++k) order[kZigZag[k]] = static_cast<uint8_t>(k);
  SequenceBitsOfRows bits = {};
  for (int row = 0; row < kBlockSide; ++row) {
    for (int zeros = 0; zeros < 256; ++zeros) {
      for (int column = 0; column < kBlockSide; ++column) {
        const int k = order[row * kBlockSide + column];
        if (zeros >> column & 1 || k == 0) continue;  // the DC coefficient is coded apart
        (k < 32 ? bits.first : bits.second)[row][zeros] |= 1u << k % 32;
      }
    }
  }
  return bits;
}();

// The first row lies in the first half of the sequence and the last in the second, so each is looked up in
// one half only.
constexpr bool HasNoBits(const std::array<uint32_t, 256>& bits) {
  return std::all_of(bits.begin(), bits.end(), [](uint32_t b) { return b == 0; });
}
static_assert(HasNoBits(kSequenceBitsOfRows.second[0]));
static_assert(HasNoBits(kSequenceBitsOfRows.first[7]));

inline __m128i Load(const int16_t* at) { return _mm_load_si128(reinterpret_cast<const __m128i*>(at)); }

// The same with SSE2, for a block aligned to 16 bytes. The loads must be aligned for another reason: a
// 32-bit build that realigns its stack copies unaligned loads through it. Packing keeps a value that is not
// zero so, saturated to a byte.
inline CoefficientBits FindCoefficientsSse2(const Block& block) {
  const auto& [first, second] = kSequenceBitsOfRows;
  uint32_t low = 0, high = 0;
  for (int row = 0; row < kBlockSide; row += 2) {
    const __m128i bytes =
        _mm_packs_epi16(Load(&block[row * kBlockSide]), Load(&block[(row + 1) * kBlockSide]));
    const unsigned zeros = _mm_movemask_epi8(_mm_cmpeq_epi8(bytes, _mm_setzero_si128()));
    const unsigned this_row = zeros & 0xFF, next_row = zeros >> 8;
    low |= first[row][this_row];
    if (row > 0) high |= second[row][this_row];
    if (row + 1 < kBlockSide - 1) low |= first[row + 1][next_row];
    high |= second[row + 1][next_row];
  }
  return {low, high};
}

#endif

// A block's DC code, its AC codes with at most three runs of sixteen zeros, the end of the block and the
// end of the list.
constexpr int kMaxBlockCodes = kBlockSize + 3 + 1 + 1;

// All bits set for a negative value, and the bit length of its magnitude (0 for 0): the highest bit of twice
// the magnitude, which for a negative value is 2 x value - 1 with its bits turned over.
struct SignAndSizeOf {
  int sign, size;
};

template <bool NeverZero = false>
inline SignAndSizeOf SignAndSize(int value) {
  const int sign = value >> 31;
  return {sign, 31 ^ __builtin_clz(((2 * value + sign) ^ sign) | (NeverZero ? 0 : 1))};
}

inline CodedBits* Put(CodedBits* end, const CodeBeforeValue& code, int value) {
  end->bits = code.bits + value;
  end->length = static_cast<int>(code.length);
  return end + 1;
}

// The codes of `count` runs of 16 zeros.
[[gnu::noinline]] CodedBits* CodeSixteenZeros(CodedBits* end, const ComponentEncoder& component, int count) {
  for (; count > 0; --count) *end++ = Coded(component.ac[kSixteenZeros]);
  return end;
}

// The code of a coefficient after a run of zeros.
template <bool Vector>
[[gnu::always_inline]] inline CodedBits* CodeCoefficient(CodedBits* end, const ComponentEncoder& component,
                                                         int run, int value) {
  if (run > 15) [[unlikely]] {
    end = CodeSixteenZeros(end, component, run >> 4);
    run &= 15;
  }
  if constexpr (!Vector) {
    *end++ = Coded<true>(&component.ac[run << 4], value);
    return end;
  }
  // The quantiser's products never reach -32768, so a size is at most 15 and stays with its run.
  const auto [sign, size] = SignAndSize<true>(value);
  return Put(end, component.ac_before_values[(run << 4) + size + (sign & kNegativeAcCodes)], value);
}

// The codes of the coefficients in `present`, places First to First + 31 of the zig-zag sequence, each after
// the zeros since place `last`.
template <int First, bool Vector>
[[gnu::always_inline]] inline CodedBits* CodeCoefficients(CodedBits* end, const ComponentEncoder& component,
                                                          const Block& block, uint32_t present, int& last) {
  for (; present; present &= present - 1) {
    const int k = First + std::countr_zero(present);
    end = CodeCoefficient<Vector>(end, component, k - std::exchange(last, k) - 1, block[kZigZag[k]]);
  }
  return end;
}

// The same for the first half, where most coefficients are, with a value fewer. The bits of `rest` stand for
// the places after `place`, so that the run of zeros is where the lowest one is.
template <bool Vector>
[[gnu::always_inline]] inline CodedBits* CodeFirstCoefficients(CodedBits* end,
                                                               const ComponentEncoder& component,
                                                               const Block& block, uint32_t present,
                                                               int& last) {
  const uint8_t* place = kZigZag.data();
  for (uint32_t rest = present >> 1; rest;) {
    const int run = std::countr_zero(rest);
    rest = rest >> run >> 1;  // a run of 31 shifts by 32 in all
    place += run + 1;
    end = CodeCoefficient<Vector>(end, component, run, block[*place]);
  }
  last = static_cast<int>(place - kZigZag.data());
  return end;
}

// The codes of a block are found first and written after: written one by one, the bit writer keeps its
// registers on a 32-bit processor, and finding them does not wait for it.
template <bool Vector>
void EncodeBlock(BitWriter& output, ComponentEncoder& component, const Block& block) {
  std::array<CodedBits, kMaxBlockCodes> codes;
  CodedBits* end = codes.data();
  const int difference = block[0] - std::exchange(component.last_dc, block[0]);
  if constexpr (Vector) {
    const auto [sign, size] = SignAndSize(difference);
    end = Put(end, component.dc_before_values[size + (sign & kNegativeDcCodes)], difference);
  } else {
    *end++ = Coded(component.dc.data(), difference);
  }

#if defined(__SSE2__)
  const auto [low, high] = Vector ? FindCoefficientsSse2(block) : FindCoefficients(block);
#else
  const auto [low, high] = FindCoefficients(block);
#endif
  // Each half of the sequence is its own loop, so that where it begins is a constant and not one more value
  // that a 32-bit processor keeps in memory.
  int last = 0;
  end = Vector ? CodeFirstCoefficients<Vector>(end, component, block, low, last)
               : CodeCoefficients<0, Vector>(end, component, block, low, last);
  end = CodeCoefficients<32, Vector>(end, component, block, high, last);
  if (last != kBlockSize - 1) *end++ = Coded(component.ac[kEndOfBlock]);

  *end = {0, kEndOfCodes};

  BitWriter writer = output;  // in registers
  for (const CodedBits* code = codes.data(); PutBits<true>(writer, code->bits, code->length); ++code) {
  }
  output = writer;
}

int HandOverBytes(Encoder& encoder) {
  WriteWholeBytes(encoder.writer);
  uint8_t* end = std::exchange(encoder.writer.next, encoder.bytes.data());
  return encoder.sink.write(encoder.sink.context, {encoder.bytes.data(), end});
}

template <Kernels K>
void Transform(std::span<const BlockToTransform> blocks) {
  size_t done = 0;
#if TRUV_JPEG_AVX2
  if constexpr (K == Kernels::kAvx2) {
    for (; done + 2 <= blocks.size(); done += 2) ForwardDct8x8PairAvx2(blocks[done], blocks[done + 1]);
  }
#endif
#if defined(__SSE2__)
  if constexpr (K != Kernels::kPlain) {
    ForwardDctSse2(blocks.subspan(done));
    return;
  }
#endif
  for (const auto& [samples, stride, reciprocals, coefficients] : blocks.subspan(done)) {
    ForwardDct8x8(samples, stride, *reciprocals, *coefficients);
  }
}

template <Kernels K>
int EncodeMcuRow(Encoder& encoder) {
  const Frame& frame = *encoder.frame;
  // The blocks of the first MCU; those of the next lie a fixed number of samples to the right.
  std::array<BlockToTransform, kMaxMcuBlocks> blocks;
  std::array<ComponentEncoder*, kMaxMcuBlocks> components;
  std::array<int, kMaxMcuBlocks> steps;
  alignas(16) std::array<Block, kMaxMcuBlocks> coefficients;  // see FindCoefficientsSse2
  int blocks_in_mcu = 0;
  ForEachBlock(encoder.band, frame, 0, 0, [&](int i, const int16_t* samples, size_t stride) {
    blocks[blocks_in_mcu] = {samples, stride, &encoder.components[i].reciprocals,
                             &coefficients[blocks_in_mcu]};
    steps[blocks_in_mcu] = encoder.band[i].blocks.across * kBlockSide;
    components[blocks_in_mcu++] = &encoder.components[i];
  });
  for (int mcu = 0, count = McusAcross(frame); mcu < count; ++mcu) {
    if (encoder.bytes.end() - encoder.writer.next < kMaxCodedMcuBytes) TRY(HandOverBytes(encoder));
    if (mcu > 0) {
      for (int j = 0; j < blocks_in_mcu; ++j) blocks[j].samples += steps[j];
    }
    // The whole MCU is transformed first, so that a wide kernel can take its blocks in pairs.
    Transform<K>(std::span(blocks).first(blocks_in_mcu));
    for (int j = 0; j < blocks_in_mcu; ++j) {
      EncodeBlock<K != Kernels::kPlain>(encoder.writer, *components[j], coefficients[j]);
    }
  }
  // The scan's last byte is filled up with zeros.
  if (encoder.rows_taken == frame.height) PutBits(encoder.writer, 0, -encoder.writer.count & 7);
  return HandOverBytes(encoder);
}

void MakeCodeTable(const HuffmanSpec& spec, CodeTable& table) {
  GenerateHuffmanCodes(spec, [&](int symbol, int code, int length) {
    table[symbol] = {static_cast<uint16_t>(code), static_cast<uint16_t>(length)};
  });
}

// The low `size_bits` of a symbol are the size of the value after it.
template <size_t N>
void MakeCodesBeforeValues(const CodeTable& codes, int size_bits, std::array<CodeBeforeValue, N>& table) {
  constexpr int kNegatives = N / 2;
  for (int symbol = 0; symbol < kNegatives; ++symbol) {
    const int size = symbol & size_bits;
    const uint32_t bits = uint32_t{codes[symbol].bits} << size, length = codes[symbol].length + size;
    table[symbol] = {bits, length};
    table[kNegatives + symbol] = {bits + (1u << size) - 1, length};
  }
}

}  // namespace

int StartEncoder(Encoder& encoder, const Frame& frame, int bpp, int order, ScanSink sink) {
  TRY(CheckFrame(frame));
  encoder.frame = &frame;
  encoder.sink = sink;
  encoder.bytes_per_pixel = bpp / 8;
  encoder.writer.next = encoder.bytes.data();
  WithKernels([&](auto kind) {
    ChooseSamplers(encoder, bpp, order, kind());
    encoder.encode_mcu_row = EncodeMcuRow<kind()>;
  });
  MakeShares(encoder, order);
  for (int i = 0; i < ComponentCount(frame); ++i) {
    encoder.components[i].reciprocals = MakeReciprocals(frame.components[i].quant);
    MakeCodeTable(frame.components[i].dc, encoder.components[i].dc);
    MakeCodeTable(frame.components[i].ac, encoder.components[i].ac);
    MakeCodesBeforeValues(encoder.components[i].dc, ~0, encoder.components[i].dc_before_values);
    MakeCodesBeforeValues(encoder.components[i].ac, 15, encoder.components[i].ac_before_values);
  }
  return AllocateBand(encoder.band, frame, 1);
}

int EncodeRow(Encoder& encoder, const uint8_t* pixels) {
  const int mcu_height = McuHeight(*encoder.frame), first = encoder.rows_taken++ % mcu_height;
  // The last row is repeated to the end of its MCU.
  const int end = encoder.rows_taken == encoder.frame->height ? mcu_height : first + 1;
  for (int line = first; line < end; ++line) SampleRow(encoder, pixels, line);
  return end == mcu_height ? encoder.encode_mcu_row(encoder) : SUCCESS;
}

}  // namespace truv::jpeg
