#include "Kestrune/remote_buttons/RemoteButtonHoldMode.h"

#include <algorithm>
#include <cctype>

namespace kestrune {

bool isHoldDown(RemoteButtonHoldMode mode) {
  return mode == RemoteButtonHoldMode::singleHold || mode == RemoteButtonHoldMode::longHold;
}

std::string localizationKey(RemoteButtonHoldMode mode) {
  std::string raw(lumaro::toRaw(mode));
  std::ranges::transform(raw, raw.begin(),
                         [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return "button_mapping.hold_mode." + raw;
}

}  // namespace kestrune
