#pragma once

// The owner of one Xiaomi remote's HID button path: it opens the remote's HID interface, reads
// its reports on the report thread, turns button edges into presses, holds and repeats, performs
// or hands on the configured actions and reports its state through `status` and the outward
// callbacks. The coordinator builds one per Xiaomi remote profile with a device fingerprint and
// one discovery monitor without profile or fingerprint. This part of the class holds its
// configuration, its hooks, its report thread, its status and the outward callbacks, how it
// starts and stops, and the report intake it shares with the report thread. Main queue, except
// the hooks `diagnosticLogger` and `monotonicNow` (report thread).

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "Foundation/Uuid.h"
#include "Kestrune/hid/HIDPrearmSession.h"
#include "Kestrune/hid/HIDRemoteMonitorHooks.h"
#include "Kestrune/hid/HIDReportDeduplicationCache.h"
#include "Kestrune/hid/HIDReportRouting.h"
#include "Kestrune/hid/HIDReportRunLoop.h"
#include "Kestrune/hid/RuntimePermissionPoll.h"
#include "Kestrune/remote_buttons/RemoteButtonGestureRecognizer.h"
#include "Kestrune/remote_buttons/RemoteButtonInteractionController.h"
#include "Kestrune/settings/LocalizedMessage.h"

namespace lumaro {
class MainQueue;
}
namespace lumaro::platform {
class Accessibility;
class HidDevice;
class HidManager;
class HidManagerSystem;
}  // namespace lumaro::platform

namespace kestrune {

class AppSettings;
class HIDRemoteScheduling;
class HIDReportIntake;
class KeyboardEventSuppressor;

// What the monitor tells the coordinator; each is called on the main queue, only when set.
struct HIDRemoteMonitorCallbacks {
  using ProfileID = std::optional<lumaro::Uuid>;
  // The profile a press belongs to and whether its mapped action may run.
  struct PressAnswer {
    lumaro::Uuid profileID;
    bool shouldPerformAction = true;
  };

  // Right after every change of `status`.
  std::function<void(const LocalizedMessage&)> onStatus;
  // The buttons down after each processed report.
  std::function<void(ProfileID, const std::set<RemoteButton>&)> onActiveButtons;
  // A press edge of a device with a known fingerprint; no answer lets the action run.
  std::function<std::optional<PressAnswer>(ProfileID, const std::string& fingerprint, RemoteButton)>
      onButtonPressed;
  // A press or release edge offered to the coordinator, with the edge time in milliseconds;
  // true consumes it.
  std::function<bool(ProfileID, RemoteButton, RemoteButtonPhase, std::int64_t milliseconds)>
      onRuntimeButton;
  // Whether the coordinator owns the button.
  std::function<bool(ProfileID, RemoteButton)> claimsRuntimeButton;
  std::function<void()> onNativeMappingVerificationFailed;
  std::function<void(ProfileID)> onInputReset;
  // A configured action that the coordinator performs itself.
  std::function<void(ProfileID, ButtonAction)> onInternalAction;
};

class HIDRemoteMonitor final {
 public:
  // What the monitor is built on; everything referenced outlives the monitor.
  struct Dependencies {
    AppSettings& settings;
    // The profile whose bindings apply and the device it is bound to; both none for discovery.
    std::optional<lumaro::Uuid> profileID;
    std::optional<std::string> targetFingerprint;
    // Fingerprints this monitor must not take, asked afresh at each use.
    std::function<std::set<std::string>()> excludedFingerprints;
    // Shared with the coordinator unless `ownsEventSuppressor`.
    KeyboardEventSuppressor& eventSuppressor;
    bool ownsEventSuppressor = false;
    // Every timer of the monitor; the main queue's in the application.
    HIDRemoteScheduling& scheduler;
    // The application's one permission poll.
    RuntimePermissionPoll& permissionPoll;
    lumaro::platform::HidManagerSystem& hid;
    // Asked for Accessibility trust at each start.
    const lumaro::platform::Accessibility& accessibility;
    // Where reports are handled, and where the HID manager runs without a report thread.
    lumaro::MainQueue& mainQueue;
    // Identifiers of the button interactions.
    RemoteButtonInteractionController::IdentifierSource newIdentifier;
  };

  HIDRemoteMonitor(Dependencies dependencies, HIDRemoteMonitorHooks hooks,
                   HIDReportRunLoop::ThreadHooks reportThreadHooks = {});
  HIDRemoteMonitor(const HIDRemoteMonitor&) = delete;
  HIDRemoteMonitor& operator=(const HIDRemoteMonitor&) = delete;
  // A running monitor is stopped first (up to a second's wait for the report thread); then the
  // report thread is stopped with half a second's wait. The retired report buffers are freed
  // only when that thread was joined. A stopped monitor calls nothing on its way out.
  ~HIDRemoteMonitor();

