#include "tests/support/harness.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>

namespace truv::test {
namespace {

namespace fs = std::filesystem;

struct TempFolder {
  fs::path path;

  TempFolder() {
    std::random_device random;
    do {
      path = fs::temp_directory_path() / ("truv" + std::to_string(random()));
    } while (!fs::create_directory(path));
  }

  ~TempFolder() {
    std::error_code ignored;
    fs::remove_all(path, ignored);
  }
};

}  // namespace

std::string TempPath(const std::string& name) {
  static const TempFolder folder;
  return (folder.path / name).string();
}

Bytes ReadWholeFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary | std::ios::ate);
  Bytes bytes(file ? static_cast<size_t>(file.tellg()) : 0);
  file.seekg(0).read(reinterpret_cast<char*>(bytes.data()), bytes.size());
  EXPECT_TRUE(file.good()) << "Cannot read " << path;
  return bytes;
}

void WriteWholeFile(const std::string& path, const Bytes& bytes) {
  std::ofstream file(path, std::ios::binary);
  file.write(reinterpret_cast<const char*>(bytes.data()), bytes.size()).flush();
  EXPECT_TRUE(file.good()) << "Cannot write " << path;
}

}  // namespace truv::test
