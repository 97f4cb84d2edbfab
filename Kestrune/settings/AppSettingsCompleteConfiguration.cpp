// Complete configuration snapshots: the portable snapshot of everything a restore can set, the
// complete snapshot a backup file carries (without what identifies things on this computer),
// and the restore that checks a snapshot whole before it changes the first setting.

#include <algorithm>
#include <set>
#include <string>

#include "Foundation/json/Json.h"
#include "Kestrune/remote_profiles/RemoteProfilesJson.h"
#include "Kestrune/settings/AppIconIdentifierJson.h"
#include "Kestrune/settings/AppSettings.h"
#include "Kestrune/settings/AppSettingsKeys.h"
#include "Kestrune/settings/MacConfigurationBackup.h"
#include "Platform/defaults/UserDefaults.h"

namespace kestrune {

using lumaro::json::Json;

namespace {

ConfigurationResult<Json> parsedSnapshotBytes(std::span<const std::uint8_t> bytes) {
  auto json = lumaro::json::parse(
      std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
  if (!json) {
    return configurationFailure(json.error());
  }
  return std::move(*json);
}

lumaro::Bytes snapshotBytes(const Json& json) {
  return lumaro::bytesOf(lumaro::json::dump(json, {.pretty = false, .sortedKeys = true}));
}

ConfigurationResult<Json> preferencesJson(const CompleteConfigurationPreferences& preferences) {
  auto json = lumaro::json::toJson(preferences);
  if (!json) {
    return configurationFailure(json.error());
  }
  return std::move(*json);
}

}  // namespace

CompleteConfigurationPreferences AppSettings::completeConfigurationPreferences() const {
  return {remoteDeviceProfiles.get(),
          selectedRemoteProfileID.get(),
          chromecastAllowSystemReservedKeys.get(),
          chromecastSystemReservedExceptions.get(),
          chromecastEnabled.get(),
          chromecastVoiceMode.get(),
          siriRemoteScrollArrowReversed.get(),
          siriRemoteEnabled.get(),
          siriRemoteNeedsUserAction.get(),
          localTranscriptHistoryEnabled.get(),
          localOriginalAudioRecordingEnabled.get(),
          onboardingVoiceTool.get()};
}

ConfigurationResult<lumaro::Bytes> AppSettings::portableLocalSnapshot() const {
  auto exported = exportedConfigurationData();
  if (!exported) {
    return configurationFailure(std::move(exported.error()));
  }
  auto configuration = parsedSnapshotBytes(*exported);
  if (!configuration) {
    return configurationFailure(std::move(configuration.error()));
  }
  auto preferences = preferencesJson(completeConfigurationPreferences());
  if (!preferences) {
    return configurationFailure(std::move(preferences.error()));
  }
  const auto stored = portableTransferPendingApplications();
  const std::set<std::string> pending(stored.begin(), stored.end());
  const auto& selected = selectedRemoteProfileID.get();

  Json snapshot = Json::object();
  snapshot["configuration"] = std::move(*configuration);
  snapshot["selectedRemoteProfileID"] = selected ? selected->uuidString() : std::string();
  snapshot["pendingApplications"] = Json(std::vector<std::string>(pending.begin(), pending.end()));
  snapshot["preferences"] = std::move(*preferences);
  if (configurationSupplement_ != nullptr) {
    auto supplement = configurationSupplement_->snapshot();
    if (!supplement) {
      return configurationFailure(supplement.error());
    }
    if (*supplement) {
      snapshot["supplement"] = lumaro::toBase64(**supplement);
    }
  }
  return snapshotBytes(snapshot);
}

ConfigurationResult<lumaro::Bytes> AppSettings::completeConfigurationSnapshot() const {
  auto portable = portableLocalSnapshot();
  if (!portable) {
    return configurationFailure(std::move(portable.error()));
  }
  auto parsed = parsedSnapshotBytes(*portable);
  if (!parsed) {
    return configurationFailure(std::move(parsed.error()));
  }
  Json snapshot = std::move(*parsed);

  // Paths and recorded targets belong to this computer.
  Json& configuration = snapshot["configuration"];
  Json applications = Json::array();
  if (auto found = configuration.find("customApplicationProfiles");
      found != configuration.end() && found->is_array() &&
      std::ranges::all_of(*found, [](const Json& element) { return element.is_object(); })) {
    applications = *found;
  }
  for (Json& application : applications) {
    application["applicationPath"] = "";
    application.erase("accessibilityTarget");
    application.erase("scrollRegionTarget");
  }
  configuration["customApplicationProfiles"] = std::move(applications);

  auto preferences = completeConfigurationPreferences();
  for (auto& profile : preferences.remoteDeviceProfiles) {
    profile.bluetoothIdentifier = std::nullopt;
    profile.hidFingerprint = std::nullopt;
  }
  auto preferencesObject = preferencesJson(preferences);
  if (!preferencesObject) {
    return configurationFailure(std::move(preferencesObject.error()));
  }
  snapshot["preferences"] = std::move(*preferencesObject);

  // The receiving computer records these applications' targets again.
  std::vector<std::string> pending;
  for (const auto& profile : customApplicationProfiles.get()) {
    if (profile.focusStrategy == CustomApplicationFocusStrategy::recordedAccessibility) {
      pending.push_back(profile.id.uuidString());
    }
  }
  std::ranges::sort(pending);
  snapshot["pendingApplications"] = Json(pending);

  if (auto supplement = snapshot.find("supplement"); supplement != snapshot.end()) {
    std::optional<lumaro::Bytes> decoded;
    if (supplement->is_string()) {
      decoded = lumaro::fromBase64(supplement->get_ref<const std::string&>());
    }
    snapshot.erase("supplement");
    if (decoded) {
      auto phrases = parsedSnapshotBytes(*decoded);
      if (!phrases) {
        return configurationFailure(std::move(phrases.error()));
      }
      if (!phrases->is_object() && !phrases->is_array()) {
        return configurationFailure(
            lumaro::json::DecodeError{lumaro::json::DecodeErrorKind::dataCorrupted, "supplement",
                                      "the supplement is neither an object nor an array"});
      }
      snapshot["commonPhrases"] = std::move(*phrases);
    }
  }
  return snapshotBytes(snapshot);
}

ConfigurationResult<void> AppSettings::applyPortableLocalSnapshot(
    std::span<const std::uint8_t> bytes) {
  const auto invalid = configurationFailure(AppConfigurationError::invalidValues);
  // Checking: nothing changes until every check has passed.
  auto parsed = parsedSnapshotBytes(bytes);
  if (!parsed) {
    return configurationFailure(std::move(parsed.error()));
  }
  const Json& snapshot = *parsed;
  if (!snapshot.is_object() || !snapshot.contains("configuration")) {
    return invalid;
  }
  auto pendingMember = snapshot.find("pendingApplications");
  if (pendingMember == snapshot.end() || !pendingMember->is_array() ||
      !std::ranges::all_of(*pendingMember, [](const Json& id) { return id.is_string(); })) {
    return invalid;
  }
  const auto pending = pendingMember->get<std::vector<std::string>>();

  std::optional<CompleteConfigurationPreferences> preferences;
  if (auto member = snapshot.find("preferences"); member != snapshot.end()) {
    auto decoded = lumaro::json::fromJson<CompleteConfigurationPreferences>(*member);
    if (!decoded) {
      return configurationFailure(decoded.error());
    }
    preferences = std::move(*decoded);
  } else {
    const auto& selected = selectedRemoteProfileID.get();
    const std::string current = selected ? selected->uuidString() : std::string();
    auto named = snapshot.find("selectedRemoteProfileID");
    if (named == snapshot.end() || !named->is_string() ||
        named->get_ref<const std::string&>() != current) {
      return invalid;
    }
  }

  std::optional<lumaro::Bytes> supplement;
  if (auto member = snapshot.find("supplement"); member != snapshot.end() && member->is_string()) {
    supplement = lumaro::fromBase64(member->get_ref<const std::string&>());
  }
  if (supplement) {
    if (configurationSupplement_ == nullptr) {
      return configurationFailure(AppConfigurationError::unsupportedVersion);
    }
    if (auto accepted = configurationSupplement_->validate(*supplement); !accepted) {
      return configurationFailure(accepted.error());
    }
  }

  auto decodedConfiguration =
      lumaro::json::fromJson<PersonalizedConfiguration>(snapshot.at("configuration"));
  if (!decodedConfiguration) {
    return configurationFailure(decodedConfiguration.error());
  }
  const PersonalizedConfiguration& configuration = *decodedConfiguration;
  if (configuration.formatVersion != 1 && configuration.formatVersion != 2) {
    return invalid;
  }

  // Applying, in order; every assignment publishes and writes its key.
  if (preferences) {
    isLoadingRemoteProfile_ = true;
    remoteDeviceProfiles = preferences->remoteDeviceProfiles;
    selectedRemoteProfileID = preferences->selectedRemoteProfileID;
    isLoadingRemoteProfile_ = false;
  }
  if (const double percent = importedOutputVolumePercent(configuration);
      percent != outputVolumePercent.get()) {
    outputVolumePercent = percent;
  }
  if (configuration.selectedAudioDeviceUID != selectedAudioDeviceUID.get()) {
    selectedAudioDeviceUID = configuration.selectedAudioDeviceUID;
  }
  macMicrophoneInputUID = configuration.macMicrophoneInputUID.value_or("");
  macMicrophoneShortcut = configuration.macMicrophoneShortcut
                              ? validatedMacMicrophoneShortcut(*configuration.macMicrophoneShortcut)
                              : std::nullopt;
  if (configuration.customMappingEnabled != customMappingEnabled.get()) {
    customMappingEnabled = configuration.customMappingEnabled;
  }
  unifiedBaseBindings =
      configuration.unifiedBaseBindings.value_or(std::vector<UnifiedButtonBinding>{});

  RemoteDeviceMappings restored;
  restored.buttonBindings = configuration.buttonBindings;
  restored.buttonShortcuts = configuration.buttonShortcuts;
  restored.buttonApplicationProfileIDs = configuration.buttonApplicationProfileIDs;
  restored.secondaryButtonBindings = configuration.secondaryButtonBindings;
  restored.buttonRapidPressEnabled = configuration.buttonRapidPressEnabled;
  // Exactly the configuration's tables: no default bindings under them.
  buttonBindings = restored.parsedButtonBindings();
  saveBindings();
  buttonShortcuts = restored.parsedButtonShortcuts();
  saveShortcuts();
  buttonApplicationProfileIDs = restored.parsedButtonApplicationProfileIDs();
  saveButtonApplicationProfileIDs();
  std::map<RemoteButton, std::map<ButtonTrigger, ConfiguredButtonAction>> secondary;
  for (const auto& [key, triggers] : configuration.secondaryButtonBindings) {
    if (auto button = lumaro::fromRaw<RemoteButton>(key)) {
      auto& kept = secondary[*button];
      for (const auto& [triggerKey, action] : triggers) {
        if (auto trigger = lumaro::fromRaw<ButtonTrigger>(triggerKey)) {
          kept.insert_or_assign(*trigger, action);
        }
      }
    }
  }
  secondaryButtonBindings = std::move(secondary);
  saveSecondaryBindings();
  std::map<RemoteButton, bool> rapidPress;
  for (const auto& [key, enabled] :
       configuration.buttonRapidPressEnabled.value_or(std::map<std::string, bool>{})) {
    if (auto button = lumaro::fromRaw<RemoteButton>(key)) {
      rapidPress.insert_or_assign(*button, enabled);
    }
  }
  buttonRapidPressEnabled = std::move(rapidPress);
  saveButtonRapidPressEnabled();
  saveSelectedRemoteProfileMappings();

  interactionSettings =
      configuration.interactionSettings.value_or(RemoteButtonInteractionSettings{});
  if (configuration.buttonGestureTimingsByModel) {
    buttonGestureTimingsByModel = *configuration.buttonGestureTimingsByModel;
  } else if (const auto& settings = configuration.interactionSettings) {
    if (auto model = settingsModel(std::nullopt);
        model && *model != XiaomiRemoteModel::unknown &&
        isValidGestureTiming(settings->doubleClickMilliseconds, settings->longPressMilliseconds)) {
      auto timings = buttonGestureTimingsByModel.get();
      timings.insert_or_assign(
          std::string(lumaro::toRaw(*model)),
          RemoteButtonGestureTiming{settings->doubleClickMilliseconds,
                                    settings->longPressMilliseconds, std::nullopt});
      buttonGestureTimingsByModel = std::move(timings);
    }
  }
  customApplicationProfiles =
      configuration.customApplicationProfiles.value_or(std::vector<CustomApplicationProfile>{});

  applicationLanguage = configuration.applicationLanguage;
  if (configuration.appIconIdentifier) {
    appIconIdentifier = *configuration.appIconIdentifier;
  }
  showDockIcon = configuration.showDockIcon;
  if (configuration.showStatusBarIcon) {
    showStatusBarIcon = *configuration.showStatusBarIcon;
  }
  if (configuration.openMainWindowAtLaunch) {
    openMainWindowAtLaunch = *configuration.openMainWindowAtLaunch;
  }
  voiceKeyMode = configuration.voiceKeyMode.value_or(VoiceKeyMode::function);
  voiceFnTapModeEnabled = configuration.voiceFnTapModeEnabled.value_or(false);
  applyContinuousRecordingExperimentState(false,
                                          configuration.continuousRecordingPowerBindingBackup);

  if (preferences) {
    chromecastAllowSystemReservedKeys = preferences->chromecastAllowSystemReservedKeys;
    chromecastSystemReservedExceptions = preferences->chromecastSystemReservedExceptions;
    chromecastEnabled = preferences->chromecastEnabled;
    chromecastVoiceMode = preferences->chromecastVoiceMode;
    siriRemoteScrollArrowReversed = preferences->siriRemoteScrollArrowReversed;
    siriRemoteEnabled = preferences->siriRemoteEnabled;
    siriRemoteNeedsUserAction = preferences->siriRemoteNeedsUserAction;
    localTranscriptHistoryEnabled = preferences->localTranscriptHistoryEnabled;
    localOriginalAudioRecordingEnabled = preferences->localOriginalAudioRecordingEnabled;
    if (preferences->voiceTool) {
      onboardingVoiceTool = *preferences->voiceTool;
    }
  }

  if (supplement) {
    std::optional<lumaro::Bytes> current;
    if (configurationSupplement_ != nullptr) {
      auto taken = configurationSupplement_->snapshot();
      if (!taken) {
        return configurationFailure(taken.error());
      }
      current = std::move(*taken);
    }
    if (current != supplement) {
      if (auto applied = configurationSupplement_->apply(*supplement); !applied) {
        return configurationFailure(applied.error());
      }
    }
  }

  services_.defaults.set(settings_key::portableTransferPendingApplications, pending);
  configurationImportNotice = std::nullopt;
  return {};
}

}  // namespace kestrune
