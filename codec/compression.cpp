/*
 * Runs a JPEG compression from the choice of its options to its trailer. PlanCompression settles
 * the header and starts the encoder, StartCompression claims the codec and writes the header,
 * CompressRow takes the source rows in turn, and EndCompression frees the codec. Coded bytes come
 * back from the encoder through WriteScanBytes and leave through the run's block writer. A global
 * flag lets one run hold the codec at a time. The buffered API keeps its run in a global between
 * calls and refuses calls made from inside its own callback.
 */
#include "codec/compression.h"

#include "kernel/bitmap.h"

namespace truv {

bool g_codec_busy = false;

namespace {

using jpeg::k1x1, jpeg::k2x1, jpeg::k2x2;

constexpr int kMaxQuality = 255;
constexpr int kMaxRowBytes = 65535;

std::optional<jpeg::QuantTable> g_custom_table;

struct Coding {
  int quality;
  jpeg::Sampling sampling;
  bool half_height = false;
};

// Qualities below 0 are presets, counted downwards from QF_PRESET_1; SetCompressOptions has
// already refused those below QF_PRESET_9, the last entry. Above 100 every second row is dropped
// and the scale halved, so 200 gives 100. From 0 to 100 the scale is the quality plus 6: 7 gives
// 13 with k1x1, 50 gives 56 with k2x2, and 20 or 95 use k2x1.
Coding OwnCoding(int quality) {
  constexpr Coding kPresets[] = {{5, k1x1},  {5, k2x1},        {15, k2x1},       {30, k2x1},      {45, k2x2},
                                 {90, k2x2}, {55, k2x1, true}, {93, k2x1, true}, {93, k2x1, true}};
  if (quality < 0) return kPresets[QF_PRESET_1 - quality];
  if (quality > 100) return {quality / 2, k2x1, true};
  return {quality + 6, quality <= 7 ? k1x1 : quality >= 49 && quality <= 94 ? k2x2 : k2x1};
}

// Needs `header.frame.gray` to be set already, since gray changes the outcome.
int SetCompressOptions(CodecHeader& header, int type, int quality) {
  if (type < CMP_OWN || type > CMP_TIFJ_2X1) return ERR_UNKNOWN_FORMAT;
  if (quality > kMaxQuality || quality < (type == CMP_OWN ? QF_PRESET_9 : 0)) return ERR_BAD_QUALITY;

  const jpeg::Sampling by_type = type <= CMP_TIFJ_1X1 ? k1x1 : type <= CMP_TIFJ_2X2 ? k2x2 : k2x1;
  Coding coding = type == CMP_OWN ? OwnCoding(quality) : Coding{quality, by_type};
  // Gray has no colour planes to subsample and keeps all its rows. The halving of the scale is
  // undone: quality 200 gives 100 at half height in colour, but 200 at full height in gray.
  if (header.frame.gray) coding = {coding.half_height ? 2 * coding.quality : coding.quality, k1x1};

  header.container = ContainerOf(type);
  header.frame.sampling = coding.sampling;
  header.quality = coding.quality;
  header.half_height = coding.half_height;
  return SUCCESS;
}

void Release(Compression& run) {
  run.running = false;
  // Only the run that holds the codec may free it, and only once. A run that was planned but not
  // started is destroyed without touching another's claim.
  if (std::exchange(run.holds_codec, false)) g_codec_busy = false;
}

int WriteScanBytes(void* context, std::span<uint8_t> bytes) {
  Compression& run = *static_cast<Compression*>(context);
  // Headers go to the block writer directly, so only scan bytes are transformed. It happens in
  // place, in the encoder's own buffer.
  if (run.header.container == Container::kOwn) TransformBodyBytes(bytes);
  return PutBytes(run.out, bytes);
}

int TakeRow(Compression& run, const uint8_t* pixels) {
  // The row is counted even if it is left out. At half height rows 0, 2, 4 and so on are coded. Of
  // 5 source rows the frame has 2, so rows 0 and 2 fill it and row 4 is dropped by the next test.
  const bool left_out = run.rows_given++ % 2 != 0 && run.header.half_height;
  if (left_out || run.encoder.rows_taken == run.header.frame.height) return SUCCESS;
  TRY(jpeg::EncodeRow(run.encoder, pixels));
  if (run.encoder.rows_taken < run.header.frame.height) return SUCCESS;
  // The end marker has to enter the block before the final flush.
  if (run.header.container == Container::kJfif) WriteEoi(run.out);
  return FlushBlock(run.out);
}

// ---- The compression of TR_StartCompressBuffer ----

struct BufferedCompression {
  Compression run;
  int row_bytes = 0;
  int rows_per_call = 0;
};

// Owned here from a successful start until TR_EndCompressBuffer deletes it.
BufferedCompression* g_buffered = nullptr;
// Set while a buffered call runs, so a callback that calls the API again gets ERR_CODEC_BUSY and
// cannot delete the run under its caller.
bool g_inside_buffered_call = false;

// A stop value is returned as 16 bits, but must not turn into success by that.
int ShortResult(int result) {
  // A result of 65537 comes back as 1.
  const int low_bits = static_cast<int16_t>(result);
  return low_bits == SUCCESS && result != SUCCESS ? ERR_WRITE : low_bits;
}

// The caller's choices: type, quality, depth and colour order.
int ChooseCoding(Compression& run, const BitmapHandle& rows, int type, int quality) {
  if (g_codec_busy) return ERR_CODEC_BUSY;
  CodecHeader& header = run.header;
  jpeg::Frame& frame = header.frame;
  // Has to precede SetCompressOptions, which reads it.
  frame.gray = rows.BitsPerPixel == 8 && (rows.Flags & BMF_GRAY_PALETTE);
  TRY(SetCompressOptions(header, type, quality));
  if (rows.BitsPerPixel < 8) return ERR_BAD_BPP;
  if (rows.Order != ORDER_RGB && rows.Order != ORDER_BGR) return ERR_INVALID_PARAMETER;

  // Rows with a colour palette have to be handed over as 24-bit pixels, not as indices.
  header.source_bpp = rows.BitsPerPixel == 8 && !frame.gray ? 24 : rows.BitsPerPixel;
  header.top_first = rows.ViewPerspective == VIEW_TOP_DOWN;
  header.resolution = {rows.XResolution, rows.YResolution};
  frame.width = rows.Width;
  // The frame counts coded rows, while `run.height` counts the source rows that are owed: 101 at
  // half height make a frame of 50.
  frame.height = header.half_height ? rows.Height / 2 : rows.Height;
  run.height = rows.Height;
  return SUCCESS;
}

int CheckImageSize(const Compression& run) {
  const CodecHeader& header = run.header;
  const jpeg::Frame& frame = header.frame;
  // A single row at half height gives a frame of 0 rows and is refused here. At 24 bits the row
  // limit allows 21845 pixels, which take exactly 65535 bytes.
  if (frame.width < 1 || frame.height < 1 || !IsBitmapDepth(header.source_bpp) ||
      PackedRowBytes(frame.width, header.source_bpp) > kMaxRowBytes) {
    return ERR_CODEC_IMAGE;
  }
  return frame.height > jpeg::kMaxSide ? ERR_BAD_SIZE : SUCCESS;
}

int StartEngine(Compression& run, int order) {
  CodecHeader& header = run.header;
  TRY(jpeg::SetStandardTables(header.frame, header.quality, CustomQuantTable()));
  // The encoder keeps the address of the run for its callback, so a run must stay where it is from
  // here on.
  return jpeg::StartEncoder(run.encoder, header.frame, header.source_bpp, order, {WriteScanBytes, &run});
}

}  // namespace

const jpeg::QuantTable* CustomQuantTable() { return g_custom_table ? &*g_custom_table : nullptr; }

// Frees the codec when an error return drops a run that has started.
Compression::~Compression() { Release(*this); }

int PlanCompression(Compression& run, const BitmapHandle& rows, int type, int quality) {
  TRY(ChooseCoding(run, rows, type, quality));
  TRY(CheckImageSize(run));
  return StartEngine(run, rows.Order);
}

int StartCompression(Compression& run, const Stamp* stamp) {
  // Claimed before the header is written, since that may already call the callback, and a
  // compression planned from there must find the codec busy.
  g_codec_busy = run.holds_codec = run.running = true;
  switch (run.header.container) {
    case Container::kOwn: WriteOwnHeader(run.out, run.header, stamp); break;
    case Container::kJfif: WriteJpegHeaders(run.out, run.header, stamp); break;
    case Container::kTiff: WriteTiffJpegHeader(run.out, run.header); break;
  }
  run.scan_start = run.out.position;
  return run.out.status;
}

int CompressRow(Compression& run, const uint8_t* pixels) {
  if (!run.running) return ERR_CODEC_NOT_STARTED;
  const int result = TakeRow(run, pixels);
  // A failed row ends the run as well; later rows then get ERR_CODEC_NOT_STARTED, while the codec
  // stays held until EndCompression.
  if (result != SUCCESS || run.rows_given == run.height) run.running = false;
  return result;
}

int EndCompression(Compression& run) {
  Release(run);
  const bool finished = run.rows_given == run.height && run.out.status == SUCCESS;
  if (run.header.container == Container::kOwn) {
    // With a block of one byte, each byte of the trailer reaches the callback at once and no flush
    // is needed. This writer has its own status and position, so those of the run stay unchanged.
    BlockWriter byte_by_byte = {run.out.bitmap, run.out.callback, run.out.user, run.out.block.first(1)};
    WriteOwnTrailer(byte_by_byte, run.header);
    if (byte_by_byte.status != SUCCESS) return ERR_WRITE;
  }
  return finished ? SUCCESS : ERR_CODEC_NOT_FINISHED;
}

std::optional<LateField> TileByteCount(const Compression& run) {
  if (run.header.container != Container::kTiff) return std::nullopt;
  // The size field is the last four bytes of the header. With a header of 200 bytes and a scan of
  // 5000, 5000 goes to position 196.
  return LateField{run.scan_start - 4, static_cast<uint32_t>(run.out.position - run.scan_start)};
}

}  // namespace truv

