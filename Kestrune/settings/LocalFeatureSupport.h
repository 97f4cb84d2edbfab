#pragma once

// The seam of the common-phrases feature, absent here. Owned by the application delegate.

#include <string_view>

namespace kestrune {

class LocalFeatureSupport final {
 public:
  // The locale is not used.
  explicit LocalFeatureSupport(std::string_view /*localeIdentifier*/) {}

  bool hasCommonPhrasesImplementation = false;
};

}  // namespace kestrune
