#pragma once

// The one settings store of the application: every user preference, the registry of remote
// profiles with their button mappings, the onboarding state and the usage statistics, each
// persisted under its own key in the user defaults. Construction loads everything, in a fixed
// order, and never fails: a stored value that no longer decodes is copied to "<key>.corrupt",
// listed in corruptedSettingKeys and replaced by its default. The application delegate owns
// one store; the agent command and the screenshot modes make their own.
//
// Published properties are public: assigning one announces it to its subscribers and then
// writes its key (also when the value did not change), and does what its setting's rule adds.
// The hooks are installed by other components; an absent hook is skipped.
//
// Main queue only, without a lock: every write reaches the user defaults synchronously on the
// assigning thread, and the hooks are called there.

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "Foundation/Bytes.h"
#include "Foundation/Expected.h"
#include "Foundation/Signal.h"
#include "Foundation/Uuid.h"
#include "Kestrune/app/AppIconIdentifier.h"
#include "Kestrune/chromecast/ChromecastVoiceMode.h"
#include "Kestrune/diagnostics/DiagnosticInputs.h"
#include "Kestrune/keyboard/CustomKeyboardShortcut.h"
#include "Kestrune/onboarding/OnboardingVocabulary.h"
#include "Kestrune/onboarding/VoiceToolUserBinding.h"
#include "Kestrune/remote_buttons/ButtonAction.h"
#include "Kestrune/remote_buttons/ConfiguredButtonAction.h"
#include "Kestrune/remote_buttons/CustomApplicationProfile.h"
#include "Kestrune/remote_buttons/RemoteButton.h"
#include "Kestrune/remote_buttons/RemoteButtonInteractionSettings.h"
#include "Kestrune/remote_buttons/UnifiedButtonBinding.h"
#include "Kestrune/remote_profiles/RemoteButtonGestureLearner.h"
#include "Kestrune/remote_profiles/RemoteDeviceProfile.h"
#include "Kestrune/settings/AppLanguage.h"
#include "Kestrune/settings/ApplicationLanguageSetting.h"
#include "Kestrune/settings/UsageStatistics.h"
#include "Kestrune/voice_session/VoiceKeyMode.h"

namespace lumaro::json {
enum class DecodeErrorKind;
struct DecodeError;
}  // namespace lumaro::json

namespace lumaro::platform {
class RandomSource;
class UserDefaults;
}  // namespace lumaro::platform

namespace kestrune {

class PublicDiagnosticEventSink;
class ScrollRegionTargetStore;

class AppSettings final : public ApplicationLanguageSetting {
 public:
  // What the store works with; every one outlives the store.
  struct Services {
    lumaro::platform::UserDefaults& defaults;
    // Refreshed whenever the custom application profiles change.
    ScrollRegionTargetStore& scrollRegionTargets;
    // Receives the public events of settings that failed to load.
    PublicDiagnosticEventSink& events;
    // Identifiers of new profiles and of public events.
    lumaro::platform::RandomSource& random;
  };

  // Loads every setting from the defaults before it returns.
  explicit AppSettings(Services services);
  AppSettings(const AppSettings&) = delete;
  AppSettings& operator=(const AppSettings&) = delete;
  ~AppSettings() override;

  // Output level and audio devices.
  // The level in percent, 0 to 1000 (100 is 0 dB). Kept as assigned; written clamped: a value
  // that is not finite as 100, below 0 as 0, 1000 or more as 1000.
  lumaro::Published<double> outputVolumePercent{100.0};
  // The output device; a non-empty one also becomes the last known device.
  lumaro::Published<std::string> selectedAudioDeviceUID;
  lumaro::Published<std::string> macMicrophoneInputUID;
  // Absent removes the key.
  lumaro::Published<std::optional<CustomKeyboardShortcut>> macMicrophoneShortcut;
  // The last non-empty output device the user selected.
  const std::string& lastKnownAudioDeviceUID() const { return lastKnownAudioDeviceUID_; }
  lumaro::Published<bool> customMappingEnabled{false};

