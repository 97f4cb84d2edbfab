// The Xiaomi remotes' HID monitors: one per known remote with a HID fingerprint and one discovery
// monitor for a remote not yet bound to a profile, whether they run at all (custom mapping, or
// back-only operation while the remote's keys stay system managed), their outward callbacks,
// the adoption of a remote found by discovery and the one rebuild that follows it.

#include "Kestrune/model/button_road/ButtonRoad.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "Foundation/EnumTable.h"
#include "Foundation/Log.h"
#include "Foundation/dispatch/MainQueue.h"
#include "Kestrune/hid_monitor/HIDRemoteMonitor.h"
#include "Kestrune/hid_monitor/HIDRemoteMonitorHost.h"
#include "Kestrune/keyboard_output/KeyboardEventTapSuppressor.h"
#include "Kestrune/localization/LocalizedMessage.h"
#include "Kestrune/model/button_road/ButtonRoadPort.h"
#include "Kestrune/model/state/BridgeAppModelPublished.h"
#include "Kestrune/onboarding/OnboardingVocabulary.h"
#include "Kestrune/remote_buttons/RemoteNativeKeyMapper.h"
#include "Kestrune/remote_profiles/RemoteDeviceCardStatus.h"
#include "Kestrune/remote_profiles/RemoteDeviceProfile.h"
#include "Kestrune/remote_profiles/XiaomiRemoteModel.h"
#include "Kestrune/settings/GeneralPreferencesStore.h"
#include "Kestrune/settings/MacroFeatureIntegration.h"
#include "Kestrune/settings/OnboardingSettingsStore.h"
#include "Kestrune/settings/ProfileBindingStore.h"
#include "Kestrune/settings/UsageStatistics.h"
#include "Kestrune/settings/UsageStatisticsStore.h"
#include "Kestrune/voice_session/UsageEventSource.h"
#include "Platform/accessibility/Accessibility.h"
#include "Platform/calendar/Calendar.h"
#include "Platform/crypto/RandomSource.h"
#include "Platform/hid_manager/HidManager.h"

namespace kestrune {
namespace {

// The Xiaomi remote's native keys for every monitor: silenced by the coordinator's mapper.
class CoordinatorNativeKeys final : public HIDMonitorNativeKeys {
 public:
  explicit CoordinatorNativeKeys(RemoteNativeKeyMapper& mapper) : mapper_(mapper) {}

  HIDNativeKeyPreparation prepare() override {
    return mapper_.prepare({}) ? HIDNativeKeyPreparation::verified
                               : HIDNativeKeyPreparation::notVerified;
  }
  void restore() override { mapper_.restore(); }

