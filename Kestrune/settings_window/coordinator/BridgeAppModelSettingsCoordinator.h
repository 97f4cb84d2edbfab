#pragma once

// The settings window's port over the application's coordinator: each member answers or
// forwards to the coordinator's own. Main queue only; the coordinator outlives the adapter.

#include "Kestrune/settings_window/SettingsCoordinator.h"

namespace kestrune {

class BridgeAppModel;

class BridgeAppModelSettingsCoordinator final : public SettingsCoordinator {
 public:
  explicit BridgeAppModelSettingsCoordinator(BridgeAppModel& model) : model_(model) {}

  lumaro::Signal<>& objectWillChange() override;
  void noteMappingPageVisibility(bool visible) override;
  void noteMappingPageEntered() override;
  void refreshRemoteDeviceNamesForPage() override;
  bool isButtonGestureLearningActive() const override;
  void cancelButtonGestureLearning(std::string_view reason) override;
  void applyHIDSettings(bool allowVoiceKeyModeFallback, bool restartSiriRemote) override;
  bool registerMacMicrophoneShortcutAgain() override;

  // ---- The about page's permission requests ----
  void setAutomaticHIDPermissionRequestsDeferred(bool deferred) override;
  void requestInputMonitoringPermission() override;
  void requestAccessibilityPermission() override;

 private:
  BridgeAppModel& model_;
};

}  // namespace kestrune