  // Button bindings: the unified list, and the tables of the selected profile (its mirrors),
  // each copied back into that profile after every change.
  lumaro::Published<std::vector<UnifiedButtonBinding>> unifiedBaseBindings;
  lumaro::Published<std::map<RemoteButton, ButtonAction>> buttonBindings{defaultBindings()};
  lumaro::Published<std::map<RemoteButton, CustomKeyboardShortcut>> buttonShortcuts;
  lumaro::Published<std::map<RemoteButton, lumaro::Uuid>> buttonApplicationProfileIDs;
  lumaro::Published<std::map<RemoteButton, std::map<ButtonTrigger, ConfiguredButtonAction>>>
      secondaryButtonBindings;
  lumaro::Published<std::map<RemoteButton, bool>> buttonRapidPressEnabled;
  // Press timings and hold modes of the selected profile.
  lumaro::Published<RemoteButtonInteractionSettings> interactionSettings;
  // Press timing and learned timing per remote model raw value ("unknown" never a key).
  lumaro::Published<std::map<std::string, RemoteButtonGestureTiming>> buttonGestureTimingsByModel;
  lumaro::Published<std::map<std::string, StoredButtonGestureLearning>>
      buttonGestureLearningsByModel;
  // The action a button press binds to by default, single click only.
  static const std::map<RemoteButton, ButtonAction>& defaultBindings();

  // Applications the user added; the scroll regions follow the list.
  lumaro::Published<std::vector<CustomApplicationProfile>> customApplicationProfiles;

  // The registry of remotes, one profile per remote, and the selected one (absent removes its
  // key). New profiles go at the end; every search takes the first match in list order. Only
  // selectRemoteProfile loads the selected profile's tables into the mirrors.
  lumaro::Published<std::vector<RemoteDeviceProfile>> remoteDeviceProfiles;
  lumaro::Published<std::optional<lumaro::Uuid>> selectedRemoteProfileID;

  // Language, icon, windows.
  lumaro::Published<AppLanguage> applicationLanguage{AppLanguage::system};
  lumaro::Published<AppIconIdentifier> appIconIdentifier{AppIconIdentifier::facetedDuck()};
  lumaro::Published<bool> showDockIcon{true};
  lumaro::Published<bool> showStatusBarIcon{true};
  lumaro::Published<bool> openMainWindowAtLaunch{true};

  // Voice and remote drivers.
  lumaro::Published<bool> experimentalContinuousRecordingEnabled{false};
  lumaro::Published<bool> voiceFnTapModeEnabled{false};
  lumaro::Published<bool> chromecastAllowSystemReservedKeys{false};
  // Written as the members in ascending order joined by ",".
  lumaro::Published<std::set<std::string>> chromecastSystemReservedExceptions;
  lumaro::Published<VoiceKeyMode> voiceKeyMode{VoiceKeyMode::function};
  lumaro::Published<bool> siriRemoteScrollArrowReversed{false};
  lumaro::Published<bool> siriRemoteEnabled{false};
  lumaro::Published<bool> siriRemoteNeedsUserAction{false};
  lumaro::Published<bool> chromecastEnabled{true};
  lumaro::Published<bool> chromecastHCIButtonsEnabled{false};
  lumaro::Published<ChromecastVoiceMode> chromecastVoiceMode{ChromecastVoiceMode::toggle};
  // Not stored.
  lumaro::Published<std::optional<VoiceKeyMode>> pendingOnboardingVoiceKeyMigration;
  lumaro::Published<bool> localTranscriptHistoryEnabled{false};
  lumaro::Published<bool> localOriginalAudioRecordingEnabled{false};
  // The power button's binding that the continuous-recording experiment replaced. Not
  // published; written only by saveContinuousRecordingPowerBindingBackup().
  std::optional<ConfiguredButtonAction> continuousRecordingPowerBindingBackup;

  // Usage statistics.
  lumaro::Published<std::uint64_t> totalButtonPressCount{0};
  lumaro::Published<double> totalVoiceDuration{0.0};  // seconds
  // The longest voice sessions, at most ten, longest first.
  lumaro::Published<std::vector<VoiceSessionUsageRecord>> voiceSessionRanking;

