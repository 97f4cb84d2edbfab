// The personalised configuration: export of the user's own settings as one document, the
// whole-document check, and the import that applies a checked document entry by entry, dropping
// or neutralising what fails its checks and reporting it.

#include <algorithm>
#include <cmath>
#include <set>
#include <string>

#include "Foundation/Log.h"
#include "Foundation/json/Json.h"
#include "Kestrune/audio/VirtualAudioOutputLevelPolicy.h"
#include "Kestrune/remote_profiles/RemoteProfilesJson.h"
#include "Kestrune/settings/AppIconIdentifierJson.h"
#include "Kestrune/settings/AppSettings.h"
#include "Kestrune/settings/MacConfigurationBackup.h"
#include "Platform/crypto/RandomSource.h"
#include "Platform/text/TextServices.h"

namespace kestrune {

namespace level = VirtualAudioOutputLevelPolicy;

namespace {

constexpr std::size_t kImportedDeviceUIDLimit = 256;

template <class K, class V>
std::map<std::string, V> keyedByRawValue(const std::map<K, V>& map) {
  std::map<std::string, V> keyed;
  for (const auto& [key, value] : map) {
    keyed.emplace(std::string(lumaro::toRaw(key)), value);
  }
  return keyed;
}

// The entries whose key is a raw value of K; true when any entry was dropped.
template <class K, class V>
bool keepRawKeyedEntries(const std::map<std::string, V>& entries, std::map<K, V>& kept) {
  bool dropped = false;
  for (const auto& [key, value] : entries) {
    if (auto typed = lumaro::fromRaw<K>(key)) {
      kept.insert_or_assign(*typed, value);
    } else {
      dropped = true;
    }
  }
  return dropped;
}

bool fitsDeviceUIDLimit(std::string_view uid) {
  return uid.size() <= kImportedDeviceUIDLimit ||
         lumaro::platform::text::characterCount(uid) <= kImportedDeviceUIDLimit;
}

// The settings a press road can run as they are: valid timing, known buttons and modes.
bool isImportedInteractionSettingsWellFormed(const RemoteButtonInteractionSettings& settings) {
  if (!isValidGestureTiming(settings.doubleClickMilliseconds, settings.longPressMilliseconds)) {
    return false;
  }
  return std::ranges::all_of(settings.modes, [](const auto& entry) {
    return lumaro::fromRaw<RemoteButton>(entry.first) &&
           lumaro::fromRaw<RemoteButtonHoldMode>(entry.second);
  });
}

}  // namespace

double importedOutputVolumePercent(const PersonalizedConfiguration& document) {
  double percent = document.outputVolumePercent.value_or(level::percent(document.gainDB));
  if (!std::isfinite(percent)) {
    percent = 100;
  }
  return std::clamp(percent, 0.0, 1000.0);
}

ConfigurationResult<lumaro::Bytes> AppSettings::exportedConfigurationData() const {
  PersonalizedConfiguration document;
  document.formatVersion = 2;
  document.gainDB = level::decibels(outputVolumePercent.get());
  document.selectedAudioDeviceUID = selectedAudioDeviceUID.get();
  document.macMicrophoneInputUID = macMicrophoneInputUID.get();
  document.macMicrophoneShortcut = macMicrophoneShortcut.get();
  document.customMappingEnabled = customMappingEnabled.get();
  document.buttonBindings = keyedByRawValue(buttonBindings.get());
  document.buttonShortcuts = keyedByRawValue(buttonShortcuts.get());
  document.unifiedBaseBindings = unifiedBaseBindings.get();
  document.buttonApplicationProfileIDs = keyedByRawValue(buttonApplicationProfileIDs.get());
  for (const auto& [button, triggers] : secondaryButtonBindings.get()) {
    document.secondaryButtonBindings.emplace(std::string(lumaro::toRaw(button)),
                                             keyedByRawValue(triggers));
  }
  if (!buttonRapidPressEnabled.get().empty()) {
    document.buttonRapidPressEnabled = keyedByRawValue(buttonRapidPressEnabled.get());
  }
  document.interactionSettings = interactionSettings.get();
  document.buttonGestureTimingsByModel = buttonGestureTimingsByModel.get();
  if (!buttonGestureLearningsByModel.get().empty()) {
    document.buttonGestureLearningsByModel = buttonGestureLearningsByModel.get();
  }
  document.customApplicationProfiles = customApplicationProfiles.get();
  document.applicationLanguage = applicationLanguage.get();
  document.appIconIdentifier = appIconIdentifier.get();
  document.showDockIcon = showDockIcon.get();
  document.showStatusBarIcon = showStatusBarIcon.get();
  document.openMainWindowAtLaunch = openMainWindowAtLaunch.get();
  document.experimentalContinuousRecordingEnabled = experimentalContinuousRecordingEnabled.get();
  document.voiceFnTapModeEnabled = voiceFnTapModeEnabled.get();
  document.voiceKeyMode = voiceKeyMode.get();
  document.continuousRecordingPowerBindingBackup = continuousRecordingPowerBindingBackup;
  document.outputVolumePercent = outputVolumePercent.get();
  auto text = lumaro::json::encode(document, {.pretty = true, .sortedKeys = true});
  if (!text) {
    return configurationFailure(text.error());
  }
  return lumaro::bytesOf(*text);
}

ConfigurationResult<PersonalizedConfiguration> AppSettings::validatedConfiguration(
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

VoiceKeyConfigurationState AppSettings::voiceKeyConfigurationState() const {
  return {voiceKeyMode.get(),
          voiceFnTapModeEnabled.get() && voiceKeyMode.get() == VoiceKeyMode::function};
}

ConfigurationResult<VoiceKeyConfigurationState> AppSettings::voiceKeyConfigurationState(
    std::span<const std::uint8_t> bytes) const {
  return validatedConfiguration(bytes).map(importedVoiceKeyState);
}

ConfigurationResult<void> AppSettings::importConfiguration(std::span<const std::uint8_t> bytes) {
  auto checked = validatedConfiguration(bytes);
  if (!checked) {
    return configurationFailure(std::move(checked.error()));
  }
  const PersonalizedConfiguration& document = *checked;
  std::set<std::string> rejected;
  std::vector<std::string> missingApplications;
  auto reject = [&](const char* key) { rejected.insert(key); };

  const bool fnTapModeAsked = importedVoiceKeyState(document).fnTapModeInEffect;

  std::map<RemoteButton, ButtonAction> importedBindings;
  if (keepRawKeyedEntries(document.buttonBindings, importedBindings)) {
    reject("buttonBindings");
  }

  std::map<RemoteButton, CustomKeyboardShortcut> importedShortcuts;
  for (const auto& [key, shortcut] : document.buttonShortcuts) {
    auto button = lumaro::fromRaw<RemoteButton>(key);
    ConfiguredButtonAction carrier;
    carrier.shortcut = shortcut;
    auto cleaned = validatedConfiguredAction(carrier);
    if (!button || !cleaned) {
      reject("buttonShortcuts");
      continue;
    }
    importedShortcuts.insert_or_assign(*button, *cleaned->shortcut);
  }

  std::map<RemoteButton, lumaro::Uuid> importedApplicationIDs;
  if (keepRawKeyedEntries(
          document.buttonApplicationProfileIDs.value_or(std::map<std::string, lumaro::Uuid>{}),
          importedApplicationIDs)) {
    reject("buttonApplicationProfileIDs");
  }
  std::map<RemoteButton, bool> importedRapidPress;
  if (keepRawKeyedEntries(document.buttonRapidPressEnabled.value_or(std::map<std::string, bool>{}),
                          importedRapidPress)) {
    reject("buttonRapidPressEnabled");
  }

  std::map<RemoteButton, std::map<ButtonTrigger, ConfiguredButtonAction>> importedSecondary;
  for (const auto& [key, triggers] : document.secondaryButtonBindings) {
    auto button = lumaro::fromRaw<RemoteButton>(key);
    if (!button) {
      reject("secondaryButtonBindings");
      continue;
    }
    std::map<ButtonTrigger, ConfiguredButtonAction> kept;
    for (const auto& [triggerKey, action] : triggers) {
      auto trigger = lumaro::fromRaw<ButtonTrigger>(triggerKey);
      auto cleaned = validatedConfiguredAction(action);
      if (!trigger || !cleaned) {
        reject("secondaryButtonBindings");
        continue;
      }
      kept.insert_or_assign(*trigger, *cleaned);
    }
    if (!kept.empty()) {
      importedSecondary.insert_or_assign(*button, std::move(kept));
    }
  }

  std::vector<CustomApplicationProfile> importedApplications;
  for (const auto& profile :
       document.customApplicationProfiles.value_or(std::vector<CustomApplicationProfile>{})) {
    auto outcome = validatedApplicationProfile(profile, services_.workspace);
    if (auto* usable = std::get_if<UsableApplicationProfile>(&outcome)) {
      importedApplications.push_back(std::move(usable->profile));
    } else if (auto* missing = std::get_if<ApplicationNotInstalledOnThisMac>(&outcome)) {
      missingApplications.push_back(missing->profile.displayName);
      importedApplications.push_back(std::move(missing->profile));
    } else {
      reject("customApplicationProfiles");
    }
  }

  std::string audioDevice = document.selectedAudioDeviceUID;
  if (!fitsDeviceUIDLimit(audioDevice)) {
    audioDevice.clear();
    reject("selectedAudioDeviceUID");
  }

  std::optional<ConfiguredButtonAction> powerBackup;
  if (document.continuousRecordingPowerBindingBackup) {
    powerBackup = validatedConfiguredAction(*document.continuousRecordingPowerBindingBackup);
    if (!powerBackup) {
      reject("continuousRecordingPowerBindingBackup");
    }
  }

  outputVolumePercent = importedOutputVolumePercent(document);
  selectedAudioDeviceUID = audioDevice;
  const auto& microphone = document.macMicrophoneInputUID;
  macMicrophoneInputUID = microphone && fitsDeviceUIDLimit(*microphone) ? *microphone : "";
  macMicrophoneShortcut = document.macMicrophoneShortcut
                              ? validatedMacMicrophoneShortcut(*document.macMicrophoneShortcut)
                              : std::nullopt;
  customMappingEnabled = document.customMappingEnabled;

  auto bindings = defaultBindings();
  for (const auto& [button, action] : importedBindings) {
    bindings.insert_or_assign(button, action);
  }
  buttonBindings = std::move(bindings);
  saveBindings();
  buttonShortcuts = std::move(importedShortcuts);
  saveShortcuts();

  auto unified = document.unifiedBaseBindings.value_or(std::vector<UnifiedButtonBinding>{});
  for (auto& binding : unified) {
    if (auto cleaned = validatedConfiguredAction(binding.configured)) {
      binding.configured = *cleaned;
    } else {
      binding.configured = ConfiguredButtonAction::disabled();
      reject("unifiedBaseBindings");
    }
  }
  unifiedBaseBindings = std::move(unified);

  buttonApplicationProfileIDs = std::move(importedApplicationIDs);
  saveButtonApplicationProfileIDs();
  secondaryButtonBindings = std::move(importedSecondary);
  saveSecondaryBindings();
  buttonRapidPressEnabled = std::move(importedRapidPress);
  saveButtonRapidPressEnabled();
  saveSelectedRemoteProfileMappings();

  if (document.interactionSettings) {
    interactionSettings = *document.interactionSettings;
  } else {
    // An older document: derive the hold modes from the bindings, as stored profiles migrate.
    RemoteDeviceProfile legacy;
    legacy.id = lumaro::platform::randomUuid(services_.random);
    legacy.model = settingsModel(std::nullopt).value_or(XiaomiRemoteModel::unknown);
    legacy.mappings = RemoteDeviceMappings::make(buttonBindings.get(), buttonShortcuts.get(), {},
                                                 secondaryButtonBindings.get(), {}, std::nullopt);
    interactionSettings =
        migratingButtonInteraction(std::move(legacy))
            .mappings.interactionSettings.value_or(RemoteButtonInteractionSettings{});
  }
  if (!isImportedInteractionSettingsWellFormed(interactionSettings.get())) {
    reject("interactionSettings");
  }

  if (document.buttonGestureTimingsByModel) {
    if (gestureTimingsAreWellFormed(*document.buttonGestureTimingsByModel)) {
      buttonGestureTimingsByModel = *document.buttonGestureTimingsByModel;
    } else {
      reject("buttonGestureTimingsByModel");
    }
  } else if (auto model = settingsModel(std::nullopt);
             model && *model != XiaomiRemoteModel::unknown &&
             isValidGestureTiming(interactionSettings.get().doubleClickMilliseconds,
                                  interactionSettings.get().longPressMilliseconds)) {
    auto timings = buttonGestureTimingsByModel.get();
    timings.insert_or_assign(
        std::string(lumaro::toRaw(*model)),
        RemoteButtonGestureTiming{interactionSettings.get().doubleClickMilliseconds,
                                  interactionSettings.get().longPressMilliseconds, std::nullopt});
    buttonGestureTimingsByModel = std::move(timings);
  }

  customApplicationProfiles = std::move(importedApplications);

  applicationLanguage = document.applicationLanguage;
  if (document.appIconIdentifier) {
    appIconIdentifier = *document.appIconIdentifier;
  }
  showDockIcon = document.showDockIcon;
  if (document.showStatusBarIcon) {
    showStatusBarIcon = *document.showStatusBarIcon;
  }
  if (document.openMainWindowAtLaunch) {
    openMainWindowAtLaunch = *document.openMainWindowAtLaunch;
  }
  voiceKeyMode = document.voiceKeyMode.value_or(VoiceKeyMode::function);
  voiceFnTapModeEnabled = fnTapModeAsked && voiceKeyMode.get() == VoiceKeyMode::function;

  // The experiment is off after every import, whatever the document says.
  applyContinuousRecordingExperimentState(false, powerBackup);

  std::ranges::sort(missingApplications);
  if (rejected.empty() && missingApplications.empty()) {
    configurationImportNotice = std::nullopt;
    return {};
  }
  ConfigurationImportReport report{{rejected.begin(), rejected.end()}, missingApplications};
  std::string keys;
  for (const auto& key : report.rejectedEntryStorageKeys) {
    keys += (keys.empty() ? "" : ",") + key;
  }
  lumaro::writeLog("SETTINGS import_filtered rejected=" + keys +
                   " missing_apps=" + std::to_string(missingApplications.size()));
  configurationImportNotice = std::move(report);
  return {};
}

}  // namespace kestrune
