#pragma once

// What the permissions page lists, decided without Qt: one row for each system permission the
// chosen control method needs (Bluetooth and Input Monitoring once a method is chosen,
// Accessibility always), each with its identifier, symbol and texts and the reading that grants
// it, and the phone app's confirmation for the phone-app method. Pure functions; any thread.

#include <string_view>
#include <vector>

#include "Kestrune/onboarding/OnboardingVocabulary.h"
#include "Platform/bluetooth/BluetoothLowEnergy.h"

namespace kestrune {

inline constexpr std::string_view kPermissionsTitleKey = "onboarding.permissions.title";
inline constexpr std::string_view kPermissionsDetailKey = "onboarding.permissions.detail";

enum class OnboardingPermission { bluetooth, inputMonitoring, accessibility };

struct OnboardingPermissionRow {
  OnboardingPermission permission = OnboardingPermission::accessibility;
  std::string_view identifier;
  std::string_view symbol;
  std::string_view titleKey;
  std::string_view detailKey;
  friend bool operator==(const OnboardingPermissionRow&, const OnboardingPermissionRow&) = default;
};

// The rows of the method, in the page's order.
std::vector<OnboardingPermissionRow> permissionRows(OnboardingControlMethod method);
// The phone app's confirmation follows the rows for the phone-app method only.
bool showsPhoneAppInstalledRow(OnboardingControlMethod method);

// The permissions as the window last read them.
struct OnboardingPermissionReadings {
  lumaro::platform::BluetoothAuthorization bluetooth =
      lumaro::platform::BluetoothAuthorization::notDetermined;
  bool inputMonitoring = false;
  bool accessibility = false;
  friend bool operator==(const OnboardingPermissionReadings&,
                         const OnboardingPermissionReadings&) = default;
};
// Bluetooth counts only once allowed always.
bool isGranted(OnboardingPermission permission, const OnboardingPermissionReadings& readings);

}  // namespace kestrune