  // Phone identities the user allowed; written as a sorted array.
  lumaro::Published<std::set<std::string>> trustedPhoneIdentityFingerprints;

  // Onboarding: every choice writes its key (raw values; absent removes the key), except the
  // staged binding, which only the voice-tool trial writes.
  lumaro::Published<std::int64_t> onboardingCompletedVersion{0};
  lumaro::Published<OnboardingStep> onboardingStep{OnboardingStep::welcome};
  lumaro::Published<OnboardingRemoteAvailability> onboardingRemoteAvailability{
      OnboardingRemoteAvailability::unselected};
  lumaro::Published<OnboardingControlMethod> onboardingControlMethod{
      OnboardingControlMethod::unselected};
  lumaro::Published<OnboardingControlSource> onboardingControlSource{
      OnboardingControlSource::unselected};
  lumaro::Published<std::optional<OnboardingAppleRemoteGeneration>> onboardingAppleRemoteGeneration;
  lumaro::Published<OnboardingVoiceTool> onboardingVoiceTool{OnboardingVoiceTool::unselected};
  lumaro::Published<OnboardingVoiceBindingPreference> onboardingVoiceBindingPreference{
      OnboardingVoiceBindingPreference::documentedDefault};
  lumaro::Published<std::optional<VoiceGestureMode>> onboardingPreferredGesture;
  lumaro::Published<std::optional<VoiceToolUserBinding>> verifiedVoiceToolBinding;
  lumaro::Published<std::optional<VoiceToolUserBinding>> stagedVoiceToolBinding;

  // The keys whose stored values were unusable at load, in the order they were met. Not stored;
  // the settings window reads it for its notice and may clear it.
  lumaro::Published<std::vector<std::string>> corruptedSettingKeys;

  // Hooks.
  // Told the selected profile (or, for a change of selection, the one selected before) after a
  // change that can alter how that profile's buttons behave.
  std::function<void(std::optional<lumaro::Uuid>)> onInteractionModeChanged;
  // Asked first for a button's configured action and hold mode; an answer replaces the stored one.
  std::function<std::optional<ConfiguredButtonAction>(std::optional<lumaro::Uuid>, RemoteButton,
                                                      ButtonTrigger)>
      configuredActionOverride;
  std::function<std::optional<std::string>(std::optional<lumaro::Uuid>, RemoteButton)>
      interactionModeOverride;

  // The remote registry (AppSettingsProfiles.cpp). Every change of a profile assigns the
  // whole list, which saves it.
  // The first profile with the selected id; nothing when none is selected or none has the id.
  std::optional<RemoteDeviceProfile> selectedRemoteProfile() const;
  // Selects a profile and loads its tables and interaction settings into the mirrors without
  // writing them back into it. The selected id, or an id of no profile, changes nothing.
  void selectRemoteProfile(const lumaro::Uuid& id);
  // The profile of a remote met over Bluetooth: the one with that identifier, else the first
  // unknown-model profile without one (which takes it), else a new one.
  lumaro::Uuid registerBluetoothRemote(const lumaro::Uuid& identifier);
  // The profile of a remote met over HID, by its fingerprint (hidRemoteFingerprint): the one
  // with it, else the selected profile or the first one when it has none (it takes it), else a
  // new one.
  lumaro::Uuid registerHIDRemote(const std::string& fingerprint);
  // The profile of the Chromecast voice remote: the first of that model, else the first bare
  // unknown-model profile (which becomes one), else a new one.
  lumaro::Uuid registerChromecastRemote();
  std::optional<lumaro::Uuid> profileID(const lumaro::Uuid& bluetoothIdentifier) const;
  std::optional<lumaro::Uuid> profileID(std::string_view hidFingerprint) const;
  // Leaves the fingerprint on the given profile only; nothing when no profile has the id.
  void bindHIDFingerprint(const std::string& fingerprint, const lumaro::Uuid& profileID);
  // Records the name the system reports for a remote (not one that only repeats its serial
  // number) and the custom name it gives; true when the profile changed.
  bool updateRemoteProfileSystemName(const lumaro::Uuid& profileID,
                                     const std::optional<std::string>& name,
                                     const std::optional<std::string>& serialNumber);
  // Records the identity token of the remote's serial number; true when the profile changed.
  bool updateRemoteProfileHardwareIdentity(const lumaro::Uuid& profileID,
                                           const std::optional<std::string>& serialNumber);
  // Records a recognised model (never unknown); a profile with the default mappings then takes
  // those of the selected profile of the same model.
  void updateRemoteProfileModel(const lumaro::Uuid& profileID, XiaomiRemoteModel model);
  // The model of the profile, or of the selected profile for nothing; nothing without one.
  std::optional<XiaomiRemoteModel> settingsModel(
      const std::optional<lumaro::Uuid>& profileID) const;

