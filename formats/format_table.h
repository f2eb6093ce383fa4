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

Probe GetEpsFileInfo;
Reader ReadEpsFile;
Writer SaveEpsFile;

Probe GetCalsFileInfo;
Reader ReadCalsFile;
Writer SaveCalsFile;

Probe GetGifFileInfo;
Reader ReadGifFile;
Writer SaveGifFile;

Probe GetLosslessFileInfo;

Probe GetImgFileInfo;
Reader ReadImgFile;
Writer SaveImgFile;

Probe GetMacFileInfo;
Reader ReadMacFile;
Writer SaveMacFile;

Probe GetMspFileInfo;
Reader ReadMspFile;
Writer SaveMspFile;

Probe GetPctFileInfo;
Reader ReadPctFile;
Writer SavePctFile;

Probe GetIocaFileInfo;
Reader ReadIocaFile;
Writer SaveIocaFile;

Probe GetPcxFileInfo;
Reader ReadPcxFile;
Writer SavePcxFile;

Probe GetPhotoCdFileInfo;
Reader ReadPhotoCdFile;

Probe GetPngFileInfo;
Reader ReadPngFile;
Writer SavePngFile;

Probe GetPsdFileInfo;
Reader ReadPsdFile;
Writer SavePsdFile;

Probe GetRasFileInfo;
Reader ReadRasFile;
Writer SaveRasFile;

Probe GetRawFaxFileInfo;
Reader ReadRawFaxFile;
Writer SaveRawFaxFile;

Probe GetTgaFileInfo;
Reader ReadTgaFile;
Writer SaveTgaFile;

Probe GetWmfFileInfo;
Reader ReadWmfFile;
Writer SaveWmfFile;

Probe GetTiffFileInfo;  // also accepts FMT_TIFF_JPEG, which the reader refuses
Reader ReadTiffFile;
Writer SaveTiffFile;
Writer SaveTiffAsStored;  // for TR_DecompressTIF: one uncompressed page, in the bitmap's row order

Probe GetWfxFileInfo;
Reader ReadWfxFile;
Writer SaveWfxFile;

// The JPEG codec, in codec/: the own format, JFIF and JPEG in TIFF.
Probe GetCodecFileInfo;  // also accepts the 1-bit file
Probe GetJpegFileInfo;
Probe GetTiffJpegFileInfo;
Reader ReadCodecFile;
Writer SaveCodecFile;

// Compresses a file as its rows are read. Returns nothing for a conversion that it does not handle.
std::optional<int> ConvertFileDirect(const char* source, const char* target, int format, int quality);

Probe GetWpgFileInfo;
Reader ReadWpgFile;
Writer SaveWpgFile;

// Unless `bitmap` has the size of a MacPaint page, points it at a `copy` that has. The caller frees the copy.
int FitToMacPaintPage(BitmapHandle*& bitmap, BitmapHandle& copy);

struct Format {
  Probe* probe;
  Reader* read;  // of the files that the probe accepts
  Writer* write;
  std::array<int, 7> write_codes;  // the FMT_ codes that the writer takes
};

// In probing order.
std::span<const Format> AllFormats();

}  // namespace truv
