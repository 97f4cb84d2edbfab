#pragma once

// The permissions as the onboarding window last read them, and whether a reading is still out.
// The window's permissions role (OnboardingPermissions) alone writes it; main queue only.

#include "Platform/bluetooth/BluetoothLowEnergy.h"

namespace kestrune {

struct OnboardingPermissionState {
  lumaro::platform::BluetoothAuthorization bluetoothAuthorization =
      lumaro::platform::BluetoothAuthorization::notDetermined;
  bool inputMonitoringGranted = false;
  bool accessibilityGranted = false;
  // A permission reading was asked for and has not arrived yet.
  bool isPermissionQueryPending = false;

  friend bool operator==(const OnboardingPermissionState&,
                         const OnboardingPermissionState&) = default;
};

}  // namespace kestrune
