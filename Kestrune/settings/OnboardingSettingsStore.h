#pragma once

// The onboarding part of the settings store: the progress and choices, the voice-tool bindings,
// the voice-tool trial and the first-use events. It owns their keys ("onboarding.*") and is
// their one writer; the voice configuration a trial applies and puts back belongs to the voice
// settings, which it reaches through VoiceConfiguration. The settings store owns it, installs
// the choices it loaded and then lets it observe its properties. Main queue only.

#include <cstdint>
#include <optional>
#include <vector>

#include "Foundation/Signal.h"
#include "Foundation/Time.h"
#include "Kestrune/chromecast/ChromecastVoiceMode.h"
#include "Kestrune/onboarding/FirstUseEvent.h"
#include "Kestrune/onboarding/OnboardingVocabulary.h"
#include "Kestrune/onboarding/OnboardingVoicePairingPlan.h"
#include "Kestrune/onboarding/VoiceToolUserBinding.h"
#include "Kestrune/settings/OnboardingVoiceConfigurationSnapshot.h"
#include "Kestrune/voice_session/VoiceKeyMode.h"

namespace lumaro::platform {
class UserDefaults;
}  // namespace lumaro::platform

namespace kestrune {

class OnboardingSettingsStore final {
 public:
  // The voice settings a trial changes; they outlive the store.
  struct VoiceConfiguration {
    lumaro::Published<VoiceKeyMode>& voiceKeyMode;
    lumaro::Published<bool>& voiceFnTapModeEnabled;
    lumaro::Published<ChromecastVoiceMode>& chromecastVoiceMode;
    const lumaro::Published<bool>& siriRemoteEnabled;
  };
  struct Services {
    lumaro::platform::UserDefaults& defaults;
    // The time of the completion event.
    const lumaro::Clock& clock;
    VoiceConfiguration voice;
  };

  explicit OnboardingSettingsStore(Services services);
  OnboardingSettingsStore(const OnboardingSettingsStore&) = delete;
  OnboardingSettingsStore& operator=(const OnboardingSettingsStore&) = delete;

  // Every choice writes its key (raw values; absent removes the key), except the staged
  // binding, which only the voice-tool trial writes.
  lumaro::Published<std::int64_t> onboardingCompletedVersion{0};
  lumaro::Published<OnboardingStep> onboardingStep{OnboardingStep::welcome};
  lumaro::Published<OnboardingRemoteAvailability> onboardingRemoteAvailability{
      OnboardingRemoteAvailability::unselected};
  lumaro::Published<OnboardingControlMethod> onboardingControlMethod{
      OnboardingControlMethod::unselected};
  lumaro::Published<OnboardingControlSource> onboardingControlSource{
      OnboardingControlSource::unselected};
  lumaro::Published<std::optional<OnboardingAppleRemoteGeneration>> onboardingAppleRemoteGeneration;
  lumaro::Published<OnboardingVoiceTool> onboardingVoiceTool{OnboardingVoiceTool::unselected};
  lumaro::Published<OnboardingVoiceBindingPreference> onboardingVoiceBindingPreference{
      OnboardingVoiceBindingPreference::documentedDefault};
  lumaro::Published<std::optional<VoiceGestureMode>> onboardingPreferredGesture;
  lumaro::Published<std::optional<VoiceToolUserBinding>> verifiedVoiceToolBinding;
  lumaro::Published<std::optional<VoiceToolUserBinding>> stagedVoiceToolBinding;
  // Not stored.
  lumaro::Published<std::optional<VoiceKeyMode>> pendingOnboardingVoiceKeyMigration;

