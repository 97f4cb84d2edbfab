// The continuous-recording experiment, which takes the power button's binding while it runs,
// and the values the environment snapshot reads from several stores.

#include <string>

#include "Kestrune/settings/AppSettings.h"
#include "Kestrune/settings/AppSettingsKeys.h"
#include "Kestrune/settings/SettingsJson.h"
#include "Platform/defaults/UserDefaults.h"

namespace kestrune {

namespace key = settings_key;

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
  voiceAudio_.experimentalContinuousRecordingEnabled = false;
  restorePowerButtonBinding(powerBackup);
  continuousRecordingPowerBindingBackup = std::nullopt;
  saveContinuousRecordingPowerBindingBackup();
}

EnvironmentSettingsValues AppSettings::environmentSettingsValues() const {
  return {.applicationLanguage = std::string(lumaro::toRaw(preferences_.applicationLanguage.get())),
          .selectedAudioDeviceUID = voiceAudio_.selectedAudioDeviceUID.get(),
          .onboardingVoiceTool = std::string(lumaro::toRaw(onboardingVoiceTool.get()))};
}

}  // namespace kestrune
