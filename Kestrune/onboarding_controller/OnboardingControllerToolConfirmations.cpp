// The user's three confirmations of the voice tool's own settings (its voice key, its global
// voice switch, its microphone): each change is logged, and a change of the tool or of the
// output device makes them void.

#include <string>

#include "Foundation/EnumTable.h"
#include "Foundation/Log.h"
#include "Kestrune/onboarding_controller/OnboardingController.h"
#include "Kestrune/onboarding_controller/OnboardingVoiceTestTerms.h"
#include "Kestrune/settings/AppSettings.h"

namespace kestrune {

namespace {

// The log areas of the user's three confirmations of the voice tool's own settings.
constexpr std::string_view kVoiceKeyConfirmationArea = "ONBOARDING EXTERNAL_VOICE_KEY_CONFIRMATION";
constexpr std::string_view kGlobalVoiceConfirmationArea =
    "ONBOARDING EXTERNAL_GLOBAL_VOICE_CONFIRMATION";
constexpr std::string_view kMicrophoneConfirmationArea =
    "ONBOARDING EXTERNAL_MICROPHONE_CONFIRMATION";

}  // namespace

void OnboardingController::setExternalToolVoiceKeyConfirmed(bool confirmed) {
  if (state_.externalToolVoiceKeyConfirmed == confirmed) {
    return;
  }
  update(
      [&](OnboardingControllerState& state) { state.externalToolVoiceKeyConfirmed = confirmed; });
  lumaro::writeLog(std::string(kVoiceKeyConfirmationArea) + " source=user confirmed=" +
                   std::string(voice_test::flagText(confirmed)) + " tool=" +
                   std::string(lumaro::toRaw(dependencies_.settings.onboardingVoiceTool.get())) +
                   " expected=" + externalToolExpectedVoiceKeyDiagnosticValue());
}

void OnboardingController::setExternalToolGlobalVoiceConfirmed(bool confirmed) {
  if (state_.externalToolGlobalVoiceConfirmed == confirmed) {
    return;
  }
  update([&](OnboardingControllerState& state) {
    state.externalToolGlobalVoiceConfirmed = confirmed;
  });
  const OnboardingVoiceTool tool = dependencies_.settings.onboardingVoiceTool.get();
  lumaro::writeLog(std::string(kGlobalVoiceConfirmationArea) +
                   " source=user confirmed=" + std::string(voice_test::flagText(confirmed)) +
                   " tool=" + std::string(lumaro::toRaw(tool)) + " applicable=" +
                   std::string(voice_test::flagText(tool == OnboardingVoiceTool::doubao)));
}

void OnboardingController::setExternalToolMicrophoneConfirmed(bool confirmed) {
  if (state_.externalToolMicrophoneConfirmed == confirmed) {
    return;
  }
  update(
      [&](OnboardingControllerState& state) { state.externalToolMicrophoneConfirmed = confirmed; });
  const std::string& selectedUID = dependencies_.settings.selectedAudioDeviceUID.get();
  VirtualAudioDeviceDiagnosticKind expected = VirtualAudioDeviceDiagnosticKind::unavailable;
  for (const AudioDeviceInfo& device : supportedAudioDevices()) {
    if (device.uid == selectedUID) {
      expected = classify(device);
      break;
    }
  }
  lumaro::writeLog(std::string(kMicrophoneConfirmationArea) + " source=user confirmed=" +
                   std::string(voice_test::flagText(confirmed)) + " tool=" +
                   std::string(lumaro::toRaw(dependencies_.settings.onboardingVoiceTool.get())) +
                   " expected_device=" + std::string(lumaro::toRaw(expected)));
}

void OnboardingController::resetExternalToolVoiceKeyConfirmation(std::string_view reason) {
  if (!state_.externalToolVoiceKeyConfirmed) {
    return;
  }
  lumaro::writeLog(std::string(kVoiceKeyConfirmationArea) + " reset reason=" + std::string(reason));
  setExternalToolVoiceKeyConfirmed(false);
}

void OnboardingController::resetExternalToolGlobalVoiceConfirmation(std::string_view reason) {
  if (!state_.externalToolGlobalVoiceConfirmed) {
    return;
  }
  lumaro::writeLog(std::string(kGlobalVoiceConfirmationArea) +
                   " reset reason=" + std::string(reason));
  setExternalToolGlobalVoiceConfirmed(false);
}

void OnboardingController::resetExternalToolMicrophoneConfirmation(std::string_view reason) {
  if (!state_.externalToolMicrophoneConfirmed) {
    return;
  }
  lumaro::writeLog(std::string(kMicrophoneConfirmationArea) +
                   " reset reason=" + std::string(reason));
  setExternalToolMicrophoneConfirmed(false);
}

void OnboardingController::onboardingVoiceToolChanged() {
  resetExternalToolVoiceKeyConfirmation("voice_tool_changed");
  resetExternalToolGlobalVoiceConfirmation("voice_tool_changed");
  resetExternalToolMicrophoneConfirmation("voice_tool_changed");
  refreshSelectedVoiceToolRuntimeState();
}

void OnboardingController::selectedAudioDeviceChanged() {
  resetExternalToolMicrophoneConfirmation("audio_device_changed");
}

}  // namespace kestrune
