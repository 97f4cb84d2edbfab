// Following another process's change of the user defaults: the command-line agent configures the
// application beside a running copy, whose store then reads the keys it changed again, by the
// rules loading uses, and assigns what differs. The registry of remotes with its selection and
// binding mirrors, the interaction settings, timings and learnings, the custom applications, the
// usage statistics and the continuous-recording experiment do not follow: loading derives them
// from several keys and migrates them, only the running application changes them, and its next
// change of one is laid over the file key by key as before.

#include <algorithm>
#include <initializer_list>
#include <string>
#include <vector>

#include "Kestrune/settings/AppSettings.h"
#include "Kestrune/settings/AppSettingsKeys.h"
#include "Kestrune/settings/AppSettingsStoredValues.h"
#include "Kestrune/settings/SettingsJson.h"
#include "Platform/defaults/UserDefaults.h"

namespace kestrune {

namespace key = settings_key;

namespace {

struct FollowedFlag {
  std::string_view key;
  lumaro::Published<bool> AppSettings::*property;
  bool absent;  // the value of a key that holds nothing
};

constexpr FollowedFlag kFollowedFlags[] = {
    {key::showDockIcon, &AppSettings::showDockIcon, true},
    {key::showStatusBarIcon, &AppSettings::showStatusBarIcon, true},
    {key::openMainWindowAtLaunch, &AppSettings::openMainWindowAtLaunch, true},
    {key::voiceFnTapModeEnabled, &AppSettings::voiceFnTapModeEnabled, false},
    {key::chromecastAllowSystemReservedKeys, &AppSettings::chromecastAllowSystemReservedKeys,
     false},
    {key::siriRemoteScrollArrowReversed, &AppSettings::siriRemoteScrollArrowReversed, false},
    {key::siriRemoteEnabled, &AppSettings::siriRemoteEnabled, false},
    {key::siriRemoteNeedsUserAction, &AppSettings::siriRemoteNeedsUserAction, false},
    {key::chromecastEnabled, &AppSettings::chromecastEnabled, true},
    {key::chromecastHCIButtonsEnabled, &AppSettings::chromecastHCIButtonsEnabled, false},
    {key::localTranscriptHistoryEnabled, &AppSettings::localTranscriptHistoryEnabled, false},
    {key::localOriginalAudioRecordingEnabled, &AppSettings::localOriginalAudioRecordingEnabled,
     false},
};

// A JSON value stored as data: none when the key holds none, the decoded value, or nothing at
// all when it does not decode (the property keeps what it holds; the next load rescues it).
template <class T>
std::optional<std::optional<T>> storedJson(const lumaro::platform::UserDefaults& defaults,
                                           std::string_view key,
                                           std::optional<T> (*decode)(std::string_view)) {
  auto data = defaults.data(key);
  if (!data) {
    return std::optional<T>();
  }
  auto value = decode(lumaro::stringOf(*data));
  if (!value) {
    return std::nullopt;
  }
  return value;
}

// Which of the keys another process changed.
class ChangedKeys {
 public:
  explicit ChangedKeys(const std::vector<std::string>& keys) : keys_(keys) {}
  bool operator()(std::string_view key) const {
    return std::find(keys_.begin(), keys_.end(), key) != keys_.end();
  }
  bool any(std::initializer_list<std::string_view> keys) const {
    return std::ranges::any_of(keys, *this);
  }

