#pragma once

// The coordinator's side of a HID remote monitor for the monitor's tests: each answer and event is
// a slot the test fills with what its case needs. An empty slot answers as a coordinator that
// takes no part: no answer to a press, nothing consumed or claimed, no device excluded.

#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>

#include "Kestrune/hid_monitor/HIDRemoteMonitor.h"

namespace kestrune::test {

class ScriptedHIDMonitorListener final : public HIDRemoteMonitorListener {
 public:
  void hidMonitorStatusDidChange(HIDRemoteMonitor&, const LocalizedMessage& status) override {
    if (onStatus) {
      onStatus(status);
    }
  }
  void hidMonitorActiveButtonsDidChange(ProfileID profileID,
                                        const std::set<RemoteButton>& buttons) override {
    if (onActiveButtons) {
      onActiveButtons(profileID, buttons);
    }
  }
  std::optional<PressAnswer> hidMonitorButtonPressed(HIDRemoteMonitor&, ProfileID profileID,
                                                     const std::string& fingerprint,
                                                     RemoteButton button) override {
    return onButtonPressed ? onButtonPressed(profileID, fingerprint, button) : std::nullopt;
  }
  bool hidMonitorRuntimeButton(ProfileID profileID, RemoteButton button, RemoteButtonPhase phase,
                               std::int64_t milliseconds) override {
    return onRuntimeButton && onRuntimeButton(profileID, button, phase, milliseconds);
  }
  bool hidMonitorClaimsRuntimeButton(ProfileID profileID, RemoteButton button) override {
    return claimsRuntimeButton && claimsRuntimeButton(profileID, button);
  }
  void hidMonitorNativeMappingVerificationFailed() override {
    if (onNativeMappingVerificationFailed) {
      onNativeMappingVerificationFailed();
    }
  }
  void hidMonitorInputDidReset(ProfileID profileID) override {
    if (onInputReset) {
      onInputReset(profileID);
    }
  }
  void hidMonitorInternalAction(ProfileID profileID, ButtonAction action) override {
    if (onInternalAction) {
      onInternalAction(profileID, action);
    }
  }
  std::set<std::string> hidMonitorExcludedFingerprints(const HIDRemoteMonitor&) override {
    return excludedFingerprints ? excludedFingerprints() : std::set<std::string>{};
  }

  std::function<void(const LocalizedMessage&)> onStatus;
  std::function<void(ProfileID, const std::set<RemoteButton>&)> onActiveButtons;
  std::function<std::optional<PressAnswer>(ProfileID, const std::string&, RemoteButton)>
      onButtonPressed;
  std::function<bool(ProfileID, RemoteButton, RemoteButtonPhase, std::int64_t)> onRuntimeButton;
  std::function<bool(ProfileID, RemoteButton)> claimsRuntimeButton;
  std::function<void()> onNativeMappingVerificationFailed;
  std::function<void(ProfileID)> onInputReset;
  std::function<void(ProfileID, ButtonAction)> onInternalAction;
  std::function<std::set<std::string>()> excludedFingerprints;
};

}  // namespace kestrune::test
