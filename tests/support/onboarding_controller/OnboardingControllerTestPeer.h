#pragma once

// The one way tests arrange the onboarding controller's state that no operation of the
// controller reaches yet (what the window's pages and event handlers will write): each role's
// slice is replaced through the role's test port, as the role's own operations would.

#include <gtest/gtest.h>

#include <functional>

#include "Kestrune/onboarding_controller/OnboardingController.h"
#include "Kestrune/onboarding_controller/OnboardingControllerAssembly.h"
#include "Kestrune/onboarding_controller/OnboardingSliceTestPort.h"
#include "Kestrune/onboarding_controller/button_check_help/OnboardingButtonCheckHelp.h"
#include "Kestrune/onboarding_controller/control_sources/OnboardingControlSources.h"
#include "Kestrune/onboarding_controller/failure_record/OnboardingFailureRecord.h"
#include "Kestrune/onboarding_controller/permissions/OnboardingPermissions.h"
#include "Kestrune/onboarding_controller/remote_inputs/OnboardingRemoteInputs.h"
#include "Kestrune/onboarding_controller/tool_confirmations/OnboardingToolConfirmations.h"
#include "Kestrune/onboarding_controller/voice_test/OnboardingVoiceTest.h"
#include "Kestrune/onboarding_controller/voice_tool/OnboardingVoiceToolBinding.h"
#include "Kestrune/onboarding_controller/voice_tool_page/OnboardingVoiceToolPage.h"

namespace kestrune {

class OnboardingControllerTestPeer {
 public:
  explicit OnboardingControllerTestPeer(OnboardingController& controller)
      : controller_(controller) {}

  // Changes the state as the roles' operations would, each role announcing a change of its
  // slice; a slice no role here arranges fails the test.
  void arrange(const std::function<void(OnboardingControllerState&)>& change) {
    OnboardingControllerState arranged = controller_.state();
    change(arranged);
    const OnboardingControllerRoles roles = controller_.assembly_->roles();
    arrangeSlice<OnboardingPermissionState>(roles.permissions, arranged);
    arrangeSlice<OnboardingRemoteInputState>(roles.remoteInputs, arranged);
    arrangeSlice<OnboardingSecureInputState>(roles.buttonCheckHelp, arranged);
    arrangeSlice<OnboardingControlChoiceState>(roles.controlSources, arranged);
    arrangeSlice<OnboardingVoiceToolState>(roles.voiceTool, arranged);
    arrangeSlice<OnboardingGuideState>(roles.voiceToolPage, arranged);
    arrangeSlice<OnboardingVoiceTestState>(roles.voiceTest, arranged);
    arrangeSlice<OnboardingToolConfirmationState>(roles.toolConfirmations, arranged);
    arrangeSlice<OnboardingFailureRecordState>(roles.failureRecord, arranged);
    EXPECT_TRUE(controller_.state() == arranged) << "a slice of the state was not arranged";
  }

 private:
  template <class Slice>
  static void arrangeSlice(OnboardingSliceTestPort<Slice>& role,
                           const OnboardingControllerState& arranged) {
    role.arrange(arranged);
  }

  OnboardingController& controller_;
};

}  // namespace kestrune
