#pragma once

// The voice and audio part of the settings store: the output level, the audio devices, the
// microphone and its shortcut, the voice key and its modes and the local history switches. It
// owns their keys and is their one writer. The settings store owns it, installs the values it
// loaded and then lets it observe its properties. Main queue only.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "Foundation/Signal.h"
#include "Kestrune/chromecast/ChromecastVoiceMode.h"
#include "Kestrune/keyboard/CustomKeyboardShortcut.h"
#include "Kestrune/voice_session/VoiceKeyMode.h"

namespace lumaro::platform {
class UserDefaults;
}  // namespace lumaro::platform

namespace kestrune {

struct OnboardingVoiceConfigurationSnapshot;

class VoiceAudioSettingsStore final {
 public:
  // The defaults outlive the store.
  explicit VoiceAudioSettingsStore(lumaro::platform::UserDefaults& defaults);
  VoiceAudioSettingsStore(const VoiceAudioSettingsStore&) = delete;
  VoiceAudioSettingsStore& operator=(const VoiceAudioSettingsStore&) = delete;

  // Output level and audio devices.
  // The level in percent, 0 to 1000 (100 is 0 dB). Kept as assigned; written clamped: a value
  // that is not finite as 100, below 0 as 0, 1000 or more as 1000.
  lumaro::Published<double> outputVolumePercent{100.0};
  // The output device; a non-empty one also becomes the last known device.
  lumaro::Published<std::string> selectedAudioDeviceUID;
  lumaro::Published<std::string> macMicrophoneInputUID;
  // Absent removes the key.
  lumaro::Published<std::optional<CustomKeyboardShortcut>> macMicrophoneShortcut;
  // The last non-empty output device the user selected.
  const std::string& lastKnownAudioDeviceUID() const { return lastKnownAudioDeviceUID_; }

  // Voice.
  lumaro::Published<bool> experimentalContinuousRecordingEnabled{false};
  lumaro::Published<bool> voiceFnTapModeEnabled{false};
  lumaro::Published<VoiceKeyMode> voiceKeyMode{VoiceKeyMode::function};
  lumaro::Published<ChromecastVoiceMode> chromecastVoiceMode{ChromecastVoiceMode::toggle};
  lumaro::Published<bool> localTranscriptHistoryEnabled{false};
  lumaro::Published<bool> localOriginalAudioRecordingEnabled{false};

  // The start value of outputVolumePercent: the stored level clamped to 0…1000 (100 when not
  // finite); without one, the level of an older version's stored gain in decibels; else 100.
  static double initialOutputVolumePercent(const lumaro::platform::UserDefaults& defaults);
  // Before any read: puts back, in the defaults, the voice configuration that a voice-tool
  // trial a crash left open had replaced.
  static void restoreVoiceConfiguration(lumaro::platform::UserDefaults& defaults,
                                        const OnboardingVoiceConfigurationSnapshot& snapshot);

  // Loading, installed without writes, except that a selected device seeds the last known one
  // when none is stored. `storedShortcut` reads the microphone shortcut as the settings store
  // decodes its values (rescuing one that does not decode).
  void installStoredAudio(
      const std::function<std::optional<CustomKeyboardShortcut>()>& storedShortcut);
  // From here on every assignment writes its key.
  void observeStoredProperties();
  // The values under the keys another process changed, read again and assigned where they
  // differ.
  void adoptStoredChanges(const std::vector<std::string>& keys);

  // Everything published, for the settings store's relay of changes.
  template <class Visit>
  void forEachPublished(Visit visit) {
    visit(outputVolumePercent, selectedAudioDeviceUID, macMicrophoneInputUID, macMicrophoneShortcut,
          experimentalContinuousRecordingEnabled, voiceFnTapModeEnabled, voiceKeyMode,
          chromecastVoiceMode, localTranscriptHistoryEnabled, localOriginalAudioRecordingEnabled);
  }

 private:
  lumaro::platform::UserDefaults& defaults_;
  std::string lastKnownAudioDeviceUID_;
  // The writes of the properties; declared last so that they end first.
  std::vector<lumaro::Subscription> observers_;
};

}  // namespace kestrune
