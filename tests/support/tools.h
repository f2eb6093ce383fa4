// Other programs as independent checks. Native tests only.

#pragma once

#include <gtest/gtest.h>

#include <string>

#include "tests/support/pictures.h"

namespace truv::test {

// Runs a shell command. Fails, with all that it printed, when a program in it fails or is missing.
// `output`, if given, receives what it printed on both streams.
testing::AssertionResult RunTool(const std::string& command, std::string* output = nullptr);

// Exchange pictures with other programs, as binary PPM files.
void WritePpm(const std::string& path, const Picture& picture);
Picture ReadPpm(const std::string& path);

// The first image of a file as ImageMagick shows it, without its alpha. `path` may start with "FORMAT:".
Picture ReadWithImageMagick(const std::string& path);

}  // namespace truv::test
