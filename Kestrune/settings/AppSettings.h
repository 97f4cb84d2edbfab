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
// Another process may change the defaults beside the store (the agent command beside the
// running application): once the defaults take the change in (at the store's next read of them),
// the preferences and the onboarding state it changed are read again and assigned where they
// differ, as if assigned here.
//
// Main queue only, without a lock: every write reaches the user defaults synchronously on the
// assigning thread, and the hooks are called there. The exceptions are the usage statistics'
// day buckets and the ledger's count of presses, deferred (UsageStatisticsStore.h).
//
// The usage statistics and the onboarding state are role stores that own their keys; the
// members here forward to them, and a file that reads only one includes only its header. The
// exchange with configuration files (ConfigurationExchange) acts through the public members.

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "Foundation/Bytes.h"
#include "Foundation/Expected.h"
#include "Foundation/Signal.h"
#include "Foundation/Time.h"
#include "Foundation/Uuid.h"
#include "Foundation/dispatch/WorkItem.h"
#include "Kestrune/chromecast/ChromecastVoiceMode.h"
#include "Kestrune/diagnostics/DiagnosticInputs.h"
#include "Kestrune/keyboard/CustomKeyboardShortcut.h"
#include "Kestrune/localization/AppLanguage.h"
#include "Kestrune/localization/ApplicationLanguageSetting.h"
#include "Kestrune/remote_buttons/ButtonAction.h"
#include "Kestrune/remote_buttons/ConfiguredButtonAction.h"
#include "Kestrune/remote_buttons/CustomApplicationProfile.h"
#include "Kestrune/remote_buttons/RemoteButton.h"
#include "Kestrune/remote_buttons/RemoteButtonHoldMode.h"
#include "Kestrune/remote_buttons/RemoteButtonInteractionSettings.h"
#include "Kestrune/remote_buttons/RemoteButtonInteractionSnapshot.h"
#include "Kestrune/remote_buttons/UnifiedButtonBinding.h"
#include "Kestrune/remote_profiles/RemoteButtonGestureLearner.h"
#include "Kestrune/remote_profiles/RemoteDeviceProfile.h"
#include "Kestrune/settings/AppConfiguration.h"
#include "Kestrune/settings/AppIconIdentifier.h"
#include "Kestrune/settings/ConfigurationExchange.h"
#include "Kestrune/settings/OnboardingSettingsStore.h"
#include "Kestrune/settings/SettingsFeatureHooks.h"
#include "Kestrune/settings/UsageStatisticsStore.h"
#include "Kestrune/voice_session/VoiceKeyMode.h"

namespace lumaro {
class MainQueue;
}  // namespace lumaro

namespace lumaro::json {
enum class DecodeErrorKind;
struct DecodeError;
}  // namespace lumaro::json

namespace lumaro::platform {
class Calendar;
class Workspace;
class RandomSource;
class UserDefaults;
}  // namespace lumaro::platform

namespace kestrune {

class LocalUsageLedger;
class PublicDiagnosticEventSink;
class ScrollRegionTargetStore;

class AppSettings final : public ApplicationLanguageSetting {
  // The role stores, first so that the facade's references to their members can bind.
  UsageStatisticsStore usage_;
  OnboardingSettingsStore onboarding_;
  ConfigurationExchange configuration_;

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
    // The time of the events the store records itself.
    const lumaro::Clock& clock;
    // Tells whether an imported application profile's application is installed here.
    const lumaro::platform::Workspace& workspace;
    // Where the deferred usage statistics are stored behind their changes; none: only when the
    // defaults are read or synchronized, or the store ends.
    lumaro::MainQueue* mainQueue = nullptr;
  };

  static constexpr lumaro::Duration kStatisticsStoreDelay =
      UsageStatisticsStore::kStatisticsStoreDelay;

  // Loads every setting from the defaults before it returns.
  explicit AppSettings(Services services);
  AppSettings(const AppSettings&) = delete;
  AppSettings& operator=(const AppSettings&) = delete;
  ~AppSettings() override;

  // Raised before any published setting changes, whoever assigns it. The day statistics are
  // kept in memory, not published: a press or a voice session announces itself through the
  // totals it changes with them.
  lumaro::Signal<> objectWillChange;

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

