/*
 * Moves rows and pixels between a bitmap's storage and its users, whether the pixels lie in memory
 * or on disk. A BitmapRows guard hands out memory rows in place and disk rows through a one-row
 * buffer, which the fetches fill and StoreRow writes back; its status keeps the first failure and
 * stops later transfers. The exported row functions check their position in Locate, and the pixel
 * functions build on them, handling just the bytes that hold one pixel.
 */
#include "kernel/rows.h"

#include "kernel/palette.h"

namespace truv {
namespace {

bool OnDisk(const BitmapHandle& bitmap) { return bitmap.Flags & BMF_DISK; }

uint32_t RowOffset(const BitmapHandle& bitmap, int y) { return y * bitmap.BytesPerLine; }

// Turns the count that the storage moved into a result.
int Moved(int count, uint32_t wanted, int short_result) {
  // The sign is tested first, since a negative error code cast to unsigned would end up replaced
  // by short_result.
  return count < 0 ? count : static_cast<uint32_t>(count) == wanted ? SUCCESS : short_result;
}

uint8_t* FetchBytes(BitmapRows& rows, int y, uint32_t first, uint32_t end) {
  const BitmapHandle& bitmap = rows.bitmap;
  if (!OnDisk(bitmap)) return bitmap.Data + RowOffset(bitmap, y);
  // After a failure the read is skipped and the old buffer contents are returned, so callers must
  // test status before they rely on the row.
  if (rows.status == SUCCESS) {
    const int count = ReadStorage(bitmap, RowOffset(bitmap, y) + first, &rows.disk_row[first], end - first);
    rows.status = Moved(count, end - first, ERR_READ);
  }
  return rows.disk_row.data();
}

// Returns where a transfer that the caller asks for starts, or an error.
int Locate(BitmapHandle* bitmap, const void* buffer, int row, int column, uint32_t count) {
  if (!bitmap || !(bitmap->Flags & (BMF_MEMORY | BMF_DISK))) return ERR_NO_MEMORY;
  if (!buffer || !(bitmap->Flags & (BMF_ACCESSED | BMF_DISK))) return ERR_INVALID_PARAMETER;
  if (row < 0 || row >= bitmap->Height || column < 0 || column >= bitmap->Width) return ERR_INVALID_PARAMETER;

  bitmap->CachedRow = row;
  bitmap->CachedRowOffset = RowOffset(*bitmap, row);
  // Column 5 at 4 bits starts at bit 20, so the transfer begins at byte 2, shared with column 4.
  // The count may run on into later rows, up to the bitmap's size.
  const int64_t offset = bitmap->CachedRowOffset + int64_t{column} * bitmap->BitsPerPixel / 8;
  return offset + count <= bitmap->Size ? static_cast<int>(offset) : ERR_INVALID_PARAMETER;
}

// The bytes that hold one pixel; at 1 and 4 bits its neighbours share them.
struct PixelUnit {
  uint8_t bytes[4];
  uint32_t size;
  int x;  // the pixel's place in the unit
};

int GetBitmapPixelData(BitmapHandle& bitmap, int row, int column, PixelUnit& unit) {
  const int bpp = bitmap.BitsPerPixel;
  if (!IsBitmapDepth(bpp)) return ERR_BAD_BPP;
  // Column 10 at 1 bit is in byte 1 of the row, and x is 2.
  unit = {{}, static_cast<uint32_t>(PackedRowBytes(1, bpp)), bpp < 8 ? column % (8 / bpp) : 0};
  return Moved(TR_GetBitmapRowCol(&bitmap, unit.bytes, row, column, unit.size), unit.size, ERR_READ);
}

// A colour is matched; anything above is an index already.
uint32_t IndexOf(const BitmapHandle& bitmap, COLORREF color) {
  const int count = ColorCount(bitmap.BitsPerPixel);
  // Masking needs a count that is a power of two: 0x01000013 at 4 bits gives index 3.
  if (color > 0xFFFFFF) return color & (count - 1);
  return NearestPaletteIndex(std::span(ResolveColorTable(bitmap).data(), count), ToRgb(color));
}

int FillWithRow(BitmapHandle& bitmap, const uint8_t* pixels) {
  BitmapRows rows(bitmap);
  TRY(rows.status);
  const auto store = [&](int y) { return StoreRow(rows, y, pixels); };
  if (OnDisk(bitmap)) return ForEachRow(bitmap.Height, kFullProgress, store);
  // Memory fills so quickly that all of it is one unit of progress.
  return ForEachRow(1, kFullProgress, [&](int) { return ForEachRow(bitmap.Height, kNoProgress, store); });
}

template <int Bpp>
void MirrorPackedRow(uint8_t* row, int width) {
  const int64_t bits = int64_t{width} * Bpp, bytes = PackedRowBytes(width, Bpp);
  std::reverse(row, row + bytes);
  std::transform(row, row + bytes, row, [](uint8_t byte) {
    return Bpp == 1 ? kReversedBits[byte] : static_cast<uint8_t>(byte << 4 | byte >> 4);
  });
  // Reversing whole bytes brings the padding to the front: 10 pixels at 1 bit fill 2 bytes, so 6
  // stray bits are shifted out here.
  CopyBits(row, bytes * 8 - bits, bits, row);
}

}  // namespace

// Members are initialised in their declared order, so access and disk_row are ready before status
// uses them. On disk the buffer's allocation decides status, in memory the access does.
BitmapRows::BitmapRows(BitmapHandle& allocated)
    : bitmap(allocated),
      access(allocated),
      status(OnDisk(allocated) ? disk_row.Allocate(allocated.BytesPerLine) : access.status()) {}

uint8_t* FetchRow(BitmapRows& rows, int y) { return FetchBytes(rows, y, 0, rows.bitmap.BytesPerLine); }

uint8_t* FetchColumns(BitmapRows& rows, int y, int first, int end) {
  const int bpp = rows.bitmap.BitsPerPixel;
  return FetchBytes(rows, y, static_cast<uint32_t>(int64_t{first} * bpp / 8),
                    static_cast<uint32_t>(PackedRowBytes(end, bpp)));
}

uint8_t* BlankRow(BitmapRows& rows, int y) {
  // Memory rows are not cleared here: their zeros come from the bitmap being new. The disk buffer
  // may still hold an earlier row, so it is cleared.
  if (!OnDisk(rows.bitmap)) return FetchRow(rows, y);
  std::ranges::fill(rows.disk_row, 0);
  return rows.disk_row.data();
}

int StoreRow(BitmapRows& rows, int y) {
  return OnDisk(rows.bitmap) ? StoreRow(rows, y, rows.disk_row.data()) : rows.status;
}

int StoreRow(BitmapRows& rows, int y, const uint8_t* pixels) {
  TRY(rows.status);
  const BitmapHandle& bitmap = rows.bitmap;
  const int count = WriteStorage(bitmap, RowOffset(bitmap, y), pixels, bitmap.BytesPerLine);
  return rows.status = Moved(count, bitmap.BytesPerLine, ERR_WRITE);
}

void FillRowWithColor(const BitmapHandle& bitmap, COLORREF color, uint8_t* row, int width) {
  const int bpp = bitmap.BitsPerPixel;
  if (bpp > 8) {
    const uint32_t value = PackColor(ToRgb(color), bpp, bitmap.Order);
    WithDirectDepth(bpp, [&]<int Bpp>() {
      for (int x = 0; x < width; ++x) PutValue<Bpp>(row, x, value);
    });
    return;
  }
  const HPALETTE palette = PaletteInForce(bitmap);
  const uint32_t index = palette ? GetNearestPaletteIndex(palette, color) : IndexOf(bitmap, color);
  // The index is spread over the byte: index 5 at 4 bits gives 0x55, and a nonzero one at 1 bit
  // gives 0xFF.
  const uint32_t byte = bpp == 1 ? (index ? 0xFF : 0) : bpp == 4 ? index % 16 * 0x11 : index;
  std::fill_n(row, PackedRowBytes(width, bpp), static_cast<uint8_t>(byte));
}

void MirrorRow(uint8_t* row, int width, int bpp) {
  WithDepth(bpp, [&]<int Bpp>() {
    if constexpr (Bpp < 8) {
      MirrorPackedRow<Bpp>(row, width);
    } else {
      auto* pixels = reinterpret_cast<std::array<uint8_t, Bpp / 8>*>(row);
      std::reverse(pixels, pixels + width);
    }
  });
}

void CopyBits(const uint8_t* in, int64_t first, int64_t count, uint8_t* out) {
  // Beyond saving work, this keeps bytes - 1 below from wrapping around when count is 0.
  if (count <= 0) return;
  in += first / 8;
  const int shift = first % 8;
  const auto bytes = static_cast<size_t>(DivideRoundingUp(count, 8));
  if (shift == 0) {
    std::memmove(out, in, bytes);
    return;
  }
  const size_t last = bytes - 1;
  // Going upwards lets out be in: the read position is not behind the write position, so in[i + 1]
  // is still unchanged.
  for (size_t i = 0; i < last; ++i) out[i] = static_cast<uint8_t>(in[i] << shift | in[i + 1] >> (8 - shift));
  // The byte after the last is read only if bits are needed from it: a shift of 6 with 10 bits
  // ends at bit 16 and stays within 2 bytes, while 12 bits need a third.
  const uint8_t beyond = shift + count > int64_t{8} * static_cast<int64_t>(bytes) ? in[bytes] : 0;
  out[last] = static_cast<uint8_t>(in[last] << shift | beyond >> (8 - shift));
}

void InvertBytes(uint8_t* bytes, size_t count) {
  for (size_t i = 0; i < count; ++i) bytes[i] = ~bytes[i];
}

}  // namespace truv

