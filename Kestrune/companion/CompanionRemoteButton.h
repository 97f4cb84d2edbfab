#pragma once

// Between the companion remotes' button vocabulary and the application's: the same raw value
// names the same button, and that is the only link between the two.

#include <optional>

#include "Kestrune/remote_buttons/RemoteButton.h"
#include "LumaroMacRemoteCore/RemoteButton.h"

namespace kestrune {

// The application's button with the companion button's raw value.
std::optional<RemoteButton> applicationButton(lumaro_mac_remote_core::RemoteButton button);
// The companion button with the application button's raw value; absent for the buttons that no
// companion remote has.
std::optional<lumaro_mac_remote_core::RemoteButton> companionButton(RemoteButton button);

}  // namespace kestrune
