/*
 * Lays a coder's two change lists out in one buffer, each behind its pair of -1 bounds, and closes
 * the reference list at once, which makes it a white line.
 */
#include "formats/fax/coding.h"

namespace truv::fax {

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
