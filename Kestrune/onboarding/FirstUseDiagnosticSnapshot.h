#pragma once

// The first-use diagnostics' view of the build: the identity fields read from the application's
// information property list, in the form the start-up "APP BUILD" line and the diagnostic report
// print them. Pure; any thread.

#include <string>

#include "Platform/defaults/PropertyList.h"

namespace kestrune {

struct FirstUseDiagnosticSnapshot {
  // "source_revision=<r> build_channel=<c> source_dirty=<d> private_platform_version=<v>": each
  // value only in its expected form (a 40-digit lower-case hex commit, one of the known
  // channels, a Boolean, three dot-separated numbers of at most 32 characters), else "unknown".
  // No accepted value holds a space.
  static std::string buildIdentityFields(const lumaro::platform::PropertyListDictionary& info);
};

}  // namespace kestrune
