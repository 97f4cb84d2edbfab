// The work of entering a step, and the refreshes it and the timers run: the permissions, the
// chosen input method's status, secure keyboard entry and the Fn key's setting.

#include <algorithm>
#include <string>

#include "Foundation/EnumTable.h"
#include "Foundation/Log.h"
#include "Foundation/dispatch/MainQueue.h"
#include "Kestrune/onboarding/OnboardingInputSourceSwitcher.h"
#include "Kestrune/onboarding/OnboardingVoiceTools.h"
#include "Kestrune/onboarding/PermissionStatusProbe.h"
#include "Kestrune/onboarding_controller/OnboardingController.h"
#include "Kestrune/onboarding_controller/OnboardingCoordinator.h"
#include "Kestrune/remote_profiles/XiaomiRemoteModel.h"
#include "Kestrune/settings/AppSettings.h"
#include "Platform/events/InputSession.h"

namespace kestrune {

void OnboardingController::prepareForStep(OnboardingStep step) {
  ++stepPreparations_;
  AppSettings& settings = dependencies_.settings;
  OnboardingCoordinator& coordinator = dependencies_.coordinator;
  refreshPermissionStates();

  // A Siri Remote chosen while it is not offered (an older choice, or the component went away)
  // sends the user back to the choice of remote.
  const auto physical = availablePhysicalControlSources();
  if (settings.onboardingControlSource.get() == OnboardingControlSource::siriRemote &&
      std::ranges::find(physical, OnboardingControlSource::siriRemote) == physical.end()) {
    selectControlSource(OnboardingControlSource::unselected);
    const std::uint64_t preparationsBefore = stepPreparations_;
    settings.setOnboardingStep(OnboardingStep::remoteAvailability);
    // The step observer prepares the new step; when the step already was the choice of remote
    // nothing comes back, and the choice is prepared here (the source is unselected by now).
    if (stepPreparations_ == preparationsBefore &&
        settings.onboardingStep.get() == OnboardingStep::remoteAvailability) {
      prepareForStep(OnboardingStep::remoteAvailability);
    }
    return;
  }

  switch (step) {
    case OnboardingStep::welcome:
    case OnboardingStep::controlMethod:
    case OnboardingStep::permissions:
      clearSecureInputWatch();
      break;
    case OnboardingStep::voiceTool:
      if (settings.onboardingVoiceBindingPreference.get() !=
          OnboardingVoiceBindingPreference::documentedDefault) {
        settings.setOnboardingVoiceBindingPreference(
            OnboardingVoiceBindingPreference::documentedDefault);
      }
      refreshVoiceToolAvailability();
      refreshSelectedInputMethodStatus();
      refreshSystemFunctionKeyUsage();
      break;
    case OnboardingStep::remoteAvailability:
      if (settings.onboardingControlSource.get() == OnboardingControlSource::siriRemote &&
          !settings.onboardingAppleRemoteGeneration.get()) {
        const std::optional<RemoteDeviceProfile> profile = settings.selectedRemoteProfile();
        settings.setOnboardingAppleRemoteGeneration(
            profile && profile->model == XiaomiRemoteModel::appleSiriRemoteA2540
                ? OnboardingAppleRemoteGeneration::generation6
                : OnboardingAppleRemoteGeneration::generation7);
      }
      routeConnectedPhysicalRemoteIfNeeded();
      break;
    case OnboardingStep::remote:
      update([&](OnboardingControllerState& state) {
        state.observedRemoteButtons.clear();
        state.remoteInputDiagnostic =
            options_.remoteInputDiagnosticOverride.value_or(FirstUseRemoteInputDiagnostic{});
        state.requestedRemoteConnectionRecovery = false;
        state.secureInputWaitStartedAtUptime.reset();
      });
      prepareSelectedControlConnection();
      break;
    case OnboardingStep::audio:
      coordinator.refreshAudioDevices();
      break;
    case OnboardingStep::voiceTest:
      refreshSelectedVoiceToolRuntimeState();
      ensureSelectedVoiceToolRunning();
      resetVoiceTestForRetry();
      break;
    case OnboardingStep::controls:
      update([](OnboardingControllerState& state) {
        state.testedControlButtons.clear();
        state.secureInputWaitStartedAtUptime.reset();
      });
      break;
    case OnboardingStep::complete:
      clearSecureInputWatch();
      prepareSelectedControlConnection();
      coordinator.refreshAudioDevices();
      break;
  }

  settings.recordFirstUseEvent(FirstUseEventKind::entered, step, std::nullopt, std::nullopt,
                               std::nullopt, dependencies_.mainQueue.clock().now());
  update([](OnboardingControllerState& state) { state.lastRecordedFailure.reset(); });
  scope_.post([this] { recordFailureTransition(failureReason()); });
}

void OnboardingController::refreshPermissionStates() {
  if (state_.isPermissionQueryPending) {
    return;
  }
  update([](OnboardingControllerState& state) { state.isPermissionQueryPending = true; });
  dependencies_.permissionProbe.fetch(
      scope_.hop<PermissionStatusProbe::Snapshot>([this](PermissionStatusProbe::Snapshot snapshot) {
        update([&](OnboardingControllerState& state) {
          state.isPermissionQueryPending = false;
          const PermissionStatusProbe::Snapshot stored{
              .bluetooth = state.bluetoothAuthorization,
              .inputMonitoring = state.inputMonitoringGranted,
              .accessibility = state.accessibilityGranted,
          };
          if (snapshot == stored) {
            return;
          }
          state.bluetoothAuthorization = snapshot.bluetooth;
          state.inputMonitoringGranted = snapshot.inputMonitoring;
          state.accessibilityGranted = snapshot.accessibility;
        });
      }));
}

void OnboardingController::refreshSelectedInputMethodStatus() {
  AppSettings& settings = dependencies_.settings;
  if (settings.onboardingStep.get() != OnboardingStep::voiceTool) {
    return;
  }
  const OnboardingVoiceTool tool = settings.onboardingVoiceTool.get();
  const std::optional<std::string_view> identifier = inputSourceIdentifier(tool);
  const auto store = [&](OnboardingInputSourceSwitchResult result) {
    update([&](OnboardingControllerState& state) { state.inputSourceSwitchResult = result; });
  };
  if (!identifier) {
    store(OnboardingInputSourceSwitchResult::notApplicable);
    return;
  }
  if (options_.interactionProbe && !options_.allowsInputSourceSwitching) {
    store(OnboardingInputSourceSwitchResult::notSelected);
    return;
  }
  // Only observes: switching is the guide's explicit action.
  const OnboardingInputSourceSwitcher& switcher = dependencies_.inputSourceSwitcher;
  OnboardingInputSourceSwitchResult result = OnboardingInputSourceSwitchResult::unavailable;
  if (switcher.inputSource(*identifier, true)) {
    result = switcher.isSelected(tool) ? OnboardingInputSourceSwitchResult::selected
                                       : OnboardingInputSourceSwitchResult::notSelected;
  }
  store(result);
  lumaro::writeLog("ONBOARDING INPUT SOURCE tool=" + std::string(lumaro::toRaw(tool)) +
                   " observed=" + std::string(lumaro::toRaw(result)));
}

void OnboardingController::refreshSecureInputState() {
  const AppSettings& settings = dependencies_.settings;
  const OnboardingStep step = settings.onboardingStep.get();
  if ((step != OnboardingStep::remote && step != OnboardingStep::controls) ||
      !isPhysicalRemote(settings.onboardingControlSource.get())) {
    clearSecureInputWatch();
    return;
  }
  const bool active = dependencies_.inputSession.isSecureEventInputEnabled();
  if (state_.lastLoggedSecureInputState != active) {
    lumaro::writeLog(std::string("ONBOARDING SECURE_INPUT phase=state_changed active=") +
                     (active ? "true" : "false"));
  }
  const bool buttonSeen = step == OnboardingStep::controls ? !state_.testedControlButtons.empty()
                                                           : !state_.observedRemoteButtons.empty();
  const bool waiting = selectedControlConnected() && !buttonSeen;
  const lumaro::MonotonicTime now = dependencies_.mainQueue.clock().uptime();
  update([&](OnboardingControllerState& state) {
    state.secureInputActive = active;
    state.lastLoggedSecureInputState = active;
    if (!waiting) {
      state.secureInputWaitStartedAtUptime.reset();
    } else if (!state.secureInputWaitStartedAtUptime) {
      state.secureInputWaitStartedAtUptime = now;
    }
  });
}

void OnboardingController::refreshSystemFunctionKeyUsage() {
  if (options_.systemFunctionKeyAvailableOverride) {
    return;
  }
  const OnboardingSystemFunctionKeyUsage usage =
      currentSystemFunctionKeyUsage(dependencies_.defaults);
  update([&](OnboardingControllerState& state) { state.systemFunctionKeyUsage = usage; });
}

void OnboardingController::clearSecureInputWatch() {
  update([](OnboardingControllerState& state) {
    state.secureInputActive.reset();
    state.secureInputWaitStartedAtUptime.reset();
    state.lastLoggedSecureInputState.reset();
  });
}

}  // namespace kestrune
