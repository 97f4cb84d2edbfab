// The permissions as the window reads them, and the permissions page's requests.

#include "Kestrune/onboarding_controller/permissions/OnboardingPermissions.h"

#include <string>
#include <string_view>

#include "Foundation/dispatch/MainQueueScope.h"
#include "Kestrune/onboarding/PermissionStatusProbe.h"
#include "Kestrune/onboarding_controller/OnboardingCoordinator.h"
#include "Kestrune/onboarding_controller/OnboardingLinks.h"

namespace kestrune {

namespace {

constexpr std::string_view kBluetoothPrivacyAddress =
    "x-apple.systempreferences:com.apple.preference.security?Privacy_Bluetooth";

}  // namespace

OnboardingPermissions::OnboardingPermissions(Services services, Writes writes)
    : coordinator_(services.coordinator),
      permissionProbe_(services.permissionProbe),
      links_(services.links),
      probe_(services.probe),
      scope_(services.scope),
      state_(writes.state) {}

void OnboardingPermissions::refreshPermissionStates() {
  if (state_->isPermissionQueryPending) {
    return;
  }
  state_.update([](OnboardingPermissionState& state) { state.isPermissionQueryPending = true; });
  permissionProbe_.fetch(
      scope_.hop<PermissionStatusProbe::Snapshot>([this](PermissionStatusProbe::Snapshot snapshot) {
        state_.update([&](OnboardingPermissionState& state) {
          state.isPermissionQueryPending = false;
          const PermissionStatusProbe::Snapshot stored{
              .bluetooth = state.bluetoothAuthorization,
              .inputMonitoring = state.inputMonitoringGranted,
              .accessibility = state.accessibilityGranted,
          };
          if (snapshot == stored) {
            return;
          }
          state.bluetoothAuthorization = snapshot.bluetooth;
          state.inputMonitoringGranted = snapshot.inputMonitoring;
          state.accessibilityGranted = snapshot.accessibility;
        });
      }));
}

void OnboardingPermissions::arrange(const OnboardingPermissionState& arranged) {
  state_.update([&](OnboardingPermissionState& state) { state = arranged; });
}

void OnboardingPermissions::requestBluetoothPermission() {
  if (probe_ != nullptr) {
    return;
  }
  using lumaro::platform::BluetoothAuthorization;
  // The authorisation as the window last read it; the reconnect does not change it.
  const BluetoothAuthorization authorization = state_->bluetoothAuthorization;
  if (authorization == BluetoothAuthorization::allowedAlways) {
    openBluetoothPrivacySettings();
    return;
  }
  coordinator_.reconnect();
  if (authorization == BluetoothAuthorization::denied ||
      authorization == BluetoothAuthorization::restricted) {
    openBluetoothPrivacySettings();
  }
}

void OnboardingPermissions::requestInputMonitoringPermission() {
  if (probe_ != nullptr) {
    return;
  }
  coordinator_.setAutomaticHIDPermissionRequestsDeferred(false);
  coordinator_.requestInputMonitoringPermission();
}

void OnboardingPermissions::requestAccessibilityPermission() {
  if (probe_ != nullptr) {
    return;
  }
  coordinator_.requestAccessibilityPermission();
}

void OnboardingPermissions::openBluetoothPrivacySettings() {
  links_.open(std::string(kBluetoothPrivacyAddress));
}

}  // namespace kestrune