  // Folding the registry (AppSettingsProfileDeduplication.cpp). Each returns the identifier of
  // every removed profile mapped to the one that absorbed it; entries can chain, so callers
  // follow them until an identifier that is no key. The mirrors are not reloaded.
  // Merges the profiles that share an identity; a preferred one survives, then the selected one.
  std::map<lumaro::Uuid, lumaro::Uuid> collapseDuplicateRemoteProfiles(
      const std::set<lumaro::Uuid>& preferredProfileIDs);
  // Joins the Bluetooth-side profile of a connected rc001 or rc003 into its HID-side profile
  // (active or selected), when the two are the only profiles of the model and may be one remote.
  std::map<lumaro::Uuid, lumaro::Uuid> reconcileComplementaryRemoteProfiles(
      const std::set<lumaro::Uuid>& connectedProfileIDs,
      const std::set<lumaro::Uuid>& activeHIDProfileIDs);

  // True from the first loading step to the end of loading, never again.
  bool isLoadingStoredSettings() const { return isLoadingStoredSettings_; }
  lumaro::platform::UserDefaults& defaults() const { return services_.defaults; }

  // Adds a phone identity; an empty fingerprint changes and writes nothing.
  void trustPhoneIdentity(const std::string& fingerprint);
  // Writes the power-binding backup, or removes its key when there is none; a backup that
  // cannot be encoded leaves the key as it was.
  void saveContinuousRecordingPowerBindingBackup();
  // Ends the continuous-recording experiment and gives the power button its binding back.
  void applyContinuousRecordingExperimentState(bool enabled,
                                               const std::optional<ConfiguredButtonAction>& backup);

  // The values the environment snapshot at launch reads.
  EnvironmentSettingsValues environmentSettingsValues() const;

  // ApplicationLanguageSetting: the localisation store reads and assigns applicationLanguage.
  AppLanguage storedApplicationLanguage() const override { return applicationLanguage.get(); }
  void storeApplicationLanguage(AppLanguage language) override { applicationLanguage = language; }

  // The start value of outputVolumePercent: the stored level clamped to 0…1000 (100 when not
  // finite); without one, the level of an older version's stored gain in decibels; else 100.
  static double initialOutputVolumePercent(const lumaro::platform::UserDefaults& defaults);

  // The two words of a decode-failure report: the setting's category ("remote_profiles",
  // "button_mapping", "custom_apps", "usage", "onboarding", "other") and the reason.
  static std::string_view diagnosticSettingCategory(std::string_view key);
  static std::string_view diagnosticDecodeReason(lumaro::json::DecodeErrorKind kind);

  // A JSON text reader for one stored value, such as lumaro::json::decode<T>.
  template <class T>
  using Decoder = lumaro::Expected<T, lumaro::json::DecodeError> (*)(std::string_view text);

  // Reads `key` as a data value and decodes it. Nothing when the key holds no data value. Data
  // that does not decode is rescued: its bytes are copied under "<key>.corrupt", the key is
  // appended to `corrupted`, one "SETTINGS decode_failed" line is logged and a public event
  // recorded; the result is then nothing.
  template <class T>
  std::optional<T> decodeSetting(std::string_view key, std::vector<std::string>& corrupted,
                                 Decoder<T> decode);

