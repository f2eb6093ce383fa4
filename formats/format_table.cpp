/*
 * Ties each file format to its probe, its reader, its writer and the codes that the writer takes.
 * A file is offered to the probes from the top, so a probe that accepts too much must stand below
 * the more exact one. The 1-bit probe precedes the codec's, which also accepts 1-bit files, and
 * the TIFF JPEG probe precedes the general TIFF one, whose reader refuses such files. Raw fax is
 * last because its probe relies on the application's word.
 */
#include "formats/format_table.h"

namespace truv {
namespace {

// The first probe that says yes wins, and some formats have no signature, so the order matters.
constexpr Format kFormats[] = {
    {GetBilevelFileInfo, ReadBilevelFile, SaveBilevelFile, {FMT_CMP_1BIT}},
    {GetCodecFileInfo, ReadCodecFile, SaveCodecFile, {FMT_CMP, FMT_CMP_ALIAS}},
    {GetTiffJpegFileInfo,
     ReadCodecFile,
     SaveCodecFile,
     {FMT_TIFF_JPEG, FMT_TIFF_JPEG_2X2, FMT_TIFF_JPEG_2X1}},
    {GetTiffFileInfo,
     ReadTiffFile,
     SaveTiffFile,
     {FMT_TIFF, FMT_TIFF_LZW, FMT_TIFF_CCITT, FMT_TIFF_G3_1D, FMT_TIFF_G3_2D, FMT_TIFF_G4}},
    {GetTgaFileInfo, ReadTgaFile, SaveTgaFile, {FMT_TGA}},
    {GetBmpFileInfo, ReadBmpFile, SaveBmpFile, {FMT_BMP, FMT_BMP_OS2, FMT_BMP_OS2_2}},
    {GetPcxFileInfo, ReadPcxFile, SavePcxFile, {FMT_PCX}},
    {GetCalsFileInfo, ReadCalsFile, SaveCalsFile, {FMT_CALS}},
    {GetGifFileInfo, ReadGifFile, SaveGifFile, {FMT_GIF}},
    {GetPngFileInfo, ReadPngFile, SavePngFile, {FMT_PNG}},
    {GetLosslessFileInfo},
    {GetWmfFileInfo, ReadWmfFile, SaveWmfFile, {FMT_WMF}},
    {GetEpsFileInfo, ReadEpsFile, SaveEpsFile, {FMT_EPS}},
    {GetPsdFileInfo, ReadPsdFile, SavePsdFile, {FMT_PSD}},
    {GetJpegFileInfo, ReadCodecFile, SaveCodecFile, {FMT_JFIF, FMT_JFIF_2X2, FMT_JFIF_2X1}},
    {GetMacFileInfo, ReadMacFile, SaveMacFile, {FMT_MAC}},
    {GetImgFileInfo, ReadImgFile, SaveImgFile, {FMT_IMG}},
    {GetMspFileInfo, ReadMspFile, SaveMspFile, {FMT_MSP}},
    {GetWpgFileInfo, ReadWpgFile, SaveWpgFile, {FMT_WPG}},
    {GetRasFileInfo, ReadRasFile, SaveRasFile, {FMT_RAS}},
    {GetPctFileInfo, ReadPctFile, SavePctFile, {FMT_PCT}},
    {GetWfxFileInfo, ReadWfxFile, SaveWfxFile, {FMT_WFX_G3, FMT_WFX_G4}},
    {GetIocaFileInfo, ReadIocaFile, SaveIocaFile, {FMT_ICA_G3_1D, FMT_ICA_G3_2D, FMT_ICA_G4}},
    {GetPhotoCdFileInfo, ReadPhotoCdFile},
    {GetRawFaxFileInfo, ReadRawFaxFile, SaveRawFaxFile, {FMT_FAX_G3_1D, FMT_FAX_G3_2D, FMT_FAX_G4}},
};

}  // namespace

// The table is static, so the span stays valid. Entries may lack a reader or a writer, which is
// then null, and spare write codes are 0.
std::span<const Format> AllFormats() { return kFormats; }

}  // namespace truv
