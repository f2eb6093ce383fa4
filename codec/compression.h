// One compression, from its options to the last byte of its file; and a decompression into a bitmap.

#pragma once

#include "codec/container.h"
#include "codec/jpeg/encoder.h"

namespace truv {

// Set from the start of a compression until it is ended, and during a decompression.
extern bool g_codec_busy;

// Too large for the stack.
struct Compression {
  ~Compression();

  CodecHeader header;
  int rows_given = 0;
  int height = 0;
  bool running = false;      // takes rows
  bool holds_codec = false;  // from its start until it is ended

  BlockWriter out;
  int64_t scan_start = 0;
  jpeg::Encoder encoder;
};

// Checks the options and decides all that the header will say; nothing is written yet. The rows will have
// `header.source_bpp` bits.
int PlanCompression(Compression& run, const BitmapHandle& rows, int type, int quality);

// Writes the header to `run.out`, which the caller has set up. `stamp` may be null.
int StartCompression(Compression& run, const Stamp* stamp);

// The last row ends the scan and hands over what is left in the block; the run then takes no more rows, but
// holds the codec until it is ended.
int CompressRow(Compression& run, const uint8_t* pixels);

// Writes the trailer, if the file has one, and gives the codec free. ERR_CODEC_NOT_FINISHED if rows are owed.
int EndCompression(Compression& run);

// Four bytes that could not be known when their turn came.
struct LateField {
  int64_t position;
  uint32_t value;
};

// What a writer that can go back fills in at the end of a TIFF.
std::optional<LateField> TileByteCount(const Compression& run);

// A block for a writer that has a buffer of its own behind it.
inline constexpr int kSmallBlockSize = 1024;

// A compression to a file, top row first. `stamp` may be null.
int WriteCodecFile(const SaveRequest& request, int type, const Stamp* stamp);

// The CMP_ type that a FMT_ code stands for, if any.
std::optional<int> CompressTypeOf(int format);

// TR_DecompressBitmap into storage of a STORAGE_ kind. The file converters let the picture go to disk.
int DecompressBitmap(const char* file, BitmapHandle* bitmap, int bpp, int storage);

}  // namespace truv
