#pragma once

// The settings window's audio port over the application's coordinator: each member answers or
// forwards to the coordinator's own. Main queue only; the coordinator outlives the adapter.

#include "Kestrune/settings_window/SettingsAudioCoordinator.h"

namespace kestrune {

class BridgeAppModel;

class BridgeAppModelSettingsAudioCoordinator final : public SettingsAudioCoordinator {
 public:
  explicit BridgeAppModelSettingsAudioCoordinator(BridgeAppModel& model) : model_(model) {}

  std::vector<AudioDeviceInfo> macMicrophoneDevices() const override;
  MacMicrophoneSessionState macMicrophoneState() const override;
  bool macMicrophoneEnabled() const override;
  std::optional<AudioDeviceInfo> macMicrophoneSelectedDevice() const override;
  VoiceGestureMode macMicrophoneVoiceGesture() const override;
  std::string macMicrophoneButtonTitle(const LocalizationStore& texts) const override;
  void selectMacMicrophoneInput(const std::string& uid) override;
  void toggleMacMicrophone(MacMicrophoneEntry entry) override;
  void openPrivacyPane(std::string_view anchor) override;
  bool registerMacMicrophoneShortcutAgain() override;
  std::vector<AudioDeviceInfo> audioDevices() const override;
  LocalizedMessage audioStatus() const override;
  void applyAudioSettings(std::string_view reason) override;
  void refreshAudioDevices() override;
  void updateOutputVolumePercent(double percent) override;
  void openDoubaoDriverInstructions(const LocalizationStore& texts) override;

 private:
  BridgeAppModel& model_;
};

}  // namespace kestrune
