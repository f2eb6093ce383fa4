// Reading a TIFF page: its colours, its strips, and the rows in them.

#include "formats/fax/decoder.h"
#include "formats/format_table.h"
#include "formats/packbits.h"
#include "formats/planes.h"
#include "formats/tiff/directory.h"
#include "formats/tiff/lzw.h"
#include "kernel/color_space.h"

namespace truv {
namespace {

constexpr int kMaxPlanes = 4;

struct Strip {
  uint32_t offset;
  uint32_t size;  // 0 where it is not stated
};

struct Page : TiffInfo {
  TiffHeader header;
  Buffer<Strip> strips;  // plane after plane
};

// ---- Parsing and checking ----

bool HasKnownCompression(const TiffInfo& info) {
  return (info.compression >= kTiffUncompressed && info.compression <= kTiffLzw) ||
         info.compression == kTiffPackBits;
}

bool HasKnownPixels(const TiffInfo& info) {
  const bool rgb = info.photometric == kTiffRgb, cmyk = info.photometric == kTiffCmyk;
  if (info.photometric > kTiffPalette && !cmyk) return false;
  if (IsIndexedDepth(info.bpp)) return info.samples == 1;
  if (info.bpp == 12) return info.samples == 1 && info.compression == kTiffUncompressed;
  // 5-5-5 colour is stated as three samples of 5 bits, or as one of 16, which is how this library writes it.
  if (info.bpp == 16) return rgb && (info.samples == 1 || (info.samples == 3 && info.sample_bits == 5));
  if (info.bpp != 24 && info.bpp != 32) return false;
  if (info.samples == 1) return rgb;
  return info.sample_bits == 8 && info.bpp == int64_t{8} * info.samples && (!cmyk || info.bpp == 32);
}

bool HasKnownLayout(const TiffInfo& info) {
  if (info.tiled || info.strip_offsets.count == 0) return false;
  return !info.planar || (info.compression == kTiffUncompressed && info.bpp == int64_t{8} * info.samples &&
                          info.strip_offsets.count >= static_cast<uint32_t>(info.samples));
}

// FillOrder 2 puts the first pixel into the low bit of each byte; fax strips are read so for any value but 1.
bool IsLowBitFirst(const TiffInfo& info) {
  return info.fill_order == 2 || (IsFaxCompression(info.compression) && info.fill_order != 1);
}

int ReadStripTables(ByteReader& in, Page& page) {
  const uint32_t count = page.strip_offsets.count;
  if (count > in.size / 2) return ERR_UNKNOWN_FORMAT;
  TRY(page.strips.Allocate(count));
  for (uint32_t i = 0; i < count; ++i) {
    page.strips[i].offset = ReadTiffValue(in, page.header, page.strip_offsets, i);
  }
  for (uint32_t i = 0; i < std::min(count, page.strip_byte_counts.count); ++i) {
    page.strips[i].size = ReadTiffValue(in, page.header, page.strip_byte_counts, i);
  }
  return in.status == SUCCESS && page.strips[0].offset != 0 ? SUCCESS : ERR_UNKNOWN_FORMAT;
}

int ReadColorMap(ByteReader& in, const Page& page, ImageDescription& image) {
  const uint32_t stride = page.color_map.count / 3;
  image.color_count = static_cast<int>(std::min<uint32_t>(stride, ColorCount(image.bpp)));
  uint32_t first = 0;
  for (const auto channel : kColorPlanes) {
    for (int i = 0; i < image.color_count; ++i) {
      image.colors[i].*channel =
          static_cast<BYTE>(ReadTiffValue(in, page.header, page.color_map, first + i) >> 8);
    }
    first += stride;
  }
  return in.status;
}

// Each of 16 greys is the middle of the 16 levels that it stands for.
void SetGrays(ImageDescription& image, bool white_is_zero) {
  image.color_count = ColorCount(image.bpp);
  for (int i = 0; i < image.color_count; ++i) {
    const int rising = image.bpp == 1 ? 255 * i : image.bpp == 4 ? 16 * i + 8 : i;
    const int level = white_is_zero ? 255 - rising : rising;
    image.colors[i] = ToQuad(MakeRgb(level, level, level));
  }
}

int DescribePage(ByteReader& in, const Page& page, RowSink& sink) {
  ImageDescription image = {.format = FMT_TIFF,
                            .width = page.width,
                            .height = page.height,
                            .bpp = page.bpp == 12 ? 8 : page.bpp,
                            .view = page.view,
                            .order = TiffColorOrder(page.bpp),
                            .resolution = page.resolution};
  if (IsIndexedDepth(page.bpp) && page.color_map.count >= 3) {
    TRY(ReadColorMap(in, page, image));
  } else if (IsIndexedDepth(image.bpp) && (image.bpp > 1 || page.photometric <= kBlackIsZero)) {
    SetGrays(image, page.photometric == kWhiteIsZero);
  }
  return BeginRows(sink, image);
}

// ---- Walking through the strips ----

// Reads the strips of one plane.
struct StripReader {
  ByteReader in;
  std::span<const Strip> strips;  // those still to come
  bool single;                    // there is only one
  int rows_per_strip;             // 0 where only their sizes tell where they end
  int64_t longest_row;            // in coded bytes
  int rows_left;                  // in the current strip
  int64_t end;                    // of the current strip
};

int OpenStrips(StripReader& reader, const ByteReader& in, const Page& page, int plane = 0) {
  const size_t count = page.strips.size() / (page.planar ? page.samples : 1);
  const bool too_few = int64_t{page.rows_per_strip} * static_cast<int64_t>(count) < page.height;
  const bool by_size =
      too_few && (page.compression == kTiffUncompressed || page.compression == kTiffPackBits);
  reader.strips = std::span(page.strips).subspan(plane * count, count);
  reader.single = count == 1;
  reader.rows_per_strip = reader.single || by_size ? 0 : std::min(page.rows_per_strip, page.height);
  // More than any coding needs, fill included. It keeps strips that share their bytes from costing much time.
  reader.longest_row = 8 * PackedRowBytes(page.width, page.bpp) + 1024;
  reader.in.bits_reversed = IsLowBitFirst(page);
  return OpenSection(reader.in, in, 0, in.size);
}

// Counts a row, first moving on to the next strip if it lies there. Returns whether it did that. Once the
// strips have run out, nothing more can be read.
bool StartRow(StripReader& reader) {
  if (reader.rows_left-- > 0) return false;
  const Strip strip = reader.strips.empty() ? Strip{} : reader.strips.front();
  reader.strips = reader.strips.subspan(!reader.strips.empty());
  Seek(reader.in, strip.offset != 0 ? strip.offset : reader.in.size);

  // Many writers get the size of a single strip wrong, and it is not needed.
  const int64_t size = reader.single || strip.size == 0 ? kMaxBytes : strip.size;
  const int rows = reader.rows_per_strip > 0 ? reader.rows_per_strip : INT32_MAX;
  reader.end = Position(reader.in) + (size / reader.longest_row < rows ? size : rows * reader.longest_row);
  reader.rows_left = rows - 1;
  return true;
}

int64_t BytesLeft(const StripReader& reader) {
  return std::max<int64_t>(reader.end - Position(reader.in), 0);
}

// StartRow where every row ends on a byte, so that a strip is also over when its bytes are used up.
ByteReader& StartByteRow(StripReader& reader) {
  if (BytesLeft(reader) == 0) reader.rows_left = 0;
  StartRow(reader);
  return reader.in;
}

// ---- Finishing a row ----

template <size_t Samples>
void UndoPredictor(std::span<uint8_t> row) {
  uint8_t sums[Samples] = {};
  for (size_t i = 0; i + Samples <= row.size(); i += Samples) {
    for (size_t k = 0; k < Samples; ++k) row[i + k] = sums[k] += row[i + k];
  }
}

// Adds up the three 5-bit fields; with green apart from its neighbours, no carry can reach the next.
void UndoPredictor16(std::span<uint8_t> row) {
  constexpr uint32_t kGreen = 0x03E0, kRedAndBlue = 0x7C1F;
  for (size_t x = 1; x < row.size() / 2; ++x) {
    const uint32_t left = GetValue<16>(row.data(), x - 1), step = GetValue<16>(row.data(), x);
    const auto sum = [&](uint32_t fields) { return ((left & fields) + (step & fields)) & fields; };
    PutValue<16>(row.data(), x, sum(kGreen) | sum(kRedAndBlue));
  }
}

void UndoPredictor(std::span<uint8_t> row, int bpp) {
  if (bpp == 8) UndoPredictor<1>(row);
  if (bpp == 16) UndoPredictor16(row);
  if (bpp == 24) UndoPredictor<3>(row);
  if (bpp == 32) UndoPredictor<4>(row);
}

void CmykToRgbRow(std::span<uint8_t> row) {
  for (size_t i = 0; i + 4 <= row.size(); i += 4) {
    PutValue<32>(&row[i], 0,
                 PackColor<32, ORDER_RGB>(ToRgb(Cmyk{row[i], row[i + 1], row[i + 2], row[i + 3]})));
  }
}

// DecodeRows, with inks turned into colours.
template <class Decode>
int DecodeColorRows(const Page& page, RowSink& sink, Decode decode) {
  return DecodeRows(sink, [&](std::span<uint8_t> row) {
    const size_t filled = decode(row);
    if (page.photometric == kTiffCmyk && page.bpp == 32) CmykToRgbRow(row.first(filled));
    return filled;
  });
}

// ---- The rows of each compression ----

size_t ReadTwelveBitRow(ByteReader& in, bool big_endian, std::span<uint8_t> row) {
  const std::span present = row.first(static_cast<size_t>(std::min<int64_t>(row.size(), Remaining(in) / 2)));
  for (uint8_t& level : present) level = ClampToByte((big_endian ? ReadBig16(in) : ReadLittle16(in)) >> 4);
  return present.size();
}

int ReadUncompressedRows(StripReader& reader, const Page& page, RowSink& sink) {
  return DecodeColorRows(page, sink, [&](std::span<uint8_t> row) {
    ByteReader& in = StartByteRow(reader);
    return page.bpp == 12 ? ReadTwelveBitRow(in, page.header.big_endian, row) : ReadUpTo(in, row);
  });
}

int ReadPlanarRows(const ByteReader& in, const Page& page, RowSink& sink) {
  const size_t width = page.width;
  StripReader readers[kMaxPlanes] = {};
  for (int plane = 0; plane < page.samples; ++plane) TRY(OpenStrips(readers[plane], in, page, plane));
  Buffer<> planes;
  TRY(planes.Allocate(sink.row.size()));
  return DecodeColorRows(page, sink, [&](std::span<uint8_t> row) {
    size_t whole_pixels = width;
    for (int plane = 0; plane < page.samples; ++plane) {
      const std::span samples(&planes[plane * width], width);
      whole_pixels = std::min(whole_pixels, ReadUpTo(StartByteRow(readers[plane]), samples));
    }
    (page.samples == 3 ? InterleavePlanes<3> : InterleavePlanes<4>)(planes.data(), width, row.data(), width);
    return whole_pixels * page.samples;
  });
}

int ReadPackBitsRows(StripReader& reader, const Page& page, RowSink& sink) {
  return DecodeColorRows(page, sink, [&](std::span<uint8_t> row) {
    ByteReader& in = StartByteRow(reader);
    return UnpackBits(in, row, Header128::kSkipped, Position(in) + reader.longest_row).filled;
  });
}

// The strip that StartRow has just moved to, whose rows take `spelled` bytes.
LzwStrip CurrentLzwStrip(const StripReader& reader, int64_t spelled) { return {BytesLeft(reader), spelled}; }

int ReadLzwRows(StripReader& reader, const Page& page, RowSink& sink) {
  Record<TiffLzwDecoder> lzw;
  TRY(lzw.Allocate());
  TRY(PrepareLzwDecoder(*lzw, sink.row.size()));
  return DecodeColorRows(page, sink, [&](std::span<uint8_t> row) {
    if (StartRow(reader)) {
      const int rows = std::min(reader.rows_left + 1, page.height - sink.rows_taken);
      StartLzwDecode(*lzw, reader.in, CurrentLzwStrip(reader, int64_t{rows} * row.size()));
    }
    const size_t filled = DecodeLzw(*lzw, reader.in, row);
    if (page.differenced) UndoPredictor(row.first(filled), page.bpp);
    return filled;
  });
}

size_t ReadStripBytes(void* source, std::span<uint8_t> bytes) {
  StripReader& reader = *static_cast<StripReader*>(source);
  return ReadUpTo(reader.in,
                  bytes.first(static_cast<size_t>(std::min<int64_t>(bytes.size(), BytesLeft(reader)))));
}

int StartFaxRow(FaxDecoder& fax, StripReader& reader, const Page& page) {
  if (!StartRow(reader)) return SUCCESS;
  return StartFaxDecode(fax, {FaxCodingOf(page.compression, page.t4_options), page.width},
                        {ReadStripBytes, &reader});
}

int ReadFaxRows(StripReader& reader, const Page& page, RowSink& sink) {
  FaxDecoder fax;
  for (int y = 0; y < page.height; ++y) {
    TRY(StartFaxRow(fax, reader, page));
    TRY(DecodeFaxRow(fax, sink.row.data(), y == page.height - 1));
    TRY(DeliverRow(sink));
  }
  return SUCCESS;
}

// Without EOLs there is no telling where damage began, so a damaged strip is white as a whole. A single strip
// is taken row by row.
int ReadModifiedHuffmanRows(StripReader& reader, const Page& page, RowSink& sink) {
  const size_t row_bytes = sink.row.size();
  const int band_rows = std::max(reader.rows_per_strip, 1);
  Buffer<> band;
  TRY(band.Allocate(int64_t{band_rows} * row_bytes));
  FaxDecoder fax;
  while (const int rows = std::min(band_rows, page.height - sink.rows_taken)) {
    TRY(StartFaxRow(fax, reader, page));
    reader.rows_left -= rows - 1;
    int result = SUCCESS, whole = 0;
    for (; whole < rows; ++whole) {
      result = DecodeFaxRow(fax, &band[whole * row_bytes], sink.rows_taken + whole == page.height - 1);
      if (result != SUCCESS) break;
    }
    const bool cut_off = result == ERR_FAX_NO_DATA && reader.end > reader.in.size;
    if (result != SUCCESS && !cut_off) std::ranges::fill(band, page.photometric == kBlackIsZero ? 0xFF : 0);
    for (int y = 0; y < (cut_off ? whole : rows); ++y) {
      std::copy_n(&band[y * row_bytes], row_bytes, sink.row.begin());
      TRY(DeliverRow(sink));
    }
    if (cut_off) return result;
  }
  return SUCCESS;
}

// Where the first part of the file that the page knows begins after `offset`: its directory, the next one,
// the values of an entry, or with `banded` another strip. kNoPart where none begins there within the file.
constexpr int64_t kNoPart = INT64_MAX;

int64_t NextPartAfter(ByteReader& in, const Page& page, int64_t offset, bool banded) {
  int64_t next = kNoPart;
  const auto note = [&](int64_t start) {
    if (start > offset && start < in.size) next = std::min(next, start);
  };
  note(page.header.directory);
  if (LinkPosition(page.header) + 4 <= in.size) {  // a read past the end would stay in `in.status`
    Seek(in, LinkPosition(page.header));
    note(ReadTiffLong(in, page.header));
  }
  for (int i = 0; i < page.header.entry_count; ++i) note(ReadTiffEntry(in, page.header, i).position);
  if (banded) {
    for (const Strip& strip : page.strips) note(strip.offset);
  }
  return next;
}

// Only the length of the first strip tells pixels of two bytes each, which are read, from packed ones: 12-bit
// grey, or 5-5-5 colour in 15 bits. It is told by the strip's own bytes alone, those that reach no other part
// of the file: their number, or the byte count of an uncompressed strip where that is less, and for LZW what
// the codes in them spell up to their end code. The end of the file tells nothing, for it may have cut the
// strip short.
int RefusePackedSamples(ByteReader& in, const Page& page) {
  if (page.bpp != 12 && !(page.bpp == 16 && page.samples == 3)) return SUCCESS;
  const bool banded = page.strips.size() > 1 && page.rows_per_strip > 0;
  const int64_t unpacked =
      2 * int64_t{page.width} * (banded ? std::min(page.rows_per_strip, page.height) : page.height);
  const Strip& first = page.strips[0];
  const int64_t next_part = NextPartAfter(in, page, first.offset, banded);
  const int64_t own = next_part == kNoPart ? kNoPart : next_part - first.offset;
  int64_t length = unpacked;  // where it cannot be told
  if (page.compression == kTiffUncompressed) length = std::min(first.size != 0 ? first.size : kNoPart, own);
  if (page.compression == kTiffLzw) {
    StripReader reader = {};
    TRY(OpenStrips(reader, in, page));
    StartRow(reader);
    Record<TiffLzwDecoder> lzw;
    TRY(lzw.Allocate());
    TRY(PrepareLzwDecoder(*lzw, 0));
    // A single strip is read on past its byte count, but not into another part.
    LzwStrip strip = CurrentLzwStrip(reader, unpacked);
    const bool whole = own <= strip.size;
    strip.size = std::min(strip.size, own);
    length = CountLzwBytes(*lzw, reader.in, strip, whole);
  }
  return length < unpacked ? ERR_UNKNOWN_FORMAT : SUCCESS;
}

int ReadRows(const ByteReader& in, const Page& page, RowSink& sink) {
  if (page.planar) return ReadPlanarRows(in, page, sink);
  StripReader reader = {};
  TRY(OpenStrips(reader, in, page));
  if (page.compression == kTiffUncompressed) return ReadUncompressedRows(reader, page, sink);
  if (page.compression == kTiffPackBits) return ReadPackBitsRows(reader, page, sink);
  if (page.compression == kTiffLzw) return ReadLzwRows(reader, page, sink);
  if (page.compression == kTiffModifiedHuffman) return ReadModifiedHuffmanRows(reader, page, sink);
  return ReadFaxRows(reader, page, sink);
}

}  // namespace

int ReadTiffFile(ByteReader& in, RowSink& sink) {
  Page page;
  TRY(ReadTiffHeader(in, page.header));
  GoToTiffPage(in, page.header, g_file_options.PageNumber);
  TRY(ReadTiffIfd(in, page.header, page));
  if (!HasKnownCompression(page)) {
    DescribePage(in, page, sink);  // the caller still learns what the image is, where that can be told
    return ERR_UNSUPPORTED_COMPRESSION;
  }
  if (!HasKnownPixels(page) || !HasKnownLayout(page)) return ERR_UNKNOWN_FORMAT;
  TRY(ReadStripTables(in, page));
  TRY(RefusePackedSamples(in, page));
  TRY(DescribePage(in, page, sink));
  return ReadRows(in, page, sink);
}

}  // namespace truv

using namespace truv;

int WINAPI TR_LoadTIFFile(const char* name, BitmapHandle* bitmap, LoadRowCallback callback, int bpp,
                          void* user) {
  return LoadFormatFile(ReadTiffFile, name, bitmap, callback, bpp, user);
}

int WINAPI TR_LoadTIFBitmap(const char* name, BitmapHandle* bitmap) {
  return LoadFormatBitmap(ReadTiffFile, name, bitmap, ORDER_BGR);
}
