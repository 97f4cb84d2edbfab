#pragma once

// The seam of a private feature with its own enrollment and on-screen display, absent here:
// its flags stay false. Owned by the application delegate; main queue only.

#include <string_view>

#include "Foundation/Signal.h"

namespace kestrune {

class PrivateFeatureIntegration final {
 public:
  // The locale is not used.
  explicit PrivateFeatureIntegration(std::string_view /*localeIdentifier*/) {}
  PrivateFeatureIntegration(const PrivateFeatureIntegration&) = delete;
  PrivateFeatureIntegration& operator=(const PrivateFeatureIntegration&) = delete;

  lumaro::Published<bool> isFeatureVisible{false};
  lumaro::Published<bool> shouldShowEnrollment{false};
  lumaro::Published<bool> hudShouldBeVisible{false};
};

}  // namespace kestrune
