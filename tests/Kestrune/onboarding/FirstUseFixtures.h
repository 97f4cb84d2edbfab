#pragma once

// Fixtures shared by the first-use diagnostics' tests.

#include "Kestrune/onboarding/OnboardingPolicies.h"

namespace kestrune::test {

// Every permission granted, the remote connected and tried on three buttons, the output chosen,
// present and ready, and a voice session that ended with a transcript.
inline OnboardingCapabilities everyFactObserved() {
  return {.systemFunctionKeyAvailable = true,
          .bluetoothGranted = true,
          .inputMonitoringGranted = true,
          .accessibilityGranted = true,
          .remoteConnected = true,
          .remoteButtonObserved = true,
          .audioReady = true,
          .audioOutputSelected = true,
          .voiceSessionStarted = true,
          .voiceSamplesReceived = true,
          .voiceSessionEnded = true,
          .transcriptionAppeared = true,
          .manualTranscriptInputObserved = false,
          .testedRemoteButtonCount = 3};
}

}  // namespace kestrune::test