  // Binding lookups (AppSettingsBindings.cpp). In the unified list a binding of no profile is
  // shared by every profile without its own; the first match in list order wins. A profile id
  // that no profile has is answered for the selected profile.
  // The stored binding of a profile: its own, else a shared one, else its tables.
  ConfiguredButtonAction configuredBaseAction(RemoteButton button, ButtonTrigger trigger,
                                              const std::optional<lumaro::Uuid>& profileID) const;
  // The same for the selected profile, whose tables are the mirrors.
  ConfiguredButtonAction configuredBaseAction(RemoteButton button, ButtonTrigger trigger) const;
  // What the selected profile executes: the override first, a shortcut action without a
  // shortcut disabled.
  ConfiguredButtonAction configuredAction(RemoteButton button, ButtonTrigger trigger) const;
  // The single-click action a profile executes, found the same way.
  ButtonAction action(RemoteButton button, const std::optional<lumaro::Uuid>& profileID) const;
  // Whether the unified list binds the button and trigger for the profile (or for all).
  bool hasExplicitBaseBinding(RemoteButton button, ButtonTrigger trigger,
                              const std::optional<lumaro::Uuid>& profileID) const;
  bool allowsRapidPress(RemoteButton button, const std::optional<lumaro::Uuid>& profileID) const;
  // What a device does now, as the bindings and hold modes of a new mapping profile.
  struct MappingProfileSnapshot {
    std::vector<UnifiedButtonBinding> bindings;
    std::map<std::string, std::string> holdModes;  // button raw value -> hold mode raw value
    friend bool operator==(const MappingProfileSnapshot&, const MappingProfileSnapshot&) = default;
  };
  // Only the buttons whose raw value `supports` accepts; the hold modes are the selected
  // profile's whatever the device.
  MappingProfileSnapshot mappingProfileSnapshot(
      const std::optional<lumaro::Uuid>& deviceID,
      const std::function<bool(std::string_view)>& supports) const;

  // Binding writers. Each mirror write is one assignment; none of the per-button writers
  // touches the unified list.
  // Makes this the one binding of the profile, button and trigger, at the end of the list; for
  // the selected profile also the mirrors', and a hold mode it can no longer run goes to once.
  void setBaseBinding(const ConfiguredButtonAction& configured, RemoteButton button,
                      ButtonTrigger trigger, const std::optional<lumaro::Uuid>& profileID);
  // setBaseBinding, then whether the stored list holds exactly that binding.
  bool writeBaseBinding(const ConfiguredButtonAction& configured, RemoteButton button,
                        ButtonTrigger trigger, const std::optional<lumaro::Uuid>& profileID);
  // Reassigns the stored unified list, and each mirror whose stored table differs from it (a
  // table that does not decode reads as a launch reads it: as none); false, changing nothing,
  // when no unified list decodes.
  bool reloadBaseMapping();
  void setAction(ButtonAction action, RemoteButton button);
  // Nothing removes the entry.
  void setShortcut(const std::optional<CustomKeyboardShortcut>& shortcut, RemoteButton button);
  // A double click or long press keeps the shortcut and application of its record, not its macro.
  void setAction(ButtonAction action, RemoteButton button, ButtonTrigger trigger);
  // For a double click or long press without a record, these two change nothing.
  void setShortcut(const std::optional<CustomKeyboardShortcut>& shortcut, RemoteButton button,
                   ButtonTrigger trigger);
  void setApplicationProfileID(const std::optional<lumaro::Uuid>& id, RemoteButton button,
                               ButtonTrigger trigger);
  // Only true flags are kept.
  void setAllowsRapidPress(bool allowed, RemoteButton button);
  // Gives the selected profile (or, with none, the mirrors) the default bindings; the shared
  // bindings stay for other profiles and are shadowed for it by bindings of its own.
  void resetBindings();

