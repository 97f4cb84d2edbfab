#pragma once

// Recovery from a failure the first-use diagnostics name in the onboarding window, and the
// diagnostic report the user copies: each reason's repair through the coordinator, the settings
// or the other roles, the step the complete page falls back to, and the report put on the
// pasteboard and into the log. Keeps nothing of its own. Owned by the controller's assembly;
// main queue only.

#include <string_view>

#include "Kestrune/onboarding/FirstUseDiagnosticContext.h"

namespace lumaro {
class MainQueue;
}  // namespace lumaro
namespace lumaro::platform {
class Pasteboard;
}  // namespace lumaro::platform

namespace kestrune {

class DiagnosticSummarySink;
class OnboardingCoordinator;
class OnboardingRecoveryPort;
class OnboardingSettingsStore;
class VoiceAudioSettingsStore;
struct FirstUseDiagnosticSnapshot;
struct FirstUseSystemFacts;
struct OnboardingInteractionProbe;

class OnboardingRecovery final {
 public:
  // Each reference outlives the role; `probe` may be null.
  struct Services {
    // Its clock gives the dates of events and of the report.
    lumaro::MainQueue& mainQueue;
    // The flow's step and choices, the voice bindings and the first-use events.
    OnboardingSettingsStore& onboarding;
    // The chosen output device, and the voice key with its Fn-tap mode for the report.
    const VoiceAudioSettingsStore& voiceAudio;
    OnboardingCoordinator& coordinator;
    // Takes the report the user copies.
    lumaro::platform::Pasteboard& pasteboard;
    // Logs the copied report line by line.
    DiagnosticSummarySink& summaries;
    // The process and the build, as the shell read them once, for the report.
    const FirstUseSystemFacts& systemFacts;
    const OnboardingInteractionProbe* probe;
  };

  OnboardingRecovery(Services services, OnboardingRecoveryPort& port);
  OnboardingRecovery(const OnboardingRecovery&) = delete;
  OnboardingRecovery& operator=(const OnboardingRecovery&) = delete;

  // A recovery button's press: records a retry of the current step for `reason`, then repairs
  // what the reason names. With a probe the Input Monitoring and Accessibility requests do
  // nothing; the retry is recorded all the same.
  void performRecovery(FirstUseFailureReason reason);
  // The first-use report as it stands now, its interface language `localeIdentifier`.
  FirstUseDiagnosticSnapshot diagnosticSnapshot(std::string_view localeIdentifier) const;
  // Puts the redacted report on the pasteboard, logs that it was copied and logs the report
  // itself. Nothing at all with a probe.
  void copyDiagnosticSummary(std::string_view localeIdentifier);

 private:
  // The repair that `reason` names.
  void repair(FirstUseFailureReason reason);
  // Moves the complete step back to the first step whose readiness regressed.
  void rederiveRegressedStep();

  lumaro::MainQueue& mainQueue_;
  OnboardingSettingsStore& onboarding_;
  const VoiceAudioSettingsStore& voiceAudio_;
  OnboardingCoordinator& coordinator_;
  lumaro::platform::Pasteboard& pasteboard_;
  DiagnosticSummarySink& summaries_;
  const FirstUseSystemFacts& systemFacts_;
  const OnboardingInteractionProbe* probe_;
  OnboardingRecoveryPort& port_;
};

}  // namespace kestrune