 private:
  RemoteNativeKeyMapper& mapper_;
};

// The Siri Remotes and the Chromecast remote have adapters of their own.
bool getsHIDMonitor(const RemoteDeviceProfile& profile) {
  return profile.hidFingerprint && !usesPrivateAdapter(profile.model);
}

// With custom mapping off, a user with a physical remote still gets its back button.
bool backOnlyAllowed(const SettingsStores& store) {
  if (store.preferences().customMappingEnabled.get()) {
    return false;
  }
  if (store.onboarding().onboardingControlMethod.get() == OnboardingControlMethod::physicalRemote ||
      store.onboarding().onboardingRemoteAvailability.get() ==
          OnboardingRemoteAvailability::hasRemote) {
    return true;
  }
  const std::vector<RemoteDeviceProfile>& profiles = store.profiles().remoteDeviceProfiles.get();
  return std::ranges::any_of(profiles, [](const RemoteDeviceProfile& profile) {
    return profile.hidFingerprint.has_value();
  });
}

// A monitor whose status begins so has its remote connected.
constexpr std::string_view kConnectedStatusPrefix = "button_mapping.status.connected";

std::string inputSourceKey(const std::optional<lumaro::Uuid>& profileID) {
  return "hid:" + (profileID ? profileID->uuidString() : std::string("unassigned"));
}

}  // namespace

HIDMonitorNativeKeys& ButtonRoad::hidMonitorNativeKeys() {
  auto& keys = hidNativeKeys_;
  if (!keys) {
    keys = std::make_unique<CoordinatorNativeKeys>(*remoteNativeKeyMapper_);
  }
  return *keys;
}

void ButtonRoad::startHIDMonitors(bool powerKeySuppressed) {
  stopHIDMonitors();
  const SettingsStores& store = settings_;
  const bool customMapping = store.preferences().customMappingEnabled.get();
  const bool allowBackOnly = backOnlyAllowed(store);
  hidPowerKeySuppressed_ = powerKeySuppressed;
  hidAllowedLocationIDs_.reset();
  lumaro::writeLog(
      "HID LOCATION_GATING mode=disabled reason=power_suppression_ids_are_not_device_identity");

  if (!customMapping && !allowBackOnly) {
    writes_.hidStatus = LocalizedMessage{"button_mapping.status.system_managed", {}};
    return;
  }
  if (customMapping) {
    hidEventSuppressor_->start();
  }
  // A copy: a monitor's first status may change the stored profiles.
  const std::vector<RemoteDeviceProfile> profiles = store.profiles().remoteDeviceProfiles.get();
  for (const RemoteDeviceProfile& profile : profiles) {
    if (!getsHIDMonitor(profile)) {
      continue;
    }
    std::unique_ptr<HIDRemoteMonitor>& slot = hidMonitors_[*profile.hidFingerprint];
    slot = makeHIDMonitor(profile.id, profile.hidFingerprint);
    slot->start(powerKeySuppressed, std::nullopt, allowBackOnly);
  }
  startHIDDiscoveryIfNeeded(allowBackOnly);
}

void ButtonRoad::startHIDDiscoveryIfNeeded(bool allowBackOnly) {
  if ((!settings_.preferences().customMappingEnabled.get() && !allowBackOnly) ||
      discoveryHIDMonitor_) {
    return;
  }
  discoveryHIDMonitor_ = makeHIDMonitor(std::nullopt, std::nullopt);
  discoveryHIDMonitor_->start(hidPowerKeySuppressed_, std::nullopt, allowBackOnly);
}

std::unique_ptr<HIDRemoteMonitor> ButtonRoad::makeHIDMonitor(
    const std::optional<lumaro::Uuid>& profileID,
    const std::optional<std::string>& targetFingerprint) {
  const BridgeAppModelPlatform& platform = platform_;
  auto monitor = std::make_unique<HIDRemoteMonitor>(
      HIDRemoteMonitor::Dependencies{
          .preferences = settings_.preferences(),
          .profiles = profiles_,
          .interaction = settings_.interaction(),
          .settingsWillChange = settings_.objectWillChange,
          .profileID = profileID,
          .targetFingerprint = targetFingerprint,
          .eventSuppressor = *hidEventSuppressor_,
          .ownsEventSuppressor = false,
          .directionalNativeFallback = false,
          .permissionPoll = permissionPoll_,
          .hid = platform.hidManagers,
          .accessibility = platform.accessibility,
          .mainQueue = mainQueue_,
          .newIdentifier = [&random = random_] { return lumaro::platform::randomUuid(random); },
      },
      hidMonitorHost_.services(hidMonitorActionHandlers(), hidMonitorNativeKeys()),
      hidMonitorListener(), hidReportThreadHooks_);
  return monitor;
}

// What every Xiaomi HID monitor tells the road and asks of it. The road owns the monitors, which
// go before this, and a monitor going away tells it nothing.
class ButtonRoad::HIDMonitorEvents final : public HIDRemoteMonitorListener {
 public:
  explicit HIDMonitorEvents(ButtonRoad& road) : road_(road) {}

