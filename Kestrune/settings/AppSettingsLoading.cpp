// The loading of every stored setting, in its fixed order. Values up to the onboarding choices
// are installed directly, without writes; from there on every assignment runs its observer.
// The writes that loading itself makes are the seeded last known device, the copies of
// undecodable values, the one-time copy of the profile list before migration, and the final
// writes of the profile list and the interaction settings.

#include <algorithm>

#include "Foundation/Log.h"
#include "Foundation/json/Json.h"
#include "Kestrune/remote_profiles/RemoteProfilesJson.h"
#include "Kestrune/settings/AppSettings.h"
#include "Kestrune/settings/AppSettingsKeys.h"
#include "Kestrune/settings/AppSettingsStoredValues.h"
#include "Kestrune/settings/RemoteProfileMerging.h"
#include "Kestrune/settings/SettingsJson.h"
#include "Platform/crypto/RandomSource.h"
#include "Platform/defaults/UserDefaults.h"

namespace kestrune {

namespace json = lumaro::json;
namespace key = settings_key;
using lumaro::Bytes;
using lumaro::Uuid;

namespace {

std::optional<Uuid> storedUuid(const lumaro::platform::UserDefaults& defaults,
                               std::string_view key) {
  auto text = defaults.string(key);
  return text ? Uuid::parse(*text) : std::nullopt;
}

}  // namespace

void AppSettings::load() {
  LoadRun run;
  restoreInterruptedOnboardingTrial();
  // The profile list starts empty and nothing is selected: the initial values.
  voiceAudio_.installStoredAudio([this, &run] {
    return decodeSetting(key::macMicrophoneShortcut, run.corruptedKeys,
                         &json::decode<CustomKeyboardShortcut>);
  });
  preferences_.installStoredCustomMapping();
  loadBindingMirrors(run);
  loadCustomApplicationProfiles(run);
  preferences_.installStoredInterface();
  loadVoiceAndRemotePreferences();
  loadContinuousRecordingBackup(run);
  loadUsageStatistics(run);
  preferences_.installStoredTrustedPhones();
  onboarding_.installStoredChoices();

  // Every property has its value: from here on assignments write through their observers.
  observeStoredProperties();
  loadOnboardingBindings(run);
  loadInteractionSettings(run);
  loadRemoteProfiles(run, legacyMappings(run));
  loadGestureTimings(run);
  loadGestureLearnings(run);
  applyContinuousRecordingExperimentState(voiceAudio_.experimentalContinuousRecordingEnabled.get(),
                                          continuousRecordingPowerBindingBackup);
  loadUnifiedBaseBindings(run);
  finishLoading(run);
}

void AppSettings::loadBindingMirrors(LoadRun& run) {
  // The flat tables that older versions kept for their single remote, keyed by raw values;
  // their typed views drop entries that name no button or trigger.
  RemoteDeviceMappings stored;
  auto& corrupted = run.corruptedKeys;
  if (auto bindings = decodeSetting(key::buttonBindings, corrupted,
                                    &json::decode<std::map<std::string, ButtonAction>>)) {
    stored.buttonBindings = std::move(*bindings);
  }
  stored.buttonShortcuts =
      decodeSetting(key::buttonShortcuts, corrupted,
                    &json::decode<std::map<std::string, CustomKeyboardShortcut>>)
          .value_or(std::map<std::string, CustomKeyboardShortcut>{});
  stored.buttonApplicationProfileIDs = decodeSetting(key::buttonApplicationProfileIDs, corrupted,
                                                     &json::decode<std::map<std::string, Uuid>>);
  stored.buttonRapidPressEnabled = decodeSetting(key::buttonRapidPressEnabled, corrupted,
                                                 &json::decode<std::map<std::string, bool>>);
  if (auto secondary = decodeSetting(
          key::secondaryButtonBindings, corrupted,
          &json::decode<std::map<std::string, std::map<std::string, ConfiguredButtonAction>>>)) {
    stored.secondaryButtonBindings = std::move(*secondary);
  }
  profiles_.installBindingMirrors(stored);
}

void AppSettings::loadCustomApplicationProfiles(LoadRun& run) {
  profiles_.installCustomApplicationProfiles(
      decodeSetting(key::customApplicationProfiles, run.corruptedKeys,
                    &json::decode<std::vector<CustomApplicationProfile>>)
          .value_or(std::vector<CustomApplicationProfile>{}));
}

void AppSettings::loadVoiceAndRemotePreferences() {
  const auto& defaults = services_.defaults;
  auto& voice = voiceAudio_;
  auto& remotes = preferences_;
  voice.experimentalContinuousRecordingEnabled.set(
      defaults.boolean(key::experimentalContinuousRecordingEnabled));
  voice.voiceFnTapModeEnabled.set(defaults.boolean(key::voiceFnTapModeEnabled));
  remotes.chromecastAllowSystemReservedKeys.set(
      defaults.boolean(key::chromecastAllowSystemReservedKeys));
  remotes.chromecastSystemReservedExceptions.set(
      stored_values::chromecastSystemReservedExceptions(defaults));
  voice.voiceKeyMode.set(stored_values::voiceKeyMode(defaults));
  remotes.siriRemoteScrollArrowReversed.set(defaults.boolean(key::siriRemoteScrollArrowReversed));
  remotes.siriRemoteEnabled.set(defaults.boolean(key::siriRemoteEnabled));
  remotes.siriRemoteNeedsUserAction.set(defaults.boolean(key::siriRemoteNeedsUserAction));
  remotes.chromecastEnabled.set(stored_values::flag(defaults, key::chromecastEnabled, true));
  remotes.chromecastHCIButtonsEnabled.set(defaults.boolean(key::chromecastHCIButtonsEnabled));
  voice.chromecastVoiceMode.set(stored_values::chromecastVoiceMode(defaults));
  voice.localTranscriptHistoryEnabled.set(defaults.boolean(key::localTranscriptHistoryEnabled));
  voice.localOriginalAudioRecordingEnabled.set(
      defaults.boolean(key::localOriginalAudioRecordingEnabled));
}

void AppSettings::loadContinuousRecordingBackup(LoadRun& run) {
  continuousRecordingPowerBindingBackup =
      decodeSetting(key::continuousRecordingPowerBindingBackup, run.corruptedKeys,
                    &json::decode<ConfiguredButtonAction>);
}

void AppSettings::loadUsageStatistics(LoadRun& run) {
  auto& defaults = services_.defaults;
  const auto buttons = defaults.unsignedInteger(key::totalButtonPressCount).value_or(0);
  const double voice = defaults.real(key::totalVoiceDuration);
  auto days = decodeSetting(key::dailyStatistics, run.corruptedKeys,
                            &json::decode<std::map<std::string, DailyUsageStatistics>>);
  auto ranking = decodeSetting(key::voiceSessionRanking, run.corruptedKeys,
                               &json::decode<std::vector<VoiceSessionUsageRecord>>);
  usage_.install(buttons, voice >= 0 ? voice : 0,  // negative and not-a-number read as 0
                 std::move(days).value_or(std::map<std::string, DailyUsageStatistics>{}),
                 std::move(ranking).value_or(std::vector<VoiceSessionUsageRecord>{}));
}

void AppSettings::restoreInterruptedOnboardingTrial() {
  auto& defaults = services_.defaults;
  if (OnboardingSettingsStore::agentTrialPending(defaults)) {
    return;
  }
  const auto snapshot = OnboardingSettingsStore::interruptedTrial(defaults);
  if (snapshot) {
    VoiceAudioSettingsStore::restoreVoiceConfiguration(defaults, *snapshot);
  }
  OnboardingSettingsStore::endInterruptedTrial(defaults, snapshot.has_value());
}

void AppSettings::loadOnboardingBindings(LoadRun& run) {
  // Written back: an unknown gesture and an undecodable verified binding disappear.
  onboardingPreferredGesture = stored_values::onboardingPreferredGesture(services_.defaults);
  verifiedVoiceToolBinding = decodeSetting(key::verifiedVoiceToolBinding, run.corruptedKeys,
                                           &json::decode<VoiceToolUserBinding>);
  // Only the trial writes the staged binding.
  stagedVoiceToolBinding = decodeSetting(key::stagedVoiceToolBinding, run.corruptedKeys,
                                         &json::decode<VoiceToolUserBinding>);
}

void AppSettings::loadInteractionSettings(LoadRun& run) {
  // Read without the rescue: an undecodable value gets its copy and its listing only.
  auto data = storedData(key::interactionSettings);
  if (!data) {
    return;
  }
  run.interactionSettingsStored = true;
  if (auto decoded = json::decode<RemoteButtonInteractionSettings>(lumaro::stringOf(*data))) {
    interaction_.interactionSettings = *decoded;
    return;
  }
  run.interactionSettingsUndecodable = true;
  services_.defaults.set(
      std::string(key::interactionSettings) + std::string(key::corruptCopySuffix), *data);
  run.corruptedKeys.emplace_back(key::interactionSettings);
  RemoteButtonInteractionSettings unreadable;
  unreadable.doubleClickMilliseconds = 0;
  interaction_.interactionSettings = unreadable;
}

RemoteDeviceMappings AppSettings::legacyMappings(const LoadRun& run) const {
  std::optional<RemoteButtonInteractionSettings> settings;
  if (run.interactionSettingsStored) {
    // The 0 ms double click that stands in for unreadable settings would be refused by every
    // later restore of this profile: the first profile gets the initial timings instead.
    settings = run.interactionSettingsUndecodable ? RemoteButtonInteractionSettings{}
                                                  : interaction_.interactionSettings.get();
  }
  return RemoteDeviceMappings::make(profiles_.buttonBindings.get(), profiles_.buttonShortcuts.get(),
                                    profiles_.buttonApplicationProfileIDs.get(),
                                    profiles_.secondaryButtonBindings.get(),
                                    profiles_.buttonRapidPressEnabled.get(), settings);
}

void AppSettings::loadRemoteProfiles(LoadRun& run, const RemoteDeviceMappings& legacy) {
  auto stored = storedData(key::remoteDeviceProfiles);
  auto profiles = decodeSettingData(key::remoteDeviceProfiles, stored, run.corruptedKeys,
                                    &json::decode<std::vector<RemoteDeviceProfile>>);
  if (profiles && !profiles->empty()) {
    loadStoredRemoteProfiles(*stored, std::move(*profiles));
  } else {
    createFirstRemoteProfile(stored, legacy);
  }
}

void AppSettings::loadStoredRemoteProfiles(const Bytes& stored,
                                           std::vector<RemoteDeviceProfile> profiles) {
  auto& defaults = services_.defaults;
  auto hint = storedUuid(defaults, key::selectedRemoteProfileID);
  auto result = deduplicateRemoteProfiles(std::move(profiles), hint, {});
  // The list as it was before its first migration, kept once.
  if (!storedData(key::interactionMigrationBackup)) {
    defaults.set(key::interactionMigrationBackup, stored);
  }
  std::vector<RemoteDeviceProfile> migrated;
  migrated.reserve(result.profiles.size());
  for (auto& profile : result.profiles) {
    migrated.push_back(migratingButtonInteraction(std::move(profile)));
  }
  profiles_.remoteDeviceProfiles = std::move(migrated);
  if (!result.replacements.empty()) {
    lumaro::writeLog(deduplicatedLogLine(result));
  }
  recordLoadEvent("completed", "loaded", "remote_profiles");

  const auto& list = profiles_.remoteDeviceProfiles.get();
  auto named = [&](const std::optional<Uuid>& id) {
    return std::find_if(list.begin(), list.end(),
                        [&](const RemoteDeviceProfile& profile) { return profile.id == id; });
  };
  profiles_.selectedRemoteProfileID =
      named(result.selectedProfileID) != list.end() ? result.selectedProfileID : list.front().id;
  if (auto selected = named(profiles_.selectedRemoteProfileID.get()); selected != list.end()) {
    // A copy: the assignments' observers may change the list.
    const RemoteDeviceMappings mappings = selected->mappings;
    profiles_.loadSelectedProfileMirrors(mappings);
    // The copy into the selected profile waits for the end of loading.
    interaction_.interactionSettings =
        mappings.interactionSettings.value_or(RemoteButtonInteractionSettings{});
  }
}

void AppSettings::createFirstRemoteProfile(const std::optional<Bytes>& stored,
                                           const RemoteDeviceMappings& legacy) {
  auto& defaults = services_.defaults;
  if (stored && !stored->empty()) {
    // Never lost: the bytes stay under their key and move to a backup at the first save.
    profiles_.keepUnreadableStoredList(*stored);
    lumaro::writeLog(
        "SETTINGS REMOTE_PROFILES phase=completed result=preserved_unreadable "
        "reason=stored_decode_failed");
  }
  RemoteDeviceProfile profile;
  profile.id = lumaro::platform::randomUuid(services_.random);
  profile.model = XiaomiRemoteModel::unknown;
  profile.bluetoothIdentifier = storedUuid(defaults, key::legacyPeripheralIdentifier);
  profile.mappings = legacy;
  profile = migratingButtonInteraction(std::move(profile));
  interaction_.interactionSettings =
      profile.mappings.interactionSettings.value_or(RemoteButtonInteractionSettings{});
  const Uuid id = profile.id;
  profiles_.remoteDeviceProfiles = std::vector<RemoteDeviceProfile>{std::move(profile)};
  profiles_.selectedRemoteProfileID = id;
}

void AppSettings::loadGestureTimings(LoadRun& run) {
  auto stored = decodeSetting(key::buttonGestureTimingsByModel, run.corruptedKeys,
                              &json::decode<std::map<std::string, RemoteButtonGestureTiming>>)
                    .value_or(std::map<std::string, RemoteButtonGestureTiming>{});
  const std::size_t storedCount = stored.size();
  std::erase_if(stored, [](const auto& entry) {
    auto model = lumaro::fromRaw<XiaomiRemoteModel>(entry.first);
    return !model || *model == XiaomiRemoteModel::unknown || !entry.second.isValid();
  });
  if (stored.size() != storedCount) {
    run.corruptedKeys.emplace_back(key::buttonGestureTimingsByModel);
  }
  interaction_.buttonGestureTimingsByModel = InteractionSettingsStore::migratedGestureTimings(
      std::move(stored), profiles_.remoteDeviceProfiles.get(),
      profiles_.selectedRemoteProfileID.get());
}

void AppSettings::loadGestureLearnings(LoadRun& run) {
  // Unlike the timings, a learning dropped here is not listed as corrupted.
  auto stored = decodeSetting(key::buttonGestureLearningsByModel, run.corruptedKeys,
                              &json::decode<std::map<std::string, StoredButtonGestureLearning>>)
                    .value_or(std::map<std::string, StoredButtonGestureLearning>{});
  std::erase_if(stored, [](const auto& entry) {
    auto model = lumaro::fromRaw<XiaomiRemoteModel>(entry.first);
    return !model || *model == XiaomiRemoteModel::unknown;
  });
  interaction_.buttonGestureLearningsByModel = std::move(stored);
}

void AppSettings::loadUnifiedBaseBindings(LoadRun& run) {
  // Read without the rescue: an undecodable list is only listed, and keeps its bytes.
  auto data = storedData(key::unifiedBaseBindings);
  if (!data) {
    return;
  }
  if (auto decoded = json::decode<std::vector<UnifiedButtonBinding>>(lumaro::stringOf(*data))) {
    profiles_.unifiedBaseBindings = std::move(*decoded);
  } else {
    run.corruptedKeys.emplace_back(key::unifiedBaseBindings);
  }
}

void AppSettings::finishLoading(const LoadRun& run) {
  corruptedSettingKeys = run.corruptedKeys;
  profiles_.storeLoadedRemoteProfiles();
  // Written by its last assignment already; written once more as the last word on it.
  interaction_.writeLoadedInteractionSettings();
  json_.finishLoading();
  localUsageLedger();
}

}  // namespace kestrune
