#include "Kestrune/diagnostics/DiagnosticInputs.h"

#include <sys/utsname.h>

#include <limits>
#include <memory>

#include "Platform/bundle/BundleInformation.h"
#include "Platform/environment/ProcessEnvironment.h"

namespace kestrune {

ProcessInformation ProcessInformation::current() {
  struct utsname names {};
  if (::uname(&names) != 0) {
    return {};
  }
  return {majorVersion(names.release)};
}

ProcessInformation ProcessInformation::of(const lumaro::platform::ProcessEnvironment& process) {
  return {process.operatingSystemMajorVersion};
}

ProcessEnvironment processEnvironmentOf(const lumaro::platform::ProcessEnvironment& process) {
  return ProcessEnvironment(process.variables.begin(), process.variables.end());
}

BundleTextLookup bundleTextLookupOf(const lumaro::platform::BundleInformation& bundle) {
  return [bundle = std::make_shared<const lumaro::platform::BundleInformation>(bundle)](
             std::string_view key) { return bundle->text(key); };
}

int ProcessInformation::majorVersion(std::string_view release) {
  int major = 0;
  for (char c : release) {
    if (c < '0' || c > '9') {
      break;
    }
    if (major > (std::numeric_limits<int>::max() - (c - '0')) / 10) {
      return 0;
    }
    major = major * 10 + (c - '0');
  }
  return major;
}

}  // namespace kestrune
