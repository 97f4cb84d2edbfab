#pragma once

// The owner of one Xiaomi remote's HID button path: it opens the remote's HID interface, reads
// its reports on the report thread, turns button edges into presses, holds and repeats, performs
// or hands on the configured actions and reports its state through `status` and the outward
// callbacks. The coordinator builds one per Xiaomi remote profile with a device fingerprint and
// one discovery monitor without profile or fingerprint. This part of the class holds its
// configuration, its hooks, its report thread, its status and the outward callbacks. Main
// queue, except the hooks `diagnosticLogger` and `monotonicNow` (report thread).

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "Foundation/Uuid.h"
#include "Kestrune/hid/HIDRemoteMonitorHooks.h"
#include "Kestrune/hid/HIDReportRunLoop.h"
#include "Kestrune/remote_buttons/RemoteButtonGestureRecognizer.h"
#include "Kestrune/remote_buttons/RemoteButtonInteractionController.h"
#include "Kestrune/settings/LocalizedMessage.h"

namespace lumaro {
class MainQueue;
}
namespace lumaro::platform {
class HidManagerSystem;
}

namespace kestrune {

class AppSettings;
class HIDRemoteScheduling;
class KeyboardEventSuppressor;
class RuntimePermissionPoll;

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
    // Where reports are handled, and where the HID manager runs without a report thread.
    lumaro::MainQueue& mainQueue;
    // Identifiers of the button interactions.
    RemoteButtonInteractionController::IdentifierSource newIdentifier;
  };

  HIDRemoteMonitor(Dependencies dependencies, HIDRemoteMonitorHooks hooks,
                   HIDReportRunLoop::ThreadHooks reportThreadHooks = {});
  HIDRemoteMonitor(const HIDRemoteMonitor&) = delete;
  HIDRemoteMonitor& operator=(const HIDRemoteMonitor&) = delete;
  // Stops the report thread (half a second's wait). Devices and the manager are not closed
  // here: the owner stops the monitor first.
  ~HIDRemoteMonitor();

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

  Dependencies dependencies_;
  HIDRemoteMonitorHooks hooks_;
  HIDRemoteMonitorCallbacks callbacks_;
  std::unique_ptr<RemoteButtonInteractionController> buttonInteractions_;
  HIDReportRunLoop reportRunLoop_;
  LocalizedMessage status_;
};

}  // namespace kestrune
