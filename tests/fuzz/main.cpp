// libFuzzer's way into the targets. It passes over arguments that start with two dashes, so those are ours:
//
//   truv_fuzz --list
//   truv_fuzz --target=NAME [--seeds=FOLDER] [libFuzzer's arguments]

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <optional>

#include "tests/fuzz/targets.h"

namespace truv::fuzz {
namespace {

const Target* g_target = nullptr;

std::optional<std::string> Option(std::span<char*> arguments, std::string_view prefix) {
  for (const std::string_view argument : arguments) {
    if (argument.starts_with(prefix)) return std::string(argument.substr(prefix.size()));
  }
  return std::nullopt;
}

void Start(std::span<char*> arguments) {
  if (Option(arguments, "--list")) {
    for (const Target& target : Targets()) std::puts(target.name.c_str());
    std::exit(EXIT_SUCCESS);
  }
  g_target = FindTarget(Option(arguments, "--target=").value_or(""));
  if (!g_target) {
    std::fputs("--target= must name one of the targets that --list gives\n", stderr);
    std::exit(EXIT_FAILURE);
  }
  if (const std::optional folder = Option(arguments, "--seeds=")) {
    int number = 0;
    for (const Bytes& seed : g_target->seeds()) {
      test::WriteWholeFile(*folder + "/seed" + std::to_string(++number), seed);
    }
  }
  // libFuzzer knows only the wall clock. This makes `ulimit -St` end a run in good order.
  std::signal(SIGXCPU, [](int) { std::raise(SIGUSR1); });
}

}  // namespace
}  // namespace truv::fuzz

extern "C" int LLVMFuzzerInitialize(int* count, char*** arguments) {
  truv::fuzz::Start({*arguments, static_cast<size_t>(*count)});
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  truv::fuzz::Run(*truv::fuzz::g_target, {data, size});
  return 0;
}