  // Loading. Before any read, unless the agent's trial awaits its voice test: the voice
  // configuration that a voice-tool trial a crash left open changed, to be put back (nothing
  // when there is none); endInterruptedTrial then ends the trial's keys.
  static bool agentTrialPending(const lumaro::platform::UserDefaults& defaults);
  static std::optional<OnboardingVoiceConfigurationSnapshot> interruptedTrial(
      const lumaro::platform::UserDefaults& defaults);
  static void endInterruptedTrial(lumaro::platform::UserDefaults& defaults, bool restored);
  // Marks, in defaults about to replace the application's, a trial the agent configuration
  // staged: it awaits its voice test, and loading leaves it open.
  static void markAgentTrialPending(lumaro::platform::UserDefaults& defaults);
  // The choices up to the binding preference, installed directly without writes.
  void installStoredChoices();
  // The same choices read again after another process changed them, assigned where they differ.
  void adoptStoredChoices();
  // From here on every assignment writes its key.
  void observeStoredProperties();

  // The setters keep the choices consistent with each other; changing the control source, the
  // voice tool, the binding preference or the preferred gesture discards an open voice-tool
  // trial.
  // Ignored once onboarding is complete; the control-method step reads as remote availability.
  void setOnboardingStep(OnboardingStep step);
  // Also sets the method and availability the source implies.
  void setOnboardingControlSource(OnboardingControlSource source);
  // Keeps a chosen source that implies the method, else takes the source the method implies.
  void setOnboardingControlMethod(OnboardingControlMethod method);
  // A generation chooses the Siri Remote as the control source.
  void setOnboardingAppleRemoteGeneration(
      std::optional<OnboardingAppleRemoteGeneration> generation);
  // Also resets the binding preference and the preferred gesture.
  void setOnboardingVoiceTool(OnboardingVoiceTool tool);
  void setOnboardingVoiceBindingPreference(OnboardingVoiceBindingPreference preference);
  void setOnboardingPreferredGesture(std::optional<VoiceGestureMode> gesture);

  // The voice-tool trial: stages the plan's binding and applies the voice key, Fn-tap mode and
  // Chromecast voice mode it needs, keeping the configuration from before the first of
  // consecutive trials. A verified trial keeps what it applied; a discarded one (any time,
  // also with no trial open) puts the kept configuration back. The verified binding survives
  // both.
  void beginOnboardingVoiceTrial(const OnboardingVoicePairingPlan& plan);
  void verifyOnboardingVoiceBinding(lumaro::Date date);
  void discardOnboardingVoiceTrial();

  // Whether the Siri Remote was enabled before onboarding's first Siri Remote trial; nothing
  // until one begins.
  std::optional<bool> onboardingSiriRemoteInitiallyEnabled() const;
  void beginOnboardingSiriRemoteTrial();

  // Records the first-use event "completed", marks onboarding complete and forgets the Siri
  // Remote's first value. An open voice-tool trial stays open.
  void completeOnboarding();
  // Discards an open trial and resets every choice, the step and the completion. The first-use
  // events and the verified binding are kept.
  void restartOnboarding();

  // The first-use events (OnboardingSettingsStoreFirstUseEvents.cpp), oldest first, at most
  // 100, read from storage at each call. An undecodable stored list reads as empty; each such
  // read copies it under "<key>.corrupt" and logs it, until the next recorded event replaces it.
  std::vector<FirstUseEvent> firstUseEvents() const;
  // Records an event, timed since the step's last "entered" event. A "blocked" event equal to
  // the last recorded one is dropped.
  void recordFirstUseEvent(FirstUseEventKind kind, OnboardingStep step,
                           std::optional<FirstUseFailureReason> failureReason,
                           std::optional<std::int64_t> voiceAttemptID,
                           std::optional<FirstUseVoiceAttemptResult> voiceResult,
                           lumaro::Date date);
  // Whether audio was configured before: onboarding completed, or its audio step passed.
  bool hasHistoricalAudioConfiguration() const;

 private:
  // Ends an open trial's keys: the staged binding, the snapshot and the agent's pending flag.
  void removeTrialKeys();

  Services services_;
  // The writes of the choices and the verified binding; declared last so that they end first.
  std::vector<lumaro::Subscription> observers_;
};

}  // namespace kestrune
