#pragma once

// What the onboarding window keeps for itself while it is shown, as its pages read it: one slice
// per role of the onboarding controller, each written by that role alone (the permissions it last
// read, what it has seen of the remote and of the voice test, the voice tools' installed and
// running states, the input-method guide's progress, the transcript editor's focus...). It starts
// from the slices' defaults and what the roles take when the controller is made, whenever the
// window is made again; the step and the choices live in the settings store instead. The
// controller's assembly holds the one instance; everyone else reads it through
// OnboardingController::state(), which is const. Main queue only.

#include "Kestrune/onboarding_controller/button_check_help/OnboardingSecureInputState.h"
#include "Kestrune/onboarding_controller/control_sources/OnboardingControlChoiceState.h"
#include "Kestrune/onboarding_controller/failure_record/OnboardingFailureRecordState.h"
#include "Kestrune/onboarding_controller/permissions/OnboardingPermissionState.h"
#include "Kestrune/onboarding_controller/remote_inputs/OnboardingRemoteInputState.h"
#include "Kestrune/onboarding_controller/tool_confirmations/OnboardingToolConfirmationState.h"
#include "Kestrune/onboarding_controller/voice_test/OnboardingVoiceTestState.h"
#include "Kestrune/onboarding_controller/voice_tool/OnboardingVoiceToolState.h"
#include "Kestrune/onboarding_controller/voice_tool_page/OnboardingGuideState.h"

namespace kestrune {

struct OnboardingControllerState : OnboardingPermissionState,
                                   OnboardingRemoteInputState,
                                   OnboardingSecureInputState,
                                   OnboardingControlChoiceState,
                                   OnboardingVoiceToolState,
                                   OnboardingGuideState,
                                   OnboardingVoiceTestState,
                                   OnboardingToolConfirmationState,
                                   OnboardingFailureRecordState {
  friend bool operator==(const OnboardingControllerState&,
                         const OnboardingControllerState&) = default;
};

}  // namespace kestrune