  // Applications the user added; the scroll regions follow the list
  // (AppSettingsCustomApplications.cpp). Entries are found by id, the first one first.
  lumaro::Published<std::vector<CustomApplicationProfile>> customApplicationProfiles;
  // Nothing for no id.
  std::optional<CustomApplicationProfile> customApplicationProfile(
      const std::optional<lumaro::Uuid>& id) const;
  // Appended even when the id is taken; returns the id.
  lumaro::Uuid addCustomApplicationProfile(const CustomApplicationProfile& profile);
  // Replaces the first entry with its id; a newly recorded accessibility target ends its
  // pending transfer. An unknown id changes nothing.
  void updateCustomApplicationProfile(const CustomApplicationProfile& profile);
  // Removes every entry with the id, and its pending mark.
  void removeCustomApplicationProfile(const lumaro::Uuid& id);
  // Takes the id out of the pending list, which is written back sorted either way.
  void markPortableApplicationVerified(const lumaro::Uuid& id);
  // The ids of the entries brought from another computer whose accessibility target must be
  // recorded again, as stored (upper-case UUID texts).
  std::vector<std::string> portableTransferPendingApplications() const;
  // Writes the list a restore brings, as it is; announces nothing.
  void restorePortableTransferPendingApplications(const std::vector<std::string>& ids);
  // Announced after a mark or a removal, whether or not the pending list changed.
  lumaro::Signal<> portableTransferPendingChanged;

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
  lumaro::Published<bool> localTranscriptHistoryEnabled{false};
  lumaro::Published<bool> localOriginalAudioRecordingEnabled{false};
  // The power button's binding that the continuous-recording experiment replaced. Not
  // published; written only by saveContinuousRecordingPowerBindingBackup().
  std::optional<ConfiguredButtonAction> continuousRecordingPowerBindingBackup;

  // Usage statistics (UsageStatisticsStore.h).
  UsageStatisticsStore& usage() { return usage_; }
  const UsageStatisticsStore& usage() const { return usage_; }
  lumaro::Published<std::uint64_t>& totalButtonPressCount = usage_.totalButtonPressCount;
  lumaro::Published<double>& totalVoiceDuration = usage_.totalVoiceDuration;
  lumaro::Published<std::vector<VoiceSessionUsageRecord>>& voiceSessionRanking =
      usage_.voiceSessionRanking;

  // Phone identities the user allowed; written as a sorted array.
  lumaro::Published<std::set<std::string>> trustedPhoneIdentityFingerprints;

  // Onboarding (OnboardingSettingsStore.h).
  OnboardingSettingsStore& onboarding() { return onboarding_; }
  const OnboardingSettingsStore& onboarding() const { return onboarding_; }
  lumaro::Published<std::int64_t>& onboardingCompletedVersion =
      onboarding_.onboardingCompletedVersion;
  lumaro::Published<OnboardingStep>& onboardingStep = onboarding_.onboardingStep;
  lumaro::Published<OnboardingRemoteAvailability>& onboardingRemoteAvailability =
      onboarding_.onboardingRemoteAvailability;
  lumaro::Published<OnboardingControlMethod>& onboardingControlMethod =
      onboarding_.onboardingControlMethod;
  lumaro::Published<OnboardingControlSource>& onboardingControlSource =
      onboarding_.onboardingControlSource;
  lumaro::Published<std::optional<OnboardingAppleRemoteGeneration>>&
      onboardingAppleRemoteGeneration = onboarding_.onboardingAppleRemoteGeneration;
  lumaro::Published<OnboardingVoiceTool>& onboardingVoiceTool = onboarding_.onboardingVoiceTool;
  lumaro::Published<OnboardingVoiceBindingPreference>& onboardingVoiceBindingPreference =
      onboarding_.onboardingVoiceBindingPreference;
  lumaro::Published<std::optional<VoiceGestureMode>>& onboardingPreferredGesture =
      onboarding_.onboardingPreferredGesture;
  lumaro::Published<std::optional<VoiceToolUserBinding>>& verifiedVoiceToolBinding =
      onboarding_.verifiedVoiceToolBinding;
  lumaro::Published<std::optional<VoiceToolUserBinding>>& stagedVoiceToolBinding =
      onboarding_.stagedVoiceToolBinding;
  lumaro::Published<std::optional<VoiceKeyMode>>& pendingOnboardingVoiceKeyMigration =
      onboarding_.pendingOnboardingVoiceKeyMigration;

  // The keys whose stored values were unusable at load, in the order they were met. Not stored;
  // the settings window reads it for its notice and may clear it.
  lumaro::Published<std::vector<std::string>> corruptedSettingKeys;

  // Told the selected profile (or, for a change of selection, the one selected before) after a
  // change that can alter how that profile's buttons behave.
  lumaro::Signal<std::optional<lumaro::Uuid>>& interactionModeChanged() {
    return interactionModeChanged_;
  }

