#include "Kestrune/settings/StoredValueRescue.h"

#include "Foundation/Log.h"
#include "Foundation/json/Json.h"
#include "Kestrune/diagnostics/PublicDiagnosticEvent.h"
#include "Kestrune/settings/AppSettingsKeys.h"
#include "Platform/defaults/UserDefaults.h"

namespace kestrune {

namespace key = settings_key;

std::optional<lumaro::Bytes> StoredValueRescue::storedData(std::string_view key) const {
  return defaults_.data(key);
}

void StoredValueRescue::rescue(std::string_view key, const lumaro::Bytes& data,
                               lumaro::json::DecodeErrorKind kind,
                               std::vector<std::string>& corrupted) {
  defaults_.set(std::string(key) + std::string(key::corruptCopySuffix), data);
  corrupted.emplace_back(key);
  const std::string category(settingCategory(key));
  const std::string reason(decodeReason(kind));
  lumaro::writeLog("SETTINGS decode_failed category=" + category +
                   " bytes=" + std::to_string(data.size()) + " reason=" + reason);
  recordLoadEvent("failed", "defaults_applied", category + "_" + reason);
}

void StoredValueRescue::recordLoadEvent(std::string_view phase, std::string_view result,
                                        std::string_view reason) {
  PublicDiagnosticEvent::Fields fields;
  fields.operationID = PublicDiagnosticEvent::newOperationID(random_);
  fields.component = "settings";
  fields.action = "load";
  fields.phase = phase;
  fields.result = result;
  fields.reason = reason;
  fields.source = "app";
  if (auto event = PublicDiagnosticEvent::create(std::move(fields))) {
    events_.record(*event);
  }
}

std::string_view StoredValueRescue::settingCategory(std::string_view key) {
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

std::string_view StoredValueRescue::decodeReason(lumaro::json::DecodeErrorKind kind) {
  using lumaro::json::DecodeErrorKind;
  switch (kind) {
    case DecodeErrorKind::typeMismatch:
      return "type_mismatch";
    case DecodeErrorKind::valueNotFound:
      return "value_missing";
    case DecodeErrorKind::keyNotFound:
      return "key_missing";
    case DecodeErrorKind::dataCorrupted:
      return "data_corrupted";
  }
  return "unknown";
}

}  // namespace kestrune
