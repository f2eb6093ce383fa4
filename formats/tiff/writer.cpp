// Writing a TIFF page: a little-endian directory, the values that it points to, the tables of strips, and
// the strips back to back.

#include "formats/fax/encoder.h"
#include "formats/format_table.h"
#include "formats/planes.h"
#include "formats/tiff/comments.h"
#include "formats/tiff/lzw.h"

namespace truv {
namespace {

// Saves bitmaps as TIFF files in two ways: SaveTiffFile compresses or appends as the request asks,
// and SaveTiffAsStored keeps the bitmap's own row order without compression. Both let PlanStrips
// fill a TiffPage and then hand it to WritePage, which writes the directory, its values and the
// strips in one forward pass. The directory is therefore laid out before any compressed size is
// known, and WritePage goes back to put the real strip tables over the planned ones. PlanStrips
// has to run first, since the directory's layout depends on the number of strips.
struct TiffPage {
  int compression;
  int t4_options = 0;
  int view = VIEW_TOP_DOWN;    // the order in which the rows are written
  bool white_is_zero = false;  // counts at 1 bit
  int rows_per_strip = 0;
  Buffer<uint32_t> byte_counts;  // one to the strip
  int64_t strip_tables = 0;      // where WriteTiffIfd put them, or the byte count of a single strip
};

// ---- The directory ----

constexpr int kRationalSize = 8;
constexpr int kDepthsSize = 3 * 2;

struct EntryList {
  void Add(TiffTag tag, TiffType type, size_t count, int64_t value) {
    // No bounds check: the array must have room for whatever ListEntries can add.
    entries[size++] = {tag, type, static_cast<uint32_t>(count), static_cast<uint32_t>(value)};
  }
  std::span<TiffEntry> All() { return std::span(entries).first(size); }

