#include "tests/support/files.h"

namespace truv::test {

FileBuilder& FileBuilder::Text(std::string_view text) { return Add(Bytes(text.begin(), text.end())); }

FileBuilder& FileBuilder::Add(const Bytes& more) {
  bytes.insert(bytes.end(), more.begin(), more.end());
  return *this;
}

FileBuilder& FileBuilder::Numbers(std::initializer_list<int64_t> values, int size, bool big_endian) {
  for (const int64_t value : values) {
    for (int i = 0; i < size; ++i) {
      bytes.push_back(static_cast<uint8_t>(value >> 8 * (big_endian ? size - 1 - i : i)));
    }
  }
  return *this;
}

Bytes Save(BitmapHandle& bitmap, int format, int bpp, int quality) {
  HGLOBAL block = nullptr;
  LONG size = 0;
  EXPECT_EQ(TR_SaveBitmapMemory(&block, &bitmap, format, bpp, quality, &size), SUCCESS)
      << "format " << format;
  if (!block) return {};
  const auto* data = static_cast<const uint8_t*>(GlobalLock(block));
  const Bytes file(data, data + size);
  GlobalUnlock(block);
  GlobalFree(block);
  return file;
}

Bitmap Load(const Bytes& file, int bpp, int order) {
  Bitmap bitmap;
  EXPECT_EQ(TR_LoadBitmapMemory(file.data(), &bitmap, bpp, order, static_cast<LONG>(file.size())), SUCCESS);
  return bitmap;
}

int LoadResult(const Bytes& file) {
  Bitmap bitmap;
  return TR_LoadBitmapMemory(file.data(), &bitmap, 0, ORDER_ANY, static_cast<LONG>(file.size()));
}

Picture LoadPicture(const std::string& path) {
  Bitmap bitmap;
  EXPECT_EQ(TR_LoadBitmap(path.c_str(), &bitmap, 0, ORDER_ANY), SUCCESS) << path;
  return PictureOf(bitmap);
}

FileInfoRecord InfoOf(const Bytes& file) {
  FileInfoRecord info = {};
  EXPECT_EQ(TR_FileInfoMemory(file.data(), &info, static_cast<LONG>(file.size())), SUCCESS);
  return info;
}

void SelectPage(int number) {
  const FileOptions options = {.DefaultXResolution = 150, .DefaultYResolution = 150, .PageNumber = number};
  EXPECT_EQ(TR_SetTIFFOption(&options), SUCCESS);
}

int WINAPI RowLog::Callback(BitmapHandle* bitmap, void* rows, int count, void* log) {
  RowLog& self = *static_cast<RowLog*>(log);
  for (int i = 0; i < count; ++i) {
    const uint8_t* row = static_cast<const uint8_t*>(rows) + i * bitmap->BytesPerLine;
    self.rows.emplace_back(row, row + (bitmap->Width * bitmap->BitsPerPixel + 7) / 8);
  }
  return self.rows.size() >= self.stop_after ? self.stop_value : SUCCESS;
}

}  // namespace truv::test
