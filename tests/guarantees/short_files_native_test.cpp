// A file that has lost its end is refused, or has lost no more than a part of its last row.

#include <algorithm>

#include "tests/guarantees/formats.h"

namespace truv::test {
namespace {

// The copy is a heap block of its own, so that the sanitizer sees a read beyond it.
int LoadRows(const Bytes& file, size_t length, RowLog& log) {
  const Bytes copy(file.begin(), file.begin() + length);
  Bitmap bitmap;
  return TR_LoadMemory(copy.data(), &bitmap, 0, ORDER_BGR, 0, RowLog::Callback, &log,
                       static_cast<LONG>(length));
}

using ShortFiles = testing::TestWithParam<FileKind>;

TEST_P(ShortFiles, DeliverOnlyTrueRowsAndSucceedOnlyWithAllOfThem) {
  const FaxDescriber describer(GetParam().format);
  const Bytes file = SmallFile(GetParam().format, GetParam().bpp);
  RowLog whole;
  ASSERT_EQ(LoadRows(file, file.size(), whole), SUCCESS);

  for (size_t length = file.size() - 1; length > 0; --length) {
    RowLog log;
    const int result = LoadRows(file, length, log);
    const size_t true_rows = std::ranges::mismatch(log.rows, whole.rows).in1 - log.rows.begin();
    const bool sound = result == SUCCESS
                           ? log.rows.size() == whole.rows.size() && true_rows + 1 >= log.rows.size()
                           : result < 0 && true_rows + 1 >= log.rows.size();
    ASSERT_TRUE(sound) << length << " of " << file.size() << " bytes give " << result << " and "
                       << log.rows.size() << " of " << whole.rows.size() << " rows, the first " << true_rows
                       << " of them true";
  }
}

INSTANTIATE_TEST_SUITE_P(Formats, ShortFiles, testing::ValuesIn(LoadableFileKinds()),
                         testing::PrintToStringParamName());

}  // namespace
}  // namespace truv::test
