// A row is scanned into a change list a word at a time, and the list is coded.

#include "formats/fax/encoder.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "formats/fax/codes.h"
#include "kernel/rows.h"

namespace truv {
namespace {

using namespace fax;

constexpr int kRowsPerGroup = 4;  // T.4's parameter K
constexpr int kEolsEndingT4 = 6;  // return to control
constexpr int kEolsEndingT6 = 2;  // end of facsimile block

// It is a local, and all that takes it is inlined, so that it lives in registers.
struct BitWriter {
  explicit BitWriter(FaxEncoder& owner)
      : encoder(owner), pending(owner.pending), limit(owner.coded.end() - sizeof(uint32_t)) {}
  ~BitWriter() { encoder.pending = pending; }

  FaxEncoder& encoder;
  PendingBits pending;
  const uint8_t* limit;
};

// Empties the buffer, and returns its start.
[[gnu::noinline]] uint8_t* WriteCoded(FaxEncoder& encoder, uint8_t* end) {
  const std::span bytes(encoder.coded.data(), end);
  if (encoder.params.lsb_first) ReverseBits(bytes);
  if (encoder.status == SUCCESS) encoder.status = encoder.output.write(encoder.output.target, bytes);
  return bytes.data();
}

// Stores four bytes whatever the length, and moves on over those that are complete. The length is not 0.
void Put(BitWriter& out, Code code) {
  PendingBits& pending = out.pending;
  pending.bits = pending.bits << code.length | code.bits;
  pending.count += code.length;
  const uint32_t bytes = __builtin_bswap32(pending.bits << (32 - pending.count));
  std::memcpy(pending.next, &bytes, sizeof bytes);
  pending.next += pending.count / 8;
  pending.count %= 8;
  if (pending.next > out.limit) [[unlikely]] {
    pending.next = WriteCoded(out.encoder, pending.next);
  }
}

// Puts zeros until a code of this length would end on a byte.
void Align(BitWriter& out, unsigned length = 0) {
  if (const uint16_t fill = -(out.pending.count + length) % 8) Put(out, {0, fill});
}

void PutRun(BitWriter& out, int run, int color) {
  const auto& codes = kRunCodes[color];
  while (run >= kMakeUpStep) {
    const int index = MakeUpIndex(std::min(run, kLongestMakeUp));
    Put(out, codes[index]);
    run -= MakeUpRun(index);
  }
  Put(out, codes[run]);
}

// Two-dimensional T.4 adds a bit that says how the next row is coded.
void PutEol(BitWriter& out, bool one_dimensional) {
  const FaxParams& params = out.encoder.params;
  if (params.aligned_eols && params.coding != FaxCoding::kT6) Align(out, kEolCode.length);
  Put(out, kEolCode);
  if (params.coding == FaxCoding::kT4TwoDimensional) Put(out, {one_dimensional, 1});
}

// Appends the columns of the bits that are set, for a word that starts at column x.
int* AppendChanges(int* list, Word edges, int x) {
  while (edges != 0) {
    const int offset = std::countl_zero(edges);
    *list++ = x + offset;
    edges ^= Word{1} << (kWordBits - 1 - offset);
  }
  return list;
}

void FindChanges(const uint8_t* row, int width, int* list) {
  Word before = 0;
  const auto edges_at = [&](int x, size_t bytes) {
    Word pixels = 0;
    std::memcpy(&pixels, row + x / 8, bytes);
    pixels = SwapWord(pixels);
    return pixels ^ (pixels >> 1 | std::exchange(before, pixels) << (kWordBits - 1));
  };
  const int rest = width % kWordBits, whole = width - rest;
  for (int x = 0; x < whole; x += kWordBits) list = AppendChanges(list, edges_at(x, sizeof(Word)), x);
  list = AppendChanges(list, edges_at(whole, PackedRowBytes(rest, 1)) & ~(~Word{0} >> rest), whole);
  CloseList(list, width);
}

void EncodeRow1D(BitWriter& out, const int* change, int width) {
  for (int x = 0, color = 0; x < width; x = *change++, color ^= 1) PutRun(out, *change - x, color);
}

// T.4, figure 7.
void EncodeRow2D(BitWriter& out, const ChangeLists& lines, int width) {
  const int* a1 = lines.coding;
  const int* b1 = lines.reference;
  for (int a0 = 0;; b1 = FindB1(b1, a0)) {
    if (b1[1] < *a1) {
      Put(out, kPassCode);
      a0 = b1[1];
    } else if (const int offset = *a1 - *b1; std::abs(offset) <= kMaxVerticalOffset) {
      Put(out, kVerticalCodes[kMaxVerticalOffset + offset]);
      a0 = *a1++;
      ++b1;
    } else {
      const int color = (a1 - lines.coding) & 1;
      Put(out, kHorizontalCode);
      PutRun(out, a1[0] - a0, color);
      PutRun(out, a1[1] - a1[0], color ^ 1);
      a0 = a1[1];
      a1 += 2;
    }
    if (a0 == width) return;
  }
}

}  // namespace

FaxOutput OutputTo(ByteWriter& out) {
  return {[](void* target, std::span<const uint8_t> bytes) {
            return WriteBytes(*static_cast<ByteWriter*>(target), bytes);
          },
          &out};
}

int StartFaxEncode(FaxEncoder& encoder, const FaxParams& params, FaxOutput output) {
  TRY(StartLines(encoder.lines, params.width));
  if (!encoder.coded.data()) TRY(encoder.coded.Allocate(kCodedBufferSize));
  encoder.params = params;
  encoder.output = output;
  encoder.status = SUCCESS;
  encoder.rows = 0;
  encoder.pending = {encoder.coded.data()};
  return SUCCESS;
}

[[gnu::flatten]] int EncodeFaxRow(FaxEncoder& encoder, const uint8_t* row) {
  const FaxCoding coding = encoder.params.coding;
  const int width = encoder.params.width;
  const bool starts_group = encoder.rows++ % kRowsPerGroup == 0;
  FindChanges(row, width, encoder.lines.coding);

  BitWriter out(encoder);
  if (coding == FaxCoding::kT4OneDimensional || coding == FaxCoding::kT4TwoDimensional) {
    PutEol(out, starts_group);
  }
  if (coding == FaxCoding::kT6 || (coding == FaxCoding::kT4TwoDimensional && !starts_group)) {
    EncodeRow2D(out, encoder.lines, width);
  } else {
    EncodeRow1D(out, encoder.lines.coding, width);
  }
  if (coding == FaxCoding::kModifiedHuffman) Align(out);
  std::swap(encoder.lines.reference, encoder.lines.coding);
  return encoder.status;
}

int EndFaxPage(FaxEncoder& encoder) {
  const FaxCoding coding = encoder.params.coding;
  const int eols = coding == FaxCoding::kModifiedHuffman ? 0
                   : coding == FaxCoding::kT6            ? kEolsEndingT6
                                                         : kEolsEndingT4;
  BitWriter out(encoder);
  for (int i = 0; i < eols; ++i) PutEol(out, true);
  Align(out);
  out.pending.next = WriteCoded(encoder, out.pending.next);
  return encoder.status;
}

}  // namespace truv
