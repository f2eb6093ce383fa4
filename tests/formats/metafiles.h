// Windows metafiles, built by hand.

#pragma once

#include "tests/support/files.h"

namespace truv::test {

// Each record is its function and its parameters, last argument first.
using WmfRecords = std::vector<std::vector<int>>;

inline constexpr int kSetWindowExt = 0x020C;

inline Bytes StandardMetafile(const WmfRecords& records) {
  FileBuilder body;
  for (const std::vector<int>& record : records) {
    body.Little32({std::ssize(record) + 2});
    for (const int word : record) body.Little16({word});
  }
  body.Little16({3, 0, 0});
  return FileBuilder()
      .Little16({1, 9, 0x300, 9 + std::ssize(body.bytes) / 2, 0, 4, 64, 0, 0})
      .Add(body.bytes)
      .bytes;
}

inline Bytes PlaceableMetafile(RECT box, const WmfRecords& records = {}) {
  FileBuilder file;
  file.Little32({0x9AC6CDD7}).Little16({0, box.left, box.top, box.right, box.bottom, 1440, 0, 0, 0});
  return file.Add(StandardMetafile(records)).bytes;
}

}  // namespace truv::test
