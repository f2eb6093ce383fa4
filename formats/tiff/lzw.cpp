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
constexpr int kNoString = -1;  // a code that the table does not hold

void ClearStrings(LzwReading& lzw) {
  lzw.next_code = kFirstString;
  lzw.table_end = kMaxStrings;
  lzw.table_filled = false;
  lzw.code_width = kFirstWidth;
  lzw.previous = -1;
}

// Returns whether there is another code.
bool RefillCodes(LzwReading& lzw, ByteReader& in) {
  const size_t kept = lzw.bit_count / 8 - lzw.bit / 8;
  std::memmove(lzw.coded, &lzw.coded[lzw.bit / 8], kept);
  const auto wanted = static_cast<size_t>(std::min<int64_t>(sizeof lzw.coded - 4 - kept, lzw.unread));
  const size_t read = ReadUpTo(in, std::span(&lzw.coded[kept], wanted));
  lzw.unread -= static_cast<int64_t>(read);
  lzw.bit %= 8;
  lzw.bit_count = static_cast<uint32_t>(8 * (kept + read));
  return lzw.bit + lzw.code_width <= lzw.bit_count;
}

template <bool OlderKind>
int CodeAt(const uint8_t* coded, uint32_t bit, int width) {
  const uint32_t word = GetValue<32>(coded + bit / 8, 0);
  return OlderKind ? word >> bit % 8 & ((1 << width) - 1)
                   : __builtin_bswap32(word) << bit % 8 >> (32 - width);
}

// A trial reading counts the bytes in place of spelling them.
uint8_t* Spell(const LzwString* strings, int code, uint8_t* out) {
  return SpellLzwString(strings, code, out);
}
size_t Spell(const LzwString* strings, int code, size_t count) { return count + strings[code].length; }

// Spells out codes of one width up to `goal` or the end of `coded`, or up to a code that is no string. While
// `Adding`, every code but the first after a clear code adds a string, up to where the codes widen or the
// table is full. A code beyond the table is taken as the next string, but it stops a trial reading. A
// `FixedWidth` other than 0 is the width of the codes, which spares the loop a register.
template <bool OlderKind, bool Adding, int FixedWidth, class Out>
Out DecodeCodes(LzwReading& lzw, Out out, const Out goal) {
  constexpr bool kTrial = std::is_same_v<Out, size_t>;
  // Locals, because a store through `out` might change any field for all that the compiler knows.
  const int width = FixedWidth != 0 ? FixedWidth : lzw.code_width;
  const bool widens = 1 << width < lzw.table_end;
  // TIFF's codes widen one string before the table needs them to, those of the older kind when it does.
  const int stop_at = !Adding ? -1 : widens ? (1 << width) - !OlderKind : lzw.table_end;
  uint32_t bit = lzw.bit;
  int next_code = lzw.next_code, previous = lzw.previous, code = 0;
  // Those that the bits hold, and while Adding, no more than take the table to where it widens or is full.
  int codes = static_cast<int>((lzw.bit_count - bit) / width);
  if (Adding) codes = std::min(codes, stop_at - next_code + (previous < 0));

  while (codes-- > 0) {
    code = CodeAt<OlderKind>(lzw.coded, bit, width);
    bit += width;
    if (code == kClearCode || code == kEndCode) break;
    if (Adding && previous >= 0 && !(kTrial && code > next_code)) [[likely]] {
      code = std::min(code, next_code);
      AddLzwString(lzw.strings, next_code++, previous, code);
    } else if (code >= next_code) {
      code = kNoString;
      break;
    }
    out = Spell(lzw.strings, code, out);
    previous = code;
    if (!(out < goal)) break;
  }

  lzw.bit = bit;
  lzw.previous = previous;
  lzw.next_code = next_code;
  const bool widened = widens && next_code == stop_at;
  lzw.code_width += widened && width < kCodeBits;
  lzw.table_filled = widened && width == kCodeBits;
  lzw.broken = code == kNoString;
  lzw.ended = code == kEndCode || lzw.broken;
  if (code == kClearCode) ClearStrings(lzw);
  return out;
}

// DecodeCodes for the decoder's own reading takes each width apart; a trial reading need not be as quick.
template <bool OlderKind, bool Adding, class Out>
Out DecodeCodesOfWidth(LzwReading& lzw, Out out, const Out goal) {
  if constexpr (std::is_same_v<Out, size_t>) {
    return DecodeCodes<OlderKind, Adding, 0>(lzw, out, goal);
  } else {
    constexpr Out (*kDecoders[])(LzwReading&, Out, Out) = {
        DecodeCodes<OlderKind, Adding, 9, Out>, DecodeCodes<OlderKind, Adding, 10, Out>,
        DecodeCodes<OlderKind, Adding, 11, Out>, DecodeCodes<OlderKind, Adding, 12, Out>,
        DecodeCodes<OlderKind, Adding, 13, Out>};
    return kDecoders[lzw.code_width - kFirstWidth](lzw, out, goal);
  }
}

void GoOnPastFullTable(LzwReading& lzw) {
  lzw.table_filled = false;
  if (lzw.widest > kCodeBits) {
    ++lzw.code_width;
  } else {
    lzw.table_end = 1 << kCodeBits;
  }
}

bool NeedsWidest(const LzwReading& lzw) { return lzw.table_filled && lzw.widest == 0 && !lzw.ended; }

