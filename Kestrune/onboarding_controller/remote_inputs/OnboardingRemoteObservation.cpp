// Which remote, which button and which voice count for the chosen control source, and what
// the remote step and the controls step record of them.

#include <string>

#include "Foundation/EnumTable.h"
#include "Foundation/Log.h"
#include "Kestrune/onboarding_controller/OnboardingCoordinator.h"
#include "Kestrune/onboarding_controller/remote_inputs/OnboardingRemoteInputs.h"
#include "Kestrune/onboarding_controller/remote_inputs/OnboardingRemoteInputsPort.h"
#include "Kestrune/remote_profiles/XiaomiRemoteModel.h"
#include "Kestrune/settings/OnboardingSettingsStore.h"
#include "Kestrune/settings/ProfileBindingStore.h"

namespace kestrune {

OnboardingRemoteInputs::OnboardingRemoteInputs(Services services, Writes writes,
                                               OnboardingRemoteInputsPort& port)
    : onboarding_(services.onboarding),
      profiles_(services.profiles),
      coordinator_(services.coordinator),
      remoteInputDiagnosticOverride_(services.remoteInputDiagnosticOverride),
      port_(port),
      state_(writes.state) {}

bool OnboardingRemoteInputs::selectedControlConnected() const {
  if (coordinator_.isOnboardingControlSourceConnected(onboarding_.onboardingControlSource.get())) {
    return true;
  }
  return onboarding_.onboardingControlMethod.get() == OnboardingControlMethod::physicalRemote &&
         onboarding_.onboardingStep.get() == OnboardingStep::remote &&
         !state_->observedRemoteButtons.empty();
}

void OnboardingRemoteInputs::arrange(const OnboardingRemoteInputState& arranged) {
  state_.update([&](OnboardingRemoteInputState& state) { state = arranged; });
}

bool OnboardingRemoteInputs::selectedPhysicalRemoteProfileMatchesSource() const {
  const std::optional<RemoteDeviceProfile> profile = profiles_.selectedRemoteProfile();
  if (!profile) {
    return false;
  }
  const XiaomiRemoteModel model = profile->model;
  switch (onboarding_.onboardingControlSource.get()) {
    case OnboardingControlSource::xiaomiRemote:
      return !usesPrivateAdapter(model);
    case OnboardingControlSource::siriRemote: {
      if (!isAppleSiriRemote(model)) {
        return false;
      }
      const std::optional<OnboardingAppleRemoteGeneration> generation =
          onboarding_.onboardingAppleRemoteGeneration.get();
      if (!generation) {
        return true;
      }
      return *generation == OnboardingAppleRemoteGeneration::generation6
                 ? model == XiaomiRemoteModel::appleSiriRemoteA2540
                 : model == XiaomiRemoteModel::appleSiriRemoteA2854;
    }
    case OnboardingControlSource::chromecastRemote:
      return model == XiaomiRemoteModel::chromecastVoiceRemote;
    default:
      return false;
  }
}

bool OnboardingRemoteInputs::selectedControlAccepts(UsageEventSource source) const {
  switch (onboarding_.onboardingControlMethod.get()) {
    case OnboardingControlMethod::iPhoneApp:
      return source == UsageEventSource::nearbyPhone;
    case OnboardingControlMethod::webRemote:
      return source == UsageEventSource::webRemote;
    case OnboardingControlMethod::unselected:
    case OnboardingControlMethod::physicalRemote:
      return false;
  }
  return false;
}

bool OnboardingRemoteInputs::selectedControlAcceptsVoice(
    std::optional<UsageEventSource> source) const {
  if (!source) {
    return false;
  }
  const OnboardingControlSource chosen = onboarding_.onboardingControlSource.get();
  switch (chosen) {
    case OnboardingControlSource::unselected:
      return false;
    case OnboardingControlSource::appleCompanion:
      return *source == UsageEventSource::nearbyPhone;
    case OnboardingControlSource::webRemote:
      return *source == UsageEventSource::webRemote;
    case OnboardingControlSource::xiaomiRemote:
    case OnboardingControlSource::siriRemote:
    case OnboardingControlSource::chromecastRemote:
      if (*source != UsageEventSource::bluetoothRemote) {
        return false;
      }
      return coordinator_.activePhysicalVoiceControlSource() == chosen ||
             selectedPhysicalRemoteProfileMatchesSource();
  }
  return false;
}

const std::set<RemoteButton>& OnboardingRemoteInputs::stepButtons() const {
  return onboarding_.onboardingStep.get() == OnboardingStep::controls
             ? state_->testedControlButtons
             : state_->observedRemoteButtons;
}

void OnboardingRemoteInputs::physicalRemoteButtonsObserved(const std::set<RemoteButton>& buttons) {
  if (buttons.empty() ||
      onboarding_.onboardingControlMethod.get() != OnboardingControlMethod::physicalRemote ||
      !selectedPhysicalRemoteProfileMatchesSource()) {
    return;
  }
  switch (onboarding_.onboardingStep.get()) {
    case OnboardingStep::remote:
      recordRemoteControlButtons(buttons, "physical_remote");
      recoverRemoteConnectionIfNeeded();
      return;
    case OnboardingStep::controls:
      state_.update([&](OnboardingRemoteInputState& state) {
        state.testedControlButtons.insert(buttons.begin(), buttons.end());
      });
      return;
    default:
      return;
  }
}

void OnboardingRemoteInputs::companionRemoteButtonObserved(
    const MobileRemoteButtonObservation& observation) {
  if (!selectedControlAccepts(observation.source)) {
    return;
  }
  switch (onboarding_.onboardingStep.get()) {
    case OnboardingStep::remote:
      recordRemoteControlButtons({observation.button}, lumaro::toRaw(observation.source));
      return;
    case OnboardingStep::controls:
      state_.update([&](OnboardingRemoteInputState& state) {
        state.testedControlButtons.insert(observation.button);
      });
      return;
    default:
      return;
  }
}

void OnboardingRemoteInputs::voiceStreamingChanged(bool streaming) {
  const std::optional<UsageEventSource> source = coordinator_.activeVoiceSource().get();
  if (!selectedControlAcceptsVoice(source)) {
    return;
  }
  switch (onboarding_.onboardingStep.get()) {
    case OnboardingStep::voiceTest:
      if (streaming) {
        port_.beginVoiceAttempt(source ? lumaro::toRaw(*source) : "unknown");
      } else if (port_.voiceSessionStarted()) {
        port_.endVoiceAttempt();
      }
      return;
    case OnboardingStep::remote:
      if (streaming) {
        recordRemoteVoiceButtonPress();
      }
      return;
    default:
      return;
  }
}

void OnboardingRemoteInputs::recordRemoteControlButtons(const std::set<RemoteButton>& buttons,
                                                        std::string_view source) {
  std::set<RemoteButton> fresh;
  for (const RemoteButton button : buttons) {
    if (!state_->observedRemoteButtons.contains(button)) {
      fresh.insert(button);
    }
  }
  if (fresh.empty()) {
    return;
  }
  state_.update([&](OnboardingRemoteInputState& state) {
    state.observedRemoteButtons.insert(fresh.begin(), fresh.end());
    state.remoteInputDiagnostic.controlButtonObservationCount +=
        static_cast<std::int64_t>(fresh.size());
    state.remoteInputDiagnostic.lastInputKind = FirstUseRemoteInputKind::control;
  });
  const FirstUseRemoteInputDiagnostic& counts = state_->remoteInputDiagnostic;
  lumaro::writeLog("ONBOARDING REMOTE_INPUT observed=control source=" + std::string(source) +
                   " new_count=" + std::to_string(fresh.size()) +
                   " voice_count=" + std::to_string(counts.voiceButtonPressCount) +
                   " control_count=" + std::to_string(counts.controlButtonObservationCount) +
                   " last_input=" + std::string(lumaro::toRaw(counts.lastInputKind)));
}

void OnboardingRemoteInputs::recordRemoteVoiceButtonPress() {
  state_.update([](OnboardingRemoteInputState& state) {
    ++state.remoteInputDiagnostic.voiceButtonPressCount;
    state.remoteInputDiagnostic.lastInputKind = FirstUseRemoteInputKind::voice;
  });
  const std::optional<UsageEventSource> source = coordinator_.activeVoiceSource().get();
  const FirstUseRemoteInputDiagnostic& counts = state_->remoteInputDiagnostic;
  lumaro::writeLog("ONBOARDING REMOTE_INPUT observed=voice source=" +
                   std::string(source ? lumaro::toRaw(*source) : "unknown") +
                   " voice_count=" + std::to_string(counts.voiceButtonPressCount) +
                   " control_count=" + std::to_string(counts.controlButtonObservationCount) +
                   " last_input=" + std::string(lumaro::toRaw(counts.lastInputKind)));
}

void OnboardingRemoteInputs::beginRemoteStep() {
  state_.update([&](OnboardingRemoteInputState& state) {
    state.observedRemoteButtons.clear();
    state.remoteInputDiagnostic =
        remoteInputDiagnosticOverride_.value_or(FirstUseRemoteInputDiagnostic{});
    state.requestedRemoteConnectionRecovery = false;
  });
}

void OnboardingRemoteInputs::beginControlsStep() {
  state_.update([](OnboardingRemoteInputState& state) { state.testedControlButtons.clear(); });
}

void OnboardingRemoteInputs::observeAfresh() {
  state_.update([](OnboardingRemoteInputState& state) {
    state.observedRemoteButtons.clear();
    state.remoteInputDiagnostic = FirstUseRemoteInputDiagnostic{};
    state.testedControlButtons.clear();
  });
}

}  // namespace kestrune