 private:
  // What one loading run carries from step to step.
  struct LoadRun {
    std::vector<std::string> corruptedKeys;
    // "buttonInteractionSettings" held a data value, and it did not decode.
    bool interactionSettingsStored = false;
    bool interactionSettingsUndecodable = false;
  };

  // The data value under `key`; nothing for an absent key or a value of another kind.
  std::optional<lumaro::Bytes> storedData(std::string_view key) const;
  template <class T>
  std::optional<T> decodeSettingData(std::string_view key, std::optional<lumaro::Bytes> data,
                                     std::vector<std::string>& corrupted, Decoder<T> decode);
  void rescueUndecodable(std::string_view key, const lumaro::Bytes& data,
                         lumaro::json::DecodeErrorKind kind, std::vector<std::string>& corrupted);
  // Records a public event of the load, when its texts pass the event's checks.
  void recordLoadEvent(std::string_view phase, std::string_view result, std::string_view reason);
  // Writes the bytes of a JSON text (SettingsJson.h); nothing for a value that did not encode.
  void storeJson(std::string_view key, const std::optional<std::string>& json);

  // Loading, in order (AppSettingsLoading.cpp).
  void load();
  void loadAudioPreferences(LoadRun& run);
  void loadCustomMappingEnabled();
  void loadBindingMirrors(LoadRun& run);
  void loadCustomApplicationProfiles(LoadRun& run);
  void loadInterfacePreferences();
  void loadVoiceAndRemotePreferences();
  void loadContinuousRecordingBackup(LoadRun& run);
  void loadUsageStatistics(LoadRun& run);
  void loadTrustedPhoneIdentities();
  void loadInteractionSettings(LoadRun& run);
  RemoteDeviceMappings legacyMappings(const LoadRun& run) const;
  void loadRemoteProfiles(LoadRun& run, const RemoteDeviceMappings& legacy);
  void loadStoredRemoteProfiles(const lumaro::Bytes& stored,
                                std::vector<RemoteDeviceProfile> profiles);
  void createFirstRemoteProfile(const std::optional<lumaro::Bytes>& stored,
                                const RemoteDeviceMappings& legacy);
  void loadSelectedProfileMirrors(const RemoteDeviceProfile& profile);
  void loadGestureTimings(LoadRun& run);
  void loadGestureLearnings(LoadRun& run);
  void loadUnifiedBaseBindings(LoadRun& run);
  void finishLoading(const LoadRun& run);

  // The store's observers: what every assignment of a stored property writes, by role.
  void observeStoredProperties();
  void observeGeneralPreferences();
  void observeBindings();
  void observeCustomApplicationProfiles();
  void observeRemoteProfiles();
  void observeInteraction();
  void observeUsageStatistics();
  void observeOnboarding();
  template <class T, class Observer>
  void observe(lumaro::Published<T>& property, Observer observer) {
    observers_.push_back(property.onDidChange(std::move(observer)));
  }
  // Tells onInteractionModeChanged, when installed, the selected profile.
  void interactionModeChanged() const;

  // Bindings (AppSettingsBindings.cpp).
  void saveBindings();
  void saveShortcuts();
  void saveButtonApplicationProfileIDs();
  void saveSecondaryBindings();
  void saveButtonRapidPressEnabled();
  // Copies the mirrors and interaction settings into the selected profile and saves the list;
  // nothing while stored settings or a profile are being loaded.
  void saveSelectedRemoteProfileMappings();
  // Puts the power button's single click back when the continuous-recording experiment ends.
  void restorePowerButtonBinding(const std::optional<ConfiguredButtonAction>& backup);

