#pragma once

// Every fuzz entry point is compiled into one program per build: the fuzzer, which runs the
// target its name or LUMARO_FUZZ_TARGET picks, and the test build's replay program. An entry
// point is written as
//
//   LUMARO_FUZZ_TARGET(settings_load)(const std::uint8_t* data, std::size_t size) { ... }
//
// and its name is the one its build file gives it, the folder of its named bad inputs.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace lumaro::fuzz {

using FuzzEntry = int (*)(const std::uint8_t* data, std::size_t size);

// Adds an entry point under its name; answers true so that it can initialise a constant.
bool registerFuzzTarget(std::string_view name, FuzzEntry entry);
// The entry point of that name, or none.
FuzzEntry fuzzTarget(std::string_view name);
// The registered names, in order, separated by spaces.
std::string fuzzTargetNames();

}  // namespace lumaro::fuzz

#define LUMARO_FUZZ_TARGET(name)                                         \
  static int lumaroFuzzEntry_##name(const std::uint8_t*, std::size_t);   \
  [[maybe_unused]] static const bool lumaroFuzzRegistered_##name =       \
      ::lumaro::fuzz::registerFuzzTarget(#name, lumaroFuzzEntry_##name); \
  static int lumaroFuzzEntry_##name