  // The overrides a feature answers for a button before the stored values; none until a feature
  // installs its own (null removes them). They outlive the settings or are removed first.
  void setButtonOverrides(const ButtonOverrides* overrides) { buttonOverrides_ = overrides; }
  bool hasButtonOverrides() const { return buttonOverrides_ != nullptr; }
  // The installed overrides' answers; none without overrides.
  std::optional<ConfiguredButtonAction> configuredActionOverride(
      const std::optional<lumaro::Uuid>& profileID, RemoteButton button,
      ButtonTrigger trigger) const;
  std::optional<std::string> interactionModeOverride(const std::optional<lumaro::Uuid>& profileID,
                                                     RemoteButton button) const;

  // The exchange with configuration files: export, import and the snapshots of a backup
  // (ConfigurationExchange.h).
  ConfigurationExchange& configuration() { return configuration_; }
  const ConfigurationExchange& configuration() const { return configuration_; }
  // What an import and a restore do beside assigning the selected profile's tables: each
  // table's key written again after its assignment, and the tables copied into the selected
  // profile (nothing while loading).
  void saveBindings();
  void saveShortcuts();
  void saveButtonApplicationProfileIDs();
  void saveSecondaryBindings();
  void saveButtonRapidPressEnabled();
  void saveSelectedRemoteProfileMappings();
  // Assigns the registry and the selected id as a restore brings them, without copying the
  // mirrors into the profile then selected.
  void assignRestoredRemoteProfiles(std::vector<RemoteDeviceProfile> profiles,
                                    std::optional<lumaro::Uuid> selectedID);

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

  // Hold modes, press timings and the snapshot a press reads (AppSettingsInteraction.cpp).
  // The selected profile's mode of a button; a hold-down mode off left and right becomes once.
  void setHoldMode(RemoteButtonHoldMode mode, RemoteButton button);
  // setHoldMode for the selected profile (false at once for another), then whether the stored
  // settings hold exactly the requested mode.
  bool writeHoldMode(RemoteButtonHoldMode mode, RemoteButton button,
                     const std::optional<lumaro::Uuid>& profileID);
  // Reassigns the stored interaction settings; false, changing nothing, when none decode.
  bool reloadBaseHoldModes();
  // A hold mode the button's binding can no longer run goes back to once.
  void dropUnrunnableHoldMode(RemoteButton button);
  // A profile's settings (the selected one's for nothing) with its model's press timing.
  RemoteButtonInteractionSettings buttonInteractionSettings(
      const std::optional<lumaro::Uuid>& profileID) const;
  // The model's timing, the default one for unknown or none stored.
  RemoteButtonGestureTiming buttonGestureTiming(XiaomiRemoteModel model) const;
  // Stores a valid timing of a known model, with its log line; anything else is ignored.
  void setButtonGestureTiming(const RemoteButtonGestureTiming& timing, XiaomiRemoteModel model);
  std::optional<StoredButtonGestureLearning> buttonGestureLearning(XiaomiRemoteModel model) const;
  void setButtonGestureLearning(const StoredButtonGestureLearning& learning,
                                XiaomiRemoteModel model);
  // What a press of the button does now (nothing for the selected profile).
  // `opaque` tells whether something outside these bindings handles a trigger; it may be asked
  // several times and must have no side effects. Without it no trigger is opaque.
  RemoteButtonInteractionSnapshot interactionSnapshot(
      RemoteButton button, const std::optional<lumaro::Uuid>& profileID,
      const std::function<bool(ButtonTrigger)>& opaque = {}) const;
  // A profile without interaction settings gets those of the current form: 300/550 ms and, but
  // for the Chromecast remote, repeatSingle (listed as migrated) on each navigation and volume
  // button whose single click can repeat and whose other triggers are disabled.
  static RemoteDeviceProfile migratingButtonInteraction(RemoteDeviceProfile profile);
  // The timings completed from the profiles' own valid times, the selected profile first; a
  // model's first profile decides.
  static std::map<std::string, RemoteButtonGestureTiming> migratedGestureTimings(
      std::map<std::string, RemoteButtonGestureTiming> timings,
      const std::vector<RemoteDeviceProfile>& profiles,
      const std::optional<lumaro::Uuid>& selectedProfileID);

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