using namespace truv;

int WINAPI TR_GetBitmapRow(BitmapHandle* bitmap, void* buffer, int row, UINT count) {
  return TR_GetBitmapRowCol(bitmap, buffer, row, 0, count);
}

int WINAPI TR_PutBitmapRow(BitmapHandle* bitmap, const void* buffer, int row, UINT count) {
  return TR_PutBitmapRowCol(bitmap, buffer, row, 0, count);
}

int WINAPI TR_GetBitmapRowCol(BitmapHandle* bitmap, void* buffer, int row, int column, UINT count) {
  const int offset = Locate(bitmap, buffer, row, column, count);
  // Success gives the number of bytes moved rather than SUCCESS; GetBitmapPixelData turns it into
  // a result code through Moved.
  return offset < 0 ? offset : ReadStorage(*bitmap, offset, buffer, count);
}

int WINAPI TR_PutBitmapRowCol(BitmapHandle* bitmap, const void* buffer, int row, int column, UINT count) {
  const int offset = Locate(bitmap, buffer, row, column, count);
  return offset < 0 ? offset : WriteStorage(*bitmap, offset, buffer, count);
}

COLORREF WINAPI TR_GetPixelColor(BitmapHandle* bitmap, int row, int column) {
  if (!IsAllocated(bitmap)) return TR_NO_COLOR;
  const BitmapAccess access(*bitmap);
  PixelUnit unit;
  if (GetBitmapPixelData(*bitmap, row, column, unit) != SUCCESS) return TR_NO_COLOR;

  const int bpp = bitmap->BitsPerPixel;
  if (bpp > 8) {
    return ToColorRef(WithDirectFormat(
        bpp, bitmap->Order, [&]<int Bpp, int Order>() { return GetColor<Bpp, Order>(unit.bytes, 0); }));
  }
  const uint32_t index = WithIndexedDepth(bpp, [&]<int Bpp>() { return GetValue<Bpp>(unit.bytes, unit.x); });
  return ToColorRef(ToRgb(ResolveColorTable(*bitmap)[index]));
}

