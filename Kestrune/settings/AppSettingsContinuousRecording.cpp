// The continuous-recording experiment, which takes the power button's binding while it runs,
// and the values the environment snapshot reads from several stores.

#include <string>

#include "Kestrune/settings/AppSettings.h"
#include "Kestrune/settings/AppSettingsKeys.h"
#include "Kestrune/settings/SettingsJson.h"
#include "Platform/defaults/UserDefaults.h"

namespace kestrune {

namespace key = settings_key;

namespace {

// The power button's binding to the action alone.
ConfiguredButtonAction powerBinding(ButtonAction action) {
  ConfiguredButtonAction configured;
  configured.action = action;
  return configured;
}

}  // namespace

void AppSettings::saveContinuousRecordingPowerBindingBackup() {
  if (!continuousRecordingPowerBindingBackup) {
    services_.defaults.remove(key::continuousRecordingPowerBindingBackup);
    return;
  }
  json_.storeJson(key::continuousRecordingPowerBindingBackup,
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
  if (voiceAudio_.experimentalContinuousRecordingEnabled.get()) {
    continuousRecordingPowerBindingBackup = powerBinding(ButtonAction::escape);
    saveContinuousRecordingPowerBindingBackup();
    profiles_.setAction(ButtonAction::toggleLongRecording, RemoteButton::power,
                        ButtonTrigger::singleClick);
  }
}

EnvironmentSettingsValues AppSettings::environmentSettingsValues() const {
  return {.applicationLanguage = std::string(lumaro::toRaw(preferences_.applicationLanguage.get())),
          .selectedAudioDeviceUID = voiceAudio_.selectedAudioDeviceUID.get(),
          .onboardingVoiceTool = std::string(lumaro::toRaw(onboarding_.onboardingVoiceTool.get()))};
}

}  // namespace kestrune
