// WFX fax files: pages back to back, each a header, a coded stream and a small preview.

#include <bit>

#include "formats/fax/stream.h"
#include "formats/format_table.h"
#include "kernel/bitmap.h"
#include "kernel/progress.h"

namespace truv {
namespace {

constexpr std::string_view kMagic = "\x0B\x23\x64";
constexpr int kHeaderSize = 128;

// Where the fields of a page header lie.
constexpr int kDataOffsetAt = 89;
constexpr int kPreviewOffsetAt = 97;
constexpr int kPageCountAt = 101;
constexpr int kExtraSizeAt = 105;
constexpr int kPreviewSizeAt = 113;
constexpr int kDataSizeAt = 116;
constexpr int kLastMarkAt = 122;

constexpr Resolution kFineFax = {204, 196};
constexpr int kPageWidth = 1728;
constexpr int kPageHeightUnit = 128;

constexpr int kBlockSize = 16;  // a preview pixel stands for a square of this side
// Both limits fit the one-byte fields of the header. Rows have an even number of bytes, hence 254.
constexpr int kMaxPreviewRowBytes = 254;
constexpr int kMaxPreviewRows = 255;

// ---- Parsing ----

struct WfxPage {
  LoadInfoRecord info = {};
  int number = 0;
  int64_t start = 0;
  // The next page starts here, so a default WfxPage makes ReadNextPage read the first page, at
  // offset 0.
  int64_t end = 0;
};

// Leaves `page` as it is if no other follows it.
bool ReadNextPage(ByteReader& in, WfxPage& page) {
  const int64_t start = page.end;
  Seek(in, start);
  if (Remaining(in) < kHeaderSize || !ReadMagic(in, kMagic)) return false;
  const int width = ReadLittle16(in), height = ReadLittle16(in);
  const int format = ReadByte(in) ? FMT_WFX_G4 : FMT_WFX_G3;
  Seek(in, start + kDataOffsetAt);
  const int data_offset = static_cast<int>(ReadLittle32(in));
  Seek(in, start + kExtraSizeAt);
  // Sums the extra data, the preview and the coded data in 64 bits, as the 32-bit fields together
  // could overflow an int.
  int64_t size = ReadLittle32(in);
  Seek(in, start + kPreviewSizeAt);
  // Only the product matters, so the two bytes may be read in either order.
  size += ReadByte(in) * ReadByte(in);
  Seek(in, start + kDataSizeAt);
  size += ReadLittle32(in);
  // The new value is complete before it is assigned, so page.number is still that of the page
  // before.
  page = {{format, width, height, 1, kFineFax.x, kFineFax.y, data_offset, LIF_TOP_DOWN | LIF_LSB_FIRST},
          page.number + 1,
          start,
          start + kHeaderSize + size};
  return true;
}

// Finds the page of that number, or the last one.
int ReadWfxInfo(ByteReader& in, int wanted, WfxPage& page) {
  while (ReadNextPage(in, page) && page.number < wanted) continue;
  // One page is read before its number is compared, so a wanted number of 0 or 1 both give the
  // first page. A number past the end leaves the last page found.
  Rewind(in);
  return page.number > 0 ? SUCCESS : ERR_UNKNOWN_FORMAT;
}

// ---- The preview ----

struct Preview {
  int row_bytes = 0;  // as stored, which may leave out the right and the bottom
  int rows = 0;
  int rows_seen = 0;   // of the page
  Buffer<int> counts;  // of the black pixels in each block
  Buffer<int> errors;  // one more at each end
  Buffer<> image;      // 1 is white
};

int StartPreview(Preview& preview, int width, int height) {
  // Only whole blocks count. A width of 1728 gives 108 columns.
  const int columns = width / kBlockSize;
  // Clearing the low bit makes the row even: 13 bytes become 12, and the columns beyond them are
  // not stored.
  preview.row_bytes = std::min<int>(PackedRowBytes(columns, 1) & ~1, kMaxPreviewRowBytes);
  preview.rows = std::min(height / kBlockSize, kMaxPreviewRows);
  TRY(preview.counts.Allocate(columns));
  TRY(preview.errors.Allocate(columns + 2));
  // The extra byte keeps the buffer from being empty. A width of 16 gives one column, whose single
  // byte is rounded down to 0.
  TRY(preview.image.Allocate(preview.row_bytes * preview.rows + 1));
  std::ranges::fill(preview.image, 0xFF);
  return SUCCESS;
}

// Floyd-Steinberg with a low threshold, so that thin lines show.
void DiffusePreviewRow(Preview& preview, uint8_t* row) {
  constexpr int kSolid = kBlockSize * kBlockSize, kThreshold = 16;
  // Entry x holds the error owed to block x, in sixteenths. One array serves two rows: entries
  // already passed collect for the next row, while those ahead still hold what the row above left.
  int* below = &preview.errors[1];
  int carry = std::exchange(below[0], 0) / 16;
  for (int x = 0; x < std::ssize(preview.counts); ++x) {
    // Taking the count also resets it for the next 16 page rows. The clamp keeps the sum within
    // what a block can hold.
    int error = std::clamp(std::exchange(preview.counts[x], 0) + carry, 0, kSolid);
    if (error >= kThreshold) {
      error -= kSolid;
      // Columns that are not stored still pass their error on, but must not write past the row.
      if (x / 8 < preview.row_bytes) row[x / 8] &= ~(0x80 >> x % 8);
    }
    below[x - 1] += 3 * error;
    below[x] += 5 * error;
    // The old entry is the share from the row above, and the new one starts the next row's sum
    // with a weight of 1. If a block of 20 black pixels turns black, its error is 20 - 256 = -236,
    // and with nothing from above the carry is -1652 / 16 = -103.
    carry = (7 * error + std::exchange(below[x + 1], error)) / 16;
  }
}

void MakeWfxPreview(Preview& preview, const uint8_t* row) {
  for (int& count : preview.counts) {
    // Two bytes are the 16 pixels of one block, and black pixels are 1 bits. SaveWfxFile cuts the
    // width to whole blocks, so this stays within the coded pixels.
    count += std::popcount<unsigned>(row[0] << 8 | row[1]);
    row += 2;
  }
  const int y = preview.rows_seen++ / kBlockSize;
  // The 16th row completes the first preview row, with y still 0. At a height of 40, rows 32 to 39
  // are counted but never drawn.
  if (preview.rows_seen % kBlockSize == 0 && y < preview.rows) {
    DiffusePreviewRow(preview, &preview.image[y * preview.row_bytes]);
  }
}

// ---- Writing ----

// Finds the last page of the file. A file of another kind is started anew.
int OpenForPage(ByteWriter& out, ByteReader& existing, const char* name, WfxPage& last) {
  TRY(OpenForAppend(out, existing, name));
  const int found = ReadWfxInfo(existing, INT32_MAX, last);
  // A last page that claims to reach beyond the file leaves no sound place to append.
  if (out.file.failure != SUCCESS || last.end > existing.size) return ERR_READ;
  if (found != SUCCESS && existing.size > 0) return Create(out, name);
  // The new page's number must fit the header's 16 bits. An empty file gets here with number 0 and
  // end 0, so its first page goes to the start.
  return last.number < UINT16_MAX ? SUCCESS : ERR_WRITE;
}

int WritePageHeader(ByteWriter& out, const WfxPage& page, const Preview& preview, int64_t data_size) {
  // Fills the gap up to a field with zeros, so fields must be written in ascending order of
  // offset. The extra size is among those zeros.
  const auto move_to = [&](int offset) { WriteZeros(out, page.start + offset - Position(out)); };
  TRY(Seek(out, page.start));
  WriteText(out, kMagic);
  WriteLittle16(out, page.info.Width);
  WriteLittle16(out, page.info.Height);
  WriteByte(out, page.info.Format == FMT_WFX_G4);
  move_to(kDataOffsetAt);
  WriteLittle32(out, static_cast<uint32_t>(page.start + kHeaderSize));
  move_to(kPreviewOffsetAt);
  WriteLittle32(out, static_cast<uint32_t>(page.start + kHeaderSize + data_size));
  // This is the page count field. The new page is the last, so its number is the count;
  // RaisePageCounts updates the pages before it.
  WriteLittle16(out, page.number);
  move_to(kPreviewSizeAt);
  WriteByte(out, preview.row_bytes);
  WriteByte(out, preview.rows);
  WriteByte(out, 1);
  WriteLittle32(out, static_cast<uint32_t>(data_size));
  move_to(kLastMarkAt);
  WriteByte(out, 1);
  return Flush(out);
}

// The header comes last, so that a reader never finds half a page.
int WritePage(ByteWriter& out, RowSource& source, const WfxPage& page, Preview& preview) {
  FaxParams params = FaxParamsOf(source);
  // The source may be up to 15 pixels wider than the page, so the encoder has to be given the cut
  // width.
  params.width = page.info.Width;
  params.lsb_first = true;
  TRY(Seek(out, page.start));
  // Reserves the header without its magic, so ReadNextPage stops here if the save fails before the
  // end.
  WriteZeros(out, kHeaderSize);
  TRY(WriteFaxStream(source, params, OutputTo(out),
                     [&](const uint8_t* row) { MakeWfxPreview(preview, row); }));
  const int64_t data_size = Position(out) - (page.start + kHeaderSize);
  WriteBytes(out, std::span(preview.image).first(preview.row_bytes * preview.rows));
  return WritePageHeader(out, page, preview, data_size);
}

int RaisePageCounts(ByteWriter& out, ByteReader& existing, int count) {
  // The new page already has the right count, so the walk stops before it. For a new file count is
  // 1, and `existing`, which may never have been opened, is not read.
  for (WfxPage page; page.number < count - 1;) {
    if (!ReadNextPage(existing, page)) return ERR_READ;
    Seek(out, page.start + kPageCountAt);
    WriteLittle16(out, count);
    TRY(Flush(out));
  }
  return SUCCESS;
}

// ---- Fitting a picture to the page ----

int ScaleForFax(BitmapHandle& image) {
  // Converts a length to the fax resolution: 600 pixels at 100 dots per inch become 600 * 204 /
  // 100 = 1224 across. A missing resolution counts as the default.
  const auto scale = [](int64_t size, int to, int from) {
    return size * to / (from > 0 ? from : kDefaultResolution);
  };
  int64_t width = scale(image.Width, kFineFax.x, image.XResolution);
  int64_t height = scale(image.Height, kFineFax.y, image.YResolution);
  // The exchange sets the new width and divides by the old one, which keeps the proportions: 3456
  // by 2000 becomes 1728 by 1000.
  if (width > kPageWidth) height = height * kPageWidth / std::exchange(width, kPageWidth);
  if (!ImageFits(kPageWidth, RoundUp(height, kPageHeightUnit), 1)) return ERR_BAD_SIZE;
  TRY(TR_SizeBitmap(&image, static_cast<int>(width), static_cast<int>(height)));
  if (image.BitsPerPixel == 1) return SUCCESS;
  return TR_ColorResBitmap(&image, &image, 1, CRF_FIXED_PALETTE | DITHER_FLOYD_STEINBERG << CRF_DITHER_SHIFT,
                           nullptr, 0, nullptr, nullptr);
}

int PlaceOnPage(BitmapHandle& image, BitmapHandle& page) {
  const Palette colors = BitmapColors(image);
  // Rounds up to a multiple of 128, so 1568 rows get a page of 1664.
  const int height = static_cast<int>(RoundUp(image.Height, kPageHeightUnit));
  TRY(TR_CreateBitmap(&page, STORAGE_AUTO, kPageWidth, height, 1, image.Order, colors.data(),
                      image.ViewPerspective));
  page.XResolution = kFineFax.x;
  page.YResolution = kFineFax.y;
  TRY(TR_FillBitmap(&page, RGB(255, 255, 255)));
  // Centers the picture across and puts it at the top. A width of 1224 leaves (1728 - 1224) / 2 =
  // 252 pixels at the left. Bottom-up rows count from the bottom, so there the blank rows come
  // first.
  return TR_CombineBitmap(&page, (kPageWidth - image.Width) / 2, IsBottomUp(page) ? height - image.Height : 0,
                          image.Width, image.Height, &image, 0, 0, CB_DST_1);
}

}  // namespace

int GetWfxFileInfo(ByteReader& in, FileInfoRecord& info) {
  WfxPage page;
  TRY(ReadWfxInfo(in, g_file_options.PageNumber, page));
  DescribeFaxPage(page.info, info);
  // Reports the page that was found, which is the last one if the option asks for more.
  info.PageNumber = page.number;
  return SUCCESS;
}

int ReadWfxFile(ByteReader& in, RowSink& sink) {
  WfxPage page;
  TRY(ReadWfxInfo(in, g_file_options.PageNumber, page));
  Seek(in, page.info.DataOffset);
  return ReadFaxStream(InputFrom(in), page.info, sink);
}

int SaveWfxFile(const SaveRequest& request) {
  RowSource source;
  // Width and height are stored in 16 bits each.
  TRY(BeginFaxRows(source, request, UINT16_MAX));
  // Cuts the width to whole preview blocks, so 1000 becomes 992 and anything under 16 becomes 0.
  const LoadInfoRecord info = {request.format, source.description.Width / kBlockSize * kBlockSize,
                               source.description.Height};
  if (info.Width == 0) return ERR_BAD_SIZE;
  Preview preview;
  TRY(StartPreview(preview, info.Width, info.Height));

  ByteWriter out;
  ByteReader existing;
  WfxPage last;
  TRY(WantsAppend(request) ? OpenForPage(out, existing, request.name, last) : Create(out, request.name));
  TRY(WritePage(out, source, {info, last.number + 1, last.end}, preview));
  // Runs only after the new page is complete, so a failed write leaves the older pages' counts as
  // they were.
  TRY(RaisePageCounts(out, existing, last.number + 1));
  return Finish(out);
}

}  // namespace truv

using namespace truv;

int WINAPI TR_NormalizeWFXBitmap(BitmapHandle* source, BitmapHandle* target) {
  if (!IsAllocated(source)) return ERR_NOT_ALLOCATED;
  // Turns off the application's status callback for the steps below. It comes back on every
  // return.
  const ScopedValue<StatusCallback> silence(g_status_callback, nullptr);
  ScratchBitmap image, page;
  // All work is done on a copy, so a failing step leaves the source as it was.
  TRY(TR_CopyBitmap(&image.bitmap, source));
  TRY(ScaleForFax(image.bitmap));
  TRY(PlaceOnPage(image.bitmap, page.bitmap));
  if (target && target != source) {
    *target = page.Release();
  } else {
    ReplaceBitmap(*source, page);
  }
  return SUCCESS;
}