using namespace truv;

// The table is copied, so the caller need not keep it. Null goes back to the standard tables.
const int* WINAPI TR_LoadCustomQTable(const int* table) {
  g_custom_table.reset();
  if (table) std::copy_n(table, jpeg::kBlockSize, g_custom_table.emplace().begin());
  return table;
}

int WINAPI TR_StartCompressBuffer(BitmapHandle* bitmap, CompressOutputCallback callback, UINT input_bytes,
                                  UINT output_bytes, void* output, int type, int quality, void* user) {
  if (g_inside_buffered_call) return ERR_CODEC_BUSY;
  if (!bitmap) return ERR_NOT_ALLOCATED;
  const ScopedValue inside(g_inside_buffered_call, true);
  // Until it is handed to the global, an error return destroys the run and with it any claim on
  // the codec.
  Record<BufferedCompression> buffered;
  TRY(buffered.Allocate());
  Compression& run = buffered->run;
  TRY(ChooseCoding(run, *bitmap, type, quality));

  // Whole MCU rows of the source; a half-height frame takes every second row.
  const CodecHeader& header = run.header;
  // The width is not checked until CheckImageSize, so a negative one counts as 0 here and leads to
  // 0 rows.
  const int64_t row_bytes = PackedRowBytes(std::max(bitmap->Width, 0), header.source_bpp);
  const int64_t rows = row_bytes > 0 ? input_bytes / row_bytes : 0;
  // Bytes beyond the last whole row are ignored. The rows must come in groups of 8, or 16 at half
  // height, where only 8 of them are coded.
  if (rows % (header.half_height ? 2 * jpeg::kBlockSide : jpeg::kBlockSide) != 0) return ERR_BAD_SIZE;
  if (!output) return ERR_NO_MEMORY;
  // PutBytes could never finish with an empty block.
  if (!callback || output_bytes < 1 || output_bytes > UINT16_MAX) return ERR_INVALID_PARAMETER;
  const bool tall_mcus = header.container == Container::kOwn && header.frame.sampling == k2x2;
  if (tall_mcus && rows % (2 * jpeg::kBlockSide) != 0) return ERR_BAD_SIZE;
  TRY(CheckImageSize(run));
  if (rows == 0) return ERR_BAD_SIZE;  // a buffer shorter than a row would never end the run
  TRY(StartEngine(run, bitmap->Order));
  buffered->row_bytes = static_cast<int>(row_bytes);
  // An image of 20 rows with a buffer for 24 takes 20 in its only call.
  buffered->rows_per_call = static_cast<int>(std::min<int64_t>(rows, run.height));

  run.out = {bitmap, callback, user, {static_cast<uint8_t*>(output), output_bytes}};
  TRY(ShortResult(StartCompression(run, nullptr)));
  g_buffered = buffered.Release();  // none is there: its run would have held the codec
  return SUCCESS;
}

