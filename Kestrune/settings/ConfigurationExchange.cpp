// The personalised configuration: export of the user's own settings as one document, the
// whole-document check, and the import that applies a checked document as its plan decides
// (ConfigurationImportDecision.h): entry by entry, with what failed its checks dropped or
// neutralised and reported.

#include "Kestrune/settings/ConfigurationExchange.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "Foundation/Log.h"
#include "Foundation/json/Json.h"
#include "Kestrune/audio/VirtualAudioOutputLevelPolicy.h"
#include "Kestrune/remote_profiles/RemoteProfilesJson.h"
#include "Kestrune/settings/AppIconIdentifierJson.h"
#include "Kestrune/settings/AppSettings.h"
#include "Kestrune/settings/ConfigurationApplying.h"
#include "Kestrune/settings/ConfigurationImportDecision.h"
#include "Kestrune/settings/MacConfigurationBackup.h"
#include "Platform/workspace/Workspace.h"

namespace kestrune {

namespace level = VirtualAudioOutputLevelPolicy;

namespace {

template <class K, class V>
std::map<std::string, V> keyedByRawValue(const std::map<K, V>& map) {
  std::map<std::string, V> keyed;
  for (const auto& [key, value] : map) {
    keyed.emplace(std::string(lumaro::toRaw(key)), value);
  }
  return keyed;
}

}  // namespace

double importedOutputVolumePercent(const PersonalizedConfiguration& document) {
  double percent = document.outputVolumePercent.value_or(level::percent(document.gainDB));
  if (!std::isfinite(percent)) {
    percent = 100;
  }
  return std::clamp(percent, 0.0, 1000.0);
}

ConfigurationResult<lumaro::Bytes> ConfigurationExchange::exportedConfigurationData() const {
  PersonalizedConfiguration document;
  document.formatVersion = 2;
  document.gainDB = level::decibels(settings_.outputVolumePercent.get());
  document.selectedAudioDeviceUID = settings_.selectedAudioDeviceUID.get();
  document.macMicrophoneInputUID = settings_.macMicrophoneInputUID.get();
  document.macMicrophoneShortcut = settings_.macMicrophoneShortcut.get();
  document.customMappingEnabled = settings_.customMappingEnabled.get();
  document.buttonBindings = keyedByRawValue(settings_.buttonBindings.get());
  document.buttonShortcuts = keyedByRawValue(settings_.buttonShortcuts.get());
  document.unifiedBaseBindings = settings_.unifiedBaseBindings.get();
  document.buttonApplicationProfileIDs =
      keyedByRawValue(settings_.buttonApplicationProfileIDs.get());
  for (const auto& [button, triggers] : settings_.secondaryButtonBindings.get()) {
    document.secondaryButtonBindings.emplace(std::string(lumaro::toRaw(button)),
                                             keyedByRawValue(triggers));
  }
  if (!settings_.buttonRapidPressEnabled.get().empty()) {
    document.buttonRapidPressEnabled = keyedByRawValue(settings_.buttonRapidPressEnabled.get());
  }
  document.interactionSettings = settings_.interactionSettings.get();
  document.buttonGestureTimingsByModel = settings_.buttonGestureTimingsByModel.get();
  if (!settings_.buttonGestureLearningsByModel.get().empty()) {
    document.buttonGestureLearningsByModel = settings_.buttonGestureLearningsByModel.get();
  }
  document.customApplicationProfiles = settings_.customApplicationProfiles.get();
  document.applicationLanguage = settings_.applicationLanguage.get();
  document.appIconIdentifier = settings_.appIconIdentifier.get();
  document.showDockIcon = settings_.showDockIcon.get();
  document.showStatusBarIcon = settings_.showStatusBarIcon.get();
  document.openMainWindowAtLaunch = settings_.openMainWindowAtLaunch.get();
  document.experimentalContinuousRecordingEnabled =
      settings_.experimentalContinuousRecordingEnabled.get();
  document.voiceFnTapModeEnabled = settings_.voiceFnTapModeEnabled.get();
  document.voiceKeyMode = settings_.voiceKeyMode.get();
  document.continuousRecordingPowerBindingBackup = settings_.continuousRecordingPowerBindingBackup;
  document.outputVolumePercent = settings_.outputVolumePercent.get();
  auto text = lumaro::json::encode(document, {.pretty = true, .sortedKeys = true});
  if (!text) {
    return configurationFailure(text.error());
  }
  return lumaro::bytesOf(*text);
}

ConfigurationResult<PersonalizedConfiguration> ConfigurationExchange::validatedConfiguration(
    std::span<const std::uint8_t> bytes) {
  if (bytes.size() > kConfigurationFileSizeLimit) {
    return configurationFailure(AppConfigurationError::invalidValues);
  }
  auto document = lumaro::json::decode<PersonalizedConfiguration>(
      std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
  if (!document) {
    return configurationFailure(document.error());
  }
  if (document->formatVersion != 1 && document->formatVersion != 2) {
    return configurationFailure(AppConfigurationError::unsupportedVersion);
  }
  if (!std::isfinite(document->gainDB) || document->gainDB < -60 || document->gainDB > 24) {
    return configurationFailure(AppConfigurationError::invalidValues);
  }
  if (const auto& percent = document->outputVolumePercent;
      percent && (!std::isfinite(*percent) || *percent < 0 || *percent > 1000)) {
    return configurationFailure(AppConfigurationError::invalidValues);
  }
  return std::move(*document);
}

namespace {

VoiceKeyConfigurationState importedVoiceKeyState(const PersonalizedConfiguration& document) {
  const auto mode = document.voiceKeyMode.value_or(VoiceKeyMode::function);
  return {mode, document.voiceFnTapModeEnabled.value_or(false) && mode == VoiceKeyMode::function};
}

}  // namespace

ConfigurationExchange::ConfigurationExchange(AppSettings& settings,
                                             const lumaro::platform::Workspace& workspace)
    : settings_(settings), workspace_(workspace) {}

VoiceKeyConfigurationState ConfigurationExchange::voiceKeyConfigurationState() const {
  const VoiceKeyMode mode = settings_.voiceKeyMode.get();
  return {mode, settings_.voiceFnTapModeEnabled.get() && mode == VoiceKeyMode::function};
}

ConfigurationResult<VoiceKeyConfigurationState> ConfigurationExchange::voiceKeyConfigurationState(
    std::span<const std::uint8_t> bytes) const {
  return validatedConfiguration(bytes).map(importedVoiceKeyState);
}

namespace {

void applyImportedAudio(AppSettings& settings, ConfigurationImportPlan& plan) {
  settings.outputVolumePercent = plan.outputVolumePercent;
  settings.selectedAudioDeviceUID = std::move(plan.selectedAudioDeviceUID);
  settings.macMicrophoneInputUID = std::move(plan.macMicrophoneInputUID);
  settings.macMicrophoneShortcut = std::move(plan.macMicrophoneShortcut);
  settings.customMappingEnabled = plan.customMappingEnabled;
}

void applyImportedGestureTimings(AppSettings& settings, ImportedGestureTimings timings) {
  if (auto* replaced = std::get_if<ReplacedGestureTimings>(&timings)) {
    settings.buttonGestureTimingsByModel = std::move(replaced->timings);
  } else if (auto* selected = std::get_if<SelectedModelGestureTiming>(&timings)) {
    auto merged = settings.buttonGestureTimingsByModel.get();
    merged.insert_or_assign(std::string(lumaro::toRaw(selected->model)), selected->timing);
    settings.buttonGestureTimingsByModel = std::move(merged);
  }
}

std::string importFilteredLogLine(const ConfigurationImportReport& report) {
  std::string keys;
  for (const auto& key : report.rejectedEntryStorageKeys) {
    keys += (keys.empty() ? "" : ",") + key;
  }
  return "SETTINGS import_filtered rejected=" + keys +
         " missing_apps=" + std::to_string(report.applicationsMissingOnThisMac.size());
}

}  // namespace

void applyInterfacePreferences(AppSettings& settings,
                               const ConfigurationInterfacePreferences& preferences) {
  settings.applicationLanguage = preferences.applicationLanguage;
  if (preferences.appIconIdentifier) {
    settings.appIconIdentifier = *preferences.appIconIdentifier;
  }
  settings.showDockIcon = preferences.showDockIcon;
  if (preferences.showStatusBarIcon) {
    settings.showStatusBarIcon = *preferences.showStatusBarIcon;
  }
  if (preferences.openMainWindowAtLaunch) {
    settings.openMainWindowAtLaunch = *preferences.openMainWindowAtLaunch;
  }
  settings.voiceKeyMode = preferences.voiceKeyMode;
  settings.voiceFnTapModeEnabled = preferences.voiceFnTapModeEnabled;
}

void ConfigurationExchange::applyImportedButtonTables(ConfigurationImportPlan& plan) {
  settings_.buttonBindings = std::move(plan.buttonBindings);
  settings_.saveBindings();
  settings_.buttonShortcuts = std::move(plan.buttonShortcuts);
  settings_.saveShortcuts();
  settings_.unifiedBaseBindings = std::move(plan.unifiedBaseBindings);
  settings_.buttonApplicationProfileIDs = std::move(plan.buttonApplicationProfileIDs);
  settings_.saveButtonApplicationProfileIDs();
  settings_.secondaryButtonBindings = std::move(plan.secondaryButtonBindings);
  settings_.saveSecondaryBindings();
  settings_.buttonRapidPressEnabled = std::move(plan.buttonRapidPressEnabled);
  settings_.saveButtonRapidPressEnabled();
  settings_.saveSelectedRemoteProfileMappings();
}

ConfigurationResult<void> ConfigurationExchange::importConfiguration(
    std::span<const std::uint8_t> bytes) {
  auto checked = validatedConfiguration(bytes);
  if (!checked) {
    return configurationFailure(std::move(checked.error()));
  }
  auto plan =
      decideConfigurationImport(*checked, {settings_.settingsModel(std::nullopt), workspace_});
  // Applying, in order; every assignment publishes and writes its key.
  applyImportedAudio(settings_, plan);
  applyImportedButtonTables(plan);
  settings_.interactionSettings = std::move(plan.interactionSettings);
  applyImportedGestureTimings(settings_, std::move(plan.gestureTimings));
  settings_.customApplicationProfiles = std::move(plan.customApplicationProfiles);
  applyInterfacePreferences(settings_, plan.interfacePreferences);
  // The experiment is off after every import, whatever the document says.
  settings_.applyContinuousRecordingExperimentState(false, plan.powerBindingBackup);
  if (plan.report) {
    lumaro::writeLog(importFilteredLogLine(*plan.report));
  }
  configurationImportNotice = std::move(plan.report);
  return {};
}

}  // namespace kestrune