// Reads codes up to `goal`, up to their end or the strip's, or up to a full table of 12-bit codes while it is
// not known how they go on.
template <class Out>
Out ReadCodes(LzwReading& lzw, ByteReader& in, Out out, const Out goal) {
  while (out < goal && !lzw.ended) {
    if (lzw.table_filled) {
      if (lzw.widest == 0) break;
      GoOnPastFullTable(lzw);
    }
    if (lzw.bit + lzw.code_width > lzw.bit_count && !RefillCodes(lzw, in)) break;
    constexpr Out (*kDecoders[2][2])(LzwReading&, Out, Out) = {
        {DecodeCodesOfWidth<false, false, Out>, DecodeCodesOfWidth<false, true, Out>},
        {DecodeCodesOfWidth<true, false, Out>, DecodeCodesOfWidth<true, true, Out>}};
    out = kDecoders[lzw.older_kind][lzw.next_code < lzw.table_end](lzw, out, goal);
  }
  return out;
}

// Whether the rest of the strip, read with codes that widen up to `widest` bits, holds only strings of the
// table and ends with an end code just where the strip's rows do, `owed` bytes on. It reads the very bytes
// that the decoder may read, and leaves `in` where it was.
bool ReadsWhole(TiffLzwDecoder& lzw, ByteReader& in, int widest, int64_t owed) {
  LzwReading& trial = lzw.trial[0];
  trial = lzw.reading;
  trial.widest = widest;
  const int64_t back = Position(in);
  const size_t counted = ReadCodes<size_t>(trial, in, 0, static_cast<size_t>(owed) + 1);
  Seek(in, back);
  return trial.ended && !trial.broken && counted == static_cast<size_t>(owed);
}

// Once a strip has filled a table of 12-bit codes, its codes widen to 13 bits, or stay at 12 and add no
// strings until the next clear code. Any bits can be read both ways, so a strip is read at 13 bits only where
// that reading ends just where its rows do and the 12-bit one does not: a 12-bit strip that ends as TIFF 6.0
// has it is never read so. The choice holds for the rest of the strip, which comes from one writer.
int ChooseWidest(TiffLzwDecoder& lzw, ByteReader& in, int64_t owed) {
  // 12-bit codes read 13 bits at a time soon give one beyond the table, so this order costs least.
  const bool wider =
      owed > 0 && ReadsWhole(lzw, in, kWidestLzwCode, owed) && !ReadsWhole(lzw, in, kCodeBits, owed);
  return wider ? kWidestLzwCode : kCodeBits;
}

// ReadCodes that chooses how the codes go on where the strip fills a table of 12-bit codes. The strip owes
// `owed` bytes at `out`.
template <class Out>
Out ReadStrip(TiffLzwDecoder& lzw, ByteReader& in, Out out, const Out goal, int64_t owed) {
  const Out from = out;
  for (;;) {
    out = ReadCodes(lzw.reading, in, out, goal);
    if (!(out < goal) || !NeedsWidest(lzw.reading)) return out;
    lzw.reading.widest = ChooseWidest(lzw, in, owed - static_cast<int64_t>(out - from));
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
  for (int i = 0; i < kClearCode; ++i) lzw.reading.strings[i] = LzwLiteral(static_cast<uint8_t>(i));
  TRY(lzw.trial.Allocate(1));
  return lzw.spelled.Allocate(int64_t{kMaxStrings} + kLzwSlack + row_bytes);
}

void StartLzwDecode(TiffLzwDecoder& lzw, ByteReader& in, const LzwStrip& strip) {
  LzwReading& reading = lzw.reading;
  ClearStrings(reading);
  reading.widest = 0;
  reading.bit = reading.bit_count = 0;
  reading.unread = strip.size;
  reading.broken = false;
  reading.ended = !RefillCodes(reading, in);
  reading.older_kind = CodeAt<true>(reading.coded, 0, kFirstWidth) == kClearCode;
  lzw.owed = strip.spelled;
  lzw.start = lzw.end = lzw.spelled.data();
}

size_t DecodeLzw(TiffLzwDecoder& lzw, ByteReader& in, std::span<uint8_t> row) {
  const auto held = [&] { return static_cast<size_t>(lzw.end - lzw.start); };
  if (held() < row.size()) {
    const size_t count = held();
    lzw.start = static_cast<uint8_t*>(std::memmove(lzw.spelled.data(), lzw.start, count));
    uint8_t* const from = lzw.end = lzw.start + count;
    lzw.end = ReadStrip(lzw, in, lzw.end, lzw.start + row.size(), lzw.owed);
    lzw.owed -= lzw.end - from;
  }
  const size_t filled = std::min(held(), row.size());
  std::memcpy(row.data(), lzw.start, filled);
  lzw.start += filled;
  return filled;
}

int64_t CountLzwBytes(TiffLzwDecoder& lzw, ByteReader& in, const LzwStrip& strip, bool whole) {
  StartLzwDecode(lzw, in, strip);
  const size_t counted = ReadStrip<size_t>(lzw, in, 0, static_cast<size_t>(strip.spelled), strip.spelled);
  const bool told = (lzw.reading.ended || whole) && !lzw.reading.broken;
  return told ? static_cast<int64_t>(counted) : strip.spelled;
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
  LzwEncoderState& state = lzw.state;
  PutLzwCode(state, out.next, state.prefix);
  // A reader adds a string with the last code as with every other, and reads the end code at the width
  // that this string calls for; a table that it fills is cleared, as within the strip.
  if (++state.next_code == 1 << state.code_width) {
    ++state.code_width;
  } else if (state.next_code == kFullTable) {
    PutLzwCode(state, out.next, kClearCode);
    state.code_width = kFirstWidth;
  }
  PutLzwCode(state, out.next, kEndCode);
  if (state.bit_count > 0) WriteByte(out, state.bits << (8 - state.bit_count));
  return out.status;
}

}  // namespace truv
