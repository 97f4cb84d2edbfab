#include "Kestrune/settings/AppSettings.h"

#include "Foundation/Log.h"
#include "Kestrune/diagnostics/PublicDiagnosticEvent.h"
#include "Kestrune/settings/AppSettingsKeys.h"
#include "Platform/defaults/UserDefaults.h"

namespace kestrune {

namespace key = settings_key;

AppSettings::AppSettings(Services services)
    : usage_({.defaults = services.defaults,
              .random = services.random,
              .clock = services.clock,
              .mainQueue = services.mainQueue}),
      onboarding_({.defaults = services.defaults,
                   .clock = services.clock,
                   .voice = {.voiceKeyMode = voiceKeyMode,
                             .voiceFnTapModeEnabled = voiceFnTapModeEnabled,
                             .chromecastVoiceMode = chromecastVoiceMode,
                             .siriRemoteEnabled = siriRemoteEnabled}}),
      configuration_(*this, services.workspace),
      services_(services) {
  relayPublishedChanges();
  watchStoredInteractionInputs();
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
  relay(outputVolumePercent, selectedAudioDeviceUID, macMicrophoneInputUID, macMicrophoneShortcut,
        customMappingEnabled, unifiedBaseBindings, buttonBindings, buttonShortcuts,
        buttonApplicationProfileIDs, secondaryButtonBindings, buttonRapidPressEnabled,
        interactionSettings, buttonGestureTimingsByModel, buttonGestureLearningsByModel,
        customApplicationProfiles, remoteDeviceProfiles, selectedRemoteProfileID,
        applicationLanguage, appIconIdentifier, showDockIcon, showStatusBarIcon,
        openMainWindowAtLaunch, experimentalContinuousRecordingEnabled, voiceFnTapModeEnabled,
        chromecastAllowSystemReservedKeys, chromecastSystemReservedExceptions, voiceKeyMode,
        siriRemoteScrollArrowReversed, siriRemoteEnabled, siriRemoteNeedsUserAction,
        chromecastEnabled, chromecastHCIButtonsEnabled, chromecastVoiceMode,
        pendingOnboardingVoiceKeyMigration, localTranscriptHistoryEnabled,
        localOriginalAudioRecordingEnabled, totalButtonPressCount, totalVoiceDuration,
        voiceSessionRanking, trustedPhoneIdentityFingerprints, onboardingCompletedVersion,
        onboardingStep, onboardingRemoteAvailability, onboardingControlMethod,
        onboardingControlSource, onboardingAppleRemoteGeneration, onboardingVoiceTool,
        onboardingVoiceBindingPreference, onboardingPreferredGesture, verifiedVoiceToolBinding,
        stagedVoiceToolBinding, corruptedSettingKeys, configuration_.configurationImportNotice);
}

std::optional<lumaro::Bytes> AppSettings::storedData(std::string_view key) const {
  return services_.defaults.data(key);
}

void AppSettings::storeJson(std::string_view key, std::optional<std::string> json) {
  if (json) {
    services_.defaults.set(key, lumaro::bytesOf(*json));
  }
  if (isLoadingStoredSettings_) {
    loadingWrites_.insert_or_assign(std::string(key), std::move(json));
  }
}

bool AppSettings::storeJsonAgain(std::string_view key) {
  auto written = loadingWrites_.find(key);
  if (written == loadingWrites_.end()) {
    return false;
  }
  if (written->second) {
    services_.defaults.set(key, lumaro::bytesOf(*written->second));
  }
  return true;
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
  observeGeneralPreferences();
  observeBindings();
  observeCustomApplicationProfiles();
  observeRemoteProfiles();
  observeInteraction();
  usage_.observeStoredProperties();
  onboarding_.observeStoredProperties();
}

void AppSettings::tellInteractionModeChanged() const {
  interactionModeChanged_.emit(selectedRemoteProfileID.get());
}

std::optional<ConfiguredButtonAction> AppSettings::configuredActionOverride(
    const std::optional<lumaro::Uuid>& profileID, RemoteButton button,
    ButtonTrigger trigger) const {
  if (buttonOverrides_ == nullptr) {
    return std::nullopt;
  }
  return buttonOverrides_->configuredAction(profileID, button, trigger);
}

std::optional<std::string> AppSettings::interactionModeOverride(
    const std::optional<lumaro::Uuid>& profileID, RemoteButton button) const {
  if (buttonOverrides_ == nullptr) {
    return std::nullopt;
  }
  return buttonOverrides_->interactionMode(profileID, button);
}

}  // namespace kestrune
