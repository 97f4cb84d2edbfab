#include "Kestrune/onboarding/FirstUseDiagnosticSnapshot.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include "Kestrune/diagnostics/LogLineFormat.h"
#include "Kestrune/onboarding/OnboardingVoicePairingPlan.h"
#include "Kestrune/onboarding/VoiceAudioDelivery.h"
#include "Platform/bundle/BundleInformation.h"
#include "Platform/environment/ProcessEnvironment.h"
#include "Platform/text/Unicode.h"

namespace kestrune {

namespace {

constexpr std::string_view kUnknownIdentity = "unknown";
constexpr std::array<std::string_view, 6> kBuildChannels = {"local",  "release", "internalQA",
                                                            "public", "private", "beta"};

bool isDecimalDigit(char character) {
  return character >= '0' && character <= '9';
}

bool isSourceRevision(std::string_view text) {
  return text.size() == 40 && std::all_of(text.begin(), text.end(), [](char character) {
           return isDecimalDigit(character) || (character >= 'a' && character <= 'f');
         });
}

// Three runs of digits joined by dots, at most 32 characters: 1.4.0.
bool isPlatformVersion(std::string_view text) {
  if (text.size() > 32) {
    return false;
  }
  int runs = 0;
  std::size_t start = 0;
  while (true) {
    const auto dot = text.find('.', start);
    const auto run = text.substr(start, dot == std::string_view::npos ? dot : dot - start);
    if (run.empty() || !std::all_of(run.begin(), run.end(), isDecimalDigit)) {
      return false;
    }
    ++runs;
    if (dot == std::string_view::npos) {
      return runs == 3;
    }
    start = dot + 1;
  }
}

std::string acceptedOrUnknown(const std::optional<std::string>& value,
                              bool (*accepts)(std::string_view)) {
  const std::string text = value.value_or("");
  return accepts(text) ? text : std::string(kUnknownIdentity);
}

// The newest events the report lists.
constexpr std::size_t kReportedEventCount = 20;

std::string_view reportFlag(bool value) {
  return value ? "true" : "false";
}

std::string_view reportFlag(const std::optional<bool>& value) {
  return value ? reportFlag(*value) : std::string_view("unknown");
}

std::string reportCount(const std::optional<std::int64_t>& value) {
  return value ? std::to_string(*value) : std::string("unavailable");
}

std::string orUnknown(std::string_view text) {
  return text.empty() ? std::string(kUnknownIdentity) : std::string(text);
}

// The report's lines, each "key=value" or a fixed text, joined by line feeds.
class ReportText {
 public:
  void fixed(std::string_view line) {
    if (!text_.empty()) {
      text_ += '\n';
    }
    text_ += line;
  }
  void add(std::string_view key, std::string_view value) {
    fixed(key);
    text_ += '=';
    text_ += value;
  }
  void add(std::string_view key, bool value) { add(key, reportFlag(value)); }
  void add(std::string_view key, const std::optional<bool>& value) { add(key, reportFlag(value)); }
  void add(std::string_view key, std::int64_t value) { add(key, std::to_string(value)); }
  void add(std::string_view key, const std::optional<std::int64_t>& value) {
    add(key, reportCount(value));
  }
  template <class E>
  requires std::is_enum_v<E>
  void add(std::string_view key, E value) { add(key, lumaro::toRaw(value)); }
  // Rejected, so that a text value never turns into a Boolean.
  void add(std::string_view key, const char* value) = delete;

  std::string take() { return std::move(text_); }

