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

  // The registry of remotes and the selected one (absent removes its key).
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

  // Interaction settings and timings (AppSettingsInteraction.cpp).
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
