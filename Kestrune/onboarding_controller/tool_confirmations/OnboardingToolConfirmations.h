#pragma once

// The user's three confirmations of the voice tool's own settings in the onboarding window (its
// voice key, its global voice switch, its microphone): each change is logged, and a change of
// the tool or of the output device makes them void. Owned by the controller's assembly; main
// queue only.

#include <string_view>

#include "Kestrune/onboarding_controller/OnboardingSliceTestPort.h"
#include "Kestrune/onboarding_controller/OnboardingStateSlice.h"
#include "Kestrune/onboarding_controller/tool_confirmations/OnboardingToolConfirmationState.h"

namespace kestrune {

class OnboardingSettingsStore;
class OnboardingToolConfirmationsPort;
class VoiceAudioSettingsStore;

class OnboardingToolConfirmations final
    : public OnboardingSliceTestPort<OnboardingToolConfirmationState> {
 public:
  // The settings outlive the role.
  struct Services {
    // The chosen voice tool.
    const OnboardingSettingsStore& onboarding;
    // The chosen output device.
    const VoiceAudioSettingsStore& voiceAudio;
  };
  struct Writes {
    OnboardingStateSlice<OnboardingToolConfirmationState> state;
  };

  OnboardingToolConfirmations(Services services, Writes writes,
                              OnboardingToolConfirmationsPort& port);
  OnboardingToolConfirmations(const OnboardingToolConfirmations&) = delete;
  OnboardingToolConfirmations& operator=(const OnboardingToolConfirmations&) = delete;

  // The user's three confirmations; each change is logged.
  void setExternalToolVoiceKeyConfirmed(bool confirmed);
  void setExternalToolGlobalVoiceConfirmed(bool confirmed);
  void setExternalToolMicrophoneConfirmed(bool confirmed);
  // The chosen voice tool changed: every confirmation is void.
  void onboardingVoiceToolChanged();
  // The chosen output device changed: the microphone confirmation is void.
  void selectedAudioDeviceChanged();
  // Each clears its confirmation when it is given, with a log line naming `reason`.
  void resetExternalToolVoiceKeyConfirmation(std::string_view reason);
  void resetExternalToolGlobalVoiceConfirmation(std::string_view reason);
  void resetExternalToolMicrophoneConfirmation(std::string_view reason);

 private:
  void arrange(const OnboardingToolConfirmationState& arranged) override;

  const OnboardingSettingsStore& onboarding_;
  const VoiceAudioSettingsStore& voiceAudio_;
  OnboardingToolConfirmationsPort& port_;
  OnboardingStateSlice<OnboardingToolConfirmationState> state_;
};

}  // namespace kestrune
