#include "Kestrune/settings_window/SettingsPermissions.h"

#include <utility>

#include "Kestrune/settings_window/SettingsStateRelay.h"
#include "Kestrune/settings_window/SettingsWindowCoordinator.h"

namespace kestrune {

SettingsPermissions::SettingsPermissions(SettingsWindowCoordinator& coordinator,
                                         PermissionStatusProbe::Query query)
    : coordinator_(coordinator), query_(std::move(query)) {
  refresh();
}

void SettingsPermissions::relayChanges(const lumaro::Signal<>& changed,
                                       std::vector<lumaro::Subscription>& into) const {
  relayDidChange(changed, into, bluetoothAuthorization, inputMonitoringGranted,
                 accessibilityGranted, isMappingPermissionAlertPresented,
                 isWaitingForMappingPermissions);
}

void SettingsPermissions::refresh() {
  const PermissionStatusProbe::Snapshot snapshot = query_();
  bluetoothAuthorization = snapshot.bluetooth;
  inputMonitoringGranted = snapshot.inputMonitoring;
  accessibilityGranted = snapshot.accessibility;
}

void SettingsPermissions::resumeCustomMappingIfGranted() {
  if (!isWaitingForMappingPermissions.get() || !inputMonitoringGranted.get() ||
      !accessibilityGranted.get()) {
    return;
  }
  isWaitingForMappingPermissions = false;
  coordinator_.applyHIDSettings(true, true);
}

}  // namespace kestrune
