#pragma once

// What the Chromecast remote's HCI button panel shows, decided without Qt: nothing unless the
// build carries the channel as a candidate; else the switch (which may always be turned off, but
// on only while the channel can be used), the status line of the channel's status, the
// authorize button while the switch is on, the channel can be used and no start is requested,
// and the help. The panel is the statistics page's card with a tighter inset. Pure functions;
// any thread.

#include <string>
#include <string_view>

#include "Kestrune/chromecast/K4T4THCIStatus.h"
#include "Kestrune/settings_window/views/SettingsBuildingBlocksPresenter.h"

namespace kestrune {

inline constexpr std::string_view kK4HCIEnabledKey = "k4t4t.hci.enabled";
inline constexpr std::string_view kK4HCIAuthorizeKey = "k4t4t.hci.authorize";
inline constexpr std::string_view kK4HCIHelpKey = "k4t4t.hci.help";
inline constexpr std::string_view kK4HCIToggleIdentifier = "chromecast.hci.toggle";
inline constexpr std::string_view kK4HCIAuthorizeIdentifier = "chromecast.hci.authorize";

// What the panel reads of the coordinator and the settings, at each build and again at a click
// of the authorize button.
struct K4T4THCIControlsInputs {
  // The build's information-list switch for the channel.
  bool candidate = false;
  // The user's switch, as stored.
  bool enabled = false;
  // The channel can be used now.
  bool canUse = false;
  // The channel's start has been requested.
  bool requested = false;
  K4T4THCIStatus status = K4T4THCIStatus::disabled;
  friend bool operator==(const K4T4THCIControlsInputs&, const K4T4THCIControlsInputs&) = default;
};

struct K4T4THCIControlsLayout {
  // False: the panel is empty and takes no space.
  bool visible = false;
  bool switchOn = false;
  bool switchEnabled = false;
  std::string statusKey;
  bool authorizeShown = false;
  friend bool operator==(const K4T4THCIControlsLayout&, const K4T4THCIControlsLayout&) = default;
};

// "k4t4t.hci.status." followed by the status's raw value.
std::string k4HCIStatusKey(K4T4THCIStatus status);
// The switch is on, the channel can be used and no start is requested.
bool k4HCIAuthorizeAllowed(const K4T4THCIControlsInputs& inputs);
K4T4THCIControlsLayout k4HCIControlsLayout(const K4T4THCIControlsInputs& inputs);
// The statistics page's card with its content inset by 14.
CardPanelLook k4HCIPanelLook();

}  // namespace kestrune
