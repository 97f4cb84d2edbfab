// The coordinator's side of the Chromecast remote's runtime: the bridge switched with the
// settings, the link status it reports, the one remote profile that stands for the remote, the
// state of the HCI button channel with its one start-up authorization, and the reset of the
// remote's pressed controls whenever a link, a channel or the application goes away.

#include <set>
#include <string>
#include <utility>
#include <variant>

#include "Foundation/EnumTable.h"
#include "Foundation/Log.h"
#include "Kestrune/chromecast/ChromecastFeatureIntegration.h"
#include "Kestrune/chromecast/ChromecastLinkStatus.h"
#include "Kestrune/chromecast/ChromecastVoiceEndReason.h"
#include "Kestrune/chromecast/K4T4THCIStatus.h"
#include "Kestrune/model/BridgeAppModel.h"
#include "Kestrune/model/PermissionRecords.h"
#include "Kestrune/model/audio_path/AudioPath.h"
#include "Kestrune/model/bluetooth_remotes/BluetoothRemotes.h"
#include "Kestrune/model/button_road/ButtonRoad.h"
#include "Kestrune/model/state/BridgeAppModelPublished.h"
#include "Kestrune/model/state/ChromecastRemoteState.h"
#include "Kestrune/model/state/LifecycleState.h"
#include "Kestrune/remote_profiles/RemoteDeviceNamePolicy.h"
#include "Kestrune/settings/AppSettings.h"

