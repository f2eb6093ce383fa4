// Image files for tests, on every build.

#pragma once

#include <string_view>

#include "tests/support/pictures.h"

namespace truv::test {

// Builds a file by hand: FileBuilder().Text("BM").Little32({0, 0, 54}).bytes
struct FileBuilder {
  FileBuilder& Text(std::string_view text);
  FileBuilder& Add(const Bytes& more);
  FileBuilder& Zeros(size_t count) { return Add(Bytes(count)); }
  FileBuilder& Little16(std::initializer_list<int64_t> values) { return Numbers(values, 2, false); }
  FileBuilder& Little32(std::initializer_list<int64_t> values) { return Numbers(values, 4, false); }
  FileBuilder& Big16(std::initializer_list<int64_t> values) { return Numbers(values, 2, true); }
  FileBuilder& Big32(std::initializer_list<int64_t> values) { return Numbers(values, 4, true); }
  FileBuilder& Numbers(std::initializer_list<int64_t> values, int size, bool big_endian);

  Bytes bytes;
};

// TR_SaveBitmapMemory, which must succeed.
Bytes Save(BitmapHandle& bitmap, int format, int bpp = 0, int quality = 0);

// TR_LoadBitmapMemory, which must succeed.
Bitmap Load(const Bytes& file, int bpp = 0, int order = ORDER_ANY);

// What TR_LoadBitmapMemory answers.
int LoadResult(const Bytes& file);

// TR_LoadBitmap, which must succeed, and what the bitmap shows.
Picture LoadPicture(const std::string& path);

// TR_FileInfoMemory, which must succeed.
FileInfoRecord InfoOf(const Bytes& file);

// Sets FileOptions.PageNumber, until the test ends.
void SelectPage(int number);

// Pass RowLog::Callback and the log's address to a loader.
struct RowLog {
  static int WINAPI Callback(BitmapHandle* bitmap, void* rows, int count, void* log);

  size_t stop_after = SIZE_MAX;  // rows, at which point it answers `stop_value`
  int stop_value = 0;
  std::vector<Bytes> rows;  // without padding
};

}  // namespace truv::test
