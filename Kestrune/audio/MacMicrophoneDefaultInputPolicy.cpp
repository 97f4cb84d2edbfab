#include "Kestrune/audio/MacMicrophoneDefaultInputPolicy.h"

#include <algorithm>

namespace kestrune {

std::optional<MacMicrophoneDefaultInputPolicy::Selection> MacMicrophoneDefaultInputPolicy::select(
    const std::vector<AudioDeviceInfo>& available,
    const std::optional<AudioDeviceInfo>& systemDefault,
    const std::set<std::uint32_t>& builtInDeviceIDs) {
  if (systemDefault) {
    const auto found = std::find_if(available.begin(), available.end(), [&](const auto& device) {
      return device.uid == systemDefault->uid;
    });
    if (found != available.end()) {
      return Selection{*found, Source::systemDefault};
    }
  }
  const auto builtIn = std::find_if(available.begin(), available.end(), [&](const auto& device) {
    return builtInDeviceIDs.contains(device.id);
  });
  if (builtIn != available.end()) {
    return Selection{*builtIn, Source::builtIn};
  }
  return std::nullopt;
}

}  // namespace kestrune
