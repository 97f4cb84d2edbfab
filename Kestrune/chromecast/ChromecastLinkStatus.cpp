#include "Kestrune/chromecast/ChromecastLinkStatus.h"

#include <array>
#include <string_view>

namespace kestrune {

namespace {

// The case names in lower case, in the order of ChromecastLinkStatus::Value.
constexpr std::array<std::string_view, std::variant_size_v<ChromecastLinkStatus::Value>>
    kChromecastLinkStatusNames{"unsupported", "connected",  "unavailable",  "disabled",
                               "searching",   "connecting", "unauthorized", "disconnected"};

}  // namespace

std::string ChromecastLinkStatus::localizationKey() const {
  return "chromecast.status." + std::string(kChromecastLinkStatusNames[value.index()]);
}

}  // namespace kestrune
