/*
 * Lays rows out plane by plane for the residue coder, and puts them back together when decoding.
 * StartRowGroups comes first, because the helpers derive each group's size and place from the
 * sizes it stores and from next_row. Compressing fills a group row by row and codes it once its
 * last row is in; decompressing decodes a whole group at its first row and then deals it out.
 */
#include "codec/lossless/planes.h"

#include <algorithm>

namespace truv::lossless {
namespace {

constexpr int kColorGroupRows = 8;

int FullGroupRows(const RowGroup& group) { return group.planes == 1 ? 1 : kColorGroupRows; }

// The next row's number within its group.
int RowInGroup(const RowGroup& group) { return group.next_row % FullGroupRows(group); }

// The rows of that group; the image's last may be short.
int GroupRows(const RowGroup& group) {
  // With a height of 20 and next_row at 17 in a colour image, the row is number 1 of its group,
  // the group began at row 16, and min(8, 20 - 16) leaves it 4 rows.
  return std::min(FullGroupRows(group), group.height - (group.next_row - RowInGroup(group)));
}

std::span<uint8_t> GroupBytes(const RowGroup& group) {
  return {group.bytes.data(), static_cast<size_t>(group.planes) * GroupRows(group) * group.width};
}

// Calls `move(in_group, in_row)` for each byte of the next row. The image's first row runs right to left.
template <class Byte, class Move>
void PairBytes(RowGroup& group, Byte* row, Move move) {
  const ptrdiff_t width = group.width, planes = group.planes;
  const bool reversed = group.next_row % 2 == 0;
  // A reversed colour row of width 4 is walked from index 9 down by 3 for plane 0: 9, 6, 3, 0.
  const ptrdiff_t step = reversed ? -planes : planes;
  for (int plane = 0; plane < planes; ++plane) {
    uint8_t* line = group.bytes.data() + (plane * GroupRows(group) + RowInGroup(group)) * width;
    Byte* first = row + plane + (reversed ? (width - 1) * planes : 0);
    for (ptrdiff_t x = 0; x < width; ++x) move(line[x], first[x * step]);
  }
}

}  // namespace

int StartRowGroups(RowGroup& group, int width, int height, int planes) {
  group.width = width;
  group.height = height;
  group.planes = planes;
  return group.bytes.Allocate(int64_t{width} * planes * GroupRows(group));
}

void CompressRow(RowGroup& group, ResidueEncoder& coder, const uint8_t* row) {
  PairBytes(group, row, [](uint8_t& in_group, uint8_t in_row) { in_group = in_row; });
  // The group is coded before next_row moves on, since GroupBytes finds its size from next_row.
  if (RowInGroup(group) == GroupRows(group) - 1) StreamCompressBytes(coder, GroupBytes(group));
  if (++group.next_row == group.height) EndStreamCompress(coder);
}

int DecompressRow(RowGroup& group, ResidueDecoder& coder, uint8_t* row) {
  if (RowInGroup(group) == 0) TRY(StreamDecompressBytes(coder, GroupBytes(group)));
  PairBytes(group, row, [](uint8_t in_group, uint8_t& in_row) { in_row = in_group; });
  ++group.next_row;
  return SUCCESS;
}

}  // namespace truv::lossless
