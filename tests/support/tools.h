// Other programs as independent checks. Native tests only.

#pragma once

#include <gtest/gtest.h>

#include <string>

namespace truv::test {

// Runs a shell command. Fails, with all that it printed, when a program in it fails or is missing.
// `output`, if given, receives what it printed on both streams.
testing::AssertionResult RunTool(const std::string& command, std::string* output = nullptr);

}  // namespace truv::test
