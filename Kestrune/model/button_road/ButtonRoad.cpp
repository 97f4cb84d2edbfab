// The button road's construction and what it shows of the remotes' buttons; and changing the
// whole active configuration at once: importing a personalised configuration file and restoring
// a complete backup, each followed by bringing the running coordinator in line. The settings
// store does the data work; these members keep the voice key from changing under a running voice
// session.

#include "Kestrune/model/button_road/ButtonRoad.h"

#include <cstdint>
#include <map>
#include <set>
#include <span>
#include <utility>
#include <variant>

#include "Foundation/Log.h"
#include "Foundation/dispatch/MainQueue.h"
#include "Kestrune/hid_monitor/HIDRemoteMonitor.h"
#include "Kestrune/hid_monitor/HIDRemoteMonitorServices.h"
#include "Kestrune/keyboard_output/KeyboardEventTapSuppressor.h"
#include "Kestrune/model/button_road/ButtonRoadPort.h"
#include "Kestrune/model/button_road/SiriRemoteAppSwitcher.h"
#include "Kestrune/model/state/BridgeAppModelPublished.h"
#include "Kestrune/remote_buttons/RemoteButtonInteractionController.h"
#include "Kestrune/remote_buttons/RemoteNativeKeyMapper.h"
#include "Kestrune/remote_buttons/RemoteVoiceFunctionMapper.h"
#include "Kestrune/settings/AppConfiguration.h"
#include "Kestrune/settings/ConfigurationExchange.h"
#include "Kestrune/settings/MacConfigurationBackup.h"
#include "Kestrune/settings/VoiceAudioSettingsStore.h"
#include "Kestrune/siri_remote/SiriRemoteCursorFeedbackController.h"