  void hidMonitorStatusDidChange(HIDRemoteMonitor& monitor,
                                 const LocalizedMessage& status) override {
    road_.handleHIDMonitorStatus(monitor.profileID(), status);
  }
  void hidMonitorActiveButtonsDidChange(ProfileID profileID,
                                        const std::set<RemoteButton>& buttons) override {
    if (profileID == road_.settings_.profiles().selectedRemoteProfileID.get()) {
      road_.writes_.activeRemoteButtons = buttons;
    }
  }
  std::optional<PressAnswer> hidMonitorButtonPressed(HIDRemoteMonitor& monitor, ProfileID profileID,
                                                     const std::string& fingerprint,
                                                     RemoteButton button) override {
    const HIDPressAnswer answer =
        road_.handleHIDButtonPressed(monitor, profileID, fingerprint, button);
    return PressAnswer{answer.profileID, answer.shouldPerformAction};
  }
  bool hidMonitorRuntimeButton(ProfileID profileID, RemoteButton button, RemoteButtonPhase phase,
                               std::int64_t milliseconds) override {
    return road_.handleButtonGestureLearning(phase, button, profileID, milliseconds);
  }
  bool hidMonitorClaimsRuntimeButton(ProfileID profileID, RemoteButton) override {
    return road_.claimsButtonGestureLearning(profileID);
  }
  void hidMonitorNativeMappingVerificationFailed() override {
    road_.scheduleHIDMappingRecoveryIfNeeded(false, false);
  }
  void hidMonitorInputDidReset(ProfileID profileID) override {
    if (profileID == road_.buttonGestureLearningProfileID_) {
      road_.cancelButtonGestureLearning("hid_input_reset");
    }
  }
  void hidMonitorInternalAction(ProfileID profileID, ButtonAction action) override {
    if (profileID) {
      road_.port_.selectRemoteProfile(*profileID);
    }
    road_.performInternalAction(action, inputSourceKey(profileID));
  }
  // A monitor made for discovery (without a target) leaves the remotes that have a monitor of
  // their own alone, also once it was adopted.
  std::set<std::string> hidMonitorExcludedFingerprints(const HIDRemoteMonitor& monitor) override {
    std::set<std::string> known;
    if (!monitor.targetFingerprint()) {
      for (const auto& [fingerprint, owned] : road_.hidMonitors_) {
        known.insert(fingerprint);
      }
    }
    return known;
  }

