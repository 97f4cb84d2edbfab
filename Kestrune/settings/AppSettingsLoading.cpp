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
#include "Kestrune/settings/StoredValueRescue.h"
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

// One loading run, carrying what it finds from step to step.
class AppSettings::Loading {
 public:
  explicit Loading(AppSettings& settings)
      : s_(settings),
        rescue_(settings.services_.defaults, settings.services_.random, settings.services_.events) {
  }

  void run();

 private:
  template <class T>
  std::optional<T> decode(std::string_view key, StoredValueRescue::Decoder<T> decoder) {
    return rescue_.decode(key, corruptedKeys_, decoder);
  }

  void loadBindingMirrors();
  void loadCustomApplicationProfiles();
  // The voice and remote switches, stored among each other and read in their stored order.
  void loadVoiceAndRemotePreferences();
  void loadContinuousRecordingBackup();
  void loadUsageStatistics();
  // Puts back what a voice-tool trial that a crash left open changed; before any read.
  void restoreInterruptedOnboardingTrial();
  // The preferred gesture and the two bindings, through their observers.
  void loadOnboardingBindings();
  void loadInteractionSettings();
  RemoteDeviceMappings legacyMappings() const;
  void loadRemoteProfiles(const RemoteDeviceMappings& legacy);
  void loadStoredRemoteProfiles(const Bytes& stored, std::vector<RemoteDeviceProfile> profiles);
  void createFirstRemoteProfile(const std::optional<Bytes>& stored,
                                const RemoteDeviceMappings& legacy);
  void loadGestureTimings();
  void loadGestureLearnings();
  void loadUnifiedBaseBindings();
  void finishLoading();

  AppSettings& s_;
  StoredValueRescue rescue_;
  std::vector<std::string> corruptedKeys_;
  // "buttonInteractionSettings" held a data value, and it did not decode.
  bool interactionSettingsStored_ = false;
  bool interactionSettingsUndecodable_ = false;
};

void AppSettings::load() {
  Loading(*this).run();
}

void AppSettings::Loading::run() {
  restoreInterruptedOnboardingTrial();
  // The profile list starts empty and nothing is selected: the initial values.
  s_.voiceAudio_.installStoredAudio(
      [this] { return decode(key::macMicrophoneShortcut, &json::decode<CustomKeyboardShortcut>); });
  s_.preferences_.installStoredCustomMapping();
  loadBindingMirrors();
  loadCustomApplicationProfiles();
  s_.preferences_.installStoredInterface();
  loadVoiceAndRemotePreferences();
  loadContinuousRecordingBackup();
  loadUsageStatistics();
  s_.preferences_.installStoredTrustedPhones();
  s_.onboarding_.installStoredChoices();

  // Every property has its value: from here on assignments write through their observers.
  s_.observeStoredProperties();
  loadOnboardingBindings();
  loadInteractionSettings();
  loadRemoteProfiles(legacyMappings());
  loadGestureTimings();
  loadGestureLearnings();
  s_.applyContinuousRecordingExperimentState(
      s_.voiceAudio_.experimentalContinuousRecordingEnabled.get(),
      s_.continuousRecordingPowerBindingBackup);
  loadUnifiedBaseBindings();
  finishLoading();
}

void AppSettings::Loading::loadBindingMirrors() {
  // The flat tables that older versions kept for their single remote, keyed by raw values;
  // their typed views drop entries that name no button or trigger.
  RemoteDeviceMappings stored;
  if (auto bindings =
          decode(key::buttonBindings, &json::decode<std::map<std::string, ButtonAction>>)) {
    stored.buttonBindings = std::move(*bindings);
  }
  stored.buttonShortcuts =
      decode(key::buttonShortcuts, &json::decode<std::map<std::string, CustomKeyboardShortcut>>)
          .value_or(std::map<std::string, CustomKeyboardShortcut>{});
  stored.buttonApplicationProfileIDs =
      decode(key::buttonApplicationProfileIDs, &json::decode<std::map<std::string, Uuid>>);
  stored.buttonRapidPressEnabled =
      decode(key::buttonRapidPressEnabled, &json::decode<std::map<std::string, bool>>);
  if (auto secondary = decode(
          key::secondaryButtonBindings,
          &json::decode<std::map<std::string, std::map<std::string, ConfiguredButtonAction>>>)) {
    stored.secondaryButtonBindings = std::move(*secondary);
  }
  s_.profiles_.installBindingMirrors(stored);
}

void AppSettings::Loading::loadCustomApplicationProfiles() {
  s_.profiles_.installCustomApplicationProfiles(
      decode(key::customApplicationProfiles, &json::decode<std::vector<CustomApplicationProfile>>)
          .value_or(std::vector<CustomApplicationProfile>{}));
}