  void setOnboardingStep(OnboardingStep step) { onboarding_.setOnboardingStep(step); }
  void setOnboardingControlSource(OnboardingControlSource source) {
    onboarding_.setOnboardingControlSource(source);
  }
  void setOnboardingControlMethod(OnboardingControlMethod method) {
    onboarding_.setOnboardingControlMethod(method);
  }
  void setOnboardingAppleRemoteGeneration(
      std::optional<OnboardingAppleRemoteGeneration> generation) {
    onboarding_.setOnboardingAppleRemoteGeneration(generation);
  }
  void setOnboardingVoiceTool(OnboardingVoiceTool tool) {
    onboarding_.setOnboardingVoiceTool(tool);
  }
  void setOnboardingVoiceBindingPreference(OnboardingVoiceBindingPreference preference) {
    onboarding_.setOnboardingVoiceBindingPreference(preference);
  }
  void setOnboardingPreferredGesture(std::optional<VoiceGestureMode> gesture) {
    onboarding_.setOnboardingPreferredGesture(gesture);
  }
  void beginOnboardingVoiceTrial(const OnboardingVoicePairingPlan& plan) {
    onboarding_.beginOnboardingVoiceTrial(plan);
  }
  void verifyOnboardingVoiceBinding(lumaro::Date date) {
    onboarding_.verifyOnboardingVoiceBinding(date);
  }
  void discardOnboardingVoiceTrial() { onboarding_.discardOnboardingVoiceTrial(); }
  std::optional<bool> onboardingSiriRemoteInitiallyEnabled() const {
    return onboarding_.onboardingSiriRemoteInitiallyEnabled();
  }
  void beginOnboardingSiriRemoteTrial() { onboarding_.beginOnboardingSiriRemoteTrial(); }
  void completeOnboarding() { onboarding_.completeOnboarding(); }
  void restartOnboarding() { onboarding_.restartOnboarding(); }
  std::vector<FirstUseEvent> firstUseEvents() const { return onboarding_.firstUseEvents(); }
  void recordFirstUseEvent(FirstUseEventKind kind, OnboardingStep step,
                           std::optional<FirstUseFailureReason> failureReason,
                           std::optional<std::int64_t> voiceAttemptID,
                           std::optional<FirstUseVoiceAttemptResult> voiceResult,
                           lumaro::Date date) {
    onboarding_.recordFirstUseEvent(kind, step, failureReason, voiceAttemptID, voiceResult, date);
  }
  bool hasHistoricalAudioConfiguration() const {
    return onboarding_.hasHistoricalAudioConfiguration();
  }

  void recordButtonPress(const std::optional<UsageControl>& control, UsageEventSource source,
                         lumaro::Date at, const lumaro::platform::Calendar& calendar) {
    usage_.recordButtonPress(control, source, at, calendar);
  }
  void recordVoiceDuration(double duration, std::optional<lumaro::Date> startedAt,
                           UsageEventSource source,
                           const std::optional<std::string>& applicationName, lumaro::Date at,
                           const lumaro::platform::Calendar& calendar) {
    usage_.recordVoiceDuration(duration, startedAt, source, applicationName, at, calendar);
  }
  LocalUsageLedger& localUsageLedger() { return usage_.localUsageLedger(); }
  UsageStatistics usageStatistics(UsageStatisticsPeriod period, lumaro::Date at,
                                  const lumaro::platform::Calendar& calendar) const {
    return usage_.usageStatistics(period, at, calendar);
  }
  std::vector<UsageStatisticsBucket> dailyUsageStatistics(
      lumaro::Date endingAt, int days, const lumaro::platform::Calendar& calendar) const {
    return usage_.dailyUsageStatistics(endingAt, days, calendar);
  }
  UsageStatisticsMetadata usageMetadata(UsageStatisticsPeriod period, lumaro::Date at,
                                        const lumaro::platform::Calendar& calendar) const {
    return usage_.usageMetadata(period, at, calendar);
  }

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
  // While loading, the text is also kept as the key's last write.
  void storeJson(std::string_view key, std::optional<std::string> json);
  // While loading: writes again what storeJson last wrote under `key`, when its property has
  // not been assigned since, so that an unchanged value is not encoded twice. False, writing
  // nothing, when this load has not stored the key.
  bool storeJsonAgain(std::string_view key);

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

  // Another process's change of the user defaults (AppSettingsStoredChanges.cpp): each setting
  // stored under one of the keys is read again by its loading rule and assigned where it
  // differs, so its subscribers and observers hear of it as of an assignment here.
  void adoptStoredChanges(const std::vector<std::string>& keys);

