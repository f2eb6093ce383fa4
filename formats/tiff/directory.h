// The structure of a TIFF file: a header, and a chain of directories of tagged entries, one to the page.
// All positions count from the start of the reader's window.

#pragma once

#include "formats/fax/coding.h"
#include "formats/format.h"

namespace truv {

inline constexpr int kTiffVersion = 42;
inline constexpr int kTiffHeaderSize = 8;
inline constexpr int kTiffEntrySize = 12;

enum TiffTag : uint16_t {
  kTagSubfileType = 255,
  kTagImageWidth = 256,
  kTagImageLength = 257,
  kTagBitsPerSample = 258,
  kTagCompression = 259,
  kTagPhotometric = 262,
  kTagFillOrder = 266,
  kTagDocumentName = 269,
  kTagImageDescription = 270,
  kTagMake = 271,
  kTagModel = 272,
  kTagStripOffsets = 273,
  kTagOrientation = 274,
  kTagSamplesPerPixel = 277,
  kTagRowsPerStrip = 278,
  kTagStripByteCounts = 279,
  kTagXResolution = 282,
  kTagYResolution = 283,
  kTagPlanarConfiguration = 284,
  kTagPageName = 285,
  kTagGrayResponseUnit = 290,
  kTagT4Options = 292,
  kTagT6Options = 293,
  kTagSoftware = 305,
  kTagDateTime = 306,
  kTagArtist = 315,
  kTagHostComputer = 316,
  kTagPredictor = 317,
  kTagColorMap = 320,
  kTagTileWidth = 322,
  kTagCopyright = 33432,
};

enum TiffType : uint16_t { kTiffAscii = 2, kTiffShort = 3, kTiffLong = 4, kTiffRational = 5 };

enum TiffCompression {
  kTiffUncompressed = 1,
  kTiffModifiedHuffman = 2,
  kTiffT4 = 3,
  kTiffT6 = 4,
  kTiffLzw = 5,
  kTiffJpeg = 6,
  kTiffPackBits = 32773,
};

enum TiffPhotometric { kWhiteIsZero = 0, kBlackIsZero = 1, kTiffRgb = 2, kTiffPalette = 3, kTiffCmyk = 5 };

// The bit of T4Options.
inline constexpr int kT4TwoDimensional = 1;

constexpr bool IsFaxCompression(int compression) {
  return compression >= kTiffModifiedHuffman && compression <= kTiffT6;
}

constexpr FaxCoding FaxCodingOf(int compression, int t4_options) {
  if (compression != kTiffT4) return compression == kTiffT6 ? FaxCoding::kT6 : FaxCoding::kModifiedHuffman;
  return t4_options & kT4TwoDimensional ? FaxCoding::kT4TwoDimensional : FaxCoding::kT4OneDimensional;
}

// 5-5-5 pixels have blue in their low bits.
constexpr int TiffColorOrder(int bpp) { return bpp <= 16 ? ORDER_BGR : ORDER_RGB; }

// The file's byte order, and the directory that has been reached.
struct TiffHeader {
  bool big_endian;
  int64_t directory;
  int entry_count;
};

struct TiffEntry {
  uint16_t tag;
  uint16_t type;
  uint32_t count;
  uint32_t value;        // the last four bytes, as one number
  int64_t position = 0;  // of the values, in the entry itself if they fit there
};

// What one directory says.
struct TiffInfo {
  int width = 640;
  int height = 350;
  int bpp = 1;
  int samples = 1;      // per pixel
  int sample_bits = 1;  // of the widest
  int compression = kTiffUncompressed;
  int photometric = kWhiteIsZero;
  int view = VIEW_TOP_DOWN;
  int rows_per_strip = 0;
  int t4_options = 0;
  int gray_response_unit = 0;
  Resolution resolution = {};
  bool planar = false;
  bool tiled = false;
  bool differenced = false;    // by the horizontal predictor
  bool low_bit_first = false;  // the fill order

  // With a count of 0 where they are missing.
  TiffEntry strip_offsets = {};
  TiffEntry strip_byte_counts = {};
  TiffEntry color_map = {};
};

// In the file's byte order. These leave a failure in `in.status`.
inline uint16_t ReadTiffShort(ByteReader& in, const TiffHeader& header) {
  return header.big_endian ? ReadBig16(in) : ReadLittle16(in);
}

inline uint32_t ReadTiffLong(ByteReader& in, const TiffHeader& header) {
  return header.big_endian ? ReadBig32(in) : ReadLittle32(in);
}

// Goes to the first directory. ERR_UNKNOWN_FORMAT for any other kind of file.
int ReadTiffHeader(ByteReader& in, TiffHeader& header);

// Goes on from the first directory to that of page `number`, or to the last if the chain ends or loops before
// it. Returns the number of the page reached.
int GoToTiffPage(ByteReader& in, TiffHeader& header, int number);

// Where the offset of the next directory stands.
inline int64_t LinkPosition(const TiffHeader& header) {
  return header.directory + 2 + kTiffEntrySize * header.entry_count;
}

// These leave a failure in `in.status`.
TiffEntry ReadTiffEntry(ByteReader& in, const TiffHeader& header, int index);
uint32_t ReadTiffValue(ByteReader& in, const TiffHeader& header, const TiffEntry& entry, uint32_t index = 0);

// ERR_UNKNOWN_FORMAT if the directory, or a value that describes the image, lies outside the file.
int ReadTiffIfd(ByteReader& in, const TiffHeader& header, TiffInfo& info);

}  // namespace truv
