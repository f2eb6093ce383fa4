/*
 * Finds a page in a TIFF file and gathers its tags into a TiffInfo, from which the file
 * information is filled in. A TiffHeader serves both as the byte order for every number read and
 * as a cursor in the chain of directories. ReadTiffHeader must therefore come first and leaves it
 * at page 1; GoToTiffPage may then move it on, and ReadTiffIfd reads the directory where it
 * stands. All reads share the one position of the ByteReader, so entries and values are sought by
 * offset before they are read. Chains that loop are counted without being followed for ever.
 */
#include "formats/tiff/directory.h"

#include "formats/format_table.h"

namespace truv {
namespace {

// No real directory fits into so few bytes at the end of a file; a link that leads there is a stray one.
constexpr int kSmallestDirectory = 64;

// A rational is two longs. Types not named here count as one byte; ReadTiffIfd takes no values
// from them.
int SizeOfType(int type) {
  return type == kTiffRational ? 8 : type == kTiffLong ? 4 : type == kTiffShort ? 2 : 1;
}

// Keeps large unsigned values from turning negative: 4000000000 becomes 2147483647.
int ClampToInt(int64_t value) { return static_cast<int>(std::min<int64_t>(value, INT32_MAX)); }

// ---- The chain of directories ----

bool EnterDirectory(ByteReader& in, TiffHeader& header, int64_t position) {
  Seek(in, header.directory = position);
  header.entry_count = ReadTiffShort(in, header);
  return in.status == SUCCESS;
}

// Moves the header to the next directory, or returns false at the end of the chain. A link that is
// missing, points into the file header (0 included) or leads too near the end of the file leaves
// the header as it was.
bool ReadNextIfd(ByteReader& in, TiffHeader& header) {
  if (LinkPosition(header) + 4 > in.size) return false;
  Seek(in, LinkPosition(header));
  const int64_t next = ReadTiffLong(in, header);
  return next > kTiffHeaderSize && next < in.size - kSmallestDirectory && EnterDirectory(in, header, next);
}

// The number of different directories in a chain that runs into a loop of `lap` of them.
int CountLoopingPages(ByteReader& in, const TiffHeader& first, int lap, int most) {
  // With `ahead` one lap in front, the two meet at the first directory of the loop, after as many
  // steps as there are pages before it. In the chain 1 2 3 4 5 3 ... the lap is 3, they start at 1
  // and 4 and meet at 3 after two steps, which makes 5 pages. The links were all followed by
  // CountPages already, so the results are not checked.
  TiffHeader behind = first, ahead = first;
  for (int i = 0; i < lap; ++i) ReadNextIfd(in, ahead);
  int pages = lap;
  for (; pages < most && behind.directory != ahead.directory; ++pages) {
    ReadNextIfd(in, behind);
    ReadNextIfd(in, ahead);
  }
  return std::min(pages, most);
}

// Counts up to `most`. Brent's method needs no list, and finds a loop among n pages within 3n steps.
int CountPages(ByteReader& in, const TiffHeader& first, int most) {
  TiffHeader current = first;
  int64_t marked = first.directory;
  int pages = 1;
  // The walk goes beyond `most` because pages met so far may be repeats. A loop of n pages shows
  // within 3n steps, so once pages / 3 exceeds `most` there are surely more different pages than
  // asked for.
  for (int marked_page = 1; pages / 3 <= most && ReadNextIfd(in, current);) {
    ++pages;
    if (current.directory == marked) return CountLoopingPages(in, first, pages - marked_page, most);
    // The mark moves to pages 2, 4, 8 and so on, so in time it lies inside the loop and the
    // stretch behind it is long enough to hold a whole lap.
    if (pages == 2 * marked_page) {
      marked = current.directory;
      marked_page = pages;
    }
  }
  return std::min(pages, most);
}

// ---- One directory ----

int ReadResolution(ByteReader& in, const TiffHeader& header, const TiffEntry& entry) {
  Seek(in, entry.position);
  const uint32_t numerator = ReadTiffLong(in, header), denominator = ReadTiffLong(in, header);
  // The fraction is dropped, so 3/2 gives 1, and a zero denominator gives 0 instead of a division
  // by zero.
  return denominator ? ClampToInt(numerator / denominator) : 0;
}

void TakeEntry(ByteReader& in, const TiffHeader& header, const TiffEntry& entry, TiffInfo& info) {
  // Reads the first value only when a case asks for it, so tags that are not listed cost no read.
  const auto value = [&] { return ClampToInt(ReadTiffValue(in, header, entry)); };
  const auto starts_at_bottom = [](int corner) {
    return corner == 3 || corner == 4 || corner == 7 || corner == 8;
  };
  // clang-format off
  switch (entry.tag) {
    case kTagImageWidth:          info.width = value(); break;
    case kTagImageLength:         info.height = value(); break;
    case kTagCompression:         info.compression = value(); break;
    case kTagPhotometric:         info.photometric = value(); break;
    case kTagFillOrder:           info.low_bit_first = value() == 2; break;
    // Offsets, byte counts and the colour map are lists. Their entries are kept as they are, for
    // ReadTiffValue to fetch single items by index.
    case kTagStripOffsets:        info.strip_offsets = entry; break;
    case kTagOrientation:         info.view = starts_at_bottom(value()) ? VIEW_BOTTOM_UP : VIEW_TOP_DOWN; break;
    case kTagSamplesPerPixel:     info.samples = std::max(value(), 1); break;
    case kTagRowsPerStrip:        info.rows_per_strip = value(); break;
    case kTagStripByteCounts:     info.strip_byte_counts = entry; break;
    case kTagPlanarConfiguration: info.planar = value() == 2; break;
    case kTagGrayResponseUnit:    info.gray_response_unit = value(); break;
    case kTagT4Options:           info.t4_options = value(); break;
    case kTagPredictor:           info.differenced = value() == 2; break;
    case kTagColorMap:            info.color_map = entry; break;
    case kTagTileWidth:           info.tiled = true; break;
  }
  // clang-format on
}

// `bits` lists every sample, or gives one value for all, or is missing.
void ReadDepth(ByteReader& in, const TiffHeader& header, const TiffEntry& bits, TiffInfo& info) {
  const bool fax = IsFaxCompression(info.compression);
  if (fax || bits.count < 2) {
    // Without a stated depth, several samples are taken as 8 bits each and a single one as 1 bit.
    const int unstated = info.samples > 1 ? 8 : 1;
    info.sample_bits = fax ? 1 : bits.count ? ClampToInt(ReadTiffValue(in, header, bits)) : unstated;
    // One value of up to 8 bits holds for each sample, so 8 with 3 samples gives 24. A larger one
    // is taken as the whole pixel: 24 with 3 samples stays 24.
    info.bpp =
        info.sample_bits <= 8 ? ClampToInt(int64_t{info.sample_bits} * info.samples) : info.sample_bits;
    return;
  }
  info.bpp = 0;
  info.samples = std::max(info.samples, ClampToInt(bits.count));
  // The count comes from the file and may be huge; the loop also stops when the data ends. A
  // sample stated as 0 bits counts as 8, and `sample_bits` ends up as the widest.
  for (uint32_t i = 0; i < bits.count && in.status == SUCCESS; ++i) {
    const int stated = ClampToInt(ReadTiffValue(in, header, bits, i)), sample = stated ? stated : 8;
    info.sample_bits = std::max(info.sample_bits, sample);
    info.bpp = ClampToInt(int64_t{info.bpp} + sample);
  }
  // Three samples of 5 bits are treated as a 16-bit pixel.
  if (info.bpp == 15) info.bpp = 16;
}

int NameCompression(FileInfoRecord& info, int compression) {
  // clang-format off
  switch (compression) {
    case kTiffUncompressed:    break;
    case kTiffModifiedHuffman: SetCompressionName(info, "CCITT"); break;
    case kTiffT4:              SetCompressionName(info, "CCITT Group 3 Fax"); break;
    case kTiffT6:              SetCompressionName(info, "CCITT Group 4 Fax"); break;
    case kTiffLzw:             SetCompressionName(info, "LZW"); break;
    case kTiffJpeg:            SetCompressionName(info, "JPEG"); break;
    case kTiffPackBits:        SetCompressionName(info, "Run Length"); break;
    // An unlisted compression makes GetTiffFileInfo turn the file down.
    default:                   return ERR_UNKNOWN_FORMAT;
  }
  // clang-format on
  return SUCCESS;
}

// `number` goes in as the page wanted and comes out as the page reached, even if reading that page
// then fails. GetTiffFileInfo needs this to step back from a broken page.
int ReadPage(ByteReader& in, int& number, TiffInfo& info) {
  Rewind(in);
  TiffHeader header;
  TRY(ReadTiffHeader(in, header));
  number = GoToTiffPage(in, header, number);
  return ReadTiffIfd(in, header, info);
}

}  // namespace

int ReadTiffHeader(ByteReader& in, TiffHeader& header) {
  Seek(in, 0);
  const int mark = ReadByte(in);
  // Has to be set before the version is read, since ReadTiffShort goes by it.
  header.big_endian = mark == 'M';
  const bool known =
      (mark == 'I' || mark == 'M') && ReadByte(in) == mark && ReadTiffShort(in, header) == kTiffVersion;
  return known && EnterDirectory(in, header, ReadTiffLong(in, header)) ? SUCCESS : ERR_UNKNOWN_FORMAT;
}

// Expects the header at the first page. CountPages works on copies, so the walk below still starts
// there. A number past the end gives the last page, and one below 1 gives page 1.
int GoToTiffPage(ByteReader& in, TiffHeader& header, int number) {
  const int reached = number > 1 ? CountPages(in, header, number) : 1;
  for (int page = 1; page < reached; ++page) ReadNextIfd(in, header);
  return reached;
}

TiffEntry ReadTiffEntry(ByteReader& in, const TiffHeader& header, int index) {
  Seek(in, header.directory + 2 + kTiffEntrySize * index);
  TiffEntry entry = {ReadTiffShort(in, header), ReadTiffShort(in, header), ReadTiffLong(in, header),
                     ReadTiffLong(in, header)};
  // Data of up to 4 bytes stands in the value field itself, which was just read: two shorts fit,
  // three take 6 bytes and stand at an offset. The position is used because a big-endian short 1
  // in that field would read as the long 65536.
  entry.position = int64_t{entry.count} * SizeOfType(entry.type) <= 4 ? Position(in) - 4 : entry.value;
  return entry;
}

// `index` is not compared with the entry's count; that is up to the caller. Any type but a short
// is read as a long.
uint32_t ReadTiffValue(ByteReader& in, const TiffHeader& header, const TiffEntry& entry, uint32_t index) {
  Seek(in, entry.position + int64_t{index} * SizeOfType(entry.type));
  return entry.type == kTiffShort ? ReadTiffShort(in, header) : ReadTiffLong(in, header);
}

int ReadTiffIfd(ByteReader& in, const TiffHeader& header, TiffInfo& info) {
  info = {};
  // Put aside until all entries are read, because the depth also depends on the compression and
  // the number of samples, which may come later in the directory.
  TiffEntry bits = {};
  for (int i = 0; i < header.entry_count && in.status == SUCCESS; ++i) {
    const TiffEntry entry = ReadTiffEntry(in, header, i);
    if (entry.type == kTiffRational) {
      if (entry.tag == kTagXResolution) info.resolution.x = ReadResolution(in, header, entry);
      if (entry.tag == kTagYResolution) info.resolution.y = ReadResolution(in, header, entry);
    } else if ((entry.type == kTiffShort || entry.type == kTiffLong) && entry.count > 0) {
      if (entry.tag == kTagBitsPerSample) bits = entry;
      TakeEntry(in, header, entry, info);
    }
  }
  ReadDepth(in, header, bits, info);
  // With a single sample, separate planes and interleaved pixels are the same thing.
  info.planar &= info.samples > 1;
  return in.status == SUCCESS ? SUCCESS : ERR_UNKNOWN_FORMAT;
}

int GetTiffFileInfo(ByteReader& in, FileInfoRecord& info) {
  TiffInfo page;
  TiffHeader header;
  TRY(ReadTiffHeader(in, header));
  int number = g_file_options.PageNumber;
  if (ReadPage(in, number, page) != SUCCESS) {
    // A file that breaks off in a later page is still a TIFF file.
    if (--number < 1) return ERR_UNKNOWN_FORMAT;
    // If page 5 is asked for and the chain ends at a broken page 3, `number` came back as 3 and
    // page 2 is read. There is only this one step back.
    TRY(ReadPage(in, number, page));
  }
  // Comes before the rest of `info` is filled in, so a file with an unknown compression leaves no
  // image size there.
  TRY(NameCompression(info, page.compression));
  SetImageInfo(info, page.compression == kTiffJpeg ? FMT_TIFF_JPEG : FMT_TIFF, page.width, page.height,
               page.bpp);
  info.PageNumber = number;
  info.ViewPerspective = page.view;
  info.Order = TiffColorOrder(page.bpp);
  info.XResolution = page.resolution.x;
  info.YResolution = page.resolution.y;
  info.Extra1 = page.gray_response_unit;
  return SUCCESS;
}

}  // namespace truv
