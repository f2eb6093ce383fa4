// The test programs' entry point: keeps each test from affecting the next, and picks the suites for the
// screen.

#include <gtest/gtest.h>
#include <truv.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#ifndef _WIN32
#include "tests/standin/standin.h"
#endif

namespace truv::test {
namespace {

class SettingsRestorer : public testing::EmptyTestEventListener {
  void OnTestEnd(const testing::TestInfo&) override {
    TR_RedirectIO(nullptr, nullptr, nullptr, nullptr, nullptr);
    TR_SetStatusCallBack(nullptr);
    TR_DefaultDithering(DITHER_ORDERED);
    TR_SetDisplayMode(~0u, DISP_INDEXEDPAINT | DISP_DITHEREDPAINT);
    FileOptions options{};
    options.DefaultXResolution = options.DefaultYResolution = 150;
    TR_SetTIFFOption(&options);
  }
};

#ifdef _WIN32
LONG WINAPI NameCrashedTest(EXCEPTION_POINTERS*) {
  if (const testing::TestInfo* test = testing::UnitTest::GetInstance()->current_test_info()) {
    std::printf("[  CRASHED ] %s.%s\n", test->test_suite_name(), test->name());
    std::fflush(stdout);
  }
  return EXCEPTION_CONTINUE_SEARCH;
}
#else
class LeakChecker : public testing::EmptyTestEventListener {
  void OnTestStart(const testing::TestInfo&) override { before_ = standin::Live(); }

  void OnTestEnd(const testing::TestInfo&) override {
    standin::Reset();
    const standin::Usage after = standin::Live();
    if (after == before_) return;
    ADD_FAILURE() << "Leaked " << after.blocks - before_.blocks << " blocks (" << after.bytes - before_.bytes
                  << " bytes), " << after.handles - before_.handles << " handles, "
                  << after.files - before_.files << " open files and "
                  << after.temp_files - before_.temp_files << " temporary files";
  }

  standin::Usage before_;
};
#endif

// Suites named PaletteScreen... run on an 8-bit screen, and no others do.
void SelectSuitesForScreen(std::string_view depth) {
  const testing::UnitTest& program = *testing::UnitTest::GetInstance();
  std::string filter = GTEST_FLAG_GET(filter);
  if (filter.find('-') == std::string::npos) filter += '-';
  for (int i = 0; i < program.total_test_suite_count(); ++i) {
    const std::string suite = program.GetTestSuite(i)->name();
    const bool needs_palette = ("/" + suite).find("/PaletteScreen") != std::string::npos;
    if (needs_palette != (depth == "8")) filter += ":" + suite + ".*";
  }
  GTEST_FLAG_SET(filter, filter);
}

}  // namespace
}  // namespace truv::test

int main(int argc, char** argv) {
  using namespace truv::test;
  testing::InitGoogleTest(&argc, argv);
  if (const char* depth = std::getenv("TRUV_SCREEN_DEPTH")) SelectSuitesForScreen(depth);
  // Listeners hear of a test's end in reverse order, so the settings are restored before the leak check.
  testing::TestEventListeners& listeners = testing::UnitTest::GetInstance()->listeners();
#ifdef _WIN32
  SetUnhandledExceptionFilter(NameCrashedTest);
#else
  listeners.Append(new LeakChecker);
#endif
  listeners.Append(new SettingsRestorer);
  return RUN_ALL_TESTS();
}
