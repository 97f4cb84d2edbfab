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
// The values live in role stores that own their keys: the voice and audio settings, the general
// preferences, the remote profiles with their bindings and custom applications, the interaction
// settings, the usage statistics and the onboarding state. The store owns them, loads them in
// order and hands them out; a file that reads one store includes only its header, and one that
// reads several takes their handle (SettingsStores.h). The exchange with configuration files
// (ConfigurationExchange) acts through the stores' public members.

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Foundation/Signal.h"
#include "Foundation/Time.h"
#include "Kestrune/diagnostics/DiagnosticInputs.h"
#include "Kestrune/localization/ApplicationLanguageSetting.h"
#include "Kestrune/remote_buttons/ConfiguredButtonAction.h"
#include "Kestrune/remote_profiles/RemoteDeviceProfile.h"
#include "Kestrune/settings/ConfigurationExchange.h"
#include "Kestrune/settings/GeneralPreferencesStore.h"
#include "Kestrune/settings/InteractionSettingsStore.h"
#include "Kestrune/settings/OnboardingSettingsStore.h"
#include "Kestrune/settings/ProfileBindingStore.h"
#include "Kestrune/settings/SettingsStores.h"
#include "Kestrune/settings/StoredJsonWriter.h"
#include "Kestrune/settings/UsageStatisticsStore.h"
#include "Kestrune/settings/VoiceAudioSettingsStore.h"

namespace lumaro {
class MainQueue;
}  // namespace lumaro

namespace lumaro::platform {
class Workspace;
class RandomSource;
class UserDefaults;
}  // namespace lumaro::platform

namespace kestrune {

class PublicDiagnosticEventSink;
class ScrollRegionTargetStore;

class AppSettings final : public ApplicationLanguageSetting {
  // How the profile and interaction stores reach each other (AppSettings.cpp); made first, as
  // both stores take it.
  class StoreLinks;
  std::unique_ptr<StoreLinks> links_;
  // The role stores, first so that the facade's references to their members can bind, after
  // the JSON writes they share.
  StoredJsonWriter json_;
  VoiceAudioSettingsStore voiceAudio_;
  GeneralPreferencesStore preferences_;
  ProfileBindingStore profiles_;
  UsageStatisticsStore usage_;
  OnboardingSettingsStore onboarding_;
  InteractionSettingsStore interaction_;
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

  // Loads every setting from the defaults before it returns.
  explicit AppSettings(Services services);
  AppSettings(const AppSettings&) = delete;
  AppSettings& operator=(const AppSettings&) = delete;
  ~AppSettings() override;

  // Raised before any published setting changes, whoever assigns it. The day statistics are
  // kept in memory, not published: a press or a voice session announces itself through the
  // totals it changes with them.
  lumaro::Signal<> objectWillChange;

  // Output level, audio devices and voice (VoiceAudioSettingsStore.h).
  VoiceAudioSettingsStore& voiceAudio() { return voiceAudio_; }
  const VoiceAudioSettingsStore& voiceAudio() const { return voiceAudio_; }

  // Language, icon, windows, remote switches and trusted phones (GeneralPreferencesStore.h).
  GeneralPreferencesStore& preferences() { return preferences_; }
  const GeneralPreferencesStore& preferences() const { return preferences_; }

  // Profiles, bindings and custom applications (ProfileBindingStore.h).
  ProfileBindingStore& profiles() { return profiles_; }
  const ProfileBindingStore& profiles() const { return profiles_; }
  // Interaction settings and press timings (InteractionSettingsStore.h).
  InteractionSettingsStore& interaction() { return interaction_; }
  const InteractionSettingsStore& interaction() const { return interaction_; }

  // The power button's binding that the continuous-recording experiment replaced. Not
  // published; written only by saveContinuousRecordingPowerBindingBackup().
  std::optional<ConfiguredButtonAction> continuousRecordingPowerBindingBackup;

  // Usage statistics (UsageStatisticsStore.h).
  UsageStatisticsStore& usage() { return usage_; }
  const UsageStatisticsStore& usage() const { return usage_; }

  // Onboarding (OnboardingSettingsStore.h).
  OnboardingSettingsStore& onboarding() { return onboarding_; }
  const OnboardingSettingsStore& onboarding() const { return onboarding_; }

  // The keys whose stored values were unusable at load, in the order they were met. Not stored;
  // the settings window reads it for its notice and may clear it.
  lumaro::Published<std::vector<std::string>> corruptedSettingKeys;

  // The exchange with configuration files: export, import and the snapshots of a backup
  // (ConfigurationExchange.h).
  ConfigurationExchange& configuration() { return configuration_; }
  const ConfigurationExchange& configuration() const { return configuration_; }

  // The role stores for a reader of several of them (SettingsStores.h): a caller holding the
  // store hands it to such a reader as it is.
  operator SettingsStores() {
    return SettingsStores({voiceAudio_, preferences_, profiles_, interaction_, usage_, onboarding_,
                           configuration_, objectWillChange, corruptedSettingKeys});
  }

  // A profile migrated to the current interaction form, reading the default bindings it lacks.
  static RemoteDeviceProfile migratingButtonInteraction(RemoteDeviceProfile profile) {
    return InteractionSettingsStore::migratingButtonInteraction(
        std::move(profile), ProfileBindingStore::defaultBindings());
  }

  // True from the first loading step to the end of loading, never again.
  bool isLoadingStoredSettings() const { return json_.isLoading(); }
  lumaro::platform::UserDefaults& defaults() const { return services_.defaults; }

  // Writes the power-binding backup, or removes its key when there is none; a backup that
  // cannot be encoded leaves the key as it was.
  void saveContinuousRecordingPowerBindingBackup();
  // Ends the continuous-recording experiment and gives the power button its binding back.
  void applyContinuousRecordingExperimentState(bool enabled,
                                               const std::optional<ConfiguredButtonAction>& backup);

  // The values the environment snapshot at launch reads.
  EnvironmentSettingsValues environmentSettingsValues() const;

  // ApplicationLanguageSetting: the localisation store reads and assigns applicationLanguage.
  AppLanguage storedApplicationLanguage() const override {
    return preferences_.applicationLanguage.get();
  }
  void storeApplicationLanguage(AppLanguage language) override {
    preferences_.applicationLanguage = language;
  }

 private:
  // Loading, in order (AppSettingsLoading.cpp).
  class Loading;
  void load();

  // Another process's change of the user defaults (AppSettingsStoredChanges.cpp): each setting
  // stored under one of the keys is read again by its loading rule and assigned where it
  // differs, so its subscribers and observers hear of it as of an assignment here.
  void adoptStoredChanges(const std::vector<std::string>& keys);

  // The store's observers: what every assignment of a stored property writes, by role.
  void observeStoredProperties();
  // The selected profile takes the interaction settings after each of their writes.
  void observeInteraction();
  template <class T, class Observer>
  void observe(lumaro::Published<T>& property, Observer observer) {
    observers_.push_back(property.onDidChange(std::move(observer)));
  }

  // Puts the power button's single click back when the continuous-recording experiment ends.
  void restorePowerButtonBinding(const std::optional<ConfiguredButtonAction>& backup);
  // A reset of the bindings while the continuous-recording experiment runs gives the power
  // button the long recording again, behind a backup.
  void bindingsReset();

  // Feeds objectWillChange from every published setting.
  void relayPublishedChanges();

  Services services_;
  // Another process's changes of the user defaults, followed once loading is done.
  lumaro::Subscription storedChanges_;
  // The store's own observers; declared last so that they end first.
  std::vector<lumaro::Subscription> observers_;
};

}  // namespace kestrune
