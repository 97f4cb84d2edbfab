// The permissions page's requests: Bluetooth through the selected remote's reconnect and its
// privacy pane, Input Monitoring and Accessibility through the coordinator. With an interaction
// probe present none of them touches the system or the coordinator.

#include "Kestrune/onboarding_controller/OnboardingController.h"
#include "Kestrune/onboarding_controller/OnboardingCoordinator.h"

namespace kestrune {

void OnboardingController::requestBluetoothPermission() {
  if (interactionProbe() != nullptr) {
    return;
  }
  using lumaro::platform::BluetoothAuthorization;
  // The authorisation as the window last read it; the reconnect does not change it.
  const BluetoothAuthorization authorization = state_.bluetoothAuthorization;
  if (authorization == BluetoothAuthorization::allowedAlways) {
    openBluetoothPrivacySettings();
    return;
  }
  dependencies_.coordinator.reconnect();
  if (authorization == BluetoothAuthorization::denied ||
      authorization == BluetoothAuthorization::restricted) {
    openBluetoothPrivacySettings();
  }
}

void OnboardingController::requestInputMonitoringPermission() {
  if (interactionProbe() != nullptr) {
    return;
  }
  dependencies_.coordinator.setAutomaticHIDPermissionRequestsDeferred(false);
  dependencies_.coordinator.requestInputMonitoringPermission();
}

void OnboardingController::requestAccessibilityPermission() {
  if (interactionProbe() != nullptr) {
    return;
  }
  dependencies_.coordinator.requestAccessibilityPermission();
}

}  // namespace kestrune
