#include "Kestrune/diagnostics/DiagnosticInputs.h"

#include <memory>

#include "Platform/bundle/BundleInformation.h"
#include "Platform/environment/ProcessEnvironment.h"

namespace kestrune {

ProcessInformation ProcessInformation::current() {
  return of(lumaro::platform::ProcessEnvironment::current(0, nullptr));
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
  return lumaro::platform::operatingSystemVersionFromRelease(release).major;
}

}  // namespace kestrune
