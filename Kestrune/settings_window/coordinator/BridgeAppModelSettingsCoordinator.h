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

  // The hardware mapping page.
  const lumaro::Published<std::set<RemoteButton>>& activeRemoteButtons() const override;
  const lumaro::Published<bool>& isStreaming() const override;
  const lumaro::Published<RemoteButtonGestureLearningStatus>& buttonGestureLearningStatus()
      const override;
  const lumaro::Published<std::optional<RemoteButtonGestureLearningResult>>&
  buttonGestureLearningResult() const override;
  void restoreButtonGestureLearning(const StoredButtonGestureLearning& stored,
                                    XiaomiRemoteModel model) override;

 private:
  BridgeAppModel& model_;
};

}  // namespace kestrune
