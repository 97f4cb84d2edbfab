#include "Kestrune/settings/AppSettings.h"

#include "Foundation/Log.h"
#include "Kestrune/diagnostics/PublicDiagnosticEvent.h"
#include "Kestrune/settings/AppSettingsKeys.h"
#include "Platform/defaults/UserDefaults.h"

namespace kestrune {

namespace key = settings_key;

// The profile store's neighbours and the interaction store's questions about profiles, answered
// by the other store or, for a reset of the bindings, by the store as a whole.
class AppSettings::StoreLinks final : public ProfileBindingStore::Neighbours,
                                      public InteractionSettingsStore::ProfileQueries {
 public:
  explicit StoreLinks(AppSettings& settings) : settings_(settings) {}

  void ensureGestureTiming(XiaomiRemoteModel model, const lumaro::Uuid& profileID) override {
    settings_.interaction_.ensureGestureTiming(model, profileID);
  }
  void dropUnrunnableHoldMode(RemoteButton button) override {
    settings_.interaction_.dropUnrunnableHoldMode(button);
  }
  void bindingsReset() override { settings_.bindingsReset(); }
  void announceInteractionModeChange(const std::optional<lumaro::Uuid>& profileID) override {
    settings_.interaction_.interactionModeChanged().emit(profileID);
  }

  ConfiguredButtonAction configuredBaseAction(
      RemoteButton button, ButtonTrigger trigger,
      const std::optional<lumaro::Uuid>& profileID) const override {
    return settings_.profiles_.configuredBaseAction(button, trigger, profileID);
  }
  std::optional<XiaomiRemoteModel> settingsModel(
      const std::optional<lumaro::Uuid>& profileID) const override {
    return settings_.profiles_.settingsModel(profileID);
  }
  std::optional<ConfiguredButtonAction> configuredActionOverride(
      const std::optional<lumaro::Uuid>& profileID, RemoteButton button,
      ButtonTrigger trigger) const override {
    return settings_.profiles_.configuredActionOverride(profileID, button, trigger);
  }
  std::optional<std::string> interactionModeOverride(const std::optional<lumaro::Uuid>& profileID,
                                                     RemoteButton button) const override {
    return settings_.profiles_.interactionModeOverride(profileID, button);
  }

 private:
  AppSettings& settings_;
};

AppSettings::AppSettings(Services services)
    : links_(std::make_unique<StoreLinks>(*this)),
      json_(services.defaults),
      voiceAudio_(services.defaults),
      preferences_(services.defaults),
      profiles_({.defaults = services.defaults,
                 .json = json_,
                 .scrollRegionTargets = services.scrollRegionTargets,
                 .random = services.random,
                 .interactionSettings = interaction_.interactionSettings,
                 .neighbours = *links_}),
      usage_({.defaults = services.defaults,
              .random = services.random,
              .clock = services.clock,
              .mainQueue = services.mainQueue}),
      onboarding_({.defaults = services.defaults,
                   .clock = services.clock,
                   .voice = {.voiceKeyMode = voiceAudio_.voiceKeyMode,
                             .voiceFnTapModeEnabled = voiceAudio_.voiceFnTapModeEnabled,
                             .chromecastVoiceMode = voiceAudio_.chromecastVoiceMode,
                             .siriRemoteEnabled = preferences_.siriRemoteEnabled}}),
      interaction_(
          {.defaults = services.defaults,
           .random = services.random,
           .profiles = {.queries = *links_,
                        .remoteDeviceProfiles = profiles_.remoteDeviceProfiles,
                        .selectedRemoteProfileID = profiles_.selectedRemoteProfileID,
                        .unifiedBaseBindings = profiles_.unifiedBaseBindings,
                        .buttonBindings = profiles_.buttonBindings,
                        .buttonShortcuts = profiles_.buttonShortcuts,
                        .buttonApplicationProfileIDs = profiles_.buttonApplicationProfileIDs,
                        .secondaryButtonBindings = profiles_.secondaryButtonBindings}}),
      configuration_(*this, services.workspace),
      services_(services) {
  relayPublishedChanges();
  interaction_.watchStoredInteractionInputs();
  load();
  storedChanges_ = services_.defaults.observeExternalChanges(
      [this](const std::vector<std::string>& keys) { adoptStoredChanges(keys); });
}

AppSettings::~AppSettings() {
  storedChanges_.reset();
  // The deferred statistics are encoded from this store, so they are stored while it lasts.
  services_.defaults.storeDeferredValues();
}

void AppSettings::relayPublishedChanges() {
  const auto relay = [this](const auto&... properties) {
    observers_.reserve(observers_.size() + sizeof...(properties));
    (observers_.push_back(
         properties.onWillChange([this](const auto&) { objectWillChange.emit(); })),
     ...);
  };
  voiceAudio_.forEachPublished(relay);
  preferences_.forEachPublished(relay);
  relay(profiles_.unifiedBaseBindings, profiles_.buttonBindings, profiles_.buttonShortcuts,
        profiles_.buttonApplicationProfileIDs, profiles_.secondaryButtonBindings,
        profiles_.buttonRapidPressEnabled, interaction_.interactionSettings,
        interaction_.buttonGestureTimingsByModel, interaction_.buttonGestureLearningsByModel,
        profiles_.customApplicationProfiles, profiles_.remoteDeviceProfiles,
        profiles_.selectedRemoteProfileID, onboarding_.pendingOnboardingVoiceKeyMigration,
        usage_.totalButtonPressCount, usage_.totalVoiceDuration, usage_.voiceSessionRanking,
        onboarding_.onboardingCompletedVersion, onboarding_.onboardingStep,
        onboarding_.onboardingRemoteAvailability, onboarding_.onboardingControlMethod,
        onboarding_.onboardingControlSource, onboarding_.onboardingAppleRemoteGeneration,
        onboarding_.onboardingVoiceTool, onboarding_.onboardingVoiceBindingPreference,
        onboarding_.onboardingPreferredGesture, onboarding_.verifiedVoiceToolBinding,
        onboarding_.stagedVoiceToolBinding, corruptedSettingKeys,
        configuration_.configurationImportNotice);
}

void AppSettings::observeStoredProperties() {
  voiceAudio_.observeStoredProperties();
  preferences_.observeStoredProperties();
  profiles_.observeStoredProperties();
  observeInteraction();
  usage_.observeStoredProperties();
  onboarding_.observeStoredProperties();
}

void AppSettings::observeInteraction() {
  interaction_.observeStoredProperties();
  observe(interaction_.interactionSettings,
          [this](const auto&) { profiles_.saveSelectedRemoteProfileMappings(); });
}

}  // namespace kestrune
