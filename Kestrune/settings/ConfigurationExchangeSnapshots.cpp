// Complete configuration snapshots: the portable snapshot of everything a restore can set, the
// complete snapshot a backup file carries (without what identifies things on this computer),
// and the restore that checks a snapshot whole before it changes the first setting.

#include "Kestrune/settings/ConfigurationExchange.h"

#include <algorithm>
#include <set>
#include <string>

#include "Foundation/json/Json.h"
#include "Kestrune/remote_profiles/RemoteProfilesJson.h"
#include "Kestrune/settings/AppIconIdentifierJson.h"
#include "Kestrune/settings/AppSettings.h"
#include "Kestrune/settings/ConfigurationApplying.h"
#include "Kestrune/settings/ConfigurationImportDecision.h"
#include "Kestrune/settings/ConfigurationImportValidators.h"
#include "Kestrune/settings/MacConfigurationBackup.h"
#include "Kestrune/settings/SettingsFeatureHooks.h"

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

CompleteConfigurationPreferences ConfigurationExchange::completeConfigurationPreferences() const {
  return {settings_.profiles().remoteDeviceProfiles.get(),
          settings_.profiles().selectedRemoteProfileID.get(),
          settings_.preferences().chromecastAllowSystemReservedKeys.get(),
          settings_.preferences().chromecastSystemReservedExceptions.get(),
          settings_.preferences().chromecastEnabled.get(),
          settings_.voiceAudio().chromecastVoiceMode.get(),
          settings_.preferences().siriRemoteScrollArrowReversed.get(),
          settings_.preferences().siriRemoteEnabled.get(),
          settings_.preferences().siriRemoteNeedsUserAction.get(),
          settings_.voiceAudio().localTranscriptHistoryEnabled.get(),
          settings_.voiceAudio().localOriginalAudioRecordingEnabled.get(),
          settings_.onboarding().onboardingVoiceTool.get()};
}

ConfigurationResult<lumaro::Bytes> ConfigurationExchange::portableLocalSnapshot() const {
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
  const auto stored = settings_.profiles().portableTransferPendingApplications();
  const std::set<std::string> pending(stored.begin(), stored.end());
  const auto& selected = settings_.profiles().selectedRemoteProfileID.get();

  Json snapshot = Json::object();
  snapshot["configuration"] = std::move(*configuration);
  snapshot["selectedRemoteProfileID"] = selected ? selected->uuidString() : std::string();
  snapshot["pendingApplications"] = Json(std::vector<std::string>(pending.begin(), pending.end()));
  snapshot["preferences"] = std::move(*preferences);
  if (supplement_ != nullptr) {
    auto supplement = supplement_->snapshot();
    if (!supplement) {
      return configurationFailure(supplement.error());
    }
    if (*supplement) {
      snapshot["supplement"] = lumaro::toBase64(**supplement);
    }
  }
  return snapshotBytes(snapshot);
}

namespace {

// Paths and recorded targets belong to this computer.
void removeComputerApplicationData(Json& configuration) {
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
}

// The receiving computer records these applications' targets again.
std::vector<std::string> applicationsToRecordAgain(
    const std::vector<CustomApplicationProfile>& applications) {
  std::vector<std::string> pending;
  for (const auto& profile : applications) {
    if (profile.focusStrategy == CustomApplicationFocusStrategy::recordedAccessibility) {
      pending.push_back(profile.id.uuidString());
    }
  }
  std::ranges::sort(pending);
  return pending;
}

// A backup carries the supplement as the common phrases it encodes; one that does not decode
// is left out.
ConfigurationResult<void> carrySupplementAsCommonPhrases(Json& snapshot) {
  auto supplement = snapshot.find("supplement");
  if (supplement == snapshot.end()) {
    return {};
  }
  std::optional<lumaro::Bytes> decoded;
  if (supplement->is_string()) {
    decoded = lumaro::fromBase64(supplement->get_ref<const std::string&>());
  }
  snapshot.erase("supplement");
  if (!decoded) {
    return {};
  }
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
  return {};
}

}  // namespace

