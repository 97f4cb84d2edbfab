// The fuzzer's entry points: the target is the one LUMARO_FUZZ_TARGET names, or else the one the
// program's name gives as "fuzz_<target>" (the build links each target's name to the program).
//
// The program carries the settings the targets are fuzzed with, so that a target run by hand
// (`fuzz_<target> -max_total_time=10`) runs as the test command runs it; flags given on the
// command line and options set in ASAN_OPTIONS still win.

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "fuzz/FuzzTarget.h"

namespace {

lumaro::fuzz::FuzzEntry selectedFuzzEntry = nullptr;

std::string_view fuzzTargetOfProgram(std::string_view program) {
  program.remove_prefix(std::min(program.size(), program.rfind('/') + 1));
  constexpr std::string_view kPrefix = "fuzz_";
  return program.starts_with(kPrefix) ? program.substr(kPrefix.size()) : std::string_view();
}

// libFuzzer's flags for every target, before those of the command line, which override them.
// -entropic=0: the entropic schedule keeps a frequency for every feature a run covers, which
// costs the targets that cover many (the settings store's, the HID monitors') up to two thirds
// of their runs, for no more coverage in runs of seconds than the plain schedule.
constexpr const char* kFuzzerFlags[] = {"-entropic=0"};

// A target's own flags. The desktop files' named inputs hold lines of 64 KiB, far longer than
// their structure needs, and mutating inputs of that length runs the readers a few hundred times
// a second; the test build still replays every named input whole.
struct TargetFlag {
  std::string_view target;
  const char* flag;
};
constexpr TargetFlag kTargetFlags[] = {{"desktop_entry_files", "-max_len=4096"}};

// The command line with the default flags after the program's name.
void prependFuzzerFlags(std::string_view target, int* argc, char*** argv) {
  static std::vector<char*> arguments;
  arguments.assign(*argv, *argv + *argc);
  std::vector<char*> flags;
  for (const char* flag : kFuzzerFlags) {
    flags.push_back(const_cast<char*>(flag));
  }
  for (const auto& [name, flag] : kTargetFlags) {
    if (name == target) {
      flags.push_back(const_cast<char*>(flag));
    }
  }
  arguments.insert(arguments.begin() + std::min<std::ptrdiff_t>(1, *argc), flags.begin(),
                   flags.end());
  arguments.push_back(nullptr);
  *argc = static_cast<int>(arguments.size() - 1);
  *argv = arguments.data();
}

}  // namespace

// AddressSanitizer's settings for fuzzing. malloc_context_size=0: no stack is recorded at each
// allocation and free (up to 30 frames by default) so that a report could say where a block was
// made and released; the store's and the monitors' targets allocate so often that this costs
// them about a fifth of their runs, and a failing input is kept and replayed by the test build,
// whose sanitizers keep the whole stacks. quarantine_size_mb=10: freed blocks are held back from
// reuse up to 10 MB instead of 256 MB, as fuzzing infrastructures commonly set it; a use after
// free within one input is still caught, and the smaller quarantine keeps the freed memory warm
// instead of faulting in fresh pages, which made the deep targets about 1.5 to 1.8 times slower.
extern "C" const char* __asan_default_options() {
  return "malloc_context_size=0:quarantine_size_mb=10";
}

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
  // libFuzzer reads its flags from the command line as this leaves it.
  prependFuzzerFlags(name, argc, argv);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  return selectedFuzzEntry(data, size);
}
