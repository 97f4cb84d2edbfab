#pragma once

// Whether a remote's card shows its battery: never for the Chromecast remote, always for the
// Xiaomi and unknown remotes, and for a Siri Remote when its level is known or it is on
// external power or charging. A pure function; any thread.

#include <optional>

namespace kestrune {

enum class RemotePowerState;
enum class XiaomiRemoteModel;

namespace RemoteBatteryPresentationPolicy {

bool shouldShowBattery(XiaomiRemoteModel model, std::optional<int> level,
                       std::optional<RemotePowerState> powerState);

}  // namespace RemoteBatteryPresentationPolicy
}  // namespace kestrune
