#include "Kestrune/onboarding_controller/views/OnboardingVoiceTestPresenter.h"

#include "Kestrune/localization/TextLookup.h"
#include "Kestrune/onboarding/VoiceToolAdapterProfile.h"
#include "Kestrune/onboarding_controller/views/OnboardingRecoveryPresenter.h"
#include "Platform/text/TextServices.h"

namespace kestrune {

using lumaro::viewkit::ColorSpec;
using lumaro::viewkit::SystemColor;

namespace {

// The sentences of the instruction row, the program's own in both languages.
constexpr std::string_view kToggleChinese = "按一下语音键开始说话，再按一下结束。";
constexpr std::string_view kToggleOther =
    "Press the voice button once to start, then once more to finish.";
constexpr std::string_view kHoldChinese = "按住语音键说话，说完松开。";
constexpr std::string_view kHoldOther = "Hold the voice button while speaking, then release it.";

std::string toolTitle(OnboardingVoiceTool tool, const TextLookup& texts) {
  return texts.text(titleKey(tool));
}

// The chosen device's name, or the request to choose one.
std::string deviceText(const std::optional<std::string>& deviceName, const TextLookup& texts) {
  return deviceName ? *deviceName : texts.text("onboarding.audio.select_required");
}

bool isDoubao(OnboardingVoiceTool tool) {
  return VoiceToolAdapterProfile::profile(tool).tool == OnboardingVoiceTool::doubao;
}

}  // namespace

std::string voiceGestureInstruction(std::optional<VoiceGestureMode> planGesture,
                                    std::string_view localeIdentifier, const TextLookup& texts) {
  if (!planGesture) {
    return texts.text(kVoiceTestWaitingVoiceKey);
  }
  const bool chinese = lumaro::platform::text::lowercased(localeIdentifier).starts_with("zh");
  switch (*planGesture) {
    case VoiceGestureMode::toggle:
      return std::string(chinese ? kToggleChinese : kToggleOther);
    case VoiceGestureMode::hold:
      return std::string(chinese ? kHoldChinese : kHoldOther);
  }
  return std::string(chinese ? kHoldChinese : kHoldOther);
}

bool isRetryableVoiceFailure(std::optional<FirstUseFailureReason> reason) {
  return reason == FirstUseFailureReason::voiceComponentMissing ||
         reason == FirstUseFailureReason::voiceAuthorizationRequired ||
         reason == FirstUseFailureReason::voiceNoSamples ||
         reason == FirstUseFailureReason::voiceAudioDeliveryFailed;
}

OnboardingVoiceTestStatus voiceTestStatus(const OnboardingVoiceTestFacts& facts) {
  OnboardingVoiceTestStatus status;
  if (isRetryableVoiceFailure(facts.failureReason)) {
    status.symbol = "exclamationmark.triangle.fill";
    status.symbolColor = ColorSpec::system(SystemColor::orange);
    status.retryableFailure = facts.failureReason;
  } else if (facts.voiceSamplesReceived) {
    status.symbol = "waveform.circle.fill";
    status.symbolColor = ColorSpec::system(SystemColor::accent);
  } else {
    status.symbol = "waveform";
    status.symbolColor = ColorSpec::system(SystemColor::secondary);
  }

  if (status.retryableFailure) {
    status.textKey = recoveryTitleKey(*status.retryableFailure);
  } else if (!facts.selectedVoiceToolRuntimeReady) {
    status.textKey = "onboarding.voice_test.tool_not_running";
  } else if (facts.manualTranscriptInputObserved) {
    status.textKey = "onboarding.voice_test.manual_input";
  } else if (facts.transcriptionAppeared && facts.voiceSessionEnded) {
    status.textKey = "onboarding.voice_test.success";
  } else if (facts.voiceSamplesReceived) {
    status.textKey = "onboarding.voice_test.waiting_text";
  } else if (facts.voiceSessionStarted) {
    status.textKey = "onboarding.voice_test.receiving";
  } else {
    status.textKey = std::string(kVoiceTestWaitingVoiceKey);
  }
  return status;
}

OnboardingText lumaroAudioOutputConfigurationText(const std::optional<std::string>& deviceName,
                                                  bool audioReady) {
  if (!deviceName) {
    return LocalizedMessage{"onboarding.audio.select_required", {}};
  }
  if (audioReady) {
    return *deviceName;
  }
  return LocalizedMessage{"onboarding.voice_test.configuration.audio_output_not_ready",
                          {*deviceName}};
}

LocalizedMessage toolConfigurationTitle(OnboardingVoiceTool tool, const TextLookup& texts) {
  return {"onboarding.voice_test.configuration.title", {toolTitle(tool, texts)}};
}

std::optional<LocalizedMessage> selectedVoiceToolRuntimeStatusText(
    OnboardingVoiceTool tool, std::optional<OnboardingVoiceToolRuntimeState> state,
    const TextLookup& texts) {
  switch (state.value_or(OnboardingVoiceToolRuntimeState::unknown)) {
    case OnboardingVoiceToolRuntimeState::running:
    case OnboardingVoiceToolRuntimeState::notApplicable:
      return std::nullopt;
    case OnboardingVoiceToolRuntimeState::notRunning:
      return LocalizedMessage{"onboarding.voice_tool.runtime.not_running",
                              {toolTitle(tool, texts)}};
    case OnboardingVoiceToolRuntimeState::unknown:
      break;
  }
  const VoiceToolIntegrationKind kind = VoiceToolAdapterProfile::profile(tool).integrationKind;
  if (kind != VoiceToolIntegrationKind::applicationBundle &&
      kind != VoiceToolIntegrationKind::publicURLScheme) {
    return std::nullopt;
  }
  return LocalizedMessage{"onboarding.voice_tool.runtime.unknown", {toolTitle(tool, texts)}};
}

LocalizedMessage voiceGestureConfirmationText(OnboardingVoiceTool tool, VoiceGestureMode gesture,
                                              const TextLookup& texts) {
  return {gesture == VoiceGestureMode::toggle
              ? "onboarding.voice_test.configuration.gesture_checkbox.toggle"
              : "onboarding.voice_test.configuration.gesture_checkbox.hold",
          {toolTitle(tool, texts)}};
}

bool showsGlobalVoiceConfirmation(OnboardingVoiceTool tool) {
  return isDoubao(tool);
}

LocalizedMessage globalVoiceConfirmationText(OnboardingVoiceTool tool, const TextLookup& texts) {
  return {"onboarding.voice_test.configuration.global_voice_checkbox", {toolTitle(tool, texts)}};
}

LocalizedMessage microphoneConfirmationText(OnboardingVoiceTool tool,
                                            const std::optional<std::string>& deviceName,
                                            const TextLookup& texts) {
  return {"onboarding.voice_test.microphone_confirmation.checkbox",
          {toolTitle(tool, texts), deviceText(deviceName, texts)}};
}

bool showsGestureBridgedHint(bool hasPlan, bool planFnTapModeEnabled) {
  return hasPlan && planFnTapModeEnabled;
}

LocalizedMessage noCommitHintText(OnboardingVoiceTool tool,
                                  const std::optional<std::string>& deviceName,
                                  const TextLookup& texts) {
  return {isDoubao(tool) ? "onboarding.voice_test.configuration.no_commit"
                         : "onboarding.voice_test.configuration.no_commit.no_global",
          {toolTitle(tool, texts), deviceText(deviceName, texts)}};
}

}  // namespace kestrune
