#include "formats/format_table.h"

namespace truv {
namespace {

// The first probe that says yes wins, and some formats have no signature, so the order matters.
constexpr Format kFormats[] = {
    {GetBilevelFileInfo, ReadBilevelFile, SaveBilevelFile, {FMT_CMP_1BIT}},
    {GetTgaFileInfo, ReadTgaFile, SaveTgaFile, {FMT_TGA}},
    {GetBmpFileInfo, ReadBmpFile, SaveBmpFile, {FMT_BMP, FMT_BMP_OS2, FMT_BMP_OS2_2}},
    {GetPcxFileInfo, ReadPcxFile, SavePcxFile, {FMT_PCX}},
    {GetGifFileInfo, ReadGifFile, SaveGifFile, {FMT_GIF}},
    {GetPngFileInfo, ReadPngFile, SavePngFile, {FMT_PNG}},
    {GetLosslessFileInfo},
};

}  // namespace

std::span<const Format> AllFormats() { return kFormats; }

}  // namespace truv
