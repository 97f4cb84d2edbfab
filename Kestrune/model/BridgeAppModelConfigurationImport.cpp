// Changing the whole active configuration at once: selecting a remote profile, importing a
// personalised configuration file and restoring a complete backup, each followed by bringing
// the running coordinator in line. The settings store does the data work; these members keep
// the voice key from changing under a running voice session.

#include <cstdint>
#include <span>
#include <utility>
#include <variant>

#include "Foundation/Log.h"
#include "Kestrune/model/BridgeAppModel.h"
#include "Kestrune/model/state/BridgeAppModelPublished.h"
#include "Kestrune/model/state/ButtonRoadState.h"
#include "Kestrune/settings/AppConfiguration.h"
#include "Kestrune/settings/AppSettings.h"
#include "Kestrune/settings/MacConfigurationBackup.h"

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

ConfigurationResult<void> BridgeAppModel::importConfiguration(std::span<const std::uint8_t> data) {
  AppSettings& store = settings();
  const bool streaming = published_->isStreaming.get();
  const ConfigurationResult<VoiceKeyConfigurationState> incoming =
      store.voiceKeyConfigurationState(data);
  if (!incoming) {
    return loggedImportFailure(incoming.error());
  }
  const bool voiceKeyChanges = *incoming != store.voiceKeyConfigurationState();
  if (voiceKeyChanges && (streaming || !releaseVoiceKeyIfNeeded(nullptr))) {
    return loggedImportFailure(AppConfigurationError::unsafeVoiceKeyChange);
  }
  if (ConfigurationResult<void> imported = store.importConfiguration(data); !imported) {
    return loggedImportFailure(std::move(imported).error());
  }
  finishConfigurationChange(voiceKeyChanges);
  return {};
}

ConfigurationResult<void> BridgeAppModel::restoreCompleteConfiguration(
    const MacConfigurationBackup& backup) {
  AppSettings& store = settings();
  ConfigurationResult<lumaro::Bytes> validated =
      store.validatedCompleteConfigurationSnapshot(backup.configuration);
  if (!validated) {
    return configurationFailure(std::move(validated).error());
  }
  if (backup.components) {
    return configurationFailure(AppConfigurationError::unsupportedVersion);
  }
  if (published_->isStreaming.get() || !releaseVoiceKeyIfNeeded(nullptr)) {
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

void BridgeAppModel::finishConfigurationChange(bool endInputSourceSession) {
  if (endInputSourceSession) {
    finishExplicitVoiceInputSourceSession();
  }
  // A running Mac-microphone session is stopped instead of reconfiguring the output.
  applyAudioSettings("configuration_import");
  applyHIDSettings(true, true);
}

}  // namespace kestrune