ConfigurationResult<lumaro::Bytes> ConfigurationExchange::completeConfigurationSnapshot() const {
  auto portable = portableLocalSnapshot();
  if (!portable) {
    return configurationFailure(std::move(portable.error()));
  }
  auto parsed = parsedSnapshotBytes(*portable);
  if (!parsed) {
    return configurationFailure(std::move(parsed.error()));
  }
  Json snapshot = std::move(*parsed);
  removeComputerApplicationData(snapshot["configuration"]);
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
  snapshot["pendingApplications"] =
      Json(applicationsToRecordAgain(settings_.profiles().customApplicationProfiles.get()));
  if (auto carried = carrySupplementAsCommonPhrases(snapshot); !carried) {
    return configurationFailure(std::move(carried.error()));
  }
  return snapshotBytes(snapshot);
}

namespace {

// A portable snapshot that passed every check, ready to be applied.
struct CheckedPortableSnapshot {
  PersonalizedConfiguration configuration;
  // None: the snapshot carries no preferences, and its selected profile is the current one.
  std::optional<CompleteConfigurationPreferences> preferences;
  std::optional<lumaro::Bytes> supplement;
  std::vector<std::string> pendingApplications;
};

// The pending applications, when the member is an array of texts.
std::optional<std::vector<std::string>> portablePendingApplications(const Json& snapshot) {
  auto member = snapshot.find("pendingApplications");
  if (member == snapshot.end() || !member->is_array() ||
      !std::ranges::all_of(*member, [](const Json& id) { return id.is_string(); })) {
    return std::nullopt;
  }
  return member->get<std::vector<std::string>>();
}

// The preferences a snapshot carries; without any, its selected profile must be the current one.
ConfigurationResult<std::optional<CompleteConfigurationPreferences>> portablePreferences(
    const Json& snapshot, const std::optional<lumaro::Uuid>& selected) {
  if (auto member = snapshot.find("preferences"); member != snapshot.end()) {
    auto decoded = lumaro::json::fromJson<CompleteConfigurationPreferences>(*member);
    if (!decoded) {
      return configurationFailure(decoded.error());
    }
    return std::optional(std::move(*decoded));
  }
  const std::string current = selected ? selected->uuidString() : std::string();
  auto named = snapshot.find("selectedRemoteProfileID");
  if (named == snapshot.end() || !named->is_string() ||
      named->get_ref<const std::string&>() != current) {
    return configurationFailure(AppConfigurationError::invalidValues);
  }
  return std::optional<CompleteConfigurationPreferences>();
}

// The supplement a snapshot carries, once the installed hook accepted it.
ConfigurationResult<std::optional<lumaro::Bytes>> portableSupplement(
    const Json& snapshot, ConfigurationSupplement* hook) {
  std::optional<lumaro::Bytes> supplement;
  if (auto member = snapshot.find("supplement"); member != snapshot.end() && member->is_string()) {
    supplement = lumaro::fromBase64(member->get_ref<const std::string&>());
  }
  if (supplement) {
    if (hook == nullptr) {
      return configurationFailure(AppConfigurationError::unsupportedVersion);
    }
    if (auto accepted = hook->validate(*supplement); !accepted) {
      return configurationFailure(accepted.error());
    }
  }
  return supplement;
}

// Every check of a portable snapshot, in order; nothing changes until all have passed.
ConfigurationResult<CheckedPortableSnapshot> checkedPortableSnapshot(
    std::span<const std::uint8_t> bytes, const std::optional<lumaro::Uuid>& selected,
    ConfigurationSupplement* hook) {
  const auto invalid = configurationFailure(AppConfigurationError::invalidValues);
  auto parsed = parsedSnapshotBytes(bytes);
  if (!parsed) {
    return configurationFailure(std::move(parsed.error()));
  }
  const Json& snapshot = *parsed;
  if (!snapshot.is_object() || !snapshot.contains("configuration")) {
    return invalid;
  }
  auto pending = portablePendingApplications(snapshot);
  if (!pending) {
    return invalid;
  }
  auto preferences = portablePreferences(snapshot, selected);
  if (!preferences) {
    return configurationFailure(std::move(preferences.error()));
  }
  auto supplement = portableSupplement(snapshot, hook);
  if (!supplement) {
    return configurationFailure(std::move(supplement.error()));
  }
  auto configuration =
      lumaro::json::fromJson<PersonalizedConfiguration>(snapshot.at("configuration"));
  if (!configuration) {
    return configurationFailure(configuration.error());
  }
  if (configuration->formatVersion != 1 && configuration->formatVersion != 2) {
    return invalid;
  }
  return CheckedPortableSnapshot{std::move(*configuration), std::move(*preferences),
                                 std::move(*supplement), std::move(*pending)};
}

// The output level and devices, each assigned only when it differs but the microphone's.
void applyRestoredAudio(AppSettings& settings, const PersonalizedConfiguration& configuration) {
  if (const double percent = importedOutputVolumePercent(configuration);
      percent != settings.voiceAudio().outputVolumePercent.get()) {
    settings.voiceAudio().outputVolumePercent = percent;
  }
  if (configuration.selectedAudioDeviceUID != settings.voiceAudio().selectedAudioDeviceUID.get()) {
    settings.voiceAudio().selectedAudioDeviceUID = configuration.selectedAudioDeviceUID;
  }
  settings.voiceAudio().macMicrophoneInputUID = configuration.macMicrophoneInputUID.value_or("");
  settings.voiceAudio().macMicrophoneShortcut =
      configuration.macMicrophoneShortcut
          ? validatedMacMicrophoneShortcut(*configuration.macMicrophoneShortcut)
          : std::nullopt;
  if (configuration.customMappingEnabled != settings.preferences().customMappingEnabled.get()) {
    settings.preferences().customMappingEnabled = configuration.customMappingEnabled;
  }
}

// Exactly the configuration's button tables, typed: no default bindings under them.
ProfileBindingStore::MirrorTables restoredButtonTables(
    const PersonalizedConfiguration& configuration) {
  RemoteDeviceMappings restored;
  restored.buttonBindings = configuration.buttonBindings;
  restored.buttonShortcuts = configuration.buttonShortcuts;
  restored.buttonApplicationProfileIDs = configuration.buttonApplicationProfileIDs;
  ProfileBindingStore::MirrorTables tables{restored.parsedButtonBindings(),
                                           restored.parsedButtonShortcuts(),
                                           restored.parsedButtonApplicationProfileIDs(),
                                           {},
                                           {},
                                           {}};
  // A button whose triggers are all unknown keeps an empty table.
  for (const auto& [key, triggers] : configuration.secondaryButtonBindings) {
    if (auto button = lumaro::fromRaw<RemoteButton>(key)) {
      auto& kept = tables.secondary[*button];
      for (const auto& [triggerKey, action] : triggers) {
        if (auto trigger = lumaro::fromRaw<ButtonTrigger>(triggerKey)) {
          kept.insert_or_assign(*trigger, action);
        }
      }
    }
  }
  for (const auto& [key, enabled] :
       configuration.buttonRapidPressEnabled.value_or(std::map<std::string, bool>{})) {
    if (auto button = lumaro::fromRaw<RemoteButton>(key)) {
      tables.rapidPress.insert_or_assign(*button, enabled);
    }
  }
  return tables;
}

// The interaction settings, and the selected model's press timing from them when the
// configuration has no timings of its own.
void applyRestoredInteraction(AppSettings& settings,
                              const PersonalizedConfiguration& configuration) {
  settings.interaction().interactionSettings =
      configuration.interactionSettings.value_or(RemoteButtonInteractionSettings{});
  if (configuration.buttonGestureTimingsByModel) {
    settings.interaction().buttonGestureTimingsByModel = *configuration.buttonGestureTimingsByModel;
    return;
  }
  const auto& restored = configuration.interactionSettings;
  if (!restored) {
    return;
  }
  if (auto model = settings.profiles().settingsModel(std::nullopt);
      model && *model != XiaomiRemoteModel::unknown &&
      isValidGestureTiming(restored->doubleClickMilliseconds, restored->longPressMilliseconds)) {
    auto timings = settings.interaction().buttonGestureTimingsByModel.get();
    timings.insert_or_assign(
        std::string(lumaro::toRaw(*model)),
        RemoteButtonGestureTiming{restored->doubleClickMilliseconds,
                                  restored->longPressMilliseconds, std::nullopt});
    settings.interaction().buttonGestureTimingsByModel = std::move(timings);
  }
}

// Fn-tap mode as the configuration says, whatever its voice key.
ConfigurationInterfacePreferences restoredInterfacePreferences(
    const PersonalizedConfiguration& configuration) {
  return {configuration.applicationLanguage,
          configuration.appIconIdentifier,
          configuration.showDockIcon,
          configuration.showStatusBarIcon,
          configuration.openMainWindowAtLaunch,
          configuration.voiceKeyMode.value_or(VoiceKeyMode::function),
          configuration.voiceFnTapModeEnabled.value_or(false)};
}

void applyRestoredDevicePreferences(AppSettings& settings,
                                    const CompleteConfigurationPreferences& preferences) {
  settings.preferences().chromecastAllowSystemReservedKeys =
      preferences.chromecastAllowSystemReservedKeys;
  settings.preferences().chromecastSystemReservedExceptions =
      preferences.chromecastSystemReservedExceptions;
  settings.preferences().chromecastEnabled = preferences.chromecastEnabled;
  settings.voiceAudio().chromecastVoiceMode = preferences.chromecastVoiceMode;
  settings.preferences().siriRemoteScrollArrowReversed = preferences.siriRemoteScrollArrowReversed;
  settings.preferences().siriRemoteEnabled = preferences.siriRemoteEnabled;
  settings.preferences().siriRemoteNeedsUserAction = preferences.siriRemoteNeedsUserAction;
  settings.voiceAudio().localTranscriptHistoryEnabled = preferences.localTranscriptHistoryEnabled;
  settings.voiceAudio().localOriginalAudioRecordingEnabled =
      preferences.localOriginalAudioRecordingEnabled;
  if (preferences.voiceTool) {
    settings.onboarding().onboardingVoiceTool = *preferences.voiceTool;
  }
}

// Gives the hook the snapshot's supplement unless it holds that already.
ConfigurationResult<void> applySnapshotSupplement(ConfigurationSupplement* hook,
                                                  const lumaro::Bytes& supplement) {
  std::optional<lumaro::Bytes> current;
  if (hook != nullptr) {
    auto taken = hook->snapshot();
    if (!taken) {
      return configurationFailure(taken.error());
    }
    current = std::move(*taken);
  }
  if (current != supplement) {
    if (auto applied = hook->apply(supplement); !applied) {
      return configurationFailure(applied.error());
    }
  }
  return {};
}

}  // namespace

