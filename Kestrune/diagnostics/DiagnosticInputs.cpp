#include "Kestrune/diagnostics/DiagnosticInputs.h"

#include <memory>

#include "Platform/bundle/BundleInformation.h"

namespace kestrune {

ProcessInformation ProcessInformation::of(const lumaro::platform::ProcessEnvironment& process) {
  return {process.operatingSystemMajorVersion};
}

BundleTextLookup bundleTextLookupOf(const lumaro::platform::BundleInformation& bundle) {
  return [bundle = std::make_shared<const lumaro::platform::BundleInformation>(bundle)](
             std::string_view key) { return bundle->text(key); };
}

}  // namespace kestrune