  // Remote profiles (AppSettingsProfiles.cpp).
  // Writes the profile list; nothing while loading. The first save after a load that kept an
  // unreadable list first moves those bytes to "remoteDeviceProfilesUnreadableBackup".
  void saveRemoteDeviceProfiles();
  // The position of the first profile that has the id or passes the test.
  std::optional<std::size_t> remoteProfileIndex(const std::optional<lumaro::Uuid>& id) const;
  std::optional<std::size_t> remoteProfileIndex(
      const std::function<bool(const RemoteDeviceProfile&)>& matches) const;
  // Changes the profile at `index` and assigns the list, which saves it.
  void changeRemoteProfile(std::size_t index,
                           const std::function<void(RemoteDeviceProfile&)>& change);
  // Appends a profile and assigns the list; returns its id.
  lumaro::Uuid appendRemoteProfile(RemoteDeviceProfile profile);
  // A new unknown-model profile with a new id and the default mappings.
  RemoteDeviceProfile newRemoteProfile();
  // The mappings a new profile of the model starts with: the mirrors when nothing is selected,
  // the selected profile's when it has that model, else the defaults.
  RemoteDeviceMappings mappingsForNewRemote(XiaomiRemoteModel model) const;
  // Gives a profile with the default mappings those of the selected profile of the same model.
  void inheritMappingsIfCompatible(const lumaro::Uuid& profileID, XiaomiRemoteModel model);
  // The default single-click actions with the given ones laid over them.
  static std::map<RemoteButton, ButtonAction> defaultBindingsOverlaid(
      const std::map<RemoteButton, ButtonAction>& bindings);

  // Interaction settings and timings (AppSettingsInteraction.cpp).
  // Gives a model that has no press timing one, taken from the profile's own settings when
  // they are valid; called when a profile takes a model.
  void ensureGestureTiming(XiaomiRemoteModel model, const lumaro::Uuid& profileID);
  // A profile without interaction settings gets those of the current form.
  static RemoteDeviceProfile migratingButtonInteraction(RemoteDeviceProfile profile);
  // The timings completed from the profiles' own settings, the selected profile first.
  static std::map<std::string, RemoteButtonGestureTiming> migratedGestureTimings(
      std::map<std::string, RemoteButtonGestureTiming> timings,
      const std::vector<RemoteDeviceProfile>& profiles,
      const std::optional<lumaro::Uuid>& selectedProfileID);

  // Onboarding (AppSettingsOnboarding.cpp).
  // Puts back what a voice-tool trial that a crash left open changed; before any read.
  static void restoreInterruptedOnboardingTrial(lumaro::platform::UserDefaults& defaults);
  // The choices up to the binding preference, installed directly without writes.
  void loadOnboardingChoices(LoadRun& run);
  // The preferred gesture and the two bindings, through their observers.
  void loadOnboardingBindings(LoadRun& run);

  // Usage (AppSettingsUsage.cpp).
  static std::vector<VoiceSessionUsageRecord> normalizedVoiceSessionRanking(
      std::vector<VoiceSessionUsageRecord> records);
  void createLocalUsageLedger();

  Services services_;
  bool isLoadingStoredSettings_ = true;
  bool isLoadingRemoteProfile_ = false;
  // The stored profile list that yielded no profile, kept until the first save.
  std::optional<lumaro::Bytes> unreadableStoredRemoteProfiles_;
  std::string lastKnownAudioDeviceUID_;
  // One bucket per day key ("2025-03-07").
  lumaro::Published<std::map<std::string, DailyUsageStatistics>> dailyStatistics_;
  // Carried from an assignment's announcement to its observer.
  std::optional<lumaro::Uuid> previouslySelectedProfileID_;
  bool interactionModesChanging_ = false;
  // The store's own observers; declared last so that they end first.
  std::vector<lumaro::Subscription> observers_;
};

template <class T>
std::optional<T> AppSettings::decodeSetting(std::string_view key,
                                            std::vector<std::string>& corrupted,
                                            Decoder<T> decode) {
  return decodeSettingData(key, storedData(key), corrupted, decode);
}

template <class T>
std::optional<T> AppSettings::decodeSettingData(std::string_view key,
                                                std::optional<lumaro::Bytes> data,
                                                std::vector<std::string>& corrupted,
                                                Decoder<T> decode) {
  if (!data) {
    return std::nullopt;
  }
  auto value = decode(lumaro::stringOf(*data));
  if (!value) {
    rescueUndecodable(key, *data, value.error().kind, corrupted);
    return std::nullopt;
  }
  return std::move(*value);
}

}  // namespace kestrune
