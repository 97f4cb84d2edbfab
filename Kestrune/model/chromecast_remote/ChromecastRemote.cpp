// The Chromecast remote's runtime: its facade and the callbacks installed on it, the bridge
// switched with the settings, the link status and capabilities it reports, the one remote
// profile that stands for the remote and its HID device, the state of the HCI button channel
// with its one start-up authorization, and the reset of the remote's pressed controls whenever a
// link, a channel or the application goes away.

#include "Kestrune/model/chromecast_remote/ChromecastRemote.h"

#include <cstdint>
#include <memory>
#include <set>
#include <span>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "Foundation/EnumTable.h"
#include "Foundation/Log.h"
#include "Foundation/dispatch/MainQueue.h"
#include "Kestrune/chromecast/ChromecastFeatureIntegration.h"
#include "Kestrune/chromecast/ChromecastLinkStatus.h"
#include "Kestrune/chromecast/ChromecastVoiceEndReason.h"
#include "Kestrune/chromecast/K4T4THCIStatus.h"
#include "Kestrune/model/PermissionRecords.h"
#include "Kestrune/model/chromecast_remote/ChromecastRemotePort.h"
#include "Kestrune/model/state/BridgeAppModelPublished.h"
#include "Kestrune/remote_profiles/RemoteDeviceNamePolicy.h"
#include "Kestrune/settings/GeneralPreferencesStore.h"
#include "Kestrune/settings/ProfileBindingStore.h"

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

ChromecastRemote::ChromecastRemote(Services services, const BridgeAppModelPublished& published,
                                   Writes writes, ChromecastRemotePort& port)
    : preferences_(services.preferences),
      profiles_(services.profiles),
      onboarding_(services.onboarding),
      usage_(services.usage),
      macroFeature_(services.macroFeature),
      clock_(services.mainQueue.clock()),
      accessibility_(services.accessibility),
      makeFeature_(std::move(services.makeFeature)),
      objectWillChange_(services.objectWillChange),
      published_(published),
      writes_(writes),
      port_(port) {}

ChromecastRemote::~ChromecastRemote() {
  // The interactions its buttons started in the button road, which outlives the role, keep the
  // role's actions: they end first (as they would when the road goes), so none is performed
  // later.
  if (profileID_) {
    port_.cancelConfiguredButtonInteractions("chromecast:" + profileID_->uuidString(), "disposed");
  }
  // The facade goes next, while the role is whole: its HID monitor may still give the remote's
  // native keys back on its way down.
  subscriptions_.clear();
  feature_.reset();
}

ChromecastFeatureIntegration& ChromecastRemote::feature() {
  if (!feature_) {
    feature_ = makeFeature_(static_cast<ChromecastNativeInput&>(*this));
  }
  return *feature_;
}

bool ChromecastRemote::prepareNativeInput(const std::vector<std::uint64_t>& sources) {
  return port_.prepareNativeKeys(sources);
}

void ChromecastRemote::restoreNativeInput() {
  port_.restoreNativeKeys();
}

void ChromecastRemote::installCallbacks() {
  // The coordinator's steps 6 to 17, on the facade made here; the native input (12 and 13) is
  // the role itself, handed to the facade as it is made.
  ChromecastFeatureIntegration& chromecast = feature();
  subscriptions_.push_back(chromecast.statusChanged().connect(
      [this](const ChromecastLinkStatus& s) { handleStatusChange(s); }));
  subscriptions_.push_back(chromecast.declaredCapabilitiesChanged().connect(
      [this](ChromecastDeclaredCapabilities capabilities) {
        declaredCapabilitiesDidChange(capabilities);
      }));
  subscriptions_.push_back(chromecast.voiceStarted().connect([this] { port_.voiceDidStart(); }));
  subscriptions_.push_back(chromecast.voiceSustained().connect(
      [] { lumaro::writeLog("CHROMECAST VOICE phase=sustain result=no_visible_change"); }));
  subscriptions_.push_back(chromecast.voiceStopped().connect(
      [this](const ChromecastVoiceEndReason& r) { port_.endVoice(r); }));
  subscriptions_.push_back(chromecast.samplesDecoded().connect(
      [this](std::span<const std::int16_t> samples, std::int64_t /*count*/) {
        port_.voiceSamples(samples);
      }));
  subscriptions_.push_back(chromecast.controlEvent().connect(
      [this](const ChromecastRemoteControlEvent& e) { handleControlEvent(e); }));
  subscriptions_.push_back(chromecast.hidPresenceChanged().connect(
      [this](bool present) { hidPresenceDidChange(present); }));
  subscriptions_.push_back(chromecast.k4HCIStatusChanged().connect(
      [this](K4T4THCIStatus status) { updateK4HCIStatus(status); }));
}

