#pragma once

// The one way tests reach inside the Siri Remote adapter: they leave in it what an opening side
// would have left (the manager, open interfaces, fingerprints, touch memory and attributions,
// coalesced reports, the router's held controls, a touch session, the permission timer) and
// read back what its stop path left. The adapter has no setters for them.

#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>

#include "Foundation/dispatch/WorkItem.h"
#include "Kestrune/siri_remote/AppleSiriRemoteAdapter.h"
#include "Platform/hid_manager/HidManager.h"

namespace kestrune {

class AppleSiriRemoteAdapterTestPeer {
 public:
  explicit AppleSiriRemoteAdapterTestPeer(AppleSiriRemoteAdapter& adapter) : adapter_(adapter) {}

  void setManager(std::unique_ptr<lumaro::platform::HidManager> manager) {
    adapter_.manager_ = std::move(manager);
  }
  // One open interface of the device; the first of a device also records its fingerprint.
  void addInterface(std::shared_ptr<lumaro::platform::HidDevice> device,
                    const RemoteHardwareDeviceIdentity& identity, const std::string& fingerprint,
                    std::uint64_t touchSourceID) {
    const auto key = device->identity();
    adapter_.interfaces_[key] = AppleSiriRemoteAdapter::Interface{
        .device = std::move(device),
        .identity = identity,
        .fingerprint = fingerprint,
        .touchSourceID = touchSourceID,
    };
    ++adapter_.interfaceCountByIdentity_[identity];
    adapter_.fingerprintByIdentity_.emplace(identity, fingerprint);
    const std::lock_guard guard(adapter_.touchLock_);
    adapter_.touchIdentityBySourceID_[touchSourceID] = identity;
  }
  // A device known by its fingerprint alone.
  void addFingerprint(const RemoteHardwareDeviceIdentity& identity,
                      const std::string& fingerprint) {
    adapter_.fingerprintByIdentity_[identity] = fingerprint;
  }
  void holdControls(std::set<RemoteHardwareControlLifecycleRouter::Control> controls,
                    std::uint64_t lastSequence) {
    adapter_.lifecycleRouter_ = std::make_unique<RemoteHardwareControlLifecycleRouter>(
        RemoteHardwareControlLifecycleRouter::State{.activeControls = std::move(controls),
                                                    .suppressedReleases = {},
                                                    .nextSequence = lastSequence});
  }
  void setCoalescedReports(const RemoteHardwareDeviceIdentity& device,
                           AppleSiriRemoteControl control, int count) {
    adapter_.coalescedControlReports_[{device, control}] = count;
  }
  void setTouchState(const RemoteHardwareDeviceIdentity& device, bool contactsWereActive) {
    const std::lock_guard guard(adapter_.touchLock_);
    adapter_.touchStates_[device].contactsWereActive = contactsWereActive;
  }
  void setTouchAttribution(std::optional<RemoteHardwareDeviceIdentity> preferred,
                           std::optional<RemoteHardwareDeviceIdentity> fallback) {
    adapter_.preferredTouchDeviceIdentity_ = std::move(preferred);
    const std::lock_guard guard(adapter_.touchLock_);
    adapter_.touchFallbackIdentity_ = std::move(fallback);
  }
  void setTouchSession(AppleRemoteTouchSessionHandle session) {
    adapter_.touchSession_ = std::move(session);
    adapter_.touchIsRunning_ = true;
  }
  void armPermissionTimer(lumaro::WorkItem timer) {
    adapter_.permissionTimer_.replace(std::move(timer));
  }

  RemoteHardwareControlLifecycleRouter::State routerState() const {
    return adapter_.lifecycleRouter_->state();
  }
  lumaro::Uuid permissionMonitorGeneration() const { return adapter_.permissionMonitorGeneration_; }
  bool permissionTimerPending() const { return adapter_.permissionTimer_.isPending(); }
  bool touchIsRunning() const { return adapter_.touchIsRunning_; }
  bool holdsTouchSession() const { return adapter_.touchSession_ != nullptr; }
  bool hasManager() const { return adapter_.manager_ != nullptr; }

  // Whether everything the stop path empties is empty.
  bool isEmptied() const {
    const std::lock_guard guard(adapter_.touchLock_);
    return adapter_.interfaces_.empty() && adapter_.interfaceCountByIdentity_.empty() &&
           adapter_.fingerprintByIdentity_.empty() && adapter_.coalescedControlReports_.empty() &&
           adapter_.touchStates_.empty() && adapter_.touchIdentityBySourceID_.empty() &&
           !adapter_.touchFallbackIdentity_ && !adapter_.preferredTouchDeviceIdentity_;
  }

 private:
  AppleSiriRemoteAdapter& adapter_;
};

}  // namespace kestrune
