#include <gtest/gtest.h>
#include <truv.h>

#include <filesystem>

#include "tests/fuzz/targets.h"

namespace truv::fuzz {
namespace {

// A seed that is refused would leave the fuzzer at the door.
TEST(Fuzz, EveryTargetAcceptsItsSeeds) {
  for (const Target& target : Targets()) {
    int number = 0;
    for (const Bytes& seed : target.seeds()) {
      ++number;
      EXPECT_EQ(fuzz::Run(target, seed), SUCCESS) << target.name << ", seed " << number;
    }
    EXPECT_GT(number, 0) << target.name;
  }
}

// A case is named TARGET-what-it-holds. A fault ends the program.
TEST(Fuzz, InputsThatOnceShowedAFaultAreHarmless) {
  for (const auto& file : std::filesystem::directory_iterator("tests/fuzz/cases")) {
    const std::string name = file.path().filename();
    const Target* target = FindTarget(name.substr(0, name.find('-')));
    ASSERT_TRUE(target) << name;
    fuzz::Run(*target, test::ReadWholeFile(file.path()));
  }
}

}  // namespace
}  // namespace truv::fuzz
