#pragma once

// The settings window's window port over the application's coordinator: each member answers or
// forwards to the coordinator's own. Main queue only; the coordinator outlives the adapter.

#include "Kestrune/settings_window/SettingsWindowCoordinator.h"

namespace kestrune {

class BridgeAppModel;

class BridgeAppModelSettingsWindowCoordinator final : public SettingsWindowCoordinator {
 public:
  explicit BridgeAppModelSettingsWindowCoordinator(BridgeAppModel& model) : model_(model) {}

  lumaro::Signal<>& objectWillChange() override;
  void noteMappingPageVisibility(bool visible) override;
  void noteMappingPageEntered() override;
  void refreshRemoteDeviceNamesForPage() override;
  void applyHIDSettings(bool allowVoiceKeyModeFallback, bool restartSiriRemote) override;
  void setAutomaticHIDPermissionRequestsDeferred(bool deferred) override;
  void requestInputMonitoringPermission() override;
  void requestAccessibilityPermission() override;
  ConfigurationResult<void> importConfiguration(std::span<const std::uint8_t> data) override;
  ConfigurationResult<void> restoreCompleteConfiguration(
      const MacConfigurationBackup& backup) override;

 private:
  BridgeAppModel& model_;
};

}  // namespace kestrune
