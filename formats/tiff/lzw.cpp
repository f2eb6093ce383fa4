#include "formats/tiff/lzw.h"

#include "kernel/pixel.h"

namespace truv {
namespace {

constexpr int kClearCode = 256;
constexpr int kEndCode = 257;
constexpr int kFirstString = 258;
constexpr int kFirstWidth = 9;
constexpr int kCodeBits = 12;  // the widest code of TIFF 6.0

// ---- Decoding ----

constexpr int kMaxStrings = 1 << kWidestLzwCode;

// Read 13 bits at a time, 12-bit codes give one beyond the table about every second time, as any bit of them
// may be the top bit of one. So many in a row that are not beyond it show that 13-bit codes follow.
constexpr int kTrialCodes = 32;

void ClearStrings(TiffLzwDecoder& lzw) {
  lzw.next_code = kFirstString;
  lzw.table_end = kMaxStrings;
  lzw.table_filled = false;
  lzw.code_width = kFirstWidth;
  lzw.previous = -1;
}

// Returns whether there is another code.
bool RefillCodes(TiffLzwDecoder& lzw, ByteReader& in) {
  const size_t kept = lzw.bit_count / 8 - lzw.bit / 8;
  std::memmove(lzw.coded, &lzw.coded[lzw.bit / 8], kept);
  const auto wanted = static_cast<size_t>(std::min<int64_t>(sizeof lzw.coded - 4 - kept, lzw.unread));
  lzw.unread -= wanted;
  lzw.bit %= 8;
  lzw.bit_count = static_cast<uint32_t>(8 * (kept + ReadUpTo(in, std::span(&lzw.coded[kept], wanted))));
  return lzw.bit + lzw.code_width <= lzw.bit_count;
}

template <bool OlderKind>
int CodeAt(const uint8_t* coded, uint32_t bit, int width) {
  const uint32_t word = GetValue<32>(coded + bit / 8, 0);
  return OlderKind ? word >> bit % 8 & ((1 << width) - 1)
                   : __builtin_bswap32(word) << bit % 8 >> (32 - width);
}

// Spells out codes of one width up to `goal` or the end of `coded`, or up to a code that is no string. While
// `Adding`, every code but the first after a clear code adds a string, up to where the codes widen or the
// table is full.
template <bool OlderKind, bool Adding>
void DecodeCodes(TiffLzwDecoder& lzw, const uint8_t* goal) {
  // Locals, because a store through `out` might change any field for all that the compiler knows.
  const int width = lzw.code_width;
  const bool widens = 1 << width < lzw.table_end;
  // TIFF's codes widen one string before the table needs them to, those of the older kind when it does.
  const int stop_at = !Adding ? -1 : widens ? (1 << width) - !OlderKind : lzw.table_end;
  const uint32_t last_bit = lzw.bit_count - width;
  uint32_t bit = lzw.bit;
  int next_code = lzw.next_code, previous = lzw.previous, code;
  uint8_t* out = lzw.end;

  do {
    code = CodeAt<OlderKind>(lzw.coded, bit, width);
    bit += width;
    if (code == kClearCode || code == kEndCode) break;
    if (Adding && previous >= 0) [[likely]] {
      code = std::min(code, next_code);
      AddLzwString(lzw.strings, next_code++, previous, code);
    } else if (code >= next_code) {
      code = kEndCode;  // a string that cannot exist yet
      break;
    }
    out = SpellLzwString(lzw.strings, code, out);
    previous = code;
  } while (out < goal && bit <= last_bit && next_code != stop_at);

  lzw.end = out;
  lzw.bit = bit;
  lzw.previous = previous;
  lzw.next_code = next_code;
  const bool widened = widens && next_code == stop_at;
  lzw.code_width += widened && width < kCodeBits;
  lzw.table_filled = widened && width == kCodeBits;
  lzw.ended = code == kEndCode;
  if (code == kClearCode) ClearStrings(lzw);
}

template <bool OlderKind>
bool ThirteenBitCodesFollow(const TiffLzwDecoder& lzw) {
  uint32_t bit = lzw.bit;
  for (int i = 0; i < kTrialCodes && bit + kWidestLzwCode <= lzw.bit_count; ++i, bit += kWidestLzwCode) {
    const int code = CodeAt<OlderKind>(lzw.coded, bit, kWidestLzwCode);
    if (code == kClearCode || code == kEndCode) break;
    if (code > lzw.next_code + i) return false;
  }
  return true;
}

// Once a table of 12-bit codes is full, the codes widen or the table stays as it is until the next clear
// code.
void ChooseWidestCode(TiffLzwDecoder& lzw, ByteReader& in) {
  if (lzw.bit_count - lzw.bit < kTrialCodes * kWidestLzwCode) RefillCodes(lzw, in);
  lzw.table_filled = false;
  if ((lzw.older_kind ? ThirteenBitCodesFollow<true> : ThirteenBitCodesFollow<false>)(lzw)) {
    ++lzw.code_width;
  } else {
    lzw.table_end = 1 << kCodeBits;
  }
}

// ---- Encoding ----

// Other readers stop at 12 bits, and widen their codes early.
constexpr int kFullTable = (1 << kCodeBits) - 2;

constexpr uint32_t kCheckInterval = 10000;  // bytes

// A byte costs at most one code, or two with a clear code; so many always fit the smallest file buffer.
constexpr size_t kBatchSize = 512;
constexpr ptrdiff_t kBatchRoom = kBatchSize * 2 * kCodeBits / 8 + 8;
static_assert(kBatchRoom <= kMaxPeek);

// Writes four bytes, of which it keeps the complete ones.
inline void PutLzwCode(LzwEncoderState& state, uint8_t*& out, int code) {
  state.bits = state.bits << state.code_width | code;
  state.bit_count += state.code_width;
  state.bits_out += state.code_width;
  PutValue<32>(out, 0, __builtin_bswap32(state.bits << (32 - state.bit_count)));
  out += state.bit_count >> 3;
  state.bit_count &= 7;
}

inline void PutClearCode(TiffLzwEncoder& lzw, LzwEncoderState& state, uint8_t*& out) {
  std::ranges::fill(lzw.slots, 0);
  state.bytes_in = state.bits_out = state.best_ratio = 0;
  PutLzwCode(state, out, kClearCode);
  state.next_code = kFirstString;
  state.code_width = kFirstWidth;
}

// In bytes per 256 bits.
inline bool RatioHasImproved(LzwEncoderState& state) {
  state.checkpoint = state.bytes_in + kCheckInterval;
  const uint32_t ratio = state.bytes_in < 1 << 23 ? state.bytes_in * 256 / state.bits_out
                                                  : state.bytes_in / (state.bits_out / 256);
  return ratio > std::exchange(state.best_ratio, ratio);
}

// The slot that holds the string, or else the one to put it in.
inline uint32_t& FindSlot(TiffLzwEncoder& lzw, uint32_t prefix, uint32_t byte) {
  constexpr uint32_t kGoldenRatio = 0x9E3779B1, kMask = (1 << kLzwHashBits) - 1;
  // Only the byte is scrambled: it is known long before the prefix, which comes out of the last slot.
  uint32_t index = byte * kGoldenRatio >> (32 - kLzwHashBits) ^ prefix;
  const uint32_t key = prefix << 8 | byte;
  // One test for both ends of the search, so that only a collision is mispredicted here.
  while (std::min(lzw.slots[index], lzw.slots[index] >> kCodeBits ^ key) != 0) [[unlikely]] {
      index = (index + (kGoldenRatio >> (32 - kLzwHashBits) | 1)) & kMask;
    }
  return lzw.slots[index];
}

uint8_t* EncodeBatch(TiffLzwEncoder& lzw, std::span<const uint8_t> bytes, uint8_t* out) {
  LzwEncoderState state = lzw.state;  // a copy can live in registers
  for (const uint32_t byte : bytes) {
    ++state.bytes_in;
    const uint32_t prefix = state.prefix;
    uint32_t& slot = FindSlot(lzw, prefix, byte);
    if (slot != 0) {
      state.prefix = slot % (1 << kCodeBits);
      continue;
    }
    slot = (prefix << 8 | byte) << kCodeBits | state.next_code++;
    PutLzwCode(state, out, prefix);
    state.prefix = byte;
    if (state.next_code == 1 << state.code_width) {
      ++state.code_width;
    } else if (state.next_code == kFullTable ||
               (state.bytes_in >= state.checkpoint && !RatioHasImproved(state))) {
      PutClearCode(lzw, state, out);
    }
  }
  lzw.state = state;
  return out;
}

void MakeRoom(ByteWriter& out) {
  if (out.end - out.next < kBatchRoom) Flush(out);
}

}  // namespace

int PrepareLzwDecoder(TiffLzwDecoder& lzw, size_t row_bytes) {
  for (int i = 0; i < kClearCode; ++i) lzw.strings[i] = LzwLiteral(static_cast<uint8_t>(i));
  return lzw.spelled.Allocate(int64_t{kMaxStrings} + kLzwSlack + row_bytes);
}

void StartLzwDecode(TiffLzwDecoder& lzw, ByteReader& in, int64_t size) {
  ClearStrings(lzw);
  lzw.start = lzw.end = lzw.spelled.data();
  lzw.bit = lzw.bit_count = 0;
  lzw.unread = size;
  lzw.ended = !RefillCodes(lzw, in);
  lzw.older_kind = CodeAt<true>(lzw.coded, 0, kFirstWidth) == kClearCode;
}

size_t DecodeLzw(TiffLzwDecoder& lzw, ByteReader& in, std::span<uint8_t> row) {
  const auto held = [&] { return static_cast<size_t>(lzw.end - lzw.start); };
  if (held() < row.size()) {
    const size_t count = held();
    lzw.start = static_cast<uint8_t*>(std::memmove(lzw.spelled.data(), lzw.start, count));
    lzw.end = lzw.start + count;
  }
  while (held() < row.size() && !lzw.ended) {
    if (lzw.table_filled) ChooseWidestCode(lzw, in);
    if (lzw.bit + lzw.code_width > lzw.bit_count && !RefillCodes(lzw, in)) break;
    constexpr void (*kDecoders[2][2])(TiffLzwDecoder&, const uint8_t*) = {
        {DecodeCodes<false, false>, DecodeCodes<false, true>},
        {DecodeCodes<true, false>, DecodeCodes<true, true>}};
    kDecoders[lzw.older_kind][lzw.next_code < lzw.table_end](lzw, lzw.start + row.size());
  }
  const size_t filled = std::min(held(), row.size());
  std::memcpy(row.data(), lzw.start, filled);
  lzw.start += filled;
  return filled;
}

int EncodeLzw(TiffLzwEncoder& lzw, ByteWriter& out, std::span<const uint8_t> bytes) {
  if (lzw.state.prefix < 0) {
    lzw.state = {.prefix = bytes[0], .code_width = kFirstWidth, .checkpoint = kCheckInterval};
    MakeRoom(out);
    PutClearCode(lzw, lzw.state, out.next);
    lzw.state.bytes_in = 1;
    bytes = bytes.subspan(1);
  }
  for (size_t done = 0; done < bytes.size(); done += kBatchSize) {
    MakeRoom(out);
    out.next = EncodeBatch(lzw, bytes.subspan(done, std::min(kBatchSize, bytes.size() - done)), out.next);
  }
  return out.status;
}

int EndLzwEncode(TiffLzwEncoder& lzw, ByteWriter& out) {
  MakeRoom(out);
  PutLzwCode(lzw.state, out.next, lzw.state.prefix);
  PutLzwCode(lzw.state, out.next, kEndCode);
  if (lzw.state.bit_count > 0) WriteByte(out, lzw.state.bits << (8 - lzw.state.bit_count));
  return out.status;
}

}  // namespace truv