ConfigurationResult<void> ConfigurationExchange::applyPortableLocalSnapshot(
    std::span<const std::uint8_t> bytes) {
  auto checked = checkedPortableSnapshot(bytes, settings_.profiles().selectedRemoteProfileID.get(),
                                         supplement_);
  if (!checked) {
    return configurationFailure(std::move(checked.error()));
  }
  const PersonalizedConfiguration& configuration = checked->configuration;
  const auto& preferences = checked->preferences;
  // Applying, in order; every assignment publishes and writes its key.
  if (preferences) {
    settings_.profiles().restoreRegistry(preferences->remoteDeviceProfiles,
                                         preferences->selectedRemoteProfileID);
  }
  applyRestoredAudio(settings_, configuration);
  settings_.profiles().unifiedBaseBindings =
      configuration.unifiedBaseBindings.value_or(std::vector<UnifiedButtonBinding>{});
  settings_.profiles().restoreMirrors(restoredButtonTables(configuration));
  applyRestoredInteraction(settings_, configuration);
  settings_.profiles().customApplicationProfiles =
      configuration.customApplicationProfiles.value_or(std::vector<CustomApplicationProfile>{});
  applyInterfacePreferences(settings_, restoredInterfacePreferences(configuration));
  settings_.applyContinuousRecordingExperimentState(
      false, configuration.continuousRecordingPowerBindingBackup);
  if (preferences) {
    applyRestoredDevicePreferences(settings_, *preferences);
  }
  if (checked->supplement) {
    if (auto applied = applySnapshotSupplement(supplement_, *checked->supplement); !applied) {
      return applied;
    }
  }
  settings_.profiles().restorePortableTransferPendingApplications(checked->pendingApplications);
  configurationImportNotice = std::nullopt;
  return {};
}

}  // namespace kestrune
