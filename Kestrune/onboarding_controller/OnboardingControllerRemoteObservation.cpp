// Which remote, which button and which voice count for the chosen control source, and what
// the remote step and the controls step record of them.

#include <string>

#include "Foundation/EnumTable.h"
#include "Foundation/Log.h"
#include "Kestrune/onboarding_controller/OnboardingController.h"
#include "Kestrune/onboarding_controller/OnboardingCoordinator.h"
#include "Kestrune/remote_profiles/XiaomiRemoteModel.h"
#include "Kestrune/settings/AppSettings.h"

namespace kestrune {

bool OnboardingController::selectedPhysicalRemoteProfileMatchesSource() const {
  const AppSettings& settings = dependencies_.settings;
  const std::optional<RemoteDeviceProfile> profile = settings.selectedRemoteProfile();
  if (!profile) {
    return false;
  }
  const XiaomiRemoteModel model = profile->model;
  switch (settings.onboardingControlSource.get()) {
    case OnboardingControlSource::xiaomiRemote:
      return !usesPrivateAdapter(model);
    case OnboardingControlSource::siriRemote: {
      if (!isAppleSiriRemote(model)) {
        return false;
      }
      const std::optional<OnboardingAppleRemoteGeneration> generation =
          settings.onboardingAppleRemoteGeneration.get();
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

bool OnboardingController::selectedControlAccepts(UsageEventSource source) const {
  switch (dependencies_.settings.onboardingControlMethod.get()) {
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

bool OnboardingController::selectedControlAcceptsVoice(
    std::optional<UsageEventSource> source) const {
  if (!source) {
    return false;
  }
  const OnboardingControlSource chosen = dependencies_.settings.onboardingControlSource.get();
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
      return dependencies_.coordinator.activePhysicalVoiceControlSource() == chosen ||
             selectedPhysicalRemoteProfileMatchesSource();
  }
  return false;
}

void OnboardingController::physicalRemoteButtonsObserved(const std::set<RemoteButton>& buttons) {
  if (buttons.empty() ||
      dependencies_.settings.onboardingControlMethod.get() !=
          OnboardingControlMethod::physicalRemote ||
      !selectedPhysicalRemoteProfileMatchesSource()) {
    return;
  }
  switch (dependencies_.settings.onboardingStep.get()) {
    case OnboardingStep::remote:
      recordRemoteControlButtons(buttons, "physical_remote");
      recoverRemoteConnectionIfNeeded();
      return;
    case OnboardingStep::controls:
      update([&](OnboardingControllerState& state) {
        state.testedControlButtons.insert(buttons.begin(), buttons.end());
      });
      return;
    default:
      return;
  }
}

void OnboardingController::companionRemoteButtonObserved(
    const MobileRemoteButtonObservation& observation) {
  if (!selectedControlAccepts(observation.source)) {
    return;
  }
  switch (dependencies_.settings.onboardingStep.get()) {
    case OnboardingStep::remote:
      recordRemoteControlButtons({observation.button}, lumaro::toRaw(observation.source));
      return;
    case OnboardingStep::controls:
      update([&](OnboardingControllerState& state) {
        state.testedControlButtons.insert(observation.button);
      });
      return;
    default:
      return;
  }
}

void OnboardingController::voiceStreamingChanged(bool streaming) {
  const std::optional<UsageEventSource> source =
      dependencies_.coordinator.activeVoiceSource().get();
  if (!selectedControlAcceptsVoice(source)) {
    return;
  }
  switch (dependencies_.settings.onboardingStep.get()) {
    case OnboardingStep::voiceTest:
      if (streaming) {
        beginVoiceAttempt(source ? lumaro::toRaw(*source) : "unknown");
      } else if (state_.voiceSessionStarted) {
        endVoiceAttempt();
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

void OnboardingController::recordRemoteControlButtons(const std::set<RemoteButton>& buttons,
                                                      std::string_view source) {
  std::set<RemoteButton> fresh;
  for (const RemoteButton button : buttons) {
    if (!state_.observedRemoteButtons.contains(button)) {
      fresh.insert(button);
    }
  }
  if (fresh.empty()) {
    return;
  }
  update([&](OnboardingControllerState& state) {
    state.observedRemoteButtons.insert(fresh.begin(), fresh.end());
    state.remoteInputDiagnostic.controlButtonObservationCount +=
        static_cast<std::int64_t>(fresh.size());
    state.remoteInputDiagnostic.lastInputKind = FirstUseRemoteInputKind::control;
  });
  const FirstUseRemoteInputDiagnostic& counts = state_.remoteInputDiagnostic;
  lumaro::writeLog("ONBOARDING REMOTE_INPUT observed=control source=" + std::string(source) +
                   " new_count=" + std::to_string(fresh.size()) +
                   " voice_count=" + std::to_string(counts.voiceButtonPressCount) +
                   " control_count=" + std::to_string(counts.controlButtonObservationCount) +
                   " last_input=" + std::string(lumaro::toRaw(counts.lastInputKind)));
}

void OnboardingController::recordRemoteVoiceButtonPress() {
  update([](OnboardingControllerState& state) {
    ++state.remoteInputDiagnostic.voiceButtonPressCount;
    state.remoteInputDiagnostic.lastInputKind = FirstUseRemoteInputKind::voice;
  });
  const std::optional<UsageEventSource> source =
      dependencies_.coordinator.activeVoiceSource().get();
  const FirstUseRemoteInputDiagnostic& counts = state_.remoteInputDiagnostic;
  lumaro::writeLog("ONBOARDING REMOTE_INPUT observed=voice source=" +
                   std::string(source ? lumaro::toRaw(*source) : "unknown") +
                   " voice_count=" + std::to_string(counts.voiceButtonPressCount) +
                   " control_count=" + std::to_string(counts.controlButtonObservationCount) +
                   " last_input=" + std::string(lumaro::toRaw(counts.lastInputKind)));
}

}  // namespace kestrune