  // The store's observers: what every assignment of a stored property writes, by role.
  void observeStoredProperties();
  void observeGeneralPreferences();
  void observeBindings();
  void observeCustomApplicationProfiles();
  void observeRemoteProfiles();
  void observeInteraction();
  template <class T, class Observer>
  void observe(lumaro::Published<T>& property, Observer observer) {
    observers_.push_back(property.onDidChange(std::move(observer)));
  }
  // Tells the interaction mode's subscribers the selected profile.
  void tellInteractionModeChanged() const;

  // Bindings (AppSettingsBindings.cpp).
  // Copies the mirrors and interaction settings into the selected profile and saves the list.
  void copyMirrorsIntoSelectedProfile();
  // Puts the power button's single click back when the continuous-recording experiment ends.
  void restorePowerButtonBinding(const std::optional<ConfiguredButtonAction>& backup);
  // The unified list without the bindings of this profile, button and trigger.
  std::vector<UnifiedButtonBinding> unifiedBindingsWithout(
      const std::optional<lumaro::Uuid>& profileID, RemoteButton button,
      ButtonTrigger trigger) const;
  // The first binding of the unified list for the profile (nothing: shared), button and trigger.
  std::optional<ConfiguredButtonAction> unifiedBinding(const std::optional<lumaro::Uuid>& profileID,
                                                       RemoteButton button,
                                                       ButtonTrigger trigger) const;
  // The profile with the id, unless the id is absent or the selected one (whose tables are the
  // mirrors); nothing when no profile has it.
  const RemoteDeviceProfile* unselectedProfile(const std::optional<lumaro::Uuid>& id) const;
  // The override's answer, else the stored binding; a shortcut action without a shortcut
  // disabled.
  ConfiguredButtonAction executedAction(const std::optional<lumaro::Uuid>& profileID,
                                        RemoteButton button, ButtonTrigger trigger) const;

  // The part of a press snapshot that the stored settings alone decide: the button's settings,
  // its three stored bindings as executed (single click, double click, long press) and its
  // model's earliest first repeat. Kept per button and profile until a property it reads is
  // assigned, so that the repeat ticks of a held button read it without looking it up again.
  struct StoredInteraction {
    RemoteButton button;
    std::optional<lumaro::Uuid> profileID;
    RemoteButtonInteractionSettings settings;
    std::array<ConfiguredButtonAction, 3> bindings;
    std::optional<std::int64_t> repeatSingleStartMilliseconds;
  };
  const StoredInteraction& storedInteraction(RemoteButton button,
                                             const std::optional<lumaro::Uuid>& profileID) const;
  // Forgets the kept parts whenever a property they read is assigned.
  void watchStoredInteractionInputs();
  // Feeds objectWillChange from every published setting.
  void relayPublishedChanges();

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

  // Onboarding's loading steps (AppSettingsLoading.cpp).
  // Puts back what a voice-tool trial that a crash left open changed; before any read.
  void restoreInterruptedOnboardingTrial();
  // The preferred gesture and the two bindings, through their observers.
  void loadOnboardingBindings(LoadRun& run);

  Services services_;
  bool isLoadingStoredSettings_ = true;
  bool isLoadingRemoteProfile_ = false;
  // The JSON text (nothing: it did not encode) that each key was last given while loading.
  // Every assignment of a stored property writes its key again, so an entry is the encoding of
  // the property's present value. Emptied when loading ends.
  std::map<std::string, std::optional<std::string>, std::less<>> loadingWrites_;
  // The stored profile list that yielded no profile, kept until the first save.
  std::optional<lumaro::Bytes> unreadableStoredRemoteProfiles_;
  std::string lastKnownAudioDeviceUID_;
  lumaro::Signal<std::optional<lumaro::Uuid>> interactionModeChanged_;
  const ButtonOverrides* buttonOverrides_ = nullptr;
  // Carried from an assignment's announcement to its observer.
  std::optional<lumaro::Uuid> previouslySelectedProfileID_;
  bool interactionModesChanging_ = false;
  // The interaction settings last written and their JSON text (nothing: they did not encode),
  // so that settings written again unchanged are not encoded again: a load writes the stored
  // settings and then those of the selected profile, which are most often the same.
  std::optional<std::pair<RemoteButtonInteractionSettings, std::optional<std::string>>>
      writtenInteractionSettings_;
  // Filled by storedInteraction(), emptied by any assignment of what it read.
  mutable std::vector<StoredInteraction> storedInteractions_;
  // Another process's changes of the user defaults, followed once loading is done.
  lumaro::Subscription storedChanges_;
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