namespace kestrune {
namespace {

lumaro::Unexpected<ConfigurationFailure> unsafeVoiceKeyChange() {
  return configurationFailure(AppConfigurationError::unsafeVoiceKeyChange);
}

// A refused voice-key change is the one failure of an import this side reports.
ConfigurationResult<void> loggedImportFailure(ConfigurationFailure failure) {
  if (const auto* refusal = std::get_if<AppConfigurationError>(&failure);
      refusal && *refusal == AppConfigurationError::unsafeVoiceKeyChange) {
    lumaro::writeLog("CONFIGURATION IMPORT rejected reason=unsafe_voice_key_change");
  }
  return configurationFailure(std::move(failure));
}

}  // namespace

ButtonRoad::ButtonRoad(Services services, const BridgeAppModelPublished& published, Writes writes,
                       ButtonRoadPort& port)
    : settings_(services.settings),
      profiles_(services.profiles),
      voiceAudio_(settings_.voiceAudio()),
      macroFeature_(services.macroFeature),
      mainQueue_(services.mainQueue),
      clock_(services.mainQueue.clock()),
      random_(services.random),
      platform_(services.platform),
      keyboard_(services.keyboard),
      permissionPoll_(services.permissionPoll),
      hidMonitorHost_(services.hidMonitorHost),
      hidReportThreadHooks_(std::move(services.hidReportThreadHooks)),
      preferredLanguageTexts_(services.preferredLanguageTexts),
      notices_(services.notices),
      customApplicationURLResolver_(std::move(services.customApplicationURLResolver)),
      externalActionSender_(std::move(services.externalActionSender)),
      diagnostics_(services.diagnostics),
      published_(published),
      writes_(writes),
      port_(port),
      voiceFunctionMapper_(std::move(services.voiceFunctionMapper)),
      remoteNativeKeyMapper_(std::move(services.remoteNativeKeyMapper)),
      siriNativeKeyMapper_(std::move(services.siriNativeKeyMapper)),
      chromecastNativeKeyMapper_(std::move(services.chromecastNativeKeyMapper)),
      hidEventSuppressor_(std::move(services.hidEventSuppressor)),
      appSwitcher_(std::move(services.appSwitcher)),
      siriRemoteCursorFeedback_(std::move(services.siriRemoteCursorFeedback)),
      queued_(services.mainQueue) {}

// The monitors and the interaction controllers are complete here. They go first, while the road
// is whole: on their way down they end their held keys through the road's handlers, which let
// the keyboard's hold go and reach nothing else. The other members then go in reverse order.
ButtonRoad::~ButtonRoad() {
  queued_.end();
  std::exchange(configuredButtonInteractions_, {}).clear();
  configuredButtonInteractionOwners_.clear();
  discoveryHIDMonitor_.reset();
  std::exchange(hidMonitors_, {}).clear();
}

void ButtonRoad::restoreNativeKeys() {
  voiceFunctionMapper_->restore();
  remoteNativeKeyMapper_->restore();
  siriNativeKeyMapper_->restore();
  chromecastNativeKeyMapper_->restore();
}

bool ButtonRoad::nativeEventTapRunning() const {
  return hidEventSuppressor_->isRunning();
}

void ButtonRoad::markRemoteButtonsReady(const lumaro::Uuid& profileID) {
  const auto& readiness = writes_.remoteButtonReadiness.get();
  if (const auto found = readiness.find(profileID);
      found != readiness.end() && found->second == RemoteFunctionReadiness::ready) {
    return;
  }
  auto updated = readiness;
  updated[profileID] = RemoteFunctionReadiness::ready;
  writes_.remoteButtonReadiness = std::move(updated);
  port_.remoteButtonReadinessDidChange();
}

void ButtonRoad::forgetRemoteButtonReadiness(const lumaro::Uuid& profileID) {
  if (!writes_.remoteButtonReadiness->contains(profileID)) {
    return;
  }
  auto readiness = writes_.remoteButtonReadiness.get();
  readiness.erase(profileID);
  writes_.remoteButtonReadiness = std::move(readiness);
}

void ButtonRoad::noteRemoteButtonPress(RemoteButton button) {
  writes_.lastRemoteButtonPress = button;
}

void ButtonRoad::moveProfileEntries(const std::map<lumaro::Uuid, lumaro::Uuid>& replacements) {
  auto readiness = writes_.remoteButtonReadiness.get();
  bool moved = false;
  for (const auto& [dropped, kept] : replacements) {
    if (const auto found = readiness.find(dropped); found != readiness.end()) {
      readiness.try_emplace(kept, found->second);
      readiness.erase(found);
      moved = true;
    }
  }
  if (moved) {
    writes_.remoteButtonReadiness = std::move(readiness);
  }
}

void ButtonRoad::showScreenshotActiveButtons(std::set<RemoteButton> buttons) {
  writes_.activeRemoteButtons = std::move(buttons);
}

ConfigurationResult<void> ButtonRoad::importConfiguration(std::span<const std::uint8_t> data) {
  ConfigurationExchange& store = settings_.configuration();
  const bool streaming = published_.isStreaming.get();
  const ConfigurationResult<VoiceKeyConfigurationState> incoming =
      store.voiceKeyConfigurationState(data);
  if (!incoming) {
    return loggedImportFailure(incoming.error());
  }
  const bool voiceKeyChanges = *incoming != store.voiceKeyConfigurationState();
  if (voiceKeyChanges && (streaming || !port_.releaseVoiceKey())) {
    return loggedImportFailure(AppConfigurationError::unsafeVoiceKeyChange);
  }
  if (ConfigurationResult<void> imported = store.importConfiguration(data); !imported) {
    return loggedImportFailure(std::move(imported).error());
  }
  finishConfigurationChange(voiceKeyChanges);
  return {};
}

ConfigurationResult<void> ButtonRoad::restoreCompleteConfiguration(
    const MacConfigurationBackup& backup) {
  ConfigurationExchange& store = settings_.configuration();
  ConfigurationResult<lumaro::Bytes> validated =
      store.validatedCompleteConfigurationSnapshot(backup.configuration);
  if (!validated) {
    return configurationFailure(std::move(validated).error());
  }
  if (backup.components) {
    return configurationFailure(AppConfigurationError::unsupportedVersion);
  }
  if (published_.isStreaming.get() || !port_.releaseVoiceKey()) {
    return unsafeVoiceKeyChange();
  }
  ConfigurationResult<lumaro::Bytes> rollback = store.portableLocalSnapshot();
  if (!rollback) {
    return configurationFailure(std::move(rollback).error());
  }
  if (ConfigurationResult<void> applied = store.applyPortableLocalSnapshot(*validated); !applied) {
    // The configuration found before is put back; when that fails too, its error is the one
    // that tells what the settings hold now.
    if (ConfigurationResult<void> restored = store.applyPortableLocalSnapshot(*rollback);
        !restored) {
      return configurationFailure(std::move(restored).error());
    }
    return configurationFailure(std::move(applied).error());
  }
  finishConfigurationChange(true);
  return {};
}

void ButtonRoad::finishConfigurationChange(bool endInputSourceSession) {
  if (endInputSourceSession) {
    port_.finishExplicitVoiceInputSourceSession();
  }
  // A running Mac-microphone session is stopped instead of reconfiguring the output.
  port_.applyAudioSettings("configuration_import");
  applyHIDSettings(true, true);
}

}  // namespace kestrune
