// The chosen control source's connection during onboarding: choosing an already connected
// Xiaomi remote, starting and restarting the connection, and one reconnect per visit of the
// remote step. This build has no phone or web remote back end: those sessions end unavailable.

#include "Foundation/Log.h"
#include "Kestrune/onboarding_controller/OnboardingController.h"
#include "Kestrune/onboarding_controller/OnboardingCoordinator.h"
#include "Kestrune/settings/AppSettings.h"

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

void OnboardingController::routeConnectedPhysicalRemoteIfNeeded() {
  if (state_.suppressConnectedPhysicalRemoteAutoRouteOnce) {
    update([](OnboardingControllerState& state) {
      state.suppressConnectedPhysicalRemoteAutoRouteOnce = false;
    });
    return;
  }
  const AppSettings& settings = dependencies_.settings;
  if (settings.onboardingStep.get() != OnboardingStep::remoteAvailability ||
      settings.onboardingControlSource.get() != OnboardingControlSource::unselected) {
    return;
  }
  if (dependencies_.coordinator.isOnboardingControlSourceConnected(
          OnboardingControlSource::xiaomiRemote)) {
    selectControlSource(OnboardingControlSource::xiaomiRemote);
    lumaro::writeLog(
        "ONBOARDING CONTROL_SOURCE preselected=xiaomi_remote reason=connected_physical_remote");
  }
}

void OnboardingController::prepareSelectedControlConnection() {
  OnboardingCoordinator& coordinator = dependencies_.coordinator;
  switch (dependencies_.settings.onboardingControlSource.get()) {
    case OnboardingControlSource::unselected:
      return;
    case OnboardingControlSource::xiaomiRemote:
      if (coordinator.started() && !coordinator.refreshDiscoveryBridge(false)) {
        coordinator.startBluetoothDiscoveryIfNeeded(false);
      }
      coordinator.applyHIDSettings(true, true);
      return;
    case OnboardingControlSource::siriRemote:
      coordinator.applyHIDSettings(true, true);
      return;
    case OnboardingControlSource::chromecastRemote:
      coordinator.syncChromecastRuntimeState();
      coordinator.reconnect();
      return;
    case OnboardingControlSource::appleCompanion:
      rejectPhoneRemote(coordinator);
      return;
    case OnboardingControlSource::webRemote:
      if (webRemoteSessionIsOver(coordinator.webRemoteState().get())) {
        rejectWebRemote(coordinator);
      }
      return;
  }
}

void OnboardingController::restartSelectedControlConnection() {
  OnboardingCoordinator& coordinator = dependencies_.coordinator;
  switch (dependencies_.settings.onboardingControlSource.get()) {
    case OnboardingControlSource::siriRemote:
      coordinator.enableSiriRemoteForOnboarding();
      prepareSelectedControlConnection();
      return;
    case OnboardingControlSource::unselected:
    case OnboardingControlSource::xiaomiRemote:
    case OnboardingControlSource::chromecastRemote:
      prepareSelectedControlConnection();
      return;
    case OnboardingControlSource::appleCompanion:
      coordinator.disablePhoneRemoteConnection();
      rejectPhoneRemote(coordinator);
      return;
    case OnboardingControlSource::webRemote:
      coordinator.disableWebRemoteConnection();
      rejectWebRemote(coordinator);
      return;
  }
}

void OnboardingController::retryWebRemote() {
  rejectWebRemote(dependencies_.coordinator);
}

void OnboardingController::recoverRemoteConnectionIfNeeded() {
  if (dependencies_.settings.onboardingControlMethod.get() !=
          OnboardingControlMethod::physicalRemote ||
      dependencies_.coordinator.isConnected().get() || state_.observedRemoteButtons.empty() ||
      state_.requestedRemoteConnectionRecovery) {
    return;
  }
  update([](OnboardingControllerState& state) { state.requestedRemoteConnectionRecovery = true; });
  dependencies_.coordinator.reconnect();
}

}  // namespace kestrune
