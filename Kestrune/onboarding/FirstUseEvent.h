#pragma once

// The onboarding's first-use trail: what happened at a step (entered, passed, blocked, retried,
// recovered, completed), why a step is blocked, and how a voice-test attempt ended. The settings
// store keeps the newest events as JSON (keys equal to the field names; the three optional
// members left out when absent, the first four required) and logs each one. Plain values; any
// thread.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include "Foundation/EnumTable.h"
#include "Foundation/Time.h"
#include "Foundation/json/JsonText.h"
#include "Foundation/json/RecordFields.h"
#include "Kestrune/onboarding/OnboardingVocabulary.h"

namespace kestrune {

enum class FirstUseEventKind { entered, passed, blocked, retry, recovered, completed };

// What blocks a step. The raw value is also the stem of the recovery texts' keys.
enum class FirstUseFailureReason {
  bluetoothPermissionDenied,
  inputMonitoringPermissionDenied,
  accessibilityPermissionDenied,
  remoteNotFound,
  remoteButtonNotReady,
  audioNoOutputDevice,
  audioSelectedDeviceMissing,
  audioOutputNotReady,
  voiceSessionNotStarted,
  voiceComponentMissing,
  voiceAuthorizationRequired,
  voiceNoSamples,
  voiceSessionNotEnded,
  voiceManualInput,
  voiceNoTranscript,
  voiceInputTargetNotReady,
  voiceInputTargetFocusLost,
  voiceAudioDeliveryFailed,
  voiceExternalToolNoCommit,
  controlsNotConfirmed,
  completeRuntimeRegressed,
};

// How a voice-test attempt ended; none while it has no result yet.
enum class FirstUseVoiceAttemptResult {
  none,
  passed,
  inputTargetNotReady,
  inputTargetFocusLost,
  audioDeliveryFailed,
  noSamples,
  manualInput,
  externalToolNoCommit,
};

struct FirstUseEvent {
  lumaro::Date timestamp;
  FirstUseEventKind kind = FirstUseEventKind::entered;
  OnboardingStep step = OnboardingStep::welcome;
  std::int64_t elapsedMilliseconds = 0;  // since the step then current was entered
  std::optional<FirstUseFailureReason> failureReason;
  std::optional<std::int64_t> voiceAttemptID;
  std::optional<FirstUseVoiceAttemptResult> voiceResult;

  // The event apart from its time: kind, step, failure reason, attempt and voice result joined
  // by "|", "none" for each absent part ("blocked|audio|audio.output_not_ready|none|none").
  std::string deduplicationSignature() const;
  // Its log line: "ONBOARDING STEP entered=<step>" for an entered event, else "ONBOARDING EVENT
  // kind=<kind> step=<step>"; then elapsed_ms and failure, and attempt and voice_result only
  // when present.
  std::string runtimeLogMessage() const;

  friend bool operator==(const FirstUseEvent&, const FirstUseEvent&) = default;
};

// JSON text, coded in OnboardingJson.cpp.
lumaro::json::EncodeResult encodeJson(const FirstUseEvent& value, lumaro::json::Format format);
lumaro::json::DecodeResult<FirstUseEvent> decodeJson(std::string_view text,
                                                     lumaro::json::As<FirstUseEvent>);
lumaro::json::EncodeResult encodeJson(const std::vector<FirstUseEvent>& value,
                                      lumaro::json::Format format);
lumaro::json::DecodeResult<std::vector<FirstUseEvent>> decodeJson(
    std::string_view text, lumaro::json::As<std::vector<FirstUseEvent>>);

}  // namespace kestrune

template <>
struct lumaro::EnumTable<kestrune::FirstUseEventKind> {
  using K = kestrune::FirstUseEventKind;
  static constexpr std::array entries{
      std::pair{K::entered, std::string_view("entered")},
      std::pair{K::passed, std::string_view("passed")},
      std::pair{K::blocked, std::string_view("blocked")},
      std::pair{K::retry, std::string_view("retry")},
      std::pair{K::recovered, std::string_view("recovered")},
      std::pair{K::completed, std::string_view("completed")},
  };
};

template <>
struct lumaro::EnumTable<kestrune::FirstUseFailureReason> {
  using R = kestrune::FirstUseFailureReason;
  static constexpr std::array entries{
      std::pair{R::bluetoothPermissionDenied, std::string_view("permission.bluetooth_denied")},
      std::pair{R::inputMonitoringPermissionDenied,
                std::string_view("permission.input_monitoring_denied")},
      std::pair{R::accessibilityPermissionDenied,
                std::string_view("permission.accessibility_denied")},
      std::pair{R::remoteNotFound, std::string_view("remote.not_found")},
      std::pair{R::remoteButtonNotReady, std::string_view("remote.button_not_ready")},
      std::pair{R::audioNoOutputDevice, std::string_view("audio.no_output_device")},
      std::pair{R::audioSelectedDeviceMissing, std::string_view("audio.selected_device_missing")},
      std::pair{R::audioOutputNotReady, std::string_view("audio.output_not_ready")},
      std::pair{R::voiceSessionNotStarted, std::string_view("voice.session_not_started")},
      std::pair{R::voiceComponentMissing, std::string_view("voice.component_missing")},
      std::pair{R::voiceAuthorizationRequired, std::string_view("voice.authorization_required")},
      std::pair{R::voiceNoSamples, std::string_view("voice.no_samples")},
      std::pair{R::voiceSessionNotEnded, std::string_view("voice.session_not_ended")},
      std::pair{R::voiceManualInput, std::string_view("voice.manual_input")},
      std::pair{R::voiceNoTranscript, std::string_view("voice.no_transcript")},
      std::pair{R::voiceInputTargetNotReady, std::string_view("voice.input_target_not_ready")},
      std::pair{R::voiceInputTargetFocusLost, std::string_view("voice.input_target_focus_lost")},
      std::pair{R::voiceAudioDeliveryFailed, std::string_view("voice.audio_delivery_failed")},
      std::pair{R::voiceExternalToolNoCommit, std::string_view("voice.external_tool_no_commit")},
      std::pair{R::controlsNotConfirmed, std::string_view("controls.not_confirmed")},
      std::pair{R::completeRuntimeRegressed, std::string_view("complete.runtime_regressed")},
  };
};

template <>
struct lumaro::EnumTable<kestrune::FirstUseVoiceAttemptResult> {
  using R = kestrune::FirstUseVoiceAttemptResult;
  static constexpr std::array entries{
      std::pair{R::none, std::string_view("none")},
      std::pair{R::passed, std::string_view("passed")},
      std::pair{R::inputTargetNotReady, std::string_view("input_target_not_ready")},
      std::pair{R::inputTargetFocusLost, std::string_view("input_target_focus_lost")},
      std::pair{R::audioDeliveryFailed, std::string_view("audio_delivery_failed")},
      std::pair{R::noSamples, std::string_view("no_samples")},
      std::pair{R::manualInput, std::string_view("manual_input")},
      std::pair{R::externalToolNoCommit, std::string_view("external_tool_no_commit")},
  };
};

template <>
struct lumaro::json::RecordFields<kestrune::FirstUseEvent> {
  using E = kestrune::FirstUseEvent;
  static constexpr auto fields = std::make_tuple(
      field("timestamp", &E::timestamp), field("kind", &E::kind), field("step", &E::step),
      field("elapsedMilliseconds", &E::elapsedMilliseconds),
      field("failureReason", &E::failureReason), field("voiceAttemptID", &E::voiceAttemptID),
      field("voiceResult", &E::voiceResult));
};
