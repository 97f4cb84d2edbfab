#include "Kestrune/settings_window/coordinator/BridgeAppModelSettingsAudioCoordinator.h"

#include "Kestrune/audio/AudioDeviceInfo.h"
#include "Kestrune/audio/MacMicrophoneSessionState.h"
#include "Kestrune/model/BridgeAppModel.h"
#include "Kestrune/model/state/BridgeAppModelPublished.h"

namespace kestrune {

std::vector<AudioDeviceInfo> BridgeAppModelSettingsAudioCoordinator::macMicrophoneDevices() const {
  return model_.published().macMicrophoneDevices.get();
}

MacMicrophoneSessionState BridgeAppModelSettingsAudioCoordinator::macMicrophoneState() const {
  return model_.published().macMicrophoneState.get();
}

bool BridgeAppModelSettingsAudioCoordinator::macMicrophoneEnabled() const {
  return model_.published().macMicrophoneEnabled.get();
}

std::optional<AudioDeviceInfo> BridgeAppModelSettingsAudioCoordinator::macMicrophoneSelectedDevice()
    const {
  return model_.macMicrophoneSelectedDevice();
}

VoiceGestureMode BridgeAppModelSettingsAudioCoordinator::macMicrophoneVoiceGesture() const {
  return model_.macMicrophoneVoiceGesture();
}

std::string BridgeAppModelSettingsAudioCoordinator::macMicrophoneButtonTitle(
    const LocalizationStore& texts) const {
  return model_.macMicrophoneButtonTitle(texts);
}

void BridgeAppModelSettingsAudioCoordinator::selectMacMicrophoneInput(const std::string& uid) {
  model_.selectMacMicrophoneInput(uid);
}

void BridgeAppModelSettingsAudioCoordinator::toggleMacMicrophone(MacMicrophoneEntry entry) {
  model_.toggleMacMicrophone(entry);
}

void BridgeAppModelSettingsAudioCoordinator::openPrivacyPane(std::string_view anchor) {
  model_.openPrivacyPane(anchor);
}

bool BridgeAppModelSettingsAudioCoordinator::registerMacMicrophoneShortcutAgain() {
  return model_.registerMacMicrophoneShortcutAgain();
}

std::vector<AudioDeviceInfo> BridgeAppModelSettingsAudioCoordinator::audioDevices() const {
  return model_.published().audioDevices.get();
}

LocalizedMessage BridgeAppModelSettingsAudioCoordinator::audioStatus() const {
  return model_.published().audioStatus.get();
}

void BridgeAppModelSettingsAudioCoordinator::applyAudioSettings(std::string_view reason) {
  model_.applyAudioSettings(std::string(reason));
}

void BridgeAppModelSettingsAudioCoordinator::refreshAudioDevices() {
  model_.refreshAudioDevices();
}

void BridgeAppModelSettingsAudioCoordinator::updateOutputVolumePercent(double percent) {
  model_.updateOutputVolumePercent(percent);
}

void BridgeAppModelSettingsAudioCoordinator::openDoubaoDriverInstructions(
    const LocalizationStore& texts) {
  model_.openDoubaoDriverInstructions(texts);
}

}  // namespace kestrune
