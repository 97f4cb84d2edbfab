// The fuzzer's entry points: the target is the one LUMARO_FUZZ_TARGET names, or else the one the
// program's name gives as "fuzz_<target>" (the build links each target's name to the program).

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "fuzz/FuzzTarget.h"

namespace {

lumaro::fuzz::FuzzEntry selectedFuzzEntry = nullptr;

std::string_view fuzzTargetOfProgram(std::string_view program) {
  program.remove_prefix(std::min(program.size(), program.rfind('/') + 1));
  constexpr std::string_view kPrefix = "fuzz_";
  return program.starts_with(kPrefix) ? program.substr(kPrefix.size()) : std::string_view();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  const char* chosen = std::getenv("LUMARO_FUZZ_TARGET");
  const std::string_view name =
      chosen != nullptr ? std::string_view(chosen)
                        : (*argc > 0 ? fuzzTargetOfProgram((*argv)[0]) : std::string_view());
  selectedFuzzEntry = lumaro::fuzz::fuzzTarget(name);
  if (selectedFuzzEntry == nullptr) {
    std::fprintf(stderr, "no fuzz target \"%.*s\"; set LUMARO_FUZZ_TARGET to one of: %s\n",
                 static_cast<int>(name.size()), name.data(),
                 lumaro::fuzz::fuzzTargetNames().c_str());
    std::exit(2);
  }
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  return selectedFuzzEntry(data, size);
}