namespace kestrune {
namespace {

using Link = ChromecastLinkStatus;

template <class... Cases>
bool linkIsOneOf(const ChromecastLinkStatus& status) {
  return (std::holds_alternative<Cases>(status.value) || ...);
}

// The channel delivers no buttons in these states: nothing may stay held across them.
bool hciStatusDeliversNoButtons(K4T4THCIStatus status) {
  switch (status) {
    case K4T4THCIStatus::disabled:
    case K4T4THCIStatus::paused:
    case K4T4THCIStatus::waitingForIdentity:
    case K4T4THCIStatus::waitingForDevice:
    case K4T4THCIStatus::unsupportedDevice:
    case K4T4THCIStatus::helperUnavailable:
    case K4T4THCIStatus::profileRequired:
    case K4T4THCIStatus::captureFailed:
    case K4T4THCIStatus::identityConflict:
    case K4T4THCIStatus::mappingRequired:
    case K4T4THCIStatus::permissionRequired:
    case K4T4THCIStatus::bluetoothPermissionRequired:
      return true;
    default:
      return false;
  }
}

// The channel's own failures, which only the user or the helper can clear.
bool hciStatusIsChannelFailure(K4T4THCIStatus status) {
  return status == K4T4THCIStatus::helperUnavailable || status == K4T4THCIStatus::profileRequired ||
         status == K4T4THCIStatus::captureFailed || status == K4T4THCIStatus::identityConflict;
}

}  // namespace

void BridgeAppModel::handleChromecastStatusChange(const ChromecastLinkStatus& status) {
  if (!settings().chromecastEnabled.get() &&
      !linkIsOneOf<Link::Connected, Link::Searching, Link::Connecting>(status)) {
    published_->chromecastStatus = Link::Disabled{};
    endChromecastVoice(ChromecastVoiceEndReason::HostStop{});
    disconnectChromecastProfile("feature_disabled");
  } else {
    published_->chromecastStatus = status;
    lumaro::writeLog("CHROMECAST LINK state=" + status.localizationKey());
    if (const auto* connected = std::get_if<Link::Connected>(&status.value)) {
      const lumaro::Uuid profile = ensureChromecastProfile();
      std::string name = RemoteDeviceNamePolicy::normalizedName(connected->displayName);
      if (!name.empty()) {
        bluetoothRemotes_->publishSystemDeviceName(profile, name);
        settings().updateRemoteProfileSystemName(profile, std::move(name), std::nullopt);
      }
      lumaro::writeLog("CHROMECAST REMOTE phase=completed result=profile_ready");
      audioPath_->ensureVirtualAudioOutputReady("chromecast_link_ready");
    } else {
      if (chromecast_->chromecastHIDIsPresent != true) {
        disconnectChromecastProfile("link_unavailable");
      }
      if (linkIsOneOf<Link::Unsupported, Link::Unauthorized, Link::Disconnected>(status)) {
        endChromecastVoice(ChromecastVoiceEndReason::Cancelled{"link_unavailable"});
      }
    }
  }
  audioPath_->updateClosedDisplayRemoteInputMonitoring();
  refreshK4HCIAvailability(std::nullopt);
}

void BridgeAppModel::syncChromecastRuntimeState() {
  if (!lifecycle_->started) {
    return;
  }
  ChromecastFeatureIntegration& chromecast = chromecastFeature();
  ChromecastHIDMonitor& hid = chromecast.feature().hid();
  if (const bool wanted = settings().customMappingEnabled.get(); hid.enabled() != wanted) {
    hid.setEnabled(wanted);
    if (hid.running()) {
      hid.updateNativeInput();
    }
  }
  refreshK4HCIAvailability(std::nullopt);
  if (settings().chromecastEnabled.get()) {
    chromecast.feature().start();
    return;
  }
  stopK4HCIChannel();
  chromecast.feature().stop();
  published_->chromecastStatus = Link::Disabled{};
  audioPath_->updateClosedDisplayRemoteInputMonitoring();
}

lumaro::Uuid BridgeAppModel::ensureChromecastProfile() {
  if (!chromecast_->chromecastProfileID) {
    chromecast_->chromecastProfileID = settings().registerChromecastRemote();
  }
  const lumaro::Uuid profile = *chromecast_->chromecastProfileID;
  chromecast_->connectedChromecastProfileIDs.insert(profile);
  if (!settings().selectedRemoteProfileID.get()) {
    selectRemoteProfile(profile);
  } else {
    refreshBluetoothPresentation();
  }
  return profile;
}

void BridgeAppModel::disconnectChromecastProfile(std::string_view reason) {
  if (chromecast_->connectedChromecastProfileIDs.empty()) {
    return;
  }
  chromecast_->connectedChromecastProfileIDs.clear();
  forgetChromecastButtonReadiness();
  resetChromecastButtonState(reason);
  refreshBluetoothPresentation();
}

void BridgeAppModel::forgetChromecastButtonReadiness() {
  if (const auto& profile = chromecast_->chromecastProfileID) {
    buttonRoad_->forgetRemoteButtonReadiness(*profile);
  }
}

void BridgeAppModel::updateK4HCIStatus(K4T4THCIStatus status) {
  if (published_->k4HCIStatus.get() == status) {
    return;
  }
  published_->k4HCIStatus = status;
  const std::string raw(lumaro::toRaw(status));
  lumaro::writeLog("K4T4T HCI state=" + raw);
  if (!hciStatusDeliversNoButtons(status)) {
    return;
  }
  forgetChromecastButtonReadiness();
  resetChromecastButtonState("diagnostic_channel_" + raw);
}

void BridgeAppModel::stopK4HCIChannel() {
  ChromecastFeatureIntegration& chromecast = chromecastFeature();
  if (!chromecast.hciRequested) {
    return;
  }
  chromecast.k4HCI().stop();
  chromecast.hciRequested = false;
  if (chromecast.feature().hciIdentityReadEnabled()) {
    chromecast.feature().setHciIdentityReadEnabled(false);
  }
}

void BridgeAppModel::refreshK4HCIAvailability(
    const std::optional<HIDPermissionSnapshot>& permissions) {
  ChromecastFeatureIntegration& chromecast = chromecastFeature();
  if (!chromecast.hasK4HCICandidate()) {
    return;
  }
  if (!lifecycle_->started || !settings().chromecastHCIButtonsEnabled.get()) {
    stopK4HCIChannel();
    updateK4HCIStatus(K4T4THCIStatus::disabled);
    return;
  }
  if (!settings().chromecastEnabled.get() || !settings().customMappingEnabled.get()) {
    stopK4HCIChannel();
    updateK4HCIStatus(K4T4THCIStatus::mappingRequired);
    return;
  }
  const HIDPermissionSnapshot granted =
      permissions ? *permissions : buttonRoad_->currentHIDPermissions();
  if (!granted.inputMonitoringGranted || !granted.accessibilityGranted) {
    stopK4HCIChannel();
    updateK4HCIStatus(K4T4THCIStatus::permissionRequired);
    return;
  }
  const bool suspended = audioPath_->isSystemSuspended();
  if (suspended != chromecast.hciSuspended) {
    chromecast.hciSuspended = suspended;
    chromecast.refreshHCIIdentity(chromecast.feature().status());
  }
  if (chromecast.hciRequested) {
    return;
  }

  const ChromecastLinkStatus& link = published_->chromecastStatus.get();
  const K4T4THCIStatus current = published_->k4HCIStatus.get();
  if (suspended) {
    updateK4HCIStatus(K4T4THCIStatus::paused);
  } else if (std::holds_alternative<Link::Unauthorized>(link.value)) {
    updateK4HCIStatus(K4T4THCIStatus::bluetoothPermissionRequired);
  } else if (std::holds_alternative<Link::Unsupported>(link.value)) {
    updateK4HCIStatus(K4T4THCIStatus::unsupportedDevice);
  } else if (!std::holds_alternative<Link::Connected>(link.value)) {
    updateK4HCIStatus(K4T4THCIStatus::waitingForDevice);
  } else if (!chromecast.feature().supportsHCIButtonChannel()) {
    updateK4HCIStatus(K4T4THCIStatus::unsupportedDevice);
  } else if (!hciStatusIsChannelFailure(current) && current != K4T4THCIStatus::audioBusy) {
    updateK4HCIStatus(K4T4THCIStatus::authorizationNeeded);
  }

  const bool blocked =
      !settings().chromecastHCIButtonsEnabled.get() || !canUseK4HCI() || chromecast.hciRequested ||
      !std::holds_alternative<Link::Connected>(published_->chromecastStatus->value) ||
      hciStatusIsChannelFailure(published_->k4HCIStatus.get());
  const ChromecastRemoteState& remote = *chromecast_;
  if (published_->isStreaming.get() || remote.chromecastVoiceActive ||
      remote.chromecastVoiceStopping || remote.pendingChromecastVoiceStart ||
      remote.k4HCIStartupAuthorization.attempted || blocked) {
    return;
  }
  chromecast_->k4HCIStartupAuthorization.attempted = true;
  lumaro::writeLog("K4T4T HCI phase=authorization_requested source=startup");
  authorizeK4HCI(
      HIDPermissionSnapshot{.inputMonitoringGranted = true, .accessibilityGranted = true});
}

void BridgeAppModel::resetChromecastButtonState(std::string_view reason) {
  ChromecastRemoteState& remote = *chromecast_;
  if (buttonRoad_->buttonGestureLearningProfileID() == remote.chromecastProfileID) {
    buttonRoad_->cancelButtonGestureLearning("chromecast_input_reset");
  }
  if (remote.chromecastProfileID) {
    buttonRoad_->cancelConfiguredButtonInteractions(
        "chromecast:" + remote.chromecastProfileID->uuidString(), reason);
  }
  if (remote.chromecastPressedControls.empty() && remote.chromecastDoubleClickTimers.empty() &&
      remote.chromecastLongPressTimers.empty()) {
    return;
  }
  remote.chromecastPressedControls.clear();
  for (auto& [button, timer] : remote.chromecastDoubleClickTimers) {
    timer.cancel();
  }
  remote.chromecastDoubleClickTimers.clear();
  for (auto& [button, timer] : remote.chromecastLongPressTimers) {
    timer.cancel();
  }
  remote.chromecastLongPressTimers.clear();
  remote.chromecastButtonGestureRecognizer.states.clear();
  published_->activeChromecastControlIDs = std::set<std::string>{};
  lumaro::writeLog("CHROMECAST CONTROL phase=completed result=state_reset reason=" +
                   std::string(reason));
}

}  // namespace kestrune
