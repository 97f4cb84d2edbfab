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
  document.gainDB = level::decibels(settings_.voiceAudio().outputVolumePercent.get());
  document.selectedAudioDeviceUID = settings_.voiceAudio().selectedAudioDeviceUID.get();
  document.macMicrophoneInputUID = settings_.voiceAudio().macMicrophoneInputUID.get();
  document.macMicrophoneShortcut = settings_.voiceAudio().macMicrophoneShortcut.get();
  document.customMappingEnabled = settings_.preferences().customMappingEnabled.get();
  document.buttonBindings = keyedByRawValue(settings_.profiles().buttonBindings.get());
  document.buttonShortcuts = keyedByRawValue(settings_.profiles().buttonShortcuts.get());
  document.unifiedBaseBindings = settings_.profiles().unifiedBaseBindings.get();
  document.buttonApplicationProfileIDs =
      keyedByRawValue(settings_.profiles().buttonApplicationProfileIDs.get());
  for (const auto& [button, triggers] : settings_.profiles().secondaryButtonBindings.get()) {
    document.secondaryButtonBindings.emplace(std::string(lumaro::toRaw(button)),
                                             keyedByRawValue(triggers));
  }
  if (!settings_.profiles().buttonRapidPressEnabled.get().empty()) {
    document.buttonRapidPressEnabled =
        keyedByRawValue(settings_.profiles().buttonRapidPressEnabled.get());
  }
  document.interactionSettings = settings_.interaction().interactionSettings.get();
  document.buttonGestureTimingsByModel = settings_.interaction().buttonGestureTimingsByModel.get();
  if (!settings_.interaction().buttonGestureLearningsByModel.get().empty()) {
    document.buttonGestureLearningsByModel =
        settings_.interaction().buttonGestureLearningsByModel.get();
  }
  document.customApplicationProfiles = settings_.profiles().customApplicationProfiles.get();
  document.applicationLanguage = settings_.preferences().applicationLanguage.get();
  document.appIconIdentifier = settings_.preferences().appIconIdentifier.get();
  document.showDockIcon = settings_.preferences().showDockIcon.get();
  document.showStatusBarIcon = settings_.preferences().showStatusBarIcon.get();
  document.openMainWindowAtLaunch = settings_.preferences().openMainWindowAtLaunch.get();
  document.experimentalContinuousRecordingEnabled =
      settings_.voiceAudio().experimentalContinuousRecordingEnabled.get();
  document.voiceFnTapModeEnabled = settings_.voiceAudio().voiceFnTapModeEnabled.get();
  document.voiceKeyMode = settings_.voiceAudio().voiceKeyMode.get();
  document.continuousRecordingPowerBindingBackup = settings_.continuousRecordingPowerBindingBackup;
  document.outputVolumePercent = settings_.voiceAudio().outputVolumePercent.get();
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
  return {settings_.voiceAudio().voiceKeyMode.get(),
          settings_.voiceAudio().voiceFnTapModeEnabled.get() &&
              settings_.voiceAudio().voiceKeyMode.get() == VoiceKeyMode::function};
}

ConfigurationResult<VoiceKeyConfigurationState> ConfigurationExchange::voiceKeyConfigurationState(
    std::span<const std::uint8_t> bytes) const {
  return validatedConfiguration(bytes).map(importedVoiceKeyState);
}

namespace {

void applyImportedAudio(AppSettings& settings, ConfigurationImportPlan& plan) {
  settings.voiceAudio().outputVolumePercent = plan.outputVolumePercent;
  settings.voiceAudio().selectedAudioDeviceUID = std::move(plan.selectedAudioDeviceUID);
  settings.voiceAudio().macMicrophoneInputUID = std::move(plan.macMicrophoneInputUID);
  settings.voiceAudio().macMicrophoneShortcut = std::move(plan.macMicrophoneShortcut);
  settings.preferences().customMappingEnabled = plan.customMappingEnabled;
}

void applyImportedGestureTimings(AppSettings& settings, ImportedGestureTimings timings) {
  if (auto* replaced = std::get_if<ReplacedGestureTimings>(&timings)) {
    settings.interaction().buttonGestureTimingsByModel = std::move(replaced->timings);
  } else if (auto* selected = std::get_if<SelectedModelGestureTiming>(&timings)) {
    auto merged = settings.interaction().buttonGestureTimingsByModel.get();
    merged.insert_or_assign(std::string(lumaro::toRaw(selected->model)), selected->timing);
    settings.interaction().buttonGestureTimingsByModel = std::move(merged);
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
  settings.preferences().applicationLanguage = preferences.applicationLanguage;
  if (preferences.appIconIdentifier) {
    settings.preferences().appIconIdentifier = *preferences.appIconIdentifier;
  }
  settings.preferences().showDockIcon = preferences.showDockIcon;
  if (preferences.showStatusBarIcon) {
    settings.preferences().showStatusBarIcon = *preferences.showStatusBarIcon;
  }
  if (preferences.openMainWindowAtLaunch) {
    settings.preferences().openMainWindowAtLaunch = *preferences.openMainWindowAtLaunch;
  }
  settings.voiceAudio().voiceKeyMode = preferences.voiceKeyMode;
  settings.voiceAudio().voiceFnTapModeEnabled = preferences.voiceFnTapModeEnabled;
}

ConfigurationResult<void> ConfigurationExchange::importConfiguration(
    std::span<const std::uint8_t> bytes) {
  auto checked = validatedConfiguration(bytes);
  if (!checked) {
    return configurationFailure(std::move(checked.error()));
  }
  auto plan = decideConfigurationImport(
      *checked, {settings_.profiles().settingsModel(std::nullopt), workspace_});
  // Applying, in order; every assignment publishes and writes its key.
  applyImportedAudio(settings_, plan);
  settings_.profiles().restoreMirrors(
      {.bindings = std::move(plan.buttonBindings),
       .shortcuts = std::move(plan.buttonShortcuts),
       .applicationProfileIDs = std::move(plan.buttonApplicationProfileIDs),
       .secondary = std::move(plan.secondaryButtonBindings),
       .rapidPress = std::move(plan.buttonRapidPressEnabled),
       .unified = std::move(plan.unifiedBaseBindings)});
  settings_.interaction().interactionSettings = std::move(plan.interactionSettings);
  applyImportedGestureTimings(settings_, std::move(plan.gestureTimings));
  settings_.profiles().customApplicationProfiles = std::move(plan.customApplicationProfiles);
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