 private:
  std::string text_;
};

// "2026-03-01T08:14:02Z": the time to the whole second, in UTC.
std::string secondsTimestamp(lumaro::Date date) {
  std::string text = kestrune::logtext::timestamp(date);
  return text.substr(0, text.rfind('.')) + "Z";
}

std::string eventLine(const FirstUseEvent& event) {
  std::string line = "- " + secondsTimestamp(event.timestamp);
  line.append(" ").append(lumaro::toRaw(event.kind));
  line.append(" step=").append(lumaro::toRaw(event.step));
  line.append(" elapsed_ms=").append(std::to_string(event.elapsedMilliseconds));
  line.append(" failure=")
      .append(event.failureReason ? lumaro::toRaw(*event.failureReason) : std::string_view("none"));
  if (event.voiceAttemptID) {
    line.append(" attempt=").append(std::to_string(*event.voiceAttemptID));
  }
  if (event.voiceResult) {
    line.append(" voice_result=").append(lumaro::toRaw(*event.voiceResult));
  }
  return line;
}

}  // namespace

FirstUseSystemFacts FirstUseSystemFacts::make(const lumaro::platform::ProcessEnvironment& process,
                                              const lumaro::platform::BundleInformation& bundle) {
  FirstUseSystemFacts facts;
  facts.processId = process.processId;
  facts.systemVersion = process.operatingSystemVersion;
  facts.kernelRelease = process.kernelRelease;
  facts.processArchitecture = lumaro::platform::buildArchitecture();
  facts.hardwareArchitecture = lumaro::platform::normalisedArchitecture(process.machine);
  facts.bundleIdentifier = bundle.bundleIdentifier();
  facts.bundleInfo = bundle.infoDictionary();
  return facts;
}

std::string FirstUseDiagnosticSnapshot::stableToken(std::string_view text) {
  std::u32string kept;
  for (char32_t scalar : lumaro::platform::text::scalars(text)) {
    if (lumaro::platform::text::isLetter(scalar) || lumaro::platform::text::isMark(scalar) ||
        lumaro::platform::text::isNumber(scalar) || scalar == U'-' || scalar == U'.' ||
        scalar == U'_') {
      kept += scalar;
    }
  }
  return kept.empty() ? std::string(kUnknownIdentity) : lumaro::platform::text::utf8(kept);
}

bool FirstUseDiagnosticSnapshot::voiceKeyPolicyCompliant() const {
  if (!voiceBinding) {
    return false;
  }
  const auto plan = OnboardingVoicePairingPlan::resolve(
      voiceBinding->tool, controlSource, voiceBinding->gestureMode, voiceBinding, false);
  return plan && voiceBinding->shortcut == voiceKeyMode &&
         plan->fnTapModeEnabled == voiceFnTapModeEnabled;
}

std::string FirstUseDiagnosticSnapshot::redactedText() const {
  const OnboardingCapabilities& facts = context.capabilities;
  const FirstUseVoiceAttemptDiagnostic& attempt = voiceAttempt;
  const VoiceAudioDeliveryDiagnostic& delivery = attempt.audioDelivery;
  // Counters of the output since the session's start, so earlier sessions do not count.
  const VirtualAudioPlaybackCounters& now = delivery.outputAtObservation.counters;
  const VirtualAudioPlaybackCounters& before = delivery.countersAtStart;
  const auto failure = context.failureReason();
  const bool onDemandAudio = OnboardingAudioReadinessPolicy::usesOnDemandAudioOutput(
      context.controlMethod, context.controlSource);
  const std::string unresolved = "unresolved";

  ReportText report;
  report.fixed("Lumaro first-use diagnostics");
  report.fixed("diagnostic_schema=3");
  report.add("generated_at", kestrune::logtext::timestamp(generatedAt));
  report.add("app_version", appVersion);
  report.add("app_build", appBuild);
  std::string identity = buildIdentityFields(system.bundleInfo);
  std::replace(identity.begin(), identity.end(), ' ', '\n');
  report.fixed(identity);
  report.fixed("release_tag=unknown");
  report.add("bundle_id", orUnknown(system.bundleIdentifier.value_or("")));
  report.add("process_id", system.processId);
  report.add("process_architecture", system.processArchitecture);
  report.add("hardware_architecture", system.hardwareArchitecture);
  // No translation layer runs a program on Linux.
  report.add("running_under_rosetta", false);
  // The keys keep their names: scripts that read the report know them so.
  report.add("macos_version", orUnknown(system.systemVersion));
  report.add("macos_build", orUnknown(system.kernelRelease));
  report.add("macos_major", systemMajorVersion);
  report.add("app_language", stableToken(appLanguage));
  report.add("architecture", architecture);
  report.add("step", context.step);
  report.add("voice_tool", voiceTool);
  report.add("voice_key_mode", voiceKeyMode);
  report.add("voice_fn_tap_mode_enabled", voiceFnTapModeEnabled);
  report.add("onboarding_voice_key_policy",
             voiceBinding ? std::string("profile_or_user_binding") : unresolved);
  report.add("voice_key_policy_compliant", voiceKeyPolicyCompliant());
  report.add("control_source", controlSource);
  report.add("siri_remote_build_supported", siriRemoteComponent.buildSupported);
  report.add("siri_remote_installer_receipt_present", siriRemoteComponent.installerReceiptPresent);
  report.add("siri_remote_helper_present", siriRemoteComponent.helperPresent);
  report.add("siri_remote_launch_daemon_present", siriRemoteComponent.launchDaemonPresent);
  report.add("siri_remote_component_installed", siriRemoteComponent.componentInstalled());
  report.add("voice_gesture", voiceBinding ? lumaro::toRaw(voiceBinding->gestureMode) : unresolved);
  report.add("voice_binding_source",
             voiceBinding ? lumaro::toRaw(voiceBinding->source) : unresolved);
  report.add("voice_binding_validation",
             voiceBinding ? lumaro::toRaw(voiceBinding->validationState) : unresolved);
  report.add("remote_availability", context.remoteAvailability);
  report.add("control_method", context.controlMethod);
  report.add("failure", failure ? lumaro::toRaw(*failure) : std::string_view("none"));
  report.add("permission_bluetooth", facts.bluetoothGranted);
  report.add("permission_input_monitoring", facts.inputMonitoringGranted);
  report.add("permission_accessibility", facts.accessibilityGranted);
  report.add("control_connected", facts.remoteConnected);
  report.add("control_button_observed", facts.remoteButtonObserved);
  report.add("remote_voice_button_press_count", context.remoteInput.voiceButtonPressCount);
  report.add("remote_control_button_observation_count",
             context.remoteInput.controlButtonObservationCount);
  report.add("remote_last_input_kind", context.remoteInput.lastInputKind);
  report.add("remote_voice_button_mistake_detected", context.remoteInput.voiceButtonPressCount > 0);
  report.add("audio_device_selected", context.hasSelectedAudioUID);
  report.add("audio_device_available", facts.audioOutputSelected);
  report.add("audio_output_ready", facts.audioReady);
  report.add("audio_gate", onDemandAudio ? "on_demand" : std::string_view("ready_required"));
  report.add("voice_started", facts.voiceSessionStarted);
  report.add("voice_samples_received", facts.voiceSamplesReceived);
  report.add("voice_ended", facts.voiceSessionEnded);
  report.add("transcription_appeared", facts.transcriptionAppeared);
  report.add("manual_transcript_input_observed", facts.manualTranscriptInputObserved);
  report.add("voice_attempt", attempt.attemptID);
  report.add("voice_attempt_phase", attempt.phase);
  report.add("voice_trigger_path", attempt.triggerPath);
  report.add("voice_trigger_ready", attempt.triggerReady);
  report.add("voice_editor_mounted", attempt.editorMounted);
  report.add("voice_window_key_at_start", attempt.windowKeyAtStart);
  report.add("voice_first_responder_at_start", attempt.firstResponderAtStart);
  report.add("voice_first_responder_at_end", attempt.firstResponderAtEnd);
  report.add("voice_focus_lost", attempt.focusLost);
  report.add("voice_focus_loss_count", attempt.focusLossCount);
  report.add("voice_focus_editor_unmounted", attempt.focusEditorUnmounted);
  report.add("voice_focus_window_not_key", attempt.focusWindowNotKey);
  report.add("voice_focus_first_responder_changed", attempt.focusFirstResponderChanged);
  report.add("voice_focus_recovered", attempt.focusRecovered);
  report.add("voice_focus_ready_at_end", attempt.focusReadyAtEnd);
  report.add("voice_focus_ready_at_deadline", attempt.focusReadyAtDeadline);
  report.add("voice_focus_first_loss_latency_ms", attempt.firstFocusLossLatencyMilliseconds);
  report.add("voice_focus_total_loss_ms", attempt.totalFocusLossMilliseconds);
  report.add("voice_first_sample_latency_ms", attempt.firstSampleLatencyMilliseconds);
  report.add("voice_session_duration_ms", attempt.sessionDurationMilliseconds);
  report.add("voice_session_under_1s", attempt.sessionDurationMilliseconds.has_value() &&
                                           *attempt.sessionDurationMilliseconds <= 999);
  report.add("voice_transcript_wait_ms", attempt.transcriptWaitMilliseconds);
  report.fixed("voice_external_tool_voice_key_observable=false");
  report.add("voice_external_tool_voice_key_user_confirmed",
             attempt.externalToolVoiceKeyUserConfirmed);
  report.add("voice_external_tool_expected_voice_key", attempt.externalToolExpectedVoiceKey);
  report.fixed("voice_external_tool_global_voice_observable=false");
  report.add("voice_external_tool_global_voice_applicable",
             attempt.externalToolGlobalVoiceApplicable);
  report.add("voice_external_tool_global_voice_user_confirmed",
             attempt.externalToolGlobalVoiceUserConfirmed);
  report.fixed("voice_external_tool_microphone_observable=false");
  report.add("voice_external_tool_microphone_user_confirmed",
             attempt.externalToolMicrophoneUserConfirmed);
  report.add("voice_external_tool_expected_microphone", delivery.outputAtStart.selectedDeviceKind);
  report.fixed(
      "voice_external_tool_next_checks=trigger_matches_binding,global_voice_enabled_if_required,"
      "microphone_matches_selected_device,voice_input_enabled,session_duration_sufficient");
  report.add("voice_audio_generation", delivery.generation);
  report.add("voice_audio_source", delivery.source);
  report.add("voice_audio_route", delivery.route);
  report.add("voice_audio_delivery_result", VoiceAudioDeliveryPolicy::result(delivery));
  report.add("voice_audio_received_batches", delivery.receivedBatches);
  report.add("voice_audio_received_samples", delivery.receivedSamples);
  report.add("voice_audio_enqueue_failures", delivery.enqueueFailures);
  report.add("voice_audio_selected_device", delivery.outputAtStart.selectedDeviceKind);
  report.add("voice_audio_actual_device_at_start", delivery.outputAtStart.actualDeviceKind);
  report.add("voice_audio_bound_at_start", delivery.outputAtStart.boundToSelectedDevice);
  report.add("voice_audio_engine_running_at_start", delivery.outputAtStart.engineRunning);
  report.add("voice_audio_player_playing_at_start", delivery.outputAtStart.playerPlaying);
  report.add("voice_audio_actual_device_at_observation",
             delivery.outputAtObservation.actualDeviceKind);
  report.add("voice_audio_bound_at_observation",
             delivery.outputAtObservation.boundToSelectedDevice);
  report.add("voice_audio_scheduled_buffers", now.scheduledBuffers - before.scheduledBuffers);
  report.add("voice_audio_scheduled_samples", now.scheduledSamples - before.scheduledSamples);
  report.add("voice_audio_played_buffers", now.playedBuffers - before.playedBuffers);
  report.add("voice_audio_played_samples", now.playedSamples - before.playedSamples);
  report.add("voice_audio_interrupted_buffers", now.interruptedBuffers - before.interruptedBuffers);
  report.add("voice_audio_interrupted_samples", now.interruptedSamples - before.interruptedSamples);
  report.add("voice_audio_pending_buffers", delivery.outputAtObservation.pendingBuffers);
  report.add("voice_audio_pending_samples", delivery.outputAtObservation.pendingSamples);
  report.add("voice_terminal_result", attempt.result);
  report.add("voice_observed_failure", observedFailure(attempt.result));
  report.add("voice_probable_cause", attempt.probableCause());
  report.add("voice_probable_cause_confirmed", attempt.probableCauseConfirmed());
  report.add("voice_diagnostic_boundary", diagnosticBoundary(attempt.result));
  report.add("tested_button_count", facts.testedRemoteButtonCount);
  report.add("bluetooth_status", bluetoothStatus);
  report.add("button_status", buttonStatus);
  report.add("audio_status", audioStatus);
  report.fixed("recent_events:");
  const std::size_t first =
      events.size() > kReportedEventCount ? events.size() - kReportedEventCount : 0;
  for (std::size_t index = first; index < events.size(); ++index) {
    report.fixed(eventLine(events[index]));
  }
  return report.take();
}

std::string FirstUseDiagnosticSnapshot::buildIdentityFields(
    const lumaro::platform::PropertyListDictionary& info) {
  const lumaro::platform::BundleInformation bundle(info);
  const std::string revision = acceptedOrUnknown(bundle.sourceCommit(), isSourceRevision);
  const std::string platformVersion =
      acceptedOrUnknown(bundle.privatePlatformVersion(), isPlatformVersion);
  const std::string channel = acceptedOrUnknown(bundle.buildChannel(), [](std::string_view text) {
    return std::find(kBuildChannels.begin(), kBuildChannels.end(), text) != kBuildChannels.end();
  });
  const auto dirty = bundle.sourceDirty();
  const std::string dirtyText = dirty ? (*dirty ? "true" : "false") : std::string(kUnknownIdentity);
  return "source_revision=" + revision + " build_channel=" + channel +
         " source_dirty=" + dirtyText + " private_platform_version=" + platformVersion;
}

}  // namespace kestrune
