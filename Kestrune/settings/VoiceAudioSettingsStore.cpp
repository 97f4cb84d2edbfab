#include "Kestrune/settings/VoiceAudioSettingsStore.h"

#include <algorithm>
#include <cmath>

#include "Kestrune/audio/VirtualAudioOutputLevelPolicy.h"
#include "Kestrune/settings/AppSettingsKeys.h"
#include "Kestrune/settings/AppSettingsStoredValues.h"
#include "Kestrune/settings/OnboardingVoiceConfigurationSnapshot.h"
#include "Kestrune/settings/SettingsJson.h"
#include "Platform/defaults/UserDefaults.h"

namespace kestrune {

namespace key = settings_key;

namespace {

constexpr double kMaximumOutputPercent = 1000;
constexpr double kDefaultOutputPercent = 100;

// The level as it is stored: 0 to 1000, 100 for a value that is not finite.
double storableOutputPercent(double percent) {
  if (!std::isfinite(percent)) {
    return kDefaultOutputPercent;
  }
  return std::clamp(percent, 0.0, kMaximumOutputPercent);
}

// The switches written as they are assigned and followed when another process changes them,
// each under its own key; a key that holds nothing reads as off.
struct VoiceFlag {
  lumaro::Published<bool> VoiceAudioSettingsStore::*property;
  std::string_view key;
};

constexpr VoiceFlag kVoiceFlags[] = {
    {&VoiceAudioSettingsStore::voiceFnTapModeEnabled, key::voiceFnTapModeEnabled},
    {&VoiceAudioSettingsStore::localTranscriptHistoryEnabled, key::localTranscriptHistoryEnabled},
    {&VoiceAudioSettingsStore::localOriginalAudioRecordingEnabled,
     key::localOriginalAudioRecordingEnabled},
};

}  // namespace

VoiceAudioSettingsStore::VoiceAudioSettingsStore(lumaro::platform::UserDefaults& defaults)
    : defaults_(defaults) {}

double VoiceAudioSettingsStore::initialOutputVolumePercent(
    const lumaro::platform::UserDefaults& defaults) {
  if (auto stored = defaults.object(key::outputVolumePercent)) {
    return storableOutputPercent(stored->asReal());
  }
  if (auto gain = defaults.object(key::legacyGainDecibels)) {
    return VirtualAudioOutputLevelPolicy::percent(gain->asReal());
  }
  return kDefaultOutputPercent;
}

void VoiceAudioSettingsStore::restoreVoiceConfiguration(
    lumaro::platform::UserDefaults& defaults,
    const OnboardingVoiceConfigurationSnapshot& snapshot) {
  defaults.set(key::voiceKeyMode, std::string(lumaro::toRaw(snapshot.voiceKeyMode)));
  defaults.set(key::voiceFnTapModeEnabled, snapshot.appliedFnTapMode());
  defaults.set(key::chromecastVoiceMode, std::string(lumaro::toRaw(snapshot.chromecastVoiceMode)));
}

void VoiceAudioSettingsStore::installStoredAudio(
    const std::function<std::optional<CustomKeyboardShortcut>()>& storedShortcut) {
  outputVolumePercent.set(initialOutputVolumePercent(defaults_));
  selectedAudioDeviceUID.set(defaults_.string(key::selectedAudioDeviceUID).value_or(""));
  macMicrophoneInputUID.set(defaults_.string(key::macMicrophoneInputUID).value_or(""));
  macMicrophoneShortcut.set(storedShortcut());
  if (auto lastKnown = defaults_.string(key::lastKnownAudioDeviceUID)) {
    lastKnownAudioDeviceUID_ = *lastKnown;
  } else {
    lastKnownAudioDeviceUID_ = selectedAudioDeviceUID.get();
    if (!lastKnownAudioDeviceUID_.empty()) {
      defaults_.set(key::lastKnownAudioDeviceUID, lastKnownAudioDeviceUID_);
    }
  }
}

void VoiceAudioSettingsStore::observeStoredProperties() {
  auto& defaults = defaults_;
  auto observe = [this](auto& property, auto observer) {
    observers_.push_back(property.onDidChange(std::move(observer)));
  };
  observe(outputVolumePercent, [&defaults](double percent) {
    defaults.set(key::outputVolumePercent, storableOutputPercent(percent));
  });
  observe(selectedAudioDeviceUID, [this, &defaults](const std::string& uid) {
    defaults.set(key::selectedAudioDeviceUID, uid);
    if (!uid.empty()) {
      lastKnownAudioDeviceUID_ = uid;
      defaults.set(key::lastKnownAudioDeviceUID, uid);
    }
  });
  observe(macMicrophoneInputUID,
          [&defaults](const std::string& uid) { defaults.set(key::macMicrophoneInputUID, uid); });
  observe(macMicrophoneShortcut,
          [&defaults](const std::optional<CustomKeyboardShortcut>& shortcut) {
            // An absent shortcut, or one that cannot be encoded, removes the key.
            if (shortcut) {
              if (auto encoded = encodedJson(*shortcut)) {
                defaults.set(key::macMicrophoneShortcut, lumaro::bytesOf(*encoded));
                return;
              }
            }
            defaults.remove(key::macMicrophoneShortcut);
          });
  observe(experimentalContinuousRecordingEnabled, [&defaults](bool enabled) {
    defaults.set(key::experimentalContinuousRecordingEnabled, enabled);
  });
  for (const VoiceFlag& flag : kVoiceFlags) {
    observe(this->*flag.property,
            [&defaults, flagKey = flag.key](bool value) { defaults.set(flagKey, value); });
  }
  observe(voiceKeyMode,
          [&defaults](VoiceKeyMode mode) { defaults.set(key::voiceKeyMode, lumaro::toRaw(mode)); });
  observe(chromecastVoiceMode, [&defaults](ChromecastVoiceMode mode) {
    defaults.set(key::chromecastVoiceMode, lumaro::toRaw(mode));
  });
}

void VoiceAudioSettingsStore::adoptStoredChanges(const std::vector<std::string>& keys) {
  using stored_values::adopt;
  const stored_values::ChangedKeys changed(keys);
  const auto& defaults = defaults_;
  if (changed(key::outputVolumePercent) || changed(key::legacyGainDecibels)) {
    adopt(outputVolumePercent, initialOutputVolumePercent(defaults));
  }
  if (changed(key::selectedAudioDeviceUID)) {
    adopt(selectedAudioDeviceUID, defaults.string(key::selectedAudioDeviceUID).value_or(""));
  }
  if (changed(key::lastKnownAudioDeviceUID)) {
    if (auto lastKnown = defaults.string(key::lastKnownAudioDeviceUID)) {
      lastKnownAudioDeviceUID_ = *lastKnown;
    }
  }
  if (changed(key::macMicrophoneInputUID)) {
    adopt(macMicrophoneInputUID, defaults.string(key::macMicrophoneInputUID).value_or(""));
  }
  if (changed(key::macMicrophoneShortcut)) {
    if (auto shortcut = stored_values::storedJson(defaults, key::macMicrophoneShortcut,
                                                  &decodedCustomKeyboardShortcut)) {
      adopt(macMicrophoneShortcut, std::move(*shortcut));
    }
  }
  // The continuous-recording experiment is not followed: only the running application changes
  // it.
  for (const VoiceFlag& flag : kVoiceFlags) {
    if (changed(flag.key)) {
      adopt(this->*flag.property, stored_values::flag(defaults, flag.key, false));
    }
  }
  if (changed(key::voiceKeyMode)) {
    adopt(voiceKeyMode, stored_values::voiceKeyMode(defaults));
  }
  if (changed(key::chromecastVoiceMode)) {
    adopt(chromecastVoiceMode, stored_values::chromecastVoiceMode(defaults));
  }
}

}  // namespace kestrune
