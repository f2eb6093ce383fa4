// The formats that the library knows. To add one, declare its functions here and give it a line in the table.

#pragma once

#include "formats/format.h"

namespace truv {

Probe GetBilevelFileInfo;
Reader ReadBilevelFile;
Writer SaveBilevelFile;

Probe GetBmpFileInfo;
Reader ReadBmpFile;
Writer SaveBmpFile;

Probe GetGifFileInfo;
Reader ReadGifFile;
Writer SaveGifFile;

Probe GetLosslessFileInfo;

Probe GetPcxFileInfo;
Reader ReadPcxFile;
Writer SavePcxFile;

Probe GetPngFileInfo;
Reader ReadPngFile;
Writer SavePngFile;

Probe GetTgaFileInfo;
Reader ReadTgaFile;
Writer SaveTgaFile;

Probe GetTiffFileInfo;  // also accepts FMT_TIFF_JPEG, which the reader refuses
Reader ReadTiffFile;
Writer SaveTiffFile;

// For the codec's converters, which write their own rows. Both return `out.status`.
int WriteBmpHeaders(ByteWriter& out, const BitmapHandle& description, int format);
int WriteTgaHeader(ByteWriter& out, const BitmapHandle& description);

struct Format {
  Probe* probe;
  Reader* read;  // of the files that the probe accepts
  Writer* write;
  std::array<int, 7> write_codes;  // the FMT_ codes that the writer takes
};

// In probing order.
std::span<const Format> AllFormats();

}  // namespace truv
