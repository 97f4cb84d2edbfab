// The chosen control source's connection during onboarding: choosing an already connected
// Xiaomi remote, starting and restarting the connection, and one reconnect per visit of the
// remote step. This build has no phone or web remote back end: those sessions end unavailable.

#include "Foundation/Log.h"
#include "Kestrune/onboarding_controller/OnboardingCoordinator.h"
#include "Kestrune/onboarding_controller/remote_inputs/OnboardingRemoteInputs.h"
#include "Kestrune/onboarding_controller/remote_inputs/OnboardingRemoteInputsPort.h"
#include "Kestrune/settings/OnboardingSettingsStore.h"

namespace kestrune {

namespace {

using lumaro_mac_remote_core::WebRemoteSessionState;

void rejectPhoneRemote(OnboardingCoordinator& coordinator) {
  coordinator.setPhoneRemoteState(PhoneRemoteSessionState::unavailable);
  lumaro::writeLog("PHONE REMOTE phase=rejected reason=backend_not_included");
}

void rejectWebRemote(OnboardingCoordinator& coordinator) {
  coordinator.setWebRemoteState(WebRemoteSessionState{WebRemoteSessionState::Unavailable{}});
  lumaro::writeLog("WEB REMOTE phase=rejected reason=backend_not_included");
}

// A web remote session that has ended, or never began; a live one is left alone.
bool webRemoteSessionIsOver(const WebRemoteSessionState& state) {
  return state.is<WebRemoteSessionState::Failed>() || state.is<WebRemoteSessionState::Disabled>() ||
         state.is<WebRemoteSessionState::Unavailable>();
}

}  // namespace

void OnboardingRemoteInputs::routeConnectedPhysicalRemoteIfNeeded() {
  if (state_->suppressConnectedPhysicalRemoteAutoRouteOnce) {
    state_.update([](OnboardingRemoteInputState& state) {
      state.suppressConnectedPhysicalRemoteAutoRouteOnce = false;
    });
    return;
  }
  if (onboarding_.onboardingStep.get() != OnboardingStep::remoteAvailability ||
      onboarding_.onboardingControlSource.get() != OnboardingControlSource::unselected) {
    return;
  }
  if (coordinator_.isOnboardingControlSourceConnected(OnboardingControlSource::xiaomiRemote)) {
    port_.selectControlSource(OnboardingControlSource::xiaomiRemote);
    lumaro::writeLog(
        "ONBOARDING CONTROL_SOURCE preselected=xiaomi_remote reason=connected_physical_remote");
  }
}

void OnboardingRemoteInputs::prepareSelectedControlConnection() {
  switch (onboarding_.onboardingControlSource.get()) {
    case OnboardingControlSource::unselected:
      return;
    case OnboardingControlSource::xiaomiRemote:
      if (coordinator_.started() && !coordinator_.refreshDiscoveryBridge(false)) {
        coordinator_.startBluetoothDiscoveryIfNeeded(false);
      }
      coordinator_.applyHIDSettings(true, true);
      return;
    case OnboardingControlSource::siriRemote:
      coordinator_.applyHIDSettings(true, true);
      return;
    case OnboardingControlSource::chromecastRemote:
      coordinator_.syncChromecastRuntimeState();
      coordinator_.reconnect();
      return;
    case OnboardingControlSource::appleCompanion:
      rejectPhoneRemote(coordinator_);
      return;
    case OnboardingControlSource::webRemote:
      if (webRemoteSessionIsOver(coordinator_.webRemoteState().get())) {
        rejectWebRemote(coordinator_);
      }
      return;
  }
}

void OnboardingRemoteInputs::restartSelectedControlConnection() {
  switch (onboarding_.onboardingControlSource.get()) {
    case OnboardingControlSource::siriRemote:
      coordinator_.enableSiriRemoteForOnboarding();
      prepareSelectedControlConnection();
      return;
    case OnboardingControlSource::unselected:
    case OnboardingControlSource::xiaomiRemote:
    case OnboardingControlSource::chromecastRemote:
      prepareSelectedControlConnection();
      return;
    case OnboardingControlSource::appleCompanion:
      coordinator_.disablePhoneRemoteConnection();
      rejectPhoneRemote(coordinator_);
      return;
    case OnboardingControlSource::webRemote:
      coordinator_.disableWebRemoteConnection();
      rejectWebRemote(coordinator_);
      return;
  }
}

void OnboardingRemoteInputs::retryWebRemote() {
  rejectWebRemote(coordinator_);
}

void OnboardingRemoteInputs::recoverRemoteConnectionIfNeeded() {
  if (onboarding_.onboardingControlMethod.get() != OnboardingControlMethod::physicalRemote ||
      coordinator_.isConnected().get() || state_->observedRemoteButtons.empty() ||
      state_->requestedRemoteConnectionRecovery) {
    return;
  }
  state_.update(
      [](OnboardingRemoteInputState& state) { state.requestedRemoteConnectionRecovery = true; });
  coordinator_.reconnect();
}

}  // namespace kestrune
