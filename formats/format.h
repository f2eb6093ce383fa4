// What a format provides, and the pieces that it is built from. Every format's file includes this.

#pragma once

#include "formats/byte_reader.h"
#include "formats/byte_writer.h"
#include "formats/row_sink.h"
#include "formats/row_source.h"

namespace truv {

// Each gets its file at position 0. A probe fills in what it knows of a record that holds the defaults,
// and answers SUCCESS only for a file of its format. SizeMem is worked out for it.
using Probe = int(ByteReader& in, FileInfoRecord& info);
using Reader = int(ByteReader& in, RowSink& sink);
using Writer = int(const SaveRequest& request);

// The part of the record that every probe fills.
inline void SetImageInfo(FileInfoRecord& info, int format, int width, int height, int bpp) {
  info.Format = static_cast<BYTE>(format);
  info.Width = width;
  info.Height = height;
  info.BitsPerPixel = bpp;
}

template <size_t Size>
void SetCompressionName(FileInfoRecord& info, const char (&name)[Size]) {
  static_assert(Size <= sizeof info.Compression);
  std::ranges::fill(std::ranges::copy(name, info.Compression).out, std::end(info.Compression), 0);
}

// What a TR_LoadXXXFile returns when it has no file to read. The formats differ in this.
struct OpenErrors {
  int null_name = ERR_NO_FILE_NAME;
  int other = ERR_OPEN;
};

// The bodies of a format's TR_LoadXXXFile and TR_LoadXXXBitmap.
int LoadFormatFile(Reader& read, const char* name, BitmapHandle* bitmap, LoadRowCallback callback, int bpp,
                   void* user, OpenErrors errors = {});
int LoadFormatBitmap(Reader& read, const char* name, BitmapHandle* bitmap, int order = ORDER_ANY);

// The body of most formats' TR_SaveXXXBitmap.
int SaveFormatBitmap(int format, const char* name, BitmapHandle* bitmap, int bpp, UINT more_flags = 0);

}  // namespace truv