  // 14 entries are listed for every page, 3 more for T.4 and T.6, 1 for a colour map, and up to
  // one for each comment tag.
  std::array<TiffEntry, 18 + kCommentTags.size()> entries;
  size_t size = 0;
};

// At 1 bit the photometric entry alone tells which bit is white, so there is no map.
int MapSize(int bpp) { return bpp == 1 ? 0 : ColorCount(bpp); }

int PhotometricOf(const TiffPage& page, int bpp) {
  if (bpp == 1) return page.white_is_zero ? kWhiteIsZero : kBlackIsZero;
  return bpp <= 8 ? kTiffPalette : kTiffRgb;
}

// Every entry, in the order of the tags. Those that point somewhere are aimed later.
EntryList ListEntries(const BitmapHandle& description, const TiffPage& page) {
  const int bpp = description.BitsPerPixel, samples = bpp == 24 ? 3 : 1;
  const size_t strips = page.byte_counts.size();
  EntryList list;
  list.Add(kTagSubfileType, kTiffShort, 1, 1);
  list.Add(kTagImageWidth, kTiffShort, 1, description.Width);
  list.Add(kTagImageLength, kTiffShort, 1, description.Height);
  // At 24 bits the three depths do not fit in the entry, and AimEntries replaces this value with
  // their position. A single depth stays here.
  list.Add(kTagBitsPerSample, kTiffShort, samples, bpp);
  list.Add(kTagCompression, kTiffShort, 1, page.compression);
  list.Add(kTagPhotometric, kTiffShort, 1, PhotometricOf(page, bpp));
  list.Add(kTagStripOffsets, kTiffLong, strips, 0);
  list.Add(kTagOrientation, kTiffShort, 1, page.view == VIEW_BOTTOM_UP ? 4 : 1);
  list.Add(kTagSamplesPerPixel, kTiffShort, 1, samples);
  list.Add(kTagRowsPerStrip, kTiffShort, 1, page.rows_per_strip);
  // Holds for a single strip only. With more, AimEntries puts the position of the table here.
  list.Add(kTagStripByteCounts, kTiffLong, strips, page.byte_counts[0]);
  list.Add(kTagXResolution, kTiffRational, 1, 0);
  list.Add(kTagYResolution, kTiffRational, 1, 0);
  list.Add(kTagPlanarConfiguration, kTiffShort, 1, 1);
  if (page.compression == kTiffT4 || page.compression == kTiffT6) {
    list.Add(kTagFillOrder, kTiffShort, 1, 1);
    list.Add(kTagT4Options, kTiffLong, 1, page.t4_options);
    list.Add(kTagT6Options, kTiffLong, 1, 0);
  }
  if (MapSize(bpp) > 0) list.Add(kTagColorMap, kTiffShort, 3 * MapSize(bpp), 0);
  for (size_t slot = 0; slot < kCommentTags.size(); ++slot) {
    if (const size_t count = CommentText(slot).size()) list.Add(kCommentTags[slot], kTiffAscii, count, 0);
  }
  // TIFF wants ascending tags, but the optional entries were added behind the fixed ones.
  // AimEntries and WriteValues both take the comments in this sorted order, so it must not change
  // between them.
  std::ranges::sort(list.All(), {}, &TiffEntry::tag);
  return list;
}

// Lays out the values from `position` on, as WriteValues writes them.
void AimEntries(std::span<TiffEntry> entries, int64_t position, int bpp, size_t strips) {
  // Moves on by `size` even if no entry points there, because WriteValues writes the three depths
  // at any bit depth. When `points_there` is true the tag must be in the list, as the result of
  // the search is not checked.
  const auto place = [&](int tag, int64_t size, bool points_there = true) {
    if (points_there) {
      std::ranges::find(entries, tag, &TiffEntry::tag)->value = static_cast<uint32_t>(position);
    }
    position += size;
  };
  for (const TiffEntry& entry : entries) {
    if (entry.type == kTiffAscii) place(entry.tag, entry.count);
  }
  // Without comments, a page with 256 colours has its resolutions at `position` and 8 bytes on,
  // the depths at 16, the map at 22 and the strip offsets at 22 + 1,536 = 1,558.
  place(kTagXResolution, kRationalSize);
  place(kTagYResolution, kRationalSize);
  place(kTagBitsPerSample, kDepthsSize, bpp == 24);
  place(kTagColorMap, 3 * 2 * MapSize(bpp), MapSize(bpp) > 0);
  // A single strip has no tables, so this position, just behind the last value, is that of the
  // strip itself.
  place(kTagStripOffsets, 4 * strips);
  place(kTagStripByteCounts, 4 * strips, strips > 1);
}

void WriteValues(ByteWriter& out, std::span<const TiffEntry> entries, const BitmapHandle& description) {
  for (const TiffEntry& entry : entries) {
    if (entry.type != kTiffAscii) continue;
    WriteBytes(out, CommentText(std::ranges::find(kCommentTags, entry.tag) - kCommentTags.begin()));
  }
  for (const int dpi : {description.XResolution, description.YResolution}) {
    WriteLittle32(out, std::max(dpi, 0));
    WriteLittle32(out, 1);
  }
  for (int i = 0; i < 3; ++i) WriteLittle16(out, description.BitsPerPixel == 24 ? 8 : 5);
  // TIFF 6.0 gives full intensity as 65,535, so that a level x of 255 is x * 257.
  constexpr int kMapScale = 65535 / 255;
  // The map holds all the levels of one channel before those of the next, not colour by colour.
  for (const auto channel : kColorPlanes) {
    for (const RGBQUAD& color : ColorSpan(description.ColorTable, MapSize(description.BitsPerPixel))) {
      WriteLittle16(out, color.*channel * kMapScale);
    }
  }
}

// A single strip has its offset and its byte count in the directory itself.
int WriteStripTables(ByteWriter& out, const TiffPage& page) {
  if (const size_t strips = page.byte_counts.size(); strips > 1) {
    // The first strip follows both tables, of 4 bytes a strip each. With three strips of 100, 50
    // and 30 bytes and the tables at 1,000, the offsets are 1,024, 1,124 and 1,174.
    auto offset = static_cast<uint32_t>(Position(out) + 8 * strips);
    for (const uint32_t count : page.byte_counts) WriteLittle32(out, std::exchange(offset, offset + count));
  }
  for (const uint32_t count : page.byte_counts) WriteLittle32(out, count);
  return out.status;
}

// Writes all that comes before the first strip, and at position 0 the file's header too.
int WriteTiffIfd(ByteWriter& out, const BitmapHandle& description, TiffPage& page) {
  if (Position(out) == 0) {
    WriteText(out, "II");
    WriteLittle16(out, kTiffVersion);
    WriteLittle32(out, kTiffHeaderSize);
  }
  EntryList list = ListEntries(description, page);
  const size_t strips = page.byte_counts.size();
  WriteLittle16(out, static_cast<uint32_t>(list.size));
  // The count of entries is already written; the entries and the 4-byte link to the next page
  // still lie ahead of the values. With 14 entries in a new file that gives 10 + 14 * 12 + 4 =
  // 182.
  AimEntries(list.All(), Position(out) + kTiffEntrySize * list.size + 4, description.BitsPerPixel, strips);
  for (const TiffEntry& entry : list.All()) {
    WriteLittle16(out, entry.tag);
    WriteLittle16(out, entry.type);
    WriteLittle32(out, entry.count);
    if (entry.tag == kTagStripByteCounts) page.strip_tables = Position(out);
    // Written as 32 bits whatever the type: in little-endian order a lone 16-bit value lands in
    // the first two bytes, where TIFF expects it.
    WriteLittle32(out, entry.value);
  }
  WriteLittle32(out, 0);  // no next page
  WriteValues(out, list.All(), description);
  if (strips == 1) return out.status;
  page.strip_tables = Position(out);
  return WriteStripTables(out, page);
}

// ---- The strips ----

constexpr int kStripBytes = 8192;  // uncompressed, as TIFF 6.0 recommends

int RowsThatFit(const RowSource& source, int bytes) {
  return std::max(bytes / static_cast<int>(source.row.size()), 1);
}

int RowsPerStrip(const RowSource& source, int compression) {
  const int height = source.description.Height;
  // WriteLzwStrip fills in only the first byte count, so LZW depends on getting the whole image as
  // one strip here.
  if (compression != kTiffUncompressed) return compression == kTiffModifiedHuffman ? 1 : height;
  const int rows = RowsThatFit(source, kStripBytes);
  // An image that would fit in one strip gets a strip for each row instead. With rows of 100
  // bytes, 81 fit: 200 rows make 3 strips, but 50 rows make 50.
  return rows < height ? rows : 1;
}

// Cuts the image into strips, and gives them their uncompressed sizes. With `always_rest`, a strip for the
// rows left over follows the full ones even if it is empty.
int PlanStrips(TiffPage& page, const RowSource& source, int rows_per_strip, bool always_rest = false) {
  int rows_left = source.description.Height;
  page.rows_per_strip = rows_per_strip;
  // Counting one row more adds a strip only when the rows divide evenly: at 10 rows a strip, 100
  // rows give 11 strips, the last of 0 bytes, while 95 give 10 either way.
  TRY(page.byte_counts.Allocate(DivideRoundingUp(rows_left + always_rest, rows_per_strip)));
  for (uint32_t& count : page.byte_counts) {
    count = static_cast<uint32_t>(std::min(rows_left, page.rows_per_strip) * source.row.size());
    rows_left -= page.rows_per_strip;
  }
  return SUCCESS;
}

int WriteLzwStrip(ByteWriter& out, RowSource& source, TiffPage& page) {
  Record<TiffLzwEncoder> lzw;
  TRY(lzw.Allocate());
  const int64_t start = Position(out);
  TRY(EncodeRows(source, VIEW_TOP_DOWN, [&](std::span<uint8_t> row) { return EncodeLzw(*lzw, out, row); }));
  TRY(EndLzwEncode(*lzw, out));
  // Measured after EndLzwEncode, so that whatever it writes counts as part of the strip.
  page.byte_counts[0] = static_cast<uint32_t>(Position(out) - start);
  return SUCCESS;
}

int WriteFaxStrips(ByteWriter& out, RowSource& source, TiffPage& page) {
  const FaxParams params = {FaxCodingOf(page.compression, page.t4_options), source.description.Width};
  FaxEncoder fax;
  int y = 0;
  for (uint32_t& count : page.byte_counts) {
    const int64_t start = Position(out);
    // The encoder starts afresh for every strip, so none depends on the rows of the one before.
    TRY(StartFaxEncode(fax, params, OutputTo(out)));
    // Does not stop at the image's height, so the strips must divide it evenly. RowsPerStrip sees
    // to that with 1 row or all of them.
    for (const int end = y + page.rows_per_strip; y < end; ++y) {
      TRY(GetSaveRow(source, y));
      TRY(EncodeFaxRow(fax, source.row.data()));
    }
    TRY(EndFaxPage(fax));
    count = static_cast<uint32_t>(Position(out) - start);
  }
  return SUCCESS;
}

int WritePage(ByteWriter& out, RowSource& source, TiffPage& page) {
  TRY(WriteTiffIfd(out, source.description, page));
  // The planned sizes are already the real ones here, so the tables need no second pass.
  if (page.compression == kTiffUncompressed) return WritePlainRows(out, source, page.view);
  TRY(page.compression == kTiffLzw ? WriteLzwStrip(out, source, page) : WriteFaxStrips(out, source, page));
  // Only now are the sizes of the strips known.
  TRY(Seek(out, page.strip_tables));
  // The number of strips is unchanged, so the tables are replaced exactly in place. This leaves
  // `out` behind the tables, not at the end of the file.
  return WriteStripTables(out, page);
}

// ---- The file ----

// Goes to the end of the file. `link` becomes the place that is to point at the new page, unless the file is
// still empty.
int OpenToAppend(ByteWriter& out, const char* name, std::optional<int64_t>& link) {
  ByteReader in;
  TRY(OpenForAppend(out, in, name));
  if (in.size > 0) {
    TiffHeader header = {};
    const bool usable = ReadTiffHeader(in, header) == SUCCESS && !header.big_endian;
    if (usable) GoToTiffPage(in, header, INT32_MAX);
    // Comes before the check of the format, so that a failed read is reported as such and not as
    // an unknown format.
    TRY(out.file.failure);
    link = LinkPosition(header);
    // The new page and its link are written little-endian, so a big-endian file cannot be
    // extended. The 4 bytes of the link must also lie inside the file.
    if (!usable || *link + 4 > in.size) return ERR_UNKNOWN_FORMAT;
  }
  // An empty file leaves the position at 0, which makes WriteTiffIfd write the file's header.
  return Seek(out, in.size);
}

int CompressionOf(int format) {
  if (format == FMT_TIFF) return kTiffUncompressed;
  if (format == FMT_TIFF_LZW) return kTiffLzw;
  if (format == FMT_TIFF_CCITT) return kTiffModifiedHuffman;
  // Both G3 formats end up as T.4; SaveTiffFile tells them apart through `t4_options`.
  return format == FMT_TIFF_G4 ? kTiffT6 : kTiffT4;
}

int SaveByIndex(const char* name, BitmapHandle* bitmap, int bpp, int index, UINT flags) {
  // The order is what callers of the exported functions pass as `compression`, from 0 for
  // uncompressed to 5 for G4, so it must stay as it is.
  constexpr std::array kFormats = {FMT_TIFF,       FMT_TIFF_LZW,   FMT_TIFF_CCITT,
                                   FMT_TIFF_G3_2D, FMT_TIFF_G3_1D, FMT_TIFF_G4};
  if (index < 0 || index >= std::ssize(kFormats)) return ERR_INVALID_PARAMETER;
  return SaveFormatBitmap(kFormats[index], name, bitmap, bpp, flags);
}

}  // namespace

int SaveTiffFile(const SaveRequest& request) {
  TiffPage page = {.compression = CompressionOf(request.format),
                   .t4_options = request.format == FMT_TIFF_G3_2D ? kT4TwoDimensional : 0};
  const SaveTarget fax = {.depths = {1}, .zero_bits = ZeroBits::kLight};
  const SaveTarget other = {.depths = {1, 4, 8, 16, 24}, .order = TiffColorOrder(request.bpp)};
  RowSource source;
  TRY(BeginSaveRows(source, request, IsFaxCompression(page.compression) ? fax : other));
  // Fax rows were requested with 0 as the light bit, so they need no look at the colours.
  page.white_is_zero = IsFaxCompression(page.compression) || (request.bpp == 1 && !ZeroIsDarker(source));
  // Planned before the file is opened, so a failure up to here leaves an existing file untouched.
  TRY(PlanStrips(page, source, RowsPerStrip(source, page.compression)));

  ByteWriter out;
  std::optional<int64_t> link;
  TRY(WantsAppend(request) ? OpenToAppend(out, request.name, link) : Create(out, request.name));
  // Taken before WritePage moves the position, since the link must hold the start of the
  // directory.
  const int64_t directory = Position(out);
  TRY(WritePage(out, source, page));
  // Only a whole page is linked in, so a failure leaves the earlier ones as they were.
  if (link) {
    TRY(Seek(out, *link));
    WriteLittle32(out, static_cast<uint32_t>(directory));
  }
  return Finish(out);
}

int SaveTiffAsStored(const SaveRequest& request) {
  RowSource source;
  TRY(BeginSaveRows(source, request, {.depths = {8, 16, 24}, .order = TiffColorOrder(request.bpp)}));
  TiffPage page = {.compression = kTiffUncompressed, .view = source.description.ViewPerspective};
  // One byte less keeps every strip of several rows below 8,192 bytes: rows of 1,024 bytes go 7 to
  // a strip, not 8.
  const int rows = RowsThatFit(source, kStripBytes - 1);
  const bool fills_a_strip = rows <= source.description.Height;
  // With 7 rows to a strip, an image of 14 rows gets strips of 7, 7 and 0 rows, and one of 5 rows
  // gets five strips of one row.
  TRY(PlanStrips(page, source, fills_a_strip ? rows : 1, fills_a_strip));

  ByteWriter out;
  TRY(Create(out, request.name));
  TRY(WritePage(out, source, page));
  return Finish(out);
}

}  // namespace truv

using namespace truv;

int WINAPI TR_SaveTIFBitmap(const char* name, BitmapHandle* bitmap, int bpp, int compression) {
  return SaveByIndex(name, bitmap, bpp, compression, 0);
}

int WINAPI TR_SaveMultiTIFBitmap(const char* name, BitmapHandle* bitmap, int bpp, int compression) {
  return SaveByIndex(name, bitmap, bpp, compression, SVF_APPEND_PAGE);
}

int WINAPI TR_CompressBitmap1Bit(BitmapHandle* bitmap, const char* name, int format) {
  // Unlike the two functions above, this takes `format` as a format code and not as an index into
  // kFormats.
  return TR_SaveFile(name, bitmap, format, 1, 0, SVF_OPTIMIZED_PALETTE, nullptr, nullptr);
}
