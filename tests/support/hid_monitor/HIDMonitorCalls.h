#pragma once

// Tells a monitor's listener what the monitor would, for tests of the coordinator's side that
// arrange a monitor's events without a remote behind it.

#include <cstdint>
#include <optional>
#include <set>
#include <string>

#include "Kestrune/hid_monitor/HIDRemoteMonitor.h"

namespace kestrune::test {

class HIDMonitorCalls {
 public:
  using ProfileID = HIDRemoteMonitorListener::ProfileID;

  explicit HIDMonitorCalls(HIDRemoteMonitor& monitor) : monitor_(&monitor) {}

  void onStatus(const LocalizedMessage& status) const {
    listener().hidMonitorStatusDidChange(*monitor_, status);
  }
  void onActiveButtons(ProfileID profileID, const std::set<RemoteButton>& buttons) const {
    listener().hidMonitorActiveButtonsDidChange(profileID, buttons);
  }
  std::optional<HIDRemoteMonitorListener::PressAnswer> onButtonPressed(
      ProfileID profileID, const std::string& fingerprint, RemoteButton button) const {
    return listener().hidMonitorButtonPressed(*monitor_, profileID, fingerprint, button);
  }
  bool onRuntimeButton(ProfileID profileID, RemoteButton button, RemoteButtonPhase phase,
                       std::int64_t milliseconds) const {
    return listener().hidMonitorRuntimeButton(profileID, button, phase, milliseconds);
  }
  bool claimsRuntimeButton(ProfileID profileID, RemoteButton button) const {
    return listener().hidMonitorClaimsRuntimeButton(profileID, button);
  }
  void onNativeMappingVerificationFailed() const {
    listener().hidMonitorNativeMappingVerificationFailed();
  }
  void onInputReset(ProfileID profileID) const { listener().hidMonitorInputDidReset(profileID); }
  void onInternalAction(ProfileID profileID, ButtonAction action) const {
    listener().hidMonitorInternalAction(profileID, action);
  }

 private:
  HIDRemoteMonitorListener& listener() const { return monitor_->listener(); }

  HIDRemoteMonitor* monitor_;
};

}  // namespace kestrune::test
