#pragma once

// What recovery needs of the onboarding controller's other roles: the repairs a failure reason
// names (the permission requests, the connection, the audio output, a fresh voice attempt), the
// facts and the failure reason the gate derives, and the voice test's audio delivery for the
// report. The controller's assembly hands the role an adapter over its other roles. Main queue
// only.

#include <optional>
#include <string_view>

#include "Kestrune/onboarding/FirstUseDiagnosticContext.h"
#include "Kestrune/onboarding/OnboardingPolicies.h"
#include "Kestrune/onboarding/VoiceAudioDelivery.h"

namespace kestrune {

class OnboardingRecoveryPort {
 public:
  virtual ~OnboardingRecoveryPort() = default;

  virtual void requestBluetoothPermission() = 0;
  virtual void requestInputMonitoringPermission() = 0;
  virtual void requestAccessibilityPermission() = 0;
  virtual void prepareSelectedControlConnection() = 0;
  virtual void restartSelectedControlConnection() = 0;
  // Plays into the stored output device again; `reason` names the request in the log.
  virtual void repairAudioOutput(std::string_view reason) = 0;
  virtual void resetVoiceTestForRetry() = 0;
  virtual OnboardingCapabilities capabilities() const = 0;
  virtual FirstUseDiagnosticContext diagnosticContext() const = 0;
  virtual std::optional<FirstUseFailureReason> failureReason() const = 0;
  // The voice test's last attempt, and the coordinator's audio delivery read afresh.
  virtual const FirstUseVoiceAttemptDiagnostic& voiceAttempt() const = 0;
  virtual VoiceAudioDeliveryDiagnostic currentAudioDelivery() const = 0;
};

}  // namespace kestrune