  // Brings the HID path up, after a full stop(): checks the mode and both permissions, starts
  // the key suppressor when custom mapping is on, opens a manager matching the Xiaomi remote on
  // the report thread (the main queue when there is none), arms the prearm session and watches
  // the permissions. The outcome is the new status and the log.
  void start(bool powerKeySuppressed, std::optional<std::set<std::uint32_t>> allowedLocationIDs,
             bool allowBackOnly);
  // Takes the HID path down: devices and manager closed, callbacks unregistered, input state
  // reset, the report thread joined. Leaves the key suppressor, the native keys and the status
  // alone. Idempotent.
  void stop();
  bool isRunning() const { return manager_ != nullptr; }
  // A runtime permission is gone: stop, stop the key suppressor (also one shared with the
  // coordinator), restore the native keys and say so.
  void releaseForRevokedPermissions();

  // Gives the device a report callback of its own, when the host has them and it has none yet.
  void registerDeviceReportCallbackIfNeeded(
      const std::shared_ptr<lumaro::platform::HidDevice>& device);
  // True when the device had one; its buffer is retired until the report thread is joined.
  bool unregisterDeviceReportCallback(const std::shared_ptr<lumaro::platform::HidDevice>& device);

  // The routing inputs as they stand now, and the same kept in the active prearm session.
  PrearmRouting makePrearmRouting() const;
  void refreshPrearmRouting();
  HIDPrearmSession<PrearmRouting>& prearmSession();
  // What the report thread shares: registrations, buffers, deduplication.
  const HIDReportIntake& reportIntake() const { return *reportIntake_; }

  // The device's fingerprint, as remote profiles key remotes met over HID.
  static std::optional<std::string> fingerprint(const lumaro::platform::HidDevice& device);

  const LocalizedMessage& status() const { return status_; }
  void setCallbacks(HIDRemoteMonitorCallbacks callbacks) { callbacks_ = std::move(callbacks); }

  const std::optional<lumaro::Uuid>& profileID() const { return dependencies_.profileID; }
  const std::optional<std::string>& targetFingerprint() const {
    return dependencies_.targetFingerprint;
  }
  const HIDRemoteMonitorHooks& hooks() const { return hooks_; }

  // The press, hold and repeat recognition of this monitor's buttons: made on first use with
  // the monitor's scheduler and an empty interaction table, then kept.
  RemoteButtonInteractionController& buttonInteractions();

  // Whether the system's application switcher is being driven by this monitor. Nothing drives
  // it yet, so never.
  bool isAppSwitcherActive() const { return false; }

 private:
  // Sets `status` and tells onStatus.
  void publishStatus(LocalizedMessage status);
  void log(std::string line) const;

  // Where the report thread's hand-offs land, on the main queue, while the monitor lives.
  void deviceDidMatchOnMain(std::int32_t result,
                            const std::shared_ptr<lumaro::platform::HidDevice>& device);
  void deviceDidRemoveOnMain(const std::shared_ptr<lumaro::platform::HidDevice>& device);
  void handleReportOnMain(const std::shared_ptr<lumaro::platform::HidDevice>& sender,
                          std::uint32_t reportID, const std::vector<std::uint8_t>& data,
                          std::uint64_t timestampNanoseconds, HIDReportCallbackPath path);
  // Drops every pressed key, timer and switcher session.
  void resetInputState();

  void startPermissionMonitor();
  void unregisterAllDeviceReportCallbacks();
  void releaseRetiredDeviceReportBuffers();
  std::shared_ptr<HIDReportIntake> makeReportIntake();

  Dependencies dependencies_;
  HIDRemoteMonitorHooks hooks_;
  HIDRemoteMonitorCallbacks callbacks_;
  std::unique_ptr<RemoteButtonInteractionController> buttonInteractions_;
  HIDReportRunLoop reportRunLoop_;
  LocalizedMessage status_;

  // Set by start.
  std::optional<std::set<std::uint32_t>> allowedLocationIDs_;
  bool backOnlyMode_ = false;
  bool permissionsGranted_ = false;
  std::unique_ptr<RuntimePermissionPoll::Subscription> permissionPollSubscription_;

  // The HID path: present exactly while running.
  std::unique_ptr<lumaro::platform::HidManager> manager_;
  std::optional<lumaro::platform::HidRunLoop> scheduledReportRunLoop_;
  std::optional<lumaro::platform::HidRunLoop> deviceReportCallbackRunLoop_;

  // The device served and the ones opened to find it.
  std::shared_ptr<lumaro::platform::HidDevice> activeDevice_;
  std::vector<std::shared_ptr<lumaro::platform::HidDevice>> probedDevices_;
  std::optional<std::string> deviceFingerprint_;
  bool activeDeviceIsSeized_ = false;
  bool nativeKeysNeutralized_ = false;

  // Shared with the HID layer's callbacks, which hold it for each call.
  std::shared_ptr<HIDReportIntake> reportIntake_;
  // Every main-queue hop holds this weakly; declared last, so it goes first.
  std::shared_ptr<int> lifetime_ = std::make_shared<int>(0);
};

}  // namespace kestrune