int WINAPI TR_CompressBuffer(const void* rows) {
  if (!rows) return ERR_NO_MEMORY;
  if (g_inside_buffered_call) return ERR_CODEC_BUSY;
  if (!g_buffered || !g_buffered->run.running) return ERR_CODEC_NOT_STARTED;
  const ScopedValue inside(g_inside_buffered_call, true);
  auto& [run, row_bytes, rows_per_call] = *g_buffered;
  // Rows lie `row_bytes` apart, without padding. The last buffer may be partly used: with 20 rows
  // at 16 per call, the second call reads 4 and stops as the run ends.
  for (int y = 0; y < rows_per_call && run.running; ++y) {
    TRY(ShortResult(CompressRow(run, static_cast<const uint8_t*>(rows) + size_t(y) * row_bytes)));
  }
  return SUCCESS;
}

int WINAPI TR_EndCompressBuffer() {
  if (g_inside_buffered_call) return ERR_CODEC_BUSY;
  if (!g_buffered) return ERR_CODEC_NOT_FINISHED;
  const ScopedValue inside(g_inside_buffered_call, true);
  const int result = EndCompression(g_buffered->run);
  // The run is deleted even if rows are still owed, so a new one can start after any outcome.
  DeleteRecord(std::exchange(g_buffered, nullptr));
  return result;
}
