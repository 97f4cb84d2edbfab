// Which public diagnostic events the plain-text event store may keep: seven kinds of event,
// each with its known transitions and exactly the context fields it allows, each with an
// approved value. Everything else is refused.

#include <algorithm>
#include <array>
#include <set>
#include <string>
#include <string_view>

#include "Kestrune/diagnostics/PublicDiagnosticEvent.h"

namespace kestrune {

namespace {

using Fields = PublicDiagnosticEvent::Fields;
using TextSet = std::set<std::string, std::less<>>;

const TextSet& approvedSources() {
  static const TextSet set{"app", "bluetooth",  "iphone",    "watch",
                           "web", "chromecast", "onboarding"};
  return set;
}

const TextSet& approvedRemoteModelFamilies() {
  static const TextSet set{"unknown", "xiaomi", "apple_remote", "chromecast"};
  return set;
}

const TextSet& approvedAudioDeviceKinds() {
  static const TextSet set{"not_configured", "lumaro_virtual", "dunsalo_2ch", "blackhole",
                           "blackhole_2ch",  "other",          "unavailable"};
  return set;
}

const TextSet& approvedVoiceTools() {
  static const TextSet set{"unselected", "doubao", "weixin", "typeless", "other"};
  return set;
}

const TextSet& permissionTransitions() {
  static const TextSet set{"observed|granted|status_changed", "observed|denied|status_changed"};
  return set;
}

const TextSet& remoteConnectionTransitions() {
  static const TextSet set{
      "stopped|stopped|bridge_stopped", "failed|unavailable|bluetooth_unavailable",
      "started|pending|scanning",       "started|pending|connecting",
      "started|pending|discovering",    "completed|connected|ready",
      "started|pending|reconnecting",   "failed|failed|bridge_failed"};
  return set;
}

const TextSet& audioConfigureTransitions() {
  static const TextSet set{"completed|ready|voice_start", "completed|failed|voice_start",
                           "completed|ready|test_tone",   "completed|failed|test_tone",
                           "completed|ready|startup",     "completed|failed|startup",
                           "completed|ready|recovery",    "completed|failed|recovery"};
  return set;
}

const TextSet& voiceSessionTransitions() {
  static const TextSet set = [] {
    struct Row {
      std::string_view phase;
      std::string_view result;
      std::initializer_list<std::string_view> reasons;
    };
    const Row rows[] = {
        {"started", "accepted", {"voice_start", "voice_start_retry", "trigger_observed"}},
        {"started", "resumed", {"rapid_repress"}},
        {"rejected", "duplicate", {"duplicate_start"}},
        {"rejected", "busy", {"another_session_active", "busy"}},
        {"rejected", "inactive", {"stop_without_active_session"}},
        {"rejected",
         "failed",
         {"voice_key_not_neutralized", "audio_output_unavailable", "voice_key_press_failed"}},
        {"failed",
         "failed",
         {"audio_output_unavailable", "voice_key_press_failed", "audio_capture_retry_exhausted",
          "no_samples", "audio_enqueue_failed", "playback_interrupted", "audio_incomplete"}},
        {"completed",
         "passed",
         {"released", "voice_stop", "voice_stopped", "hold_release", "toggle_second_tap",
          "host_stop", "cancelled.link_unavailable", "app_stop", "device_disconnected",
          "session_stopped"}},
    };
    TextSet transitions;
    for (const auto& row : rows) {
      for (auto reason : row.reasons) {
        transitions.insert(std::string(row.phase) + "|" + std::string(row.result) + "|" +
                           std::string(reason));
      }
    }
    return transitions;
  }();
  return set;
}

const TextSet& onboardingVoiceTransitions() {
  static const TextSet set{"completed|passed|passed",
                           "completed|failed|input_target_not_ready",
                           "completed|failed|input_target_focus_lost",
                           "completed|failed|audio_delivery_failed",
                           "completed|failed|no_samples",
                           "completed|failed|manual_input",
                           "completed|failed|external_tool_no_commit"};
  return set;
}

constexpr std::array<std::string_view, 6> settingNames{
    "remote_profiles", "button_mapping", "custom_apps", "usage", "onboarding", "other"};
constexpr std::array<std::string_view, 5> settingFailureKinds{
    "data_corrupted", "key_missing", "type_mismatch", "value_missing", "unknown"};

bool isApprovedSettingsTransition(const Fields& fields) {
  if (fields.phase == "failed" && fields.result == "defaults_applied") {
    for (auto name : settingNames) {
      for (auto kind : settingFailureKinds) {
        if (fields.reason == std::string(name) + "_" + std::string(kind)) {
          return true;
        }
      }
    }
    return false;
  }
  if (fields.phase == "completed" && fields.result == "loaded") {
    return std::find(settingNames.begin(), settingNames.end(), fields.reason) != settingNames.end();
  }
  return false;
}

bool inSet(const std::optional<std::string>& value, const TextSet& set) {
  return !value || set.contains(*value);
}

bool isApprovedVoiceSource(const std::optional<std::string>& source,
                           const std::optional<std::string>& remoteModelFamily) {
  if (!source) {
    return false;
  }
  if (*source == "bluetooth") {
    return remoteModelFamily == "xiaomi" || remoteModelFamily == "apple_remote";
  }
  if (*source == "chromecast") {
    return remoteModelFamily == "chromecast";
  }
  if (*source == "iphone" || *source == "watch" || *source == "web") {
    return !remoteModelFamily;
  }
  return false;
}

bool contextFieldsAre(const Fields& fields, bool present) {
  const std::array context{
      &fields.buildChannel, &fields.capabilitySignature, &fields.appVersion, &fields.appBuild,
      &fields.osMajor,      &fields.cpuArchitecture,     &fields.appLanguage};
  return std::all_of(context.begin(), context.end(),
                     [present](const auto* field) { return field->has_value() == present; });
}

bool measurementsAbsent(const Fields& fields) {
  const std::array counts{&fields.elapsedMS,       &fields.count,
                          &fields.bytes,           &fields.samples,
                          &fields.receivedSamples, &fields.scheduledSamples,
                          &fields.playedSamples,   &fields.interruptedSamples,
                          &fields.pendingSamples,  &fields.failureCount};
  return !fields.retryable &&
         std::none_of(counts.begin(), counts.end(), [](const auto* c) { return c->has_value(); });
}

// The fixed part of a kind's row: the source and model family it requires (nothing = must be
// absent), which of device kind and voice tool must be present (else absent), and whether the
// measurements must be absent. Context fields are absent for every kind but the environment.
struct KindShape {
  std::optional<std::string_view> source{};
  std::optional<std::string_view> remoteModelFamily{};
  bool deviceKind = false;
  bool voiceTool = false;
  bool noMeasurements = true;
};

bool matches(const Fields& fields, const KindShape& shape) {
  auto exactly = [](const std::optional<std::string>& value,
                    const std::optional<std::string_view>& required) {
    return required ? value == std::string(*required) : !value;
  };
  return exactly(fields.source, shape.source) &&
         exactly(fields.remoteModelFamily, shape.remoteModelFamily) &&
         fields.audioDeviceKind.has_value() == shape.deviceKind &&
         fields.voiceTool.has_value() == shape.voiceTool && contextFieldsAre(fields, false) &&
         (!shape.noMeasurements || measurementsAbsent(fields));
}

std::string transitionOf(const Fields& fields) {
  return fields.phase + "|" + fields.result + "|" + fields.reason;
}

}  // namespace

bool PublicDiagnosticEvent::isApprovedForStorage() const {
  const Fields& f = fields_;
  if (!inSet(f.source, approvedSources()) ||
      !inSet(f.remoteModelFamily, approvedRemoteModelFamilies()) ||
      !inSet(f.audioDeviceKind, approvedAudioDeviceKinds()) ||
      !inSet(f.voiceTool, approvedVoiceTools()) || f.errorDomain || f.errorCode) {
    return false;
  }
  const std::string transition = transitionOf(f);
  if (f.component == "settings" && f.action == "load") {
    return isApprovedSettingsTransition(f) && matches(f, {.source = "app"});
  }
  if (f.component == "environment" && f.action == "snapshot") {
    return transition == "completed|observed|app_launch" && !f.source && !f.remoteModelFamily &&
           f.audioDeviceKind && f.voiceTool && contextFieldsAre(f, true) && measurementsAbsent(f);
  }
  if (f.component == "permission" &&
      (f.action == "input_monitoring" || f.action == "accessibility")) {
    return permissionTransitions().contains(transition) && matches(f, {.source = "app"});
  }
  if (f.component == "remote" && f.action == "connection") {
    return remoteConnectionTransitions().contains(transition) &&
           matches(f, {.source = "bluetooth", .remoteModelFamily = "xiaomi"});
  }
  if (f.component == "audio" && f.action == "configure") {
    return audioConfigureTransitions().contains(transition) &&
           matches(f, {.source = "app", .deviceKind = true});
  }
  if (f.component == "voice" && f.action == "session") {
    // The voice-source rule decides source and family together.
    return voiceSessionTransitions().contains(transition) &&
           isApprovedVoiceSource(f.source, f.remoteModelFamily) && f.audioDeviceKind &&
           f.voiceTool && contextFieldsAre(f, false);
  }
  if (f.component == "onboarding" && f.action == "voice_test") {
    return onboardingVoiceTransitions().contains(transition) &&
           matches(f, {.source = "onboarding",
                       .deviceKind = true,
                       .voiceTool = true,
                       .noMeasurements = false});
  }
  return false;
}

}  // namespace kestrune
