// The about page's permission rows: requesting Input Monitoring or Accessibility through the
// coordinator, and opening the System Settings panes where the host has them.

#include "Kestrune/app_links/UrlComponents.h"
#include "Kestrune/settings_window/SettingsAboutActions.h"
#include "Kestrune/settings_window/SettingsWindowCoordinator.h"
#include "Platform/workspace/Workspace.h"

namespace kestrune {

void SettingsAboutActions::perform(PermissionRowAction action) {
  switch (action) {
    case PermissionRowAction::openBluetoothSettings:
      openSettingsURL(SettingsPaneLinks::kBluetooth);
      return;
    case PermissionRowAction::requestInputMonitoring:
      services_.coordinator.setAutomaticHIDPermissionRequestsDeferred(false);
      services_.coordinator.requestInputMonitoringPermission();
      return;
    case PermissionRowAction::openInputMonitoringSettings:
      openSettingsURL(SettingsPaneLinks::kInputMonitoring);
      return;
    case PermissionRowAction::requestAccessibility:
      services_.coordinator.requestAccessibilityPermission();
      return;
    case PermissionRowAction::openAccessibilitySettings:
      openSettingsURL(SettingsPaneLinks::kAccessibility);
      return;
  }
}

SettingsPaneAvailability SettingsAboutActions::settingsPaneAvailability() const {
  const auto opens = [this](std::string_view link) {
    return services_.workspace.urlForApplicationToOpen(link).has_value();
  };
  return {.bluetooth = opens(SettingsPaneLinks::kBluetooth),
          .inputMonitoring = opens(SettingsPaneLinks::kInputMonitoring),
          .accessibility = opens(SettingsPaneLinks::kAccessibility)};
}

void SettingsAboutActions::openSettingsURL(std::string_view link) const {
  const auto url = UrlComponents::split(link);
  if (!url || !url->scheme) {
    return;
  }
  // A desktop without the pane refuses it; the row stays as it is.
  static_cast<void>(services_.workspace.openURL(link));
}

}  // namespace kestrune
