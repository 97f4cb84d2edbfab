#pragma once

// The onboarding window's permissions: reading the three of them (Bluetooth, Input Monitoring,
// Accessibility) into its slice of the window's state, and the permissions page's requests,
// Bluetooth through the selected remote's reconnect and its privacy pane, Input Monitoring and
// Accessibility through the coordinator. With an interaction probe present no request touches the
// system or the coordinator. Owned by the controller's assembly; main queue only.

#include "Kestrune/onboarding_controller/OnboardingSliceTestPort.h"
#include "Kestrune/onboarding_controller/OnboardingStateSlice.h"
#include "Kestrune/onboarding_controller/permissions/OnboardingPermissionState.h"

namespace lumaro {
class MainQueueScope;
}  // namespace lumaro

namespace kestrune {

class OnboardingCoordinator;
class OnboardingLinks;
class PermissionStatusProbe;
struct OnboardingInteractionProbe;

class OnboardingPermissions final : public OnboardingSliceTestPort<OnboardingPermissionState> {
 public:
  // Each reference outlives the role; `probe` may be null.
  struct Services {
    OnboardingCoordinator& coordinator;
    PermissionStatusProbe& permissionProbe;
    const OnboardingLinks& links;
    const OnboardingInteractionProbe* probe;
    lumaro::MainQueueScope& scope;
  };
  struct Writes {
    OnboardingStateSlice<OnboardingPermissionState> state;
  };

  OnboardingPermissions(Services services, Writes writes);
  OnboardingPermissions(const OnboardingPermissions&) = delete;
  OnboardingPermissions& operator=(const OnboardingPermissions&) = delete;

  // Reads the permissions unless a reading is still out; an unchanged answer writes nothing.
  void refreshPermissionStates();
  // Bluetooth: the privacy pane once allowed; else the selected remote's reconnect, then the
  // pane when denied or restricted.
  void requestBluetoothPermission();
  // Lets the coordinator's automatic HID permission requests through, then asks for Input
  // Monitoring and opens its pane; every time.
  void requestInputMonitoringPermission();
  // Prompts for Accessibility and opens its pane.
  void requestAccessibilityPermission();
  void openBluetoothPrivacySettings();

 private:
  void arrange(const OnboardingPermissionState& arranged) override;

  OnboardingCoordinator& coordinator_;
  PermissionStatusProbe& permissionProbe_;
  const OnboardingLinks& links_;
  const OnboardingInteractionProbe* probe_;
  lumaro::MainQueueScope& scope_;
  OnboardingStateSlice<OnboardingPermissionState> state_;
};

}  // namespace kestrune
