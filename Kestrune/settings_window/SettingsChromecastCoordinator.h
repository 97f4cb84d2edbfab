#pragma once

// What the connection page's Chromecast card and the Chromecast mapping page with its HCI
// button channel read and call of the coordinator. The application hands it an adapter over the
// coordinator (coordinator/BridgeAppModelSettingsChromecastCoordinator); tests a recording fake.
// Main queue only, like the coordinator itself.

#include <optional>
#include <set>
#include <string>

#include "Foundation/Signal.h"

namespace kestrune {

enum class K4T4THCIStatus;
struct ChromecastLinkStatus;

class SettingsChromecastCoordinator {
 public:
  virtual ~SettingsChromecastCoordinator() = default;

  // ---- The connection page's Chromecast card ----

  // The Chromecast remote's link, whether its HID interface is present (none until known),
  // whether the selected remote can drive voice in toggle mode, and its runtime's upkeep.
  virtual ChromecastLinkStatus chromecastStatus() const = 0;
  virtual std::optional<bool> chromecastHIDIsPresent() const = 0;
  virtual bool selectedRemoteSupportsToggleVoice() const = 0;
  virtual void syncChromecastRuntimeState() = 0;
  // Restarts the Chromecast remote's bridge with no remote refused, unless it is stopping.
  virtual void reconnectChromecast() = 0;

  // ---- The Chromecast mapping page ----

  // The canvas identifiers of the Chromecast controls held down now, and whether the remote's
  // voice session is active (the canvas shows both).
  virtual const lumaro::Published<std::set<std::string>>& activeChromecastControlIDs() const = 0;
  virtual const lumaro::Published<bool>& isChromecastVoiceActive() const = 0;
  // The HCI button channel: its published status; whether the build carries it (its
  // information-list switch), whether it can be used now and whether its start has been
  // requested, each read afresh on every call (the last is not published).
  virtual const lumaro::Published<K4T4THCIStatus>& k4HCIStatus() const = 0;
  virtual bool hasK4HCICandidate() const = 0;
  virtual bool canUseK4HCI() const = 0;
  virtual bool hciRequested() const = 0;
  // The user's switch of the channel; switching it on also asks to start it.
  virtual void setK4HCIEnabled(bool enabled) = 0;
  // Starts the channel when its switch, the permissions read now and an idle voice road allow
  // it; the coordinator checks each of them itself.
  virtual void authorizeK4HCI() = 0;
};

}  // namespace kestrune
