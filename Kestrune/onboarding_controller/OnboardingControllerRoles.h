#pragma once

// The onboarding controller's role objects, as its assembly (OnboardingControllerAssembly::
// roles()) hands them out: each offers its operations and queries, never its state. The
// controller's facade forwards to them; tests reach a role, and its test port, here.

namespace kestrune {

class OnboardingAudioStep;
class OnboardingButtonCheckHelp;
class OnboardingControlSources;
class OnboardingEvents;
class OnboardingFailureRecord;
class OnboardingNavigation;
class OnboardingPermissions;
class OnboardingRecovery;
class OnboardingRemoteInputs;
class OnboardingToolConfirmations;
class OnboardingVoiceTest;
class OnboardingVoiceToolBinding;
class OnboardingVoiceToolPage;

struct OnboardingControllerRoles {
  OnboardingPermissions& permissions;
  OnboardingVoiceToolBinding& voiceTool;
  OnboardingVoiceToolPage& voiceToolPage;
  OnboardingControlSources& controlSources;
  OnboardingRemoteInputs& remoteInputs;
  OnboardingButtonCheckHelp& buttonCheckHelp;
  OnboardingVoiceTest& voiceTest;
  OnboardingToolConfirmations& toolConfirmations;
  OnboardingFailureRecord& failureRecord;
  OnboardingAudioStep& audioStep;
  OnboardingNavigation& navigation;
  OnboardingRecovery& recovery;
  OnboardingEvents& events;
};

}  // namespace kestrune
