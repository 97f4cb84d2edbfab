#include "fuzz/FuzzTarget.h"

#include <map>
#include <string>

namespace lumaro::fuzz {

namespace {

// Filled while the program's statics are initialised, before main.
std::map<std::string, FuzzEntry, std::less<>>& fuzzTargets() {
  static std::map<std::string, FuzzEntry, std::less<>> targets;
  return targets;
}

}  // namespace

bool registerFuzzTarget(std::string_view name, FuzzEntry entry) {
  fuzzTargets().emplace(std::string(name), entry);
  return true;
}

FuzzEntry fuzzTarget(std::string_view name) {
  const auto found = fuzzTargets().find(name);
  return found == fuzzTargets().end() ? nullptr : found->second;
}

std::string fuzzTargetNames() {
  std::string names;
  for (const auto& [name, entry] : fuzzTargets()) {
    names += names.empty() ? name : " " + name;
  }
  return names;
}

}  // namespace lumaro::fuzz