int WINAPI TR_PutPixelColor(BitmapHandle* bitmap, int row, int column, COLORREF color) {
  if (!IsAllocated(bitmap)) return ERR_NOT_ALLOCATED;
  const BitmapAccess access(*bitmap);
  TRY(access.status());
  PixelUnit unit;
  // The unit is read first so that the neighbours in a shared byte, or the fourth byte of a 32-bit
  // pixel, are written back unchanged.
  TRY(GetBitmapPixelData(*bitmap, row, column, unit));

  const int bpp = bitmap->BitsPerPixel;
  if (bpp > 8) {
    WithDirectFormat(bpp, bitmap->Order,
                     [&]<int Bpp, int Order>() { PutColor<Bpp, Order>(unit.bytes, 0, ToRgb(color)); });
  } else {
    WithIndexedDepth(bpp, [&]<int Bpp>() { PutValue<Bpp>(unit.bytes, unit.x, IndexOf(*bitmap, color)); });
  }
  return Moved(TR_PutBitmapRowCol(bitmap, unit.bytes, row, column, unit.size), unit.size, ERR_WRITE);
}

int WINAPI TR_FillBitmap(BitmapHandle* bitmap, COLORREF color) {
  if (!IsAllocated(bitmap)) return ERR_NOT_ALLOCATED;
  Buffer<> row;
  TRY(row.Allocate(bitmap->BytesPerLine));
  FillRowWithColor(*bitmap, color, row.data(), bitmap->Width);
  return FillWithRow(*bitmap, row.data());
}

int WINAPI TR_ClearBitmap(BitmapHandle* bitmap) {
  if (!IsAllocated(bitmap)) return ERR_NOT_ALLOCATED;
  Buffer<> row;
  TRY(row.Allocate(bitmap->BytesPerLine));
  // Nothing fills the row, so clearing relies on Allocate giving zeroed memory; at 8 bits or less
  // that means index 0, whatever its colour.
  return FillWithRow(*bitmap, row.data());
}
