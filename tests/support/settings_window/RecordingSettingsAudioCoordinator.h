#pragma once

// The connection page's Mac-microphone and audio port to the coordinator, recording: answers a
// test sets, and every call one line in call order ("selectMacMicrophoneInput(uid)",
// "toggleMacMicrophone(connection_page)", "openPrivacyPane(Privacy_Microphone)",
// "applyAudioSettings(settings_change)", "updateOutputVolumePercent(120)" and the like).

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Foundation/EnumTable.h"
#include "Kestrune/audio/AudioDeviceInfo.h"
#include "Kestrune/audio/MacMicrophoneSessionState.h"
#include "Kestrune/settings_window/SettingsAudioCoordinator.h"
#include "Kestrune/voice_session/VoiceKeyMode.h"
#include "tests/support/settings_window/CoordinatorCallRecorder.h"

namespace kestrune::test {

class RecordingSettingsAudioCoordinator final : public SettingsAudioCoordinator,
                                                public CoordinatorCallRecorder {
 public:
  using CoordinatorCallRecorder::CoordinatorCallRecorder;

  // ---- The Mac microphone ----
  std::vector<AudioDeviceInfo> macMicrophoneDevices() const override { return microphones; }
  MacMicrophoneSessionState macMicrophoneState() const override { return microphoneState; }
  bool macMicrophoneEnabled() const override { return microphoneEnabled; }
  // The listed input whose UID the test's settings choose, as the coordinator finds it.
  std::optional<AudioDeviceInfo> macMicrophoneSelectedDevice() const override {
    return selectedMicrophone;
  }
  VoiceGestureMode macMicrophoneVoiceGesture() const override { return microphoneGesture; }
  std::string macMicrophoneButtonTitle(const LocalizationStore&) const override {
    return microphoneButtonTitle;
  }
  void selectMacMicrophoneInput(const std::string& uid) override {
    record("selectMacMicrophoneInput(" + uid + ")");
  }
  void toggleMacMicrophone(MacMicrophoneEntry entry) override {
    record("toggleMacMicrophone(" + std::string(lumaro::toRaw(entry)) + ")");
  }
  void openPrivacyPane(std::string_view anchor) override {
    record("openPrivacyPane(" + std::string(anchor) + ")");
  }
  bool registerMacMicrophoneShortcutAgain() override {
    record("registerMacMicrophoneShortcutAgain");
    return shortcutRegisters;
  }

  // ---- The audio panel ----
  std::vector<AudioDeviceInfo> audioDevices() const override { return outputs; }
  LocalizedMessage audioStatus() const override { return outputStatus; }
  void applyAudioSettings(std::string_view reason) override {
    record("applyAudioSettings(" + std::string(reason) + ")");
  }
  void refreshAudioDevices() override { record("refreshAudioDevices"); }
  void updateOutputVolumePercent(double percent) override {
    record("updateOutputVolumePercent(" + std::to_string(static_cast<int>(percent)) + ")");
  }
  void openDoubaoDriverInstructions(const LocalizationStore&) override {
    record("openDoubaoDriverInstructions");
  }

  std::vector<AudioDeviceInfo> microphones;
  MacMicrophoneSessionState microphoneState;
  bool microphoneEnabled = false;
  std::optional<AudioDeviceInfo> selectedMicrophone;
  VoiceGestureMode microphoneGesture = VoiceGestureMode::hold;
  std::string microphoneButtonTitle = "Start";
  // What registering the Mac-microphone shortcut answers.
  bool shortcutRegisters = true;
  std::vector<AudioDeviceInfo> outputs;
  LocalizedMessage outputStatus{"audio.output.none_selected", {}};
};

}  // namespace kestrune::test