 private:
  const std::vector<std::string>& keys_;
};

void adoptChangedOutput(AppSettings& settings, const ChangedKeys& changed) {
  using stored_values::adopt;
  const auto& defaults = settings.defaults();
  if (changed(key::outputVolumePercent) || changed(key::legacyGainDecibels)) {
    adopt(settings.outputVolumePercent, AppSettings::initialOutputVolumePercent(defaults));
  }
  if (changed(key::selectedAudioDeviceUID)) {
    adopt(settings.selectedAudioDeviceUID,
          defaults.string(key::selectedAudioDeviceUID).value_or(""));
  }
}

void adoptChangedPreferences(AppSettings& settings, const ChangedKeys& changed) {
  using stored_values::adopt;
  const auto& defaults = settings.defaults();
  if (changed(key::macMicrophoneInputUID)) {
    adopt(settings.macMicrophoneInputUID, defaults.string(key::macMicrophoneInputUID).value_or(""));
  }
  if (changed(key::macMicrophoneShortcut)) {
    if (auto shortcut =
            storedJson(defaults, key::macMicrophoneShortcut, &decodedCustomKeyboardShortcut)) {
      adopt(settings.macMicrophoneShortcut, std::move(*shortcut));
    }
  }
  if (changed(key::customMappingEnabled) || changed(key::legacyExclusiveHID)) {
    adopt(settings.customMappingEnabled, stored_values::customMappingEnabled(defaults));
  }
  if (changed(key::applicationLanguage)) {
    adopt(settings.applicationLanguage, stored_values::applicationLanguage(defaults));
  }
  if (changed(key::appIconIdentifier)) {
    adopt(settings.appIconIdentifier, stored_values::appIconIdentifier(defaults));
  }
  for (const auto& flag : kFollowedFlags) {
    if (changed(flag.key)) {
      adopt(settings.*flag.property, stored_values::flag(defaults, flag.key, flag.absent));
    }
  }
}

void adoptChangedVoiceAndRemotePreferences(AppSettings& settings, const ChangedKeys& changed) {
  using stored_values::adopt;
  const auto& defaults = settings.defaults();
  if (changed(key::chromecastSystemReservedExceptions)) {
    adopt(settings.chromecastSystemReservedExceptions,
          stored_values::chromecastSystemReservedExceptions(defaults));
  }
  if (changed(key::voiceKeyMode)) {
    adopt(settings.voiceKeyMode, stored_values::voiceKeyMode(defaults));
  }
  if (changed(key::chromecastVoiceMode)) {
    adopt(settings.chromecastVoiceMode, stored_values::chromecastVoiceMode(defaults));
  }
  if (changed(key::trustedPhoneIdentityFingerprints)) {
    adopt(settings.trustedPhoneIdentityFingerprints,
          stored_values::trustedPhoneIdentityFingerprints(defaults));
  }
}

void adoptChangedOnboardingBindings(AppSettings& settings, const ChangedKeys& changed) {
  using stored_values::adopt;
  const auto& defaults = settings.defaults();
  if (changed(key::onboardingPreferredGesture)) {
    adopt(settings.onboardingPreferredGesture, stored_values::onboardingPreferredGesture(defaults));
  }
  if (changed(key::verifiedVoiceToolBinding)) {
    if (auto binding =
            storedJson(defaults, key::verifiedVoiceToolBinding, &decodedVoiceToolUserBinding)) {
      adopt(settings.verifiedVoiceToolBinding, std::move(*binding));
    }
  }
  if (changed(key::stagedVoiceToolBinding)) {
    if (auto binding =
            storedJson(defaults, key::stagedVoiceToolBinding, &decodedVoiceToolUserBinding)) {
      adopt(settings.stagedVoiceToolBinding, std::move(*binding));
    }
  }
}

}  // namespace

void AppSettings::adoptStoredChanges(const std::vector<std::string>& keys) {
  const ChangedKeys changed(keys);
  adoptChangedOutput(*this, changed);
  if (changed(key::lastKnownAudioDeviceUID)) {
    if (auto lastKnown = services_.defaults.string(key::lastKnownAudioDeviceUID)) {
      lastKnownAudioDeviceUID_ = *lastKnown;
    }
  }
  adoptChangedPreferences(*this, changed);
  adoptChangedVoiceAndRemotePreferences(*this, changed);
  if (changed.any({key::onboardingCompletedVersion, key::onboardingStep,
                   key::onboardingRemoteAvailability, key::onboardingControlMethod,
                   key::onboardingControlSource, key::onboardingAppleRemoteGeneration,
                   key::onboardingVoiceTool, key::onboardingVoiceBindingPreference})) {
    onboarding_.adoptStoredChoices();
  }
  adoptChangedOnboardingBindings(*this, changed);
}

}  // namespace kestrune
