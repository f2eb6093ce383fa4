#include "formats/fax/coding.h"

namespace truv::fax {

void ReverseBits(std::span<uint8_t> bytes) {
  for (uint8_t& byte : bytes) {
    byte = static_cast<uint8_t>(byte << 4 | byte >> 4);
    byte = static_cast<uint8_t>((byte & 0x33) << 2 | (byte >> 2 & 0x33));
    byte = static_cast<uint8_t>((byte & 0x55) << 1 | (byte >> 1 & 0x55));
  }
}

int StartLines(ChangeLists& lines, int width) {
  constexpr int kMarksBefore = 2, kMarksAfter = 3;
  const int64_t list_size = kMarksBefore + (int64_t{width} + 1) + kMarksAfter;
  if (std::cmp_not_equal(lines.storage.size(), 2 * list_size)) TRY(lines.storage.Allocate(2 * list_size));
  lines.reference = &lines.storage[kMarksBefore];
  lines.coding = lines.reference + list_size;
  for (int* list : {lines.reference, lines.coding}) list[-2] = list[-1] = -1;
  CloseList(lines.reference, width);
  return SUCCESS;
}

}  // namespace truv::fax
