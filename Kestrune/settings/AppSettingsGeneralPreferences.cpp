// The plain preferences: output level and devices, microphone, language, icon, windows, voice
// key, Chromecast and Siri Remote switches, local history switches, trusted phones and the
// continuous-recording experiment.

#include <algorithm>
#include <cmath>
#include <set>
#include <string>

#include "Kestrune/audio/VirtualAudioOutputLevelPolicy.h"
#include "Kestrune/settings/AppSettings.h"
#include "Kestrune/settings/AppSettingsKeys.h"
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

// The power button's binding to the action alone.
ConfiguredButtonAction powerBinding(ButtonAction action) {
  ConfiguredButtonAction configured;
  configured.action = action;
  return configured;
}

std::string joinedSorted(const std::set<std::string>& members) {
  std::string joined;
  for (const auto& member : members) {
    if (!joined.empty()) {
      joined += ',';
    }
    joined += member;
  }
  return joined;
}

// The switches written as they are assigned, each under its own key.
struct WrittenFlag {
  lumaro::Published<bool> AppSettings::*property;
  std::string_view key;
};

constexpr WrittenFlag kWrittenFlags[] = {
    {&AppSettings::customMappingEnabled, key::customMappingEnabled},
    {&AppSettings::showDockIcon, key::showDockIcon},
    {&AppSettings::showStatusBarIcon, key::showStatusBarIcon},
    {&AppSettings::openMainWindowAtLaunch, key::openMainWindowAtLaunch},
    {&AppSettings::experimentalContinuousRecordingEnabled,
     key::experimentalContinuousRecordingEnabled},
    {&AppSettings::voiceFnTapModeEnabled, key::voiceFnTapModeEnabled},
    {&AppSettings::chromecastAllowSystemReservedKeys, key::chromecastAllowSystemReservedKeys},
    {&AppSettings::siriRemoteScrollArrowReversed, key::siriRemoteScrollArrowReversed},
    {&AppSettings::siriRemoteEnabled, key::siriRemoteEnabled},
    {&AppSettings::siriRemoteNeedsUserAction, key::siriRemoteNeedsUserAction},
    {&AppSettings::chromecastEnabled, key::chromecastEnabled},
    {&AppSettings::chromecastHCIButtonsEnabled, key::chromecastHCIButtonsEnabled},
    {&AppSettings::localTranscriptHistoryEnabled, key::localTranscriptHistoryEnabled},
    {&AppSettings::localOriginalAudioRecordingEnabled, key::localOriginalAudioRecordingEnabled},
};

}  // namespace

double AppSettings::initialOutputVolumePercent(const lumaro::platform::UserDefaults& defaults) {
  if (auto stored = defaults.object(key::outputVolumePercent)) {
    return storableOutputPercent(stored->asReal());
  }
  if (auto gain = defaults.object(key::legacyGainDecibels)) {
    return VirtualAudioOutputLevelPolicy::percent(gain->asReal());
  }
  return kDefaultOutputPercent;
}

void AppSettings::observeGeneralPreferences() {
  auto& defaults = services_.defaults;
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
  for (const WrittenFlag& flag : kWrittenFlags) {
    observe(this->*flag.property,
            [&defaults, flagKey = flag.key](bool value) { defaults.set(flagKey, value); });
  }
  observe(applicationLanguage, [&defaults](AppLanguage language) {
    defaults.set(key::applicationLanguage, lumaro::toRaw(language));
  });
  observe(appIconIdentifier, [&defaults](const AppIconIdentifier& identifier) {
    defaults.set(key::appIconIdentifier, identifier.rawValue);
  });
  observe(chromecastSystemReservedExceptions, [&defaults](const std::set<std::string>& names) {
    defaults.set(key::chromecastSystemReservedExceptions, joinedSorted(names));
  });
  observe(voiceKeyMode,
          [&defaults](VoiceKeyMode mode) { defaults.set(key::voiceKeyMode, lumaro::toRaw(mode)); });
  observe(chromecastVoiceMode, [&defaults](ChromecastVoiceMode mode) {
    defaults.set(key::chromecastVoiceMode, lumaro::toRaw(mode));
  });
  observe(trustedPhoneIdentityFingerprints, [&defaults](const std::set<std::string>& fingerprints) {
    defaults.set(key::trustedPhoneIdentityFingerprints,
                 std::vector<std::string>(fingerprints.begin(), fingerprints.end()));
  });
}

void AppSettings::trustPhoneIdentity(const std::string& fingerprint) {
  if (fingerprint.empty()) {
    return;
  }
  auto fingerprints = trustedPhoneIdentityFingerprints.get();
  fingerprints.insert(fingerprint);
  trustedPhoneIdentityFingerprints = std::move(fingerprints);
}

void AppSettings::saveContinuousRecordingPowerBindingBackup() {
  if (!continuousRecordingPowerBindingBackup) {
    services_.defaults.remove(key::continuousRecordingPowerBindingBackup);
    return;
  }
  storeJson(key::continuousRecordingPowerBindingBackup,
            encodedJson(*continuousRecordingPowerBindingBackup));
}

void AppSettings::applyContinuousRecordingExperimentState(
    bool /*enabled*/, const std::optional<ConfiguredButtonAction>& backup) {
  // The experiment ends whatever it was: only the power button's binding depends on the backup.
  const auto powerBackup = backup;
  experimentalContinuousRecordingEnabled = false;
  restorePowerButtonBinding(powerBackup);
  continuousRecordingPowerBindingBackup = std::nullopt;
  saveContinuousRecordingPowerBindingBackup();
}

void AppSettings::restorePowerButtonBinding(const std::optional<ConfiguredButtonAction>& backup) {
  constexpr auto power = RemoteButton::power;
  constexpr auto single = ButtonTrigger::singleClick;
  if (!backup &&
      profiles_.configuredAction(power, single).action != ButtonAction::toggleLongRecording) {
    return;
  }
  // Never the long recording itself; the macro is not restored.
  auto restored = backup.value_or(powerBinding(ButtonAction::escape));
  if (restored.action == ButtonAction::toggleLongRecording) {
    restored = powerBinding(ButtonAction::escape);
  }
  profiles_.setAction(restored.action, power, single);
  profiles_.setShortcut(restored.shortcut, power, single);
  profiles_.setApplicationProfileID(restored.applicationProfileID, power, single);
  if (json_.isLoading()) {
    // Loading holds the copy into the selected profile back; without it the profile would keep
    // the experiment's binding and bring it back whenever it is selected or copied. The list is
    // written at the end of loading.
    profiles_.copyMirrorsIntoSelectedProfile();
  }
}

void AppSettings::bindingsReset() {
  if (experimentalContinuousRecordingEnabled.get()) {
    continuousRecordingPowerBindingBackup = powerBinding(ButtonAction::escape);
    saveContinuousRecordingPowerBindingBackup();
    profiles_.setAction(ButtonAction::toggleLongRecording, RemoteButton::power,
                        ButtonTrigger::singleClick);
  }
}

EnvironmentSettingsValues AppSettings::environmentSettingsValues() const {
  return {.applicationLanguage = std::string(lumaro::toRaw(applicationLanguage.get())),
          .selectedAudioDeviceUID = selectedAudioDeviceUID.get(),
          .onboardingVoiceTool = std::string(lumaro::toRaw(onboardingVoiceTool.get()))};
}

}  // namespace kestrune
