#include "tests/support/tools.h"

#include <cstdlib>

#include "tests/support/harness.h"

namespace truv::test {

testing::AssertionResult RunTool(const std::string& command, std::string* output) {
  const std::string script = TempPath("tool.sh");
  const std::string log = TempPath("tool.log");
  WriteWholeFile(script, Bytes(command.begin(), command.end()));
  const int status =
      std::system(("bash -e -o pipefail '" + script + "' </dev/null >'" + log + "' 2>&1").c_str());
  const Bytes bytes = ReadWholeFile(log);
  const std::string printed(bytes.begin(), bytes.end());
  if (output) *output = printed;
  if (status == 0) return testing::AssertionSuccess();
  return testing::AssertionFailure() << "`" << command << "` failed:\n" << printed;
}

}  // namespace truv::test