void AppSettings::Loading::loadVoiceAndRemotePreferences() {
  const auto& defaults = s_.services_.defaults;
  auto& voice = s_.voiceAudio_;
  auto& remotes = s_.preferences_;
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

void AppSettings::Loading::loadContinuousRecordingBackup() {
  s_.continuousRecordingPowerBindingBackup =
      decode(key::continuousRecordingPowerBindingBackup, &json::decode<ConfiguredButtonAction>);
}

void AppSettings::Loading::loadUsageStatistics() {
  auto& defaults = s_.services_.defaults;
  const auto buttons = defaults.unsignedInteger(key::totalButtonPressCount).value_or(0);
  const double voice = defaults.real(key::totalVoiceDuration);
  auto days =
      decode(key::dailyStatistics, &json::decode<std::map<std::string, DailyUsageStatistics>>);
  auto ranking =
      decode(key::voiceSessionRanking, &json::decode<std::vector<VoiceSessionUsageRecord>>);
  s_.usage_.install(buttons, voice >= 0 ? voice : 0,  // negative and not-a-number read as 0
                    std::move(days).value_or(std::map<std::string, DailyUsageStatistics>{}),
                    std::move(ranking).value_or(std::vector<VoiceSessionUsageRecord>{}));
}

void AppSettings::Loading::restoreInterruptedOnboardingTrial() {
  auto& defaults = s_.services_.defaults;
  if (OnboardingSettingsStore::agentTrialPending(defaults)) {
    return;
  }
  const auto snapshot = OnboardingSettingsStore::interruptedTrial(defaults);
  if (snapshot) {
    VoiceAudioSettingsStore::restoreVoiceConfiguration(defaults, *snapshot);
  }
  OnboardingSettingsStore::endInterruptedTrial(defaults, snapshot.has_value());
}

void AppSettings::Loading::loadOnboardingBindings() {
  // Written back: an unknown gesture and an undecodable verified binding disappear.
  s_.onboarding_.onboardingPreferredGesture =
      stored_values::onboardingPreferredGesture(s_.services_.defaults);
  s_.onboarding_.verifiedVoiceToolBinding =
      decode(key::verifiedVoiceToolBinding, &json::decode<VoiceToolUserBinding>);
  // Only the trial writes the staged binding.
  s_.onboarding_.stagedVoiceToolBinding =
      decode(key::stagedVoiceToolBinding, &json::decode<VoiceToolUserBinding>);
}

void AppSettings::Loading::loadInteractionSettings() {
  // Read without the rescue: an undecodable value gets its copy and its listing only.
  auto data = rescue_.storedData(key::interactionSettings);
  if (!data) {
    return;
  }
  interactionSettingsStored_ = true;
  if (auto decoded = json::decode<RemoteButtonInteractionSettings>(lumaro::stringOf(*data))) {
    s_.interaction_.interactionSettings = *decoded;
    return;
  }
  interactionSettingsUndecodable_ = true;
  s_.services_.defaults.set(
      std::string(key::interactionSettings) + std::string(key::corruptCopySuffix), *data);
  corruptedKeys_.emplace_back(key::interactionSettings);
  RemoteButtonInteractionSettings unreadable;
  unreadable.doubleClickMilliseconds = 0;
  s_.interaction_.interactionSettings = unreadable;
}

RemoteDeviceMappings AppSettings::Loading::legacyMappings() const {
  std::optional<RemoteButtonInteractionSettings> settings;
  if (interactionSettingsStored_) {
    // The 0 ms double click that stands in for unreadable settings would be refused by every
    // later restore of this profile: the first profile gets the initial timings instead.
    settings = interactionSettingsUndecodable_ ? RemoteButtonInteractionSettings{}
                                               : s_.interaction_.interactionSettings.get();
  }
  return RemoteDeviceMappings::make(
      s_.profiles_.buttonBindings.get(), s_.profiles_.buttonShortcuts.get(),
      s_.profiles_.buttonApplicationProfileIDs.get(), s_.profiles_.secondaryButtonBindings.get(),
      s_.profiles_.buttonRapidPressEnabled.get(), settings);
}

void AppSettings::Loading::loadRemoteProfiles(const RemoteDeviceMappings& legacy) {
  auto stored = rescue_.storedData(key::remoteDeviceProfiles);
  auto profiles = rescue_.decodeData(key::remoteDeviceProfiles, stored, corruptedKeys_,
                                     &json::decode<std::vector<RemoteDeviceProfile>>);
  if (profiles && !profiles->empty()) {
    loadStoredRemoteProfiles(*stored, std::move(*profiles));
  } else {
    createFirstRemoteProfile(stored, legacy);
  }
}

void AppSettings::Loading::loadStoredRemoteProfiles(const Bytes& stored,
                                                    std::vector<RemoteDeviceProfile> profiles) {
  auto& defaults = s_.services_.defaults;
  auto hint = storedUuid(defaults, key::selectedRemoteProfileID);
  auto result = deduplicateRemoteProfiles(std::move(profiles), hint, {});
  // The list as it was before its first migration, kept once.
  if (!rescue_.storedData(key::interactionMigrationBackup)) {
    defaults.set(key::interactionMigrationBackup, stored);
  }
  std::vector<RemoteDeviceProfile> migrated;
  migrated.reserve(result.profiles.size());
  for (auto& profile : result.profiles) {
    migrated.push_back(migratingButtonInteraction(std::move(profile)));
  }
  s_.profiles_.remoteDeviceProfiles = std::move(migrated);
  if (!result.replacements.empty()) {
    lumaro::writeLog(deduplicatedLogLine(result));
  }
  rescue_.recordLoadEvent("completed", "loaded", "remote_profiles");

  const auto& list = s_.profiles_.remoteDeviceProfiles.get();
  auto named = [&](const std::optional<Uuid>& id) {
    return std::find_if(list.begin(), list.end(),
                        [&](const RemoteDeviceProfile& profile) { return profile.id == id; });
  };
  s_.profiles_.selectedRemoteProfileID =
      named(result.selectedProfileID) != list.end() ? result.selectedProfileID : list.front().id;
  if (auto selected = named(s_.profiles_.selectedRemoteProfileID.get()); selected != list.end()) {
    // A copy: the assignments' observers may change the list.
    const RemoteDeviceMappings mappings = selected->mappings;
    s_.profiles_.loadSelectedProfileMirrors(mappings);
    // The copy into the selected profile waits for the end of loading.
    s_.interaction_.interactionSettings =
        mappings.interactionSettings.value_or(RemoteButtonInteractionSettings{});
  }
}

void AppSettings::Loading::createFirstRemoteProfile(const std::optional<Bytes>& stored,
                                                    const RemoteDeviceMappings& legacy) {
  auto& defaults = s_.services_.defaults;
  if (stored && !stored->empty()) {
    // Never lost: the bytes stay under their key and move to a backup at the first save.
    s_.profiles_.keepUnreadableStoredList(*stored);
    lumaro::writeLog(
        "SETTINGS REMOTE_PROFILES phase=completed result=preserved_unreadable "
        "reason=stored_decode_failed");
  }
  RemoteDeviceProfile profile;
  profile.id = lumaro::platform::randomUuid(s_.services_.random);
  profile.model = XiaomiRemoteModel::unknown;
  profile.bluetoothIdentifier = storedUuid(defaults, key::legacyPeripheralIdentifier);
  profile.mappings = legacy;
  profile = migratingButtonInteraction(std::move(profile));
  s_.interaction_.interactionSettings =
      profile.mappings.interactionSettings.value_or(RemoteButtonInteractionSettings{});
  const Uuid id = profile.id;
  s_.profiles_.remoteDeviceProfiles = std::vector<RemoteDeviceProfile>{std::move(profile)};
  s_.profiles_.selectedRemoteProfileID = id;
}

void AppSettings::Loading::loadGestureTimings() {
  auto stored = decode(key::buttonGestureTimingsByModel,
                       &json::decode<std::map<std::string, RemoteButtonGestureTiming>>)
                    .value_or(std::map<std::string, RemoteButtonGestureTiming>{});
  const std::size_t storedCount = stored.size();
  std::erase_if(stored, [](const auto& entry) {
    auto model = lumaro::fromRaw<XiaomiRemoteModel>(entry.first);
    return !model || *model == XiaomiRemoteModel::unknown || !entry.second.isValid();
  });
  if (stored.size() != storedCount) {
    corruptedKeys_.emplace_back(key::buttonGestureTimingsByModel);
  }
  s_.interaction_.buttonGestureTimingsByModel = InteractionSettingsStore::migratedGestureTimings(
      std::move(stored), s_.profiles_.remoteDeviceProfiles.get(),
      s_.profiles_.selectedRemoteProfileID.get());
}

void AppSettings::Loading::loadGestureLearnings() {
  // Unlike the timings, a learning dropped here is not listed as corrupted.
  auto stored = decode(key::buttonGestureLearningsByModel,
                       &json::decode<std::map<std::string, StoredButtonGestureLearning>>)
                    .value_or(std::map<std::string, StoredButtonGestureLearning>{});
  std::erase_if(stored, [](const auto& entry) {
    auto model = lumaro::fromRaw<XiaomiRemoteModel>(entry.first);
    return !model || *model == XiaomiRemoteModel::unknown;
  });
  s_.interaction_.buttonGestureLearningsByModel = std::move(stored);
}

void AppSettings::Loading::loadUnifiedBaseBindings() {
  // Read without the rescue: an undecodable list is only listed, and keeps its bytes.
  auto data = rescue_.storedData(key::unifiedBaseBindings);
  if (!data) {
    return;
  }
  if (auto decoded = json::decode<std::vector<UnifiedButtonBinding>>(lumaro::stringOf(*data))) {
    s_.profiles_.unifiedBaseBindings = std::move(*decoded);
  } else {
    corruptedKeys_.emplace_back(key::unifiedBaseBindings);
  }
}

void AppSettings::Loading::finishLoading() {
  s_.corruptedSettingKeys = corruptedKeys_;
  s_.profiles_.storeLoadedRemoteProfiles();
  // Written by its last assignment already; written once more as the last word on it.
  s_.interaction_.writeLoadedInteractionSettings();
  s_.json_.finishLoading();
  s_.usage_.localUsageLedger();
}

}  // namespace kestrune
