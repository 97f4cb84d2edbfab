// The user's three confirmations of the voice tool's own settings (its voice key, its global
// voice switch, its microphone): each change is logged, and a change of the tool or of the
// output device makes them void.

#include "Kestrune/onboarding_controller/tool_confirmations/OnboardingToolConfirmations.h"

#include <string>

#include "Foundation/EnumTable.h"
#include "Foundation/Log.h"
#include "Kestrune/onboarding_controller/OnboardingVoiceTestTerms.h"
#include "Kestrune/onboarding_controller/tool_confirmations/OnboardingToolConfirmationsPort.h"
#include "Kestrune/settings/OnboardingSettingsStore.h"
#include "Kestrune/settings/VoiceAudioSettingsStore.h"

namespace kestrune {

namespace {

// The log areas of the user's three confirmations of the voice tool's own settings.
constexpr std::string_view kVoiceKeyConfirmationArea = "ONBOARDING EXTERNAL_VOICE_KEY_CONFIRMATION";
constexpr std::string_view kGlobalVoiceConfirmationArea =
    "ONBOARDING EXTERNAL_GLOBAL_VOICE_CONFIRMATION";
constexpr std::string_view kMicrophoneConfirmationArea =
    "ONBOARDING EXTERNAL_MICROPHONE_CONFIRMATION";

}  // namespace

OnboardingToolConfirmations::OnboardingToolConfirmations(Services services, Writes writes,
                                                         OnboardingToolConfirmationsPort& port)
    : onboarding_(services.onboarding),
      voiceAudio_(services.voiceAudio),
      port_(port),
      state_(writes.state) {}

void OnboardingToolConfirmations::arrange(const OnboardingToolConfirmationState& arranged) {
  state_.update([&](OnboardingToolConfirmationState& state) { state = arranged; });
}

void OnboardingToolConfirmations::setExternalToolVoiceKeyConfirmed(bool confirmed) {
  if (state_->externalToolVoiceKeyConfirmed == confirmed) {
    return;
  }
  state_.update([&](OnboardingToolConfirmationState& state) {
    state.externalToolVoiceKeyConfirmed = confirmed;
  });
  lumaro::writeLog(std::string(kVoiceKeyConfirmationArea) +
                   " source=user confirmed=" + std::string(voice_test::flagText(confirmed)) +
                   " tool=" + std::string(lumaro::toRaw(onboarding_.onboardingVoiceTool.get())) +
                   " expected=" + port_.externalToolExpectedVoiceKey());
}

void OnboardingToolConfirmations::setExternalToolGlobalVoiceConfirmed(bool confirmed) {
  if (state_->externalToolGlobalVoiceConfirmed == confirmed) {
    return;
  }
  state_.update([&](OnboardingToolConfirmationState& state) {
    state.externalToolGlobalVoiceConfirmed = confirmed;
  });
  const OnboardingVoiceTool tool = onboarding_.onboardingVoiceTool.get();
  lumaro::writeLog(std::string(kGlobalVoiceConfirmationArea) +
                   " source=user confirmed=" + std::string(voice_test::flagText(confirmed)) +
                   " tool=" + std::string(lumaro::toRaw(tool)) + " applicable=" +
                   std::string(voice_test::flagText(tool == OnboardingVoiceTool::doubao)));
}

void OnboardingToolConfirmations::setExternalToolMicrophoneConfirmed(bool confirmed) {
  if (state_->externalToolMicrophoneConfirmed == confirmed) {
    return;
  }
  state_.update([&](OnboardingToolConfirmationState& state) {
    state.externalToolMicrophoneConfirmed = confirmed;
  });
  const std::string& selectedUID = voiceAudio_.selectedAudioDeviceUID.get();
  VirtualAudioDeviceDiagnosticKind expected = VirtualAudioDeviceDiagnosticKind::unavailable;
  for (const AudioDeviceInfo& device : port_.supportedAudioDevices()) {
    if (device.uid == selectedUID) {
      expected = classify(device);
      break;
    }
  }
  lumaro::writeLog(std::string(kMicrophoneConfirmationArea) +
                   " source=user confirmed=" + std::string(voice_test::flagText(confirmed)) +
                   " tool=" + std::string(lumaro::toRaw(onboarding_.onboardingVoiceTool.get())) +
                   " expected_device=" + std::string(lumaro::toRaw(expected)));
}

void OnboardingToolConfirmations::resetExternalToolVoiceKeyConfirmation(std::string_view reason) {
  if (!state_->externalToolVoiceKeyConfirmed) {
    return;
  }
  lumaro::writeLog(std::string(kVoiceKeyConfirmationArea) + " reset reason=" + std::string(reason));
  setExternalToolVoiceKeyConfirmed(false);
}

void OnboardingToolConfirmations::resetExternalToolGlobalVoiceConfirmation(
    std::string_view reason) {
  if (!state_->externalToolGlobalVoiceConfirmed) {
    return;
  }
  lumaro::writeLog(std::string(kGlobalVoiceConfirmationArea) +
                   " reset reason=" + std::string(reason));
  setExternalToolGlobalVoiceConfirmed(false);
}

void OnboardingToolConfirmations::resetExternalToolMicrophoneConfirmation(std::string_view reason) {
  if (!state_->externalToolMicrophoneConfirmed) {
    return;
  }
  lumaro::writeLog(std::string(kMicrophoneConfirmationArea) +
                   " reset reason=" + std::string(reason));
  setExternalToolMicrophoneConfirmed(false);
}

void OnboardingToolConfirmations::onboardingVoiceToolChanged() {
  resetExternalToolVoiceKeyConfirmation("voice_tool_changed");
  resetExternalToolGlobalVoiceConfirmation("voice_tool_changed");
  resetExternalToolMicrophoneConfirmation("voice_tool_changed");
  port_.refreshSelectedVoiceToolRuntimeState();
}

void OnboardingToolConfirmations::selectedAudioDeviceChanged() {
  resetExternalToolMicrophoneConfirmation("audio_device_changed");
}

}  // namespace kestrune
