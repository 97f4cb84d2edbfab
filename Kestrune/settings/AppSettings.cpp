#include "Kestrune/settings/AppSettings.h"

#include "Foundation/Log.h"
#include "Kestrune/diagnostics/PublicDiagnosticEvent.h"
#include "Kestrune/settings/AppSettingsKeys.h"
#include "Platform/defaults/UserDefaults.h"

namespace kestrune {

namespace key = settings_key;

AppSettings::AppSettings(Services services)
    : json_(services.defaults),
      voiceAudio_(services.defaults),
      preferences_(services.defaults),
      profiles_({.defaults = services.defaults,
                 .json = json_,
                 .scrollRegionTargets = services.scrollRegionTargets,
                 .random = services.random,
                 .interactionSettings = interaction_.interactionSettings,
                 .neighbours = *this}),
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
           .profiles = {.queries = *this,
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
        profiles_.selectedRemoteProfileID, pendingOnboardingVoiceKeyMigration,
        totalButtonPressCount, totalVoiceDuration, voiceSessionRanking, onboardingCompletedVersion,
        onboardingStep, onboardingRemoteAvailability, onboardingControlMethod,
        onboardingControlSource, onboardingAppleRemoteGeneration, onboardingVoiceTool,
        onboardingVoiceBindingPreference, onboardingPreferredGesture, verifiedVoiceToolBinding,
        stagedVoiceToolBinding, corruptedSettingKeys, configuration_.configurationImportNotice);
}

std::optional<lumaro::Bytes> AppSettings::storedData(std::string_view key) const {
  return services_.defaults.data(key);
}

void AppSettings::rescueUndecodable(std::string_view key, const lumaro::Bytes& data,
                                    lumaro::json::DecodeErrorKind kind,
                                    std::vector<std::string>& corrupted) {
  services_.defaults.set(std::string(key) + std::string(key::corruptCopySuffix), data);
  corrupted.emplace_back(key);
  const std::string category(diagnosticSettingCategory(key));
  const std::string reason(diagnosticDecodeReason(kind));
  lumaro::writeLog("SETTINGS decode_failed category=" + category +
                   " bytes=" + std::to_string(data.size()) + " reason=" + reason);
  recordLoadEvent("failed", "defaults_applied", category + "_" + reason);
}

void AppSettings::recordLoadEvent(std::string_view phase, std::string_view result,
                                  std::string_view reason) {
  PublicDiagnosticEvent::Fields fields;
  fields.operationID = PublicDiagnosticEvent::newOperationID(services_.random);
  fields.component = "settings";
  fields.action = "load";
  fields.phase = phase;
  fields.result = result;
  fields.reason = reason;
  fields.source = "app";
  if (auto event = PublicDiagnosticEvent::create(std::move(fields))) {
    services_.events.record(*event);
  }
}

std::string_view AppSettings::diagnosticSettingCategory(std::string_view key) {
  if (key == key::remoteDeviceProfiles) {
    return "remote_profiles";
  }
  if (key == key::buttonBindings || key == key::buttonShortcuts ||
      key == key::buttonApplicationProfileIDs || key == key::secondaryButtonBindings ||
      key == key::buttonRapidPressEnabled || key == key::continuousRecordingPowerBindingBackup) {
    return "button_mapping";
  }
  if (key == key::customApplicationProfiles) {
    return "custom_apps";
  }
  if (key == key::dailyStatistics || key == key::voiceSessionRanking) {
    return "usage";
  }
  if (key == key::stagedVoiceToolBinding) {
    return "onboarding";
  }
  return "other";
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
