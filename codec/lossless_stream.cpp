// The lossless stream: a header, the caller's own data, then the coded rows. See docs/formats.md.

#include "codec/lossless_stream.h"

#include <algorithm>
#include <bit>

#include "codec/lossless/planes.h"
#include "formats/format_table.h"

namespace truv {
namespace {

using namespace lossless;

constexpr std::array<char, 4> kMagic = {'K', 'Z', 'R', 'W'};

struct LosslessStreamHeader {
  std::array<char, 4> magic = kMagic;
  int32_t width = 0;
  int32_t height = 0;
  int32_t bpp = 0;
  uint32_t user_data_size = 0;
  uint32_t reserved = 0;
  int32_t order = 0;
};
// The header goes to and from the stream as raw memory, so its size, field order and byte order
// are the stored layout. Changing a field changes what can be read back.
static_assert(sizeof(LosslessStreamHeader) == 28 && std::endian::native == std::endian::little);

// So that the coded rows start at an offset that a file can have.
constexpr uint32_t kMaxUserData = kMaxBytes - sizeof(LosslessStreamHeader);

bool IsValid(const LosslessStreamHeader& header) {
  return header.magic == kMagic && header.width > 0 && header.height > 0 &&
         header.user_data_size <= kMaxUserData;
}

void PutBytes(ByteStream& out, const void* bytes, uint32_t count) {
  for (const uint8_t byte : std::span(static_cast<const uint8_t*>(bytes), count)) LosslessPutByte(out, byte);
}

// Skips them when `bytes` is NULL.
void GetBytes(ByteStream& in, void* bytes, uint32_t count) {
  for (uint32_t done = 0; done < count;) {
    // The buffer is refilled when a byte is wanted and none is left, not as soon as it runs empty.
    // TR_StartDecompressData begins with the position at the buffer's end, so the first header
    // byte causes the first transfer.
    if (in.position == in.size) Transfer(in, in.size);
    const uint32_t part = std::min(count - done, in.size - in.position);
    if (bytes) std::copy_n(in.buffer + in.position, part, static_cast<uint8_t*>(bytes) + done);
    in.position += part;
    done += part;
  }
}

// ---- A running stream ----

template <class Coder>
struct LosslessStreamState {
  Coder coder;
  RowGroup group;
  size_t row_bytes = 0;
  size_t bytes_per_call = 0;
};

using Compression = LosslessStreamState<ResidueEncoder>;
using Decompression = LosslessStreamState<ResidueDecoder>;

// One stream at most runs in each direction. Null means that none has been started, which CodeRows
// reports as ERR_CODEC_NOT_STARTED.
Compression* g_compression = nullptr;
Decompression* g_decompression = nullptr;

template <class State>
int StartState(Record<State>& state, const BitmapHandle& bitmap, UINT bytes_per_call,
               const ByteStream& bytes) {
  const int planes = bitmap.BitsPerPixel / 8;
  const int64_t row_bytes = int64_t{bitmap.Width} * planes;
  // The width is tested before the remainder is taken, so an empty bitmap cannot cause a division
  // by zero. A call must carry whole rows: at 24 bits and a width of 100 a row has 300 bytes, so
  // 600 bytes per call pass and 400 are refused.
  if (!bytes.transfer || !bytes.buffer || bytes.size == 0 || bitmap.Width < 1 || bitmap.Height < 1 ||
      bytes_per_call == 0 || bytes_per_call % row_bytes != 0) {
    return ERR_INVALID_PARAMETER;
  }
  TRY(state.Allocate());
  state->row_bytes = static_cast<size_t>(row_bytes);
  state->bytes_per_call = bytes_per_call;
  return StartRowGroups(state->group, bitmap.Width, bitmap.Height, planes);
}

// Calls `code(row)` for the rows of one call.
template <class State, class Byte, class Code>
int CodeRows(State* state, Byte* rows, Code code) {
  if (!state) return ERR_CODEC_NOT_STARTED;
  if (!rows) return ERR_INVALID_PARAMETER;
  const RowGroup& group = state->group;
  // `group` refers to the live state, so next_row moves on as `code` runs. The image's end cuts a
  // call short: with 10 rows and 4 to a call, the third call codes 2, and a fourth codes none and
  // still gives SUCCESS.
  for (size_t at = 0; at < state->bytes_per_call && group.next_row < group.height; at += state->row_bytes) {
    TRY(code(rows + at));
  }
  return SUCCESS;
}

}  // namespace

int GetLosslessFileInfo(ByteReader& in, FileInfoRecord& info) {
  LosslessStreamHeader header;
  TRY(ReadBytes(in, {reinterpret_cast<uint8_t*>(&header), sizeof header}));
  if (!IsValid(header)) return ERR_UNKNOWN_FORMAT;
  SetImageInfo(info, FMT_LOSSLESS_STREAM, header.width, header.height, header.bpp);
  SetCompressionName(info, "TRUV NOLOSS");
  info.Order = header.order;
  // The offset of the coded rows, which follow the caller's data directly.
  info.HeaderSize = static_cast<int>(sizeof header + header.user_data_size);
  return SUCCESS;
}

void EndLosslessStreams() {
  TR_EndCompressData();
  TR_EndDecompressData();
}

}  // namespace truv