 private:
  ButtonRoad& road_;
};

HIDRemoteMonitorListener& ButtonRoad::hidMonitorListener() {
  if (!hidMonitorEvents_) {
    hidMonitorEvents_ = std::make_unique<HIDMonitorEvents>(*this);
  }
  return *hidMonitorEvents_;
}

void ButtonRoad::handleHIDMonitorStatus(const std::optional<lumaro::Uuid>& profileID,
                                        const LocalizedMessage& status) {
  SettingsStores& store = settings_;
  if (profileID) {
    auto readiness = writes_.remoteButtonReadiness.get();
    readiness[*profileID] = buttonsReadiness(status.key);
    writes_.remoteButtonReadiness = std::move(readiness);
    port_.remoteButtonReadinessDidChange();
  }
  if (profileID && status.key.starts_with("button_mapping.status.connected")) {
    const std::vector<RemoteDeviceProfile> profiles = store.profiles().remoteDeviceProfiles.get();
    const auto found = std::ranges::find(profiles, *profileID, &RemoteDeviceProfile::id);
    if (found != profiles.end() && !usesPrivateAdapter(found->model) &&
        found->bluetoothIdentifier) {
      port_.connectBluetoothIdentifier(*found->bluetoothIdentifier);
    }
  }
  // The Siri Remote's own status line stands while it is the selected remote.
  if (const auto selected = store.profiles().selectedRemoteProfile();
      selected && isAppleSiriRemote(selected->model)) {
    return;
  }
  if (!profileID || profileID == store.profiles().selectedRemoteProfileID.get()) {
    writes_.hidStatus = status;
    refreshVoiceKeyCompatibilityWarning();
  }
}

const lumaro::platform::Calendar& ButtonRoad::pressCalendar() {
  constexpr lumaro::Duration kCalendarAge = std::chrono::minutes(1);
  const lumaro::MonotonicTime now = clock_.uptime();
  if (!pressCalendar_ || now - pressCalendarMadeAt_ >= kCalendarAge) {
    pressCalendar_ = lumaro::platform::Calendar::current();
    pressCalendarMadeAt_ = now;
  }
  return *pressCalendar_;
}

ButtonRoad::HIDPressAnswer ButtonRoad::handleHIDButtonPressed(
    HIDRemoteMonitor& monitor, const std::optional<lumaro::Uuid>& profileID,
    const std::string& fingerprint, RemoteButton button) {
  SettingsStores& store = settings_;
  std::optional<lumaro::Uuid> resolved = profileID;
  if (!resolved) {
    resolved = store.profiles().profileID(std::string_view(fingerprint));
  }
  if (!resolved) {
    resolved = store.profiles().registerHIDRemote(fingerprint);
    monitor.setProfileID(*resolved);
    if (discoveryHIDMonitor_.get() == &monitor) {
      // The discovery monitor becomes the remote's own; the rebuild makes a new discovery one.
      hidMonitors_[fingerprint] = std::move(discoveryHIDMonitor_);
      scheduleHIDMonitorRebuildAfterDiscoveryAdoption();
    }
  }
  const lumaro::Uuid profile = *resolved;
  // A press of the remote already selected changes nothing that the selection's refreshes
  // show (what they read announces its own changes); only a learning run of another remote
  // ends, as selecting this one would end it. A Siri Remote's status also reads the
  // permissions, which nothing announces: its presses refresh it as a selection does.
  const auto& profiles = store.profiles().remoteDeviceProfiles.get();
  const auto pressed = std::ranges::find(profiles, profile, &RemoteDeviceProfile::id);
  const bool siriRemote = pressed != profiles.end() && isAppleSiriRemote(pressed->model);
  if (store.profiles().selectedRemoteProfileID.get() != profile || siriRemote) {
    port_.selectRemoteProfile(profile);
  } else if (buttonGestureLearningProfileID_ && *buttonGestureLearningProfileID_ != profile) {
    cancelButtonGestureLearning("remote_changed");
  }
  writes_.lastRemoteButtonPress = button;
  store.usage().recordButtonPress(UsageControl{ButtonUsageControl{button}},
                                  UsageEventSource::bluetoothRemote, clock_.now(), pressCalendar());
  const std::string raw(lumaro::toRaw(button));
  if (macroFeature_.isEditorActive.get()) {
    lumaro::writeLog("HID BUTTON button=" + raw + " path=binding_editor_capture");
  }
  bool suppressed = false;
  if (store.onboarding().onboardingStep.get() == OnboardingStep::controls &&
      store.onboarding().onboardingControlSource.get() != OnboardingControlSource::unselected) {
    lumaro::writeLog("ONBOARDING CONTROLS button=" + raw + " action=suppressed");
    suppressed = true;
  }
  return HIDPressAnswer{profile, !suppressed && !macroFeature_.isEditorActive.get()};
}

void ButtonRoad::scheduleHIDMonitorRebuildAfterDiscoveryAdoption() {
  hidMonitorRebuildPending_ = false;
  hidMonitorRebuildWorkItem_.cancel();
  if (!hidMonitorRebuildAllowedNow()) {
    return;
  }
  hidMonitorRebuildWorkItem_.replace(mainQueue_.postAfter(lumaro::Duration::zero(), [this] {
    if (hidMonitorRebuildAllowedNow()) {
      lumaro::writeLog("HID MONITOR REBUILD phase=started reason=discovery_adoption");
      startHIDMonitors(hidPowerKeySuppressed_);
      lumaro::writeLog("HID MONITOR REBUILD phase=completed reason=discovery_adoption");
    }
  }));
}

bool ButtonRoad::hidMonitorRebuildAllowedNow() {
  if (!port_.started() || !settings_.preferences().customMappingEnabled.get()) {
    return false;
  }
  if (published_.isStreaming.get()) {
    // The Bluetooth voice stop asks again.
    hidMonitorRebuildPending_ = true;
    lumaro::writeLog("HID MONITOR REBUILD phase=deferred reason=voice_active");
    return false;
  }
  return true;
}

void ButtonRoad::refreshAppleRemoteHIDStatus() {
  const auto selected = settings_.profiles().selectedRemoteProfile();
  if (!selected || !isAppleSiriRemote(selected->model)) {
    return;
  }
  std::string key;
  if (!settings_.preferences().customMappingEnabled.get()) {
    key = "button_mapping.status.system_managed";
  } else if (!platform_.hidManagers.checkListenAccess()) {
    key = "button_mapping.permission.input_monitoring_required";
  } else if (!platform_.accessibility.isProcessTrusted()) {
    key = "button_mapping.permission.accessibility_required";
  } else if (const auto& id = settings_.profiles().selectedRemoteProfileID.get();
             id && port_.connectedSiriRemoteProfileIDs().contains(*id)) {
    key = "button_mapping.status.connected";
  } else {
    key = "button_mapping.status.waiting_for_device";
  }
  writes_.hidStatus = LocalizedMessage{std::move(key), {}};
}

void ButtonRoad::enableSiriRemoteForOnboarding() {
  SettingsStores& store = settings_;
  store.onboarding().beginOnboardingSiriRemoteTrial();
  const bool wasEnabled = store.preferences().siriRemoteEnabled.get();
  store.preferences().siriRemoteEnabled = true;
  lumaro::writeLog("SIRI REMOTE ACTIVATION phase=changed enabled=true");
  if (!wasEnabled) {
    lumaro::writeLog("ONBOARDING SIRI_REMOTE phase=changed result=temporarily_enabled");
  }
}

void ButtonRoad::stopHIDMonitors() {
  for (auto& [identifier, monitor] : hidMonitors_) {
    monitor->stop();
  }
  if (discoveryHIDMonitor_) {
    discoveryHIDMonitor_->stop();
  }
  hidMonitors_.clear();
  writes_.remoteButtonReadiness = std::map<lumaro::Uuid, RemoteFunctionReadiness>{};
  discoveryHIDMonitor_.reset();
  hidEventSuppressor_->stop();
  writes_.activeRemoteButtons = std::set<RemoteButton>{};
}

void ButtonRoad::resumeDeferredHIDMonitorRebuild() {
  if (hidMonitorRebuildPending_ && port_.started() &&
      settings_.preferences().customMappingEnabled.get()) {
    scheduleHIDMonitorRebuildAfterDiscoveryAdoption();
  }
}

void ButtonRoad::cancelHIDMonitorRebuild(std::string_view reason) {
  if (hidMonitorRebuildWorkItem_.isPending()) {
    lumaro::writeLog("HID MONITOR REBUILD phase=cancelled reason=" + std::string(reason));
  }
  hidMonitorRebuildWorkItem_.cancel();
  hidMonitorRebuildPending_ = false;
}

HIDRemoteMonitor* ButtonRoad::hidMonitor(const std::string& fingerprint) const {
  const auto found = hidMonitors_.find(fingerprint);
  return found == hidMonitors_.end() ? nullptr : found->second.get();
}

std::set<std::string> ButtonRoad::hidMonitorFingerprints() const {
  std::set<std::string> fingerprints;
  for (const auto& [fingerprint, monitor] : hidMonitors_) {
    fingerprints.insert(fingerprint);
  }
  return fingerprints;
}

std::optional<std::string> ButtonRoad::hidMonitorStatusKey(const lumaro::Uuid& profileID) const {
  for (const auto& [key, monitor] : hidMonitors_) {
    if (monitor->profileID() == profileID) {
      return monitor->status().key;
    }
  }
  return std::nullopt;
}

std::set<lumaro::Uuid> ButtonRoad::hidConnectedProfileIDs() const {
  std::set<lumaro::Uuid> connected;
  for (const auto& [key, monitor] : hidMonitors_) {
    if (monitor->profileID() && monitor->status().key.starts_with(kConnectedStatusPrefix)) {
      connected.insert(*monitor->profileID());
    }
  }
  return connected;
}

}  // namespace kestrune