void ChromecastRemote::declaredCapabilitiesDidChange(ChromecastDeclaredCapabilities capabilities) {
  if (writes_.chromecastDeclaredCapabilities.get() == capabilities) {
    return;
  }
  writes_.chromecastDeclaredCapabilities = capabilities;
  port_.reconcileClosedDisplayRemoteInput();
  lumaro::writeLog("CHROMECAST CAPABILITIES declared=" + capabilities.text());
  syncRuntimeState();
}

void ChromecastRemote::hidPresenceDidChange(bool present) {
  objectWillChange_.emit();
  hidPresent_ = present;
  if (present) {
    ensureProfile();
    port_.refreshBluetoothPresentation();
  } else {
    forgetButtonReadiness();
    if (!std::holds_alternative<ChromecastLinkStatus::Connected>(writes_.chromecastStatus->value)) {
      disconnectProfile("hid_unavailable");
    }
  }
  port_.remoteCardsMayHaveChanged();
  lumaro::writeLog(std::string("CHROMECAST HID DEVICE present=") + (present ? "true" : "false"));
}

bool ChromecastRemote::canUseK4HCI() const {
  return port_.started() && preferences_.chromecastEnabled.get() &&
         preferences_.customMappingEnabled.get() && !port_.systemSuspended() && feature_ &&
         feature_->hasK4HCICandidate() && feature_->feature().supportsHCIButtonChannel();
}

void ChromecastRemote::stop() {
  resetButtonState("app_stop");
  connectedProfileIDs_.clear();
  ChromecastFeatureIntegration& chromecast = feature();
  if (chromecast.hciRequested) {
    chromecast.k4HCI().stop();
    chromecast.hciRequested = false;
    chromecast.feature().setHciIdentityReadEnabled(false);
  }
  chromecast.feature().stop();
  writes_.chromecastStatus = ChromecastLinkStatus::Disabled{};
}

void ChromecastRemote::showScreenshotActiveControls(std::set<std::string> controls) {
  writes_.activeChromecastControlIDs = std::move(controls);
}

void ChromecastRemote::handleStatusChange(const ChromecastLinkStatus& status) {
  if (!preferences_.chromecastEnabled.get() &&
      !linkIsOneOf<Link::Connected, Link::Searching, Link::Connecting>(status)) {
    writes_.chromecastStatus = Link::Disabled{};
    port_.endVoice(ChromecastVoiceEndReason::HostStop{});
    disconnectProfile("feature_disabled");
  } else {
    writes_.chromecastStatus = status;
    lumaro::writeLog("CHROMECAST LINK state=" + status.localizationKey());
    if (const auto* connected = std::get_if<Link::Connected>(&status.value)) {
      const lumaro::Uuid profile = ensureProfile();
      std::string name = RemoteDeviceNamePolicy::normalizedName(connected->displayName);
      if (!name.empty()) {
        port_.publishSystemDeviceName(profile, name);
        profiles_.updateRemoteProfileSystemName(profile, std::move(name), std::nullopt);
      }
      lumaro::writeLog("CHROMECAST REMOTE phase=completed result=profile_ready");
      port_.ensureOutputReady("chromecast_link_ready");
    } else {
      if (hidPresent_ != true) {
        disconnectProfile("link_unavailable");
      }
      if (linkIsOneOf<Link::Unsupported, Link::Unauthorized, Link::Disconnected>(status)) {
        port_.endVoice(ChromecastVoiceEndReason::Cancelled{"link_unavailable"});
      }
    }
  }
  port_.updateClosedDisplayRemoteInputMonitoring();
  refreshK4HCIAvailability(std::nullopt);
}

void ChromecastRemote::syncRuntimeState() {
  if (!port_.started()) {
    return;
  }
  ChromecastFeatureIntegration& chromecast = feature();
  ChromecastHIDMonitor& hid = chromecast.feature().hid();
  if (const bool wanted = preferences_.customMappingEnabled.get(); hid.enabled() != wanted) {
    hid.setEnabled(wanted);
    if (hid.running()) {
      hid.updateNativeInput();
    }
  }
  refreshK4HCIAvailability(std::nullopt);
  if (preferences_.chromecastEnabled.get()) {
    chromecast.feature().start();
    return;
  }
  stopK4HCIChannel();
  chromecast.feature().stop();
  writes_.chromecastStatus = Link::Disabled{};
  port_.updateClosedDisplayRemoteInputMonitoring();
}

