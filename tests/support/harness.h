// Files for tests, on every build.

#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace truv::test {

using Bytes = std::vector<uint8_t>;

// A path in a folder that belongs to this process and is removed at exit. It is short enough for OpenFile.
std::string TempPath(const std::string& name);

// These fail the test when they cannot do their work.
Bytes ReadWholeFile(const std::string& path);
void WriteWholeFile(const std::string& path, const Bytes& bytes);

}  // namespace truv::test
