#include "Kestrune/chromecast/ChromecastVoiceEndReason.h"

namespace kestrune {

std::string ChromecastVoiceEndReason::logText() const {
  struct Texts {
    std::string operator()(const Cancelled& cancelled) const {
      return "cancelled." + cancelled.reason;
    }
    std::string operator()(const HoldRelease&) const { return "hold_release"; }
    std::string operator()(const ToggleSecondTap&) const { return "toggle_second_tap"; }
    std::string operator()(const HostStop&) const { return "host_stop"; }
  };
  return std::visit(Texts{}, value);
}

std::string_view ChromecastVoiceEndReason::completion() const {
  const bool forced =
      std::holds_alternative<Cancelled>(value) || std::holds_alternative<HostStop>(value);
  return forced ? "forced" : "normal";
}

}  // namespace kestrune