lumaro::Uuid ChromecastRemote::ensureProfile() {
  if (!profileID_) {
    profileID_ = profiles_.registerChromecastRemote();
  }
  const lumaro::Uuid profile = *profileID_;
  connectedProfileIDs_.insert(profile);
  if (!profiles_.selectedRemoteProfileID.get()) {
    port_.selectRemoteProfile(profile);
  } else {
    port_.refreshBluetoothPresentation();
  }
  return profile;
}

void ChromecastRemote::disconnectProfile(std::string_view reason) {
  if (connectedProfileIDs_.empty()) {
    return;
  }
  connectedProfileIDs_.clear();
  forgetButtonReadiness();
  resetButtonState(reason);
  port_.refreshBluetoothPresentation();
}

void ChromecastRemote::forgetButtonReadiness() {
  if (const auto& profile = profileID_) {
    port_.forgetRemoteButtonReadiness(*profile);
  }
}

void ChromecastRemote::updateK4HCIStatus(K4T4THCIStatus status) {
  if (writes_.k4HCIStatus.get() == status) {
    return;
  }
  writes_.k4HCIStatus = status;
  const std::string raw(lumaro::toRaw(status));
  lumaro::writeLog("K4T4T HCI state=" + raw);
  if (!hciStatusDeliversNoButtons(status)) {
    return;
  }
  forgetButtonReadiness();
  resetButtonState("diagnostic_channel_" + raw);
}

void ChromecastRemote::stopK4HCIChannel() {
  ChromecastFeatureIntegration& chromecast = feature();
  if (!chromecast.hciRequested) {
    return;
  }
  chromecast.k4HCI().stop();
  chromecast.hciRequested = false;
  if (chromecast.feature().hciIdentityReadEnabled()) {
    chromecast.feature().setHciIdentityReadEnabled(false);
  }
}

void ChromecastRemote::refreshK4HCIAvailability(
    const std::optional<HIDPermissionSnapshot>& permissions) {
  ChromecastFeatureIntegration& chromecast = feature();
  if (!chromecast.hasK4HCICandidate()) {
    return;
  }
  if (!port_.started() || !preferences_.chromecastHCIButtonsEnabled.get()) {
    stopK4HCIChannel();
    updateK4HCIStatus(K4T4THCIStatus::disabled);
    return;
  }
  if (!preferences_.chromecastEnabled.get() || !preferences_.customMappingEnabled.get()) {
    stopK4HCIChannel();
    updateK4HCIStatus(K4T4THCIStatus::mappingRequired);
    return;
  }
  const HIDPermissionSnapshot granted = permissions ? *permissions : port_.currentHIDPermissions();
  if (!granted.inputMonitoringGranted || !granted.accessibilityGranted) {
    stopK4HCIChannel();
    updateK4HCIStatus(K4T4THCIStatus::permissionRequired);
    return;
  }
  const bool suspended = port_.systemSuspended();
  if (suspended != chromecast.hciSuspended) {
    chromecast.hciSuspended = suspended;
    chromecast.refreshHCIIdentity(chromecast.feature().status());
  }
  if (chromecast.hciRequested) {
    return;
  }

  const ChromecastLinkStatus& link = writes_.chromecastStatus.get();
  const K4T4THCIStatus current = writes_.k4HCIStatus.get();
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

  const bool blocked = !preferences_.chromecastHCIButtonsEnabled.get() || !canUseK4HCI() ||
                       chromecast.hciRequested ||
                       !std::holds_alternative<Link::Connected>(writes_.chromecastStatus->value) ||
                       hciStatusIsChannelFailure(writes_.k4HCIStatus.get());
  if (published_.isStreaming.get() || port_.voiceBusy() || startupAuthorization_.attempted ||
      blocked) {
    return;
  }
  startupAuthorization_.attempted = true;
  lumaro::writeLog("K4T4T HCI phase=authorization_requested source=startup");
  authorizeK4HCI(
      HIDPermissionSnapshot{.inputMonitoringGranted = true, .accessibilityGranted = true});
}

void ChromecastRemote::resetButtonState(std::string_view reason) {
  if (port_.buttonGestureLearningProfileID() == profileID_) {
    port_.cancelButtonGestureLearning("chromecast_input_reset");
  }
  if (profileID_) {
    port_.cancelConfiguredButtonInteractions("chromecast:" + profileID_->uuidString(), reason);
  }
  if (pressedControls_.empty()) {
    return;
  }
  pressedControls_.clear();
  writes_.activeChromecastControlIDs = std::set<std::string>{};
  lumaro::writeLog("CHROMECAST CONTROL phase=completed result=state_reset reason=" +
                   std::string(reason));
}

}  // namespace kestrune
