#pragma once

// The settings window's view of the three permissions it shows (Bluetooth, Input Monitoring,
// Accessibility), read from the system without prompting when the window content is made and
// whenever it refreshes them, and the custom-mapping permission prompt (whose buttons the window
// handles) with the wait it starts: once both Input Monitoring and Accessibility are granted,
// the HID settings are applied again.
// Owns its fields for as long as the window content lives; main queue only.

#include <vector>

#include "Foundation/Signal.h"
#include "Kestrune/onboarding/PermissionStatusProbe.h"

namespace kestrune {

class SettingsWindowCoordinator;

class SettingsPermissions final {
 public:
  // Reads the permissions through `query`, in line, at once.
  SettingsPermissions(SettingsWindowCoordinator& coordinator, PermissionStatusProbe::Query query);
  SettingsPermissions(const SettingsPermissions&) = delete;
  SettingsPermissions& operator=(const SettingsPermissions&) = delete;

  void relayChanges(const lumaro::Signal<>& changed, std::vector<lumaro::Subscription>& into) const;

  // Reads the three permissions again.
  void refresh();
  // Ends the wait and applies the HID settings again, only when the window waits and both
  // Input Monitoring and Accessibility are granted; otherwise the wait goes on.
  void resumeCustomMappingIfGranted();

  lumaro::Published<lumaro::platform::BluetoothAuthorization> bluetoothAuthorization;
  lumaro::Published<bool> inputMonitoringGranted{false};
  lumaro::Published<bool> accessibilityGranted{false};
  // Set by the custom mapping switch when permissions are missing; either button clears it.
  lumaro::Published<bool> isMappingPermissionAlertPresented{false};
  lumaro::Published<bool> isWaitingForMappingPermissions{false};

 private:
  SettingsWindowCoordinator& coordinator_;
  PermissionStatusProbe::Query query_;
};

}  // namespace kestrune