using namespace truv;

int WINAPI TR_StartCompressData(BitmapHandle* bitmap, LosslessWriteCallback callback, UINT bytes_per_call,
                                UINT buffer_size, void* buffer, UINT user_data_size, const void* user_data,
                                void* user) {
  // A compression still running is dropped first, even if the arguments then turn out to be wrong.
  // The new state stays in the local record until every check has passed, so after a failure
  // g_compression is null.
  TR_EndCompressData();
  if (!bitmap) return ERR_NOT_ALLOCATED;
  const int bpp = bitmap->BitsPerPixel;
  if (bpp != 24 && !(bpp == 8 && bitmap->Flags & BMF_GRAY_PALETTE)) return ERR_BAD_BPP;
  // Without a data pointer the limit is 0, so a size given with a null pointer is refused.
  if (user_data_size > (user_data ? kMaxUserData : 0)) return ERR_INVALID_PARAMETER;
  ByteStream out = {callback, user, static_cast<uint8_t*>(buffer), buffer_size, 0};
  Record<Compression> state;
  TRY(StartState(state, *bitmap, bytes_per_call, out));

  const LosslessStreamHeader header = {.width = bitmap->Width,
                                       .height = bitmap->Height,
                                       .bpp = bpp,
                                       .user_data_size = user_data_size,
                                       .order = bitmap->Order};
  PutBytes(out, &header, sizeof header);
  PutBytes(out, user_data, user_data_size);
  // The header and the caller's data have been put through `out` by now, so the coded bytes come
  // after them.
  state->coder.lz.coder.out = out;
  g_compression = state.Release();
  return SUCCESS;
}

int WINAPI TR_CompressData(const void* rows) {
  return CodeRows(g_compression, static_cast<const uint8_t*>(rows), [](const uint8_t* row) {
    CompressRow(g_compression->group, g_compression->coder, row);
    return SUCCESS;
  });
}

// Codes nothing more. CompressRow ends the stream when the image's last row arrives, so a call
// before that leaves the stream incomplete. Calling it with no stream running is allowed.
int WINAPI TR_EndCompressData() {
  DeleteRecord(std::exchange(g_compression, nullptr));
  return SUCCESS;
}

int WINAPI TR_StartDecompressData(BitmapHandle* bitmap, LosslessReadCallback callback, UINT buffer_size,
                                  void* buffer, UINT bytes_per_call, UINT* user_data_size, void* user_data,
                                  void* user) {
  TR_EndDecompressData();
  if (!bitmap) return ERR_NOT_ALLOCATED;
  const int bpp = bitmap->BitsPerPixel;
  if (bpp != 8 && bpp != 24) return ERR_READ;  // no stream matches it
  ByteStream in = {callback, user, static_cast<uint8_t*>(buffer), buffer_size, buffer_size};
  Record<Decompression> state;
  TRY(StartState(state, *bitmap, bytes_per_call, in));

  LosslessStreamHeader header;
  GetBytes(in, &header, sizeof header);
  // The bitmap must already have the stream's size and depth, because row_bytes and the row groups
  // were set up from the bitmap and not from the header.
  if (!IsValid(header) || header.width != bitmap->Width || header.height != bitmap->Height ||
      header.bpp != bpp) {
    return ERR_READ;
  }
  // With a null user_data the bytes are skipped and their size is still reported. Either way the
  // reader ends up at the first coded byte, where the coder has to start.
  GetBytes(in, user_data, header.user_data_size);
  if (user_data_size) *user_data_size = header.user_data_size;
  bitmap->Order = header.order;
  state->coder.lz.coder.in = in;
  // This tells the residue decoder how long its last block is: 10 rows of 300 bytes make 46 blocks
  // of 64 bytes and one of 56.
  state->coder.bytes_left = int64_t{header.height} * state->row_bytes;
  g_decompression = state.Release();
  return SUCCESS;
}

// A damaged stream gives ERR_READ at the first row of a group, before next_row moves on. The
// damage mark is not cleared, so later calls fail at the same row.
int WINAPI TR_DecompressData(void* rows) {
  return CodeRows(g_decompression, static_cast<uint8_t*>(rows), [](uint8_t* row) {
    return DecompressRow(g_decompression->group, g_decompression->coder, row);
  });
}

int WINAPI TR_EndDecompressData() {
  DeleteRecord(std::exchange(g_decompression, nullptr));
  return SUCCESS;
}
