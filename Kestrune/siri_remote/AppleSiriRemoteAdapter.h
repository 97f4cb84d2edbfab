#pragma once

// The hardware side of Siri Remote control: the HID manager and the remote's open interfaces,
// the touch-surface session with each device's touch memory, and the router of the controls it
// holds. What stands here is its stop path: it closes the devices and the manager, ends the touch
// session and cancels every held control and active touch with ordered, logged events. Nothing
// in the application opens one. Main queue only; the touch memory is also guarded by its lock,
// for the touch framework's thread.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "AppleRemoteSupport/AppleRemoteTouchSession.h"
#include "Foundation/Signal.h"
#include "Foundation/Time.h"
#include "Foundation/Uuid.h"
#include "Foundation/dispatch/WorkItem.h"
#include "Kestrune/siri_remote/RemoteHardwareControlLifecycleRouter.h"
#include "Kestrune/siri_remote/RemoteHardwareInput.h"
#include "Kestrune/siri_remote/SiriRemoteControl.h"

namespace lumaro {
class MainQueue;
}  // namespace lumaro

namespace lumaro::platform {
class HidDevice;
class HidManager;
class RandomSource;
}  // namespace lumaro::platform

namespace kestrune {

// Checks the listen permission's state for the adapter's permission monitor; its library links
// this one, so it is only held here.
class PermissionStatusProbe;

// The Siri Remote's controls; their raw values are the control identifiers the adapter reports.
using AppleSiriRemoteControl = SiriRemoteControl;

// Destroys a touch session of the touch-surface module.
struct AppleRemoteTouchSessionDestroyer {
  void operator()(LRQAppleRemoteTouchSession* session) const {
    LRQAppleRemoteTouchSessionDestroy(session);
  }
};
using AppleRemoteTouchSessionHandle =
    std::unique_ptr<LRQAppleRemoteTouchSession, AppleRemoteTouchSessionDestroyer>;

class AppleSiriRemoteAdapter final {
 public:
  // A device came or went.
  struct Connection {
    RemoteHardwareDeviceIdentity device;
    std::string fingerprint;
    bool isConnected = false;

    friend bool operator==(const Connection&, const Connection&) = default;
  };

  // All outlive the adapter. The probe may be absent.
  AppleSiriRemoteAdapter(std::function<bool()> inputMonitoringGranted,
                         PermissionStatusProbe* permissionStatusProbe, lumaro::MainQueue& main,
                         const lumaro::Clock& clock, lumaro::platform::RandomSource& random);
  // Stops with the reason adapterStopped, then destroys the touch session.
  ~AppleSiriRemoteAdapter();
  AppleSiriRemoteAdapter(const AppleSiriRemoteAdapter&) = delete;
  AppleSiriRemoteAdapter& operator=(const AppleSiriRemoteAdapter&) = delete;

  // What the adapter reports, on the main queue.
  lumaro::Signal<Connection>& onConnection() { return onConnection_; }
  lumaro::Signal<RemoteHardwareControlEvent>& onControlEvent() { return onControlEvent_; }
  lumaro::Signal<RemoteHardwareTouchEvent>& onTouchEvent() { return onTouchEvent_; }

  // Closes the devices and the manager, ends the touch session and cancels what is held:
  // control events first, then touch events, then disconnections, then the stop line. A second
  // stop is quiet. `suppressNextRelease` is handed to the router. Subscribers may call stop again.
  void stop(RemoteHardwareLifecycleCancellationReason reason, bool suppressNextRelease);

 private:
  friend class AppleSiriRemoteAdapterTestPeer;

  // One open HID interface of a device.
  struct Interface {
    std::shared_ptr<lumaro::platform::HidDevice> device;
    RemoteHardwareDeviceIdentity identity;
    std::string fingerprint;
    std::uint64_t touchSourceID = 0;
  };

  struct TouchState {
    bool contactsWereActive = false;
  };

  // Ordered by adapterID, instanceID, then control.
  struct ControlKey {
    RemoteHardwareDeviceIdentity device;
    AppleSiriRemoteControl control = AppleSiriRemoteControl::select;
    friend auto operator<=>(const ControlKey&, const ControlKey&) = default;
  };

  void emit(const std::vector<RemoteHardwareControlEvent>& events);
  void cancelActiveTouch(RemoteHardwareLifecycleCancellationReason reason);
  void stopTouchSession();

  std::unique_ptr<RemoteHardwareControlLifecycleRouter> lifecycleRouter_;
  std::function<bool()> inputMonitoringGranted_;
  PermissionStatusProbe* permissionStatusProbe_;
  lumaro::MainQueue& main_;
  const lumaro::Clock& clock_;
  lumaro::platform::RandomSource& random_;

  std::unique_ptr<lumaro::platform::HidManager> manager_;
  // Keyed by the device's identity().
  std::map<std::uintptr_t, Interface> interfaces_;
  std::map<RemoteHardwareDeviceIdentity, int> interfaceCountByIdentity_;
  // One disconnection per entry on stop.
  std::map<RemoteHardwareDeviceIdentity, std::string> fingerprintByIdentity_;
  bool customMappingEnabled_ = false;

  lumaro::TimerSlot permissionTimer_;
  bool isPermissionQueryPending_ = false;
  // Replaced on every stop, so a permission answer of an earlier monitor is ignored.
  lumaro::Uuid permissionMonitorGeneration_;

  AppleRemoteTouchSessionHandle touchSession_;
  bool touchIsRunning_ = false;
  std::optional<RemoteHardwareDeviceIdentity> preferredTouchDeviceIdentity_;

  // Guards the touch memory, the touch attributions and the numbering of touch events.
  std::mutex touchLock_;
  std::map<std::uint64_t, RemoteHardwareDeviceIdentity> touchIdentityBySourceID_;
  std::optional<RemoteHardwareDeviceIdentity> touchFallbackIdentity_;
  std::map<RemoteHardwareDeviceIdentity, TouchState> touchStates_;
  std::uint64_t touchSequence_ = 0;

  std::map<ControlKey, int> coalescedControlReports_;

  lumaro::Signal<Connection> onConnection_;
  lumaro::Signal<RemoteHardwareControlEvent> onControlEvent_;
  lumaro::Signal<RemoteHardwareTouchEvent> onTouchEvent_;
};

}  // namespace kestrune
