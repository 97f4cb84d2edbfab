#include "Kestrune/onboarding_controller/views/OnboardingPermissionsPresenter.h"

namespace kestrune {

namespace {

constexpr OnboardingPermissionRow kBluetoothRow{
    OnboardingPermission::bluetooth, "permission.bluetooth", "antenna.radiowaves.left.and.right",
    "permission.bluetooth.title", "onboarding.permissions.bluetooth.detail"};
constexpr OnboardingPermissionRow kInputMonitoringRow{
    OnboardingPermission::inputMonitoring, "permission.input-monitoring", "keyboard",
    "permission.input_monitoring.title", "onboarding.permissions.input.detail"};
constexpr OnboardingPermissionRow kAccessibilityRow{
    OnboardingPermission::accessibility, "permission.accessibility", "hand.point.up.left",
    "permission.accessibility.title", "onboarding.permissions.accessibility.detail"};

}  // namespace

std::vector<OnboardingPermissionRow> permissionRows(OnboardingControlMethod method) {
  if (method == OnboardingControlMethod::unselected) {
    return {kAccessibilityRow};
  }
  return {kBluetoothRow, kInputMonitoringRow, kAccessibilityRow};
}

bool showsPhoneAppInstalledRow(OnboardingControlMethod method) {
  return method == OnboardingControlMethod::iPhoneApp;
}

bool isGranted(OnboardingPermission permission, const OnboardingPermissionReadings& readings) {
  switch (permission) {
    case OnboardingPermission::bluetooth:
      return readings.bluetooth == lumaro::platform::BluetoothAuthorization::allowedAlways;
    case OnboardingPermission::inputMonitoring:
      return readings.inputMonitoring;
    case OnboardingPermission::accessibility:
      return readings.accessibility;
  }
  return false;
}

}  // namespace kestrune
