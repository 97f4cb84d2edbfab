#include "Kestrune/siri_remote/AppleSiriRemoteAdapter.h"

#include <utility>

#include "Foundation/EnumTable.h"
#include "Foundation/Log.h"
#include "Foundation/dispatch/MainQueue.h"
#include "Platform/crypto/RandomSource.h"
#include "Platform/hid_manager/HidManager.h"

namespace kestrune {

AppleSiriRemoteAdapter::AppleSiriRemoteAdapter(std::function<bool()> inputMonitoringGranted,
                                               PermissionStatusProbe* permissionStatusProbe,
                                               lumaro::MainQueue& main, const lumaro::Clock& clock,
                                               lumaro::platform::RandomSource& random)
    : lifecycleRouter_(std::make_unique<RemoteHardwareControlLifecycleRouter>()),
      inputMonitoringGranted_(std::move(inputMonitoringGranted)),
      permissionStatusProbe_(permissionStatusProbe),
      main_(main),
      clock_(clock),
      random_(random),
      permissionMonitorGeneration_(lumaro::platform::randomUuid(random)) {}

AppleSiriRemoteAdapter::~AppleSiriRemoteAdapter() {
  stop(RemoteHardwareLifecycleCancellationReason::adapterStopped, false);
  touchSession_.reset();
  touchIsRunning_ = false;
}

void AppleSiriRemoteAdapter::stop(RemoteHardwareLifecycleCancellationReason reason,
                                  bool suppressNextRelease) {
  permissionMonitorGeneration_ = lumaro::platform::randomUuid(random_);
  permissionTimer_.cancel();

  emit(lifecycleRouter_->cancelAll(reason, clock_.uptime(), suppressNextRelease));
  cancelActiveTouch(reason);
  stopTouchSession();

  const auto loop = lumaro::platform::HidRunLoop::onMainQueue(main_);
  for (const auto& [key, interface] : interfaces_) {
    interface.device->registerInputReportCallback(nullptr, 0, nullptr, nullptr);
    interface.device->unschedule(loop);
    interface.device->close();
  }

  // A connection callback may stop the adapter again, which empties the map under the walk.
  const auto fingerprints = fingerprintByIdentity_;
  for (const auto& [identity, fingerprint] : fingerprints) {
    onConnection_.emit(
        Connection{.device = identity, .fingerprint = fingerprint, .isConnected = false});
  }

  interfaces_.clear();
  {
    const std::lock_guard guard(touchLock_);
    touchIdentityBySourceID_.clear();
    touchFallbackIdentity_.reset();
  }
  interfaceCountByIdentity_.clear();
  fingerprintByIdentity_.clear();
  coalescedControlReports_.clear();
  preferredTouchDeviceIdentity_.reset();

  if (manager_) {
    manager_->unschedule(loop);
    manager_->close();
    manager_.reset();
    lumaro::writeLog("APPLE REMOTE STOP reason=" + std::string(lumaro::toRaw(reason)));
  }
}

void AppleSiriRemoteAdapter::emit(const std::vector<RemoteHardwareControlEvent>& events) {
  for (const RemoteHardwareControlEvent& event : events) {
    int coalesced = 0;
    if (const auto control = lumaro::fromRaw<AppleSiriRemoteControl>(event.controlID)) {
      const auto entry = coalescedControlReports_.find(ControlKey{event.device, *control});
      if (entry != coalescedControlReports_.end()) {
        coalesced = entry->second;
        coalescedControlReports_.erase(entry);
      }
    }
    const std::string_view reasonText =
        event.cancellationReason ? lumaro::toRaw(*event.cancellationReason) : "unknown";
    lumaro::writeLog("APPLE REMOTE CONTROL phase=cancelled control=" + event.controlID +
                     " reason=" + std::string(reasonText) +
                     " sequence=" + std::to_string(event.sequence) +
                     " coalesced_events=" + std::to_string(coalesced));
    onControlEvent_.emit(event);
  }
}

void AppleSiriRemoteAdapter::cancelActiveTouch(RemoteHardwareLifecycleCancellationReason reason) {
  std::vector<RemoteHardwareTouchEvent> events;
  {
    const std::lock_guard guard(touchLock_);
    std::vector<RemoteHardwareDeviceIdentity> active;
    for (auto& [identity, state] : touchStates_) {
      if (state.contactsWereActive) {
        state.contactsWereActive = false;
        active.push_back(identity);
      }
    }
    for (RemoteHardwareDeviceIdentity& identity : active) {
      events.push_back(RemoteHardwareTouchEvent{
          .device = std::move(identity),
          .phase = RemoteHardwareTouchPhase::cancelled,
          .contacts = {},
          .timestampUptime = clock_.uptime(),
          .sequence = ++touchSequence_,
      });
    }
  }
  if (events.empty()) {
    return;
  }
  lumaro::writeLog("APPLE REMOTE TOUCH phase=cancelled reason=" +
                   std::string(lumaro::toRaw(reason)) + " count=" + std::to_string(events.size()));
  for (const RemoteHardwareTouchEvent& event : events) {
    onTouchEvent_.emit(event);
  }
}

void AppleSiriRemoteAdapter::stopTouchSession() {
  if (touchSession_) {
    LRQAppleRemoteTouchSessionStop(touchSession_.get());
  }
  {
    const std::lock_guard guard(touchLock_);
    touchStates_.clear();
  }
  touchIsRunning_ = false;
}

}  // namespace kestrune
