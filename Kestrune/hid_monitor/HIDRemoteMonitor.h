#pragma once

// The owner of one Xiaomi remote's HID button path: it opens the remote's HID interface, reads
// its reports on the report thread, turns button edges into presses, holds and repeats, performs
// or hands on the configured actions and reports its state through `status` and its listener.
// The coordinator builds one per Xiaomi remote profile with a device fingerprint and
// one discovery monitor without profile or fingerprint. This part of the class holds its
// configuration, its services, its report thread, its status and its listener, how it
// starts and stops, the report intake it shares with the report thread, the button state
// machine and the configured actions. Main queue, except its log lines and the main
// queue's clock, which the report thread writes and reads too.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "Foundation/Signal.h"
#include "Foundation/Uuid.h"
#include "Foundation/dispatch/MainQueueScope.h"
#include "Kestrune/hid/HIDReportDeduplicationCache.h"
#include "Kestrune/hid/HIDReportRunLoop.h"
#include "Kestrune/hid/RuntimePermissionPoll.h"
#include "Kestrune/hid_monitor/HIDAppSwitcherState.h"
#include "Kestrune/hid_monitor/HIDButtonState.h"
#include "Kestrune/hid_monitor/HIDFallbackGestures.h"
#include "Kestrune/hid_monitor/HIDHeldBinding.h"
#include "Kestrune/hid_monitor/HIDPrearmSession.h"
#include "Kestrune/hid_monitor/HIDPressRouting.h"
#include "Kestrune/hid_monitor/HIDRemoteMonitorServices.h"
#include "Kestrune/hid_monitor/HIDReportRouting.h"
#include "Kestrune/localization/LocalizedMessage.h"
#include "Kestrune/remote_buttons/RemoteButtonGestureRecognizer.h"
#include "Kestrune/remote_buttons/RemoteButtonInteractionController.h"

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

class AppSwitcherSession;
class GeneralPreferencesStore;
class HIDReportIntake;
class InteractionSettingsStore;
class KeyboardEventSuppressor;
class ProfileBindingStore;

class HIDRemoteMonitor;

// What a monitor tells the coordinator and asks of it, on the main queue. Every monitor has one,
// for its whole life; a monitor going away tells it nothing more.
class HIDRemoteMonitorListener {
 public:
  virtual ~HIDRemoteMonitorListener() = default;

  using ProfileID = std::optional<lumaro::Uuid>;
  // The profile a press belongs to and whether its mapped action may run.
  struct PressAnswer {
    lumaro::Uuid profileID;
    bool shouldPerformAction = true;
  };

  // Right after every change of the monitor's status.
  virtual void hidMonitorStatusDidChange(HIDRemoteMonitor& monitor,
                                         const LocalizedMessage& status) = 0;
  // The buttons down after each processed report.
  virtual void hidMonitorActiveButtonsDidChange(ProfileID profileID,
                                                const std::set<RemoteButton>& buttons) = 0;
  // A press edge of a device with a known fingerprint; no answer lets the action run.
  virtual std::optional<PressAnswer> hidMonitorButtonPressed(HIDRemoteMonitor& monitor,
                                                             ProfileID profileID,
                                                             const std::string& fingerprint,
                                                             RemoteButton button) = 0;
  // A press or release edge offered to the coordinator, with the edge time in milliseconds;
  // true consumes it.
  virtual bool hidMonitorRuntimeButton(ProfileID profileID, RemoteButton button,
                                       RemoteButtonPhase phase, std::int64_t milliseconds) = 0;
  // Whether the coordinator owns the button.
  virtual bool hidMonitorClaimsRuntimeButton(ProfileID profileID, RemoteButton button) = 0;
  virtual void hidMonitorNativeMappingVerificationFailed() = 0;
  virtual void hidMonitorInputDidReset(ProfileID profileID) = 0;
  // A configured action that the coordinator performs itself.
  virtual void hidMonitorInternalAction(ProfileID profileID, ButtonAction action) = 0;
  // Fingerprints the monitor must not take, asked afresh at each use.
  virtual std::set<std::string> hidMonitorExcludedFingerprints(const HIDRemoteMonitor& monitor) = 0;
};

class HIDRemoteMonitor final {
 public:
  // What the monitor is built on; everything referenced outlives the monitor.
  struct Dependencies {
    // The stored settings the buttons are bound by: the custom mapping switch, the bindings
    // and the interaction settings.
    const GeneralPreferencesStore& preferences;
    const ProfileBindingStore& profiles;
    const InteractionSettingsStore& interaction;
    // Raised before any stored setting is assigned: counted, so that a held button's binding is
    // made again only after a change (HIDHeldBinding.h).
    lumaro::Signal<>& settingsWillChange;
    // The profile whose bindings apply and the device it is bound to; both none for discovery.
    std::optional<lumaro::Uuid> profileID;
    std::optional<std::string> targetFingerprint;
    // Shared with the coordinator unless `ownsEventSuppressor`.
    KeyboardEventSuppressor& eventSuppressor;
    bool ownsEventSuppressor = false;
    // The coordinator's flag for the native keys (it passes false); the monitor only keeps it.
    bool directionalNativeFallback = false;
    // The application's one permission poll.
    RuntimePermissionPoll& permissionPoll;
    lumaro::platform::HidManagerSystem& hid;
    // Asked for Accessibility trust at each start.
    const lumaro::platform::Accessibility& accessibility;
    // Where reports are handled, every timer of the monitor runs, and the HID manager runs
    // without a report thread.
    lumaro::MainQueue& mainQueue;
    // Identifiers of the button interactions.
    RemoteButtonInteractionController::IdentifierSource newIdentifier;
  };

  // The listener outlives the monitor.
  HIDRemoteMonitor(Dependencies dependencies, HIDRemoteMonitorServices services,
                   HIDRemoteMonitorListener& listener,
                   HIDReportRunLoop::ThreadHooks reportThreadHooks = {});
  HIDRemoteMonitor(const HIDRemoteMonitor&) = delete;
  HIDRemoteMonitor& operator=(const HIDRemoteMonitor&) = delete;
  // A running monitor is stopped first (up to a second's wait for the report thread); then the
  // report thread is stopped with half a second's wait. The retired report buffers are freed
  // only when that thread was joined. The listener hears nothing from a monitor going away.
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
  // The status of a device open that failed with `result`.
  static LocalizedMessage deviceOpenFailureMessage(std::int32_t result,
                                                   bool karabinerElementsInstalled);
  // Whether one of the running applications is Karabiner-Elements or one of its parts, which
  // can hold the remote exclusively.
  static bool isKarabinerElementsRunning(const std::vector<std::string>& bundleIdentifiers);
  // The same over the running applications' bundle identifiers.
  bool isKarabinerElementsRunning() const;

  const LocalizedMessage& status() const { return status_; }
  // The coordinator's side that this monitor tells, as the monitor would tell it.
  HIDRemoteMonitorListener& listener() const { return *listener_; }

  const std::optional<lumaro::Uuid>& profileID() const { return dependencies_.profileID; }
  // Binds a discovery monitor to the profile its first device was adopted into.
  void setProfileID(lumaro::Uuid profileID) { dependencies_.profileID = profileID; }
  const std::optional<std::string>& targetFingerprint() const {
    return dependencies_.targetFingerprint;
  }

  // The press, hold and repeat recognition of this monitor's buttons: made on first use with
  // the monitor's main queue and an empty interaction table, then kept.
  RemoteButtonInteractionController& buttonInteractions();

  // Whether the system's application switcher is being driven by this monitor.
  bool isAppSwitcherActive() const;
  // The key-sequence driver of the switcher, with its flags.
  const AppSwitcherSession& appSwitcherSession() const { return *appSwitcherSession_; }

  // Buttons (HIDRemoteMonitorButtons.cpp, HIDRemoteMonitorButtonState.cpp).
  // One report's keyboard-page usages that are down now, with the report's time stamp: the
  // difference from the previous report becomes press and release edges, each routed to the
  // system's own key, the coordinator, the switcher, the press latch or the interaction
  // controller.
  void process(const std::set<std::uint16_t>& usages, std::uint64_t timestampNanoseconds);
  // Whether the button's native key events must be swallowed: the volume keys and TV unless the
  // device is seized with its native keys neutralised, every other button unless neutralised.
  bool shouldArmNativeEvent(RemoteButton button) const;
  // Drops every pressed key, latch, timer, gesture and hold; the coordinator is told first. A
  // key whose down the system never saw gets its up swallowed too.
  void resetInputState();
  // Cancels repeats, latch releases and the fallback gestures in flight. Held keys, the usages
  // down and the interaction controller are left alone.
  void cancelPendingButtonActions();
  const HIDButtonState& buttonState() const { return buttons_; }
  // The raw values of the usages' buttons (usages without one skipped) in ascending text order,
  // joined by ","; "none" when there are none.
  static std::string buttonList(const std::set<std::uint16_t>& usages);
  const HIDFallbackGestures& fallbackGestures() const { return *fallbackGestures_; }

  // Actions (HIDRemoteMonitorActions.cpp).
  // Performs the trigger of a button: the captured binding when given, else the one resolved
  // now. True when handled; false when the action failed or the permissions are gone (then the
  // monitor is released), and the caller stops.
  bool performConfiguredAction(RemoteButton button, ButtonTrigger trigger,
                               const std::optional<ConfiguredButtonAction>& captured);
  // Whether holding a button may repeat the binding, with this frontmost application.
  static bool shouldRepeat(const ConfiguredButtonAction& configured,
                           const std::optional<std::string>& frontmostBundleIdentifier);
  // Whether a hold may repeat the action, with this frontmost application.
  static bool shouldRepeat(ButtonAction action,
                           const std::optional<std::string>& frontmostBundleIdentifier);

 private:
  // Sets `status` and tells onStatus.
  void publishStatus(LocalizedMessage status);
  void log(std::string line) const;

  class ReportReceiver;
  // Where the report thread's hand-offs land, on the main queue, while the monitor lives.
  void deviceDidMatchOnMain(std::int32_t result,
                            const std::shared_ptr<lumaro::platform::HidDevice>& device);
  void deviceDidRemoveOnMain(const std::shared_ptr<lumaro::platform::HidDevice>& device);
  void handleReportOnMain(const std::shared_ptr<lumaro::platform::HidDevice>& sender,
                          std::uint32_t reportID, const std::vector<std::uint8_t>& data,
                          std::uint64_t timestampNanoseconds, HIDReportCallbackPath path);

  // Devices (HIDRemoteMonitorDevices.cpp).
  // Opens a device shared, to learn from its reports whether it is the remote.
  void probeDevice(const std::shared_ptr<lumaro::platform::HidDevice>& device);
  // Seized, else monitored, else (when allowed) read through the manager alone; true when the
  // device became the active one.
  bool activateDevice(const std::shared_ptr<lumaro::platform::HidDevice>& device,
                      const std::string& fingerprint, bool allowManagerFallback);
  // A probe whose report proved it is the remote becomes the active device; the others close.
  bool promoteProbedDevice(const std::shared_ptr<lumaro::platform::HidDevice>& device,
                           const std::string& fingerprint);
  // Neutralises the remote's native keys where the coordinator can; false when not verified.
  bool prepareNativeKeyMapping();
  void adoptDevice(const std::shared_ptr<lumaro::platform::HidDevice>& device,
                   const std::string& fingerprint, bool seized);
  LocalizedMessage unseizedStatus() const;
  bool karabinerInstalled() const;
  // Registers the active device's report callback anew after its path fell silent.
  void requestDeviceCallbackRecovery();

  // Reports (HIDRemoteMonitorReports.cpp).
  std::optional<std::set<std::uint16_t>> parsedUsages(std::uint32_t reportID,
                                                      const std::vector<std::uint8_t>& data,
                                                      std::string_view source,
                                                      HIDReportCallbackPath path) const;
  void processParsedReport(std::uint32_t reportID, const std::vector<std::uint8_t>& data,
                           std::string_view source, const std::set<std::uint16_t>& usages,
                           std::uint64_t timestampNanoseconds, HIDReportCallbackPath path);
  // Back-only mode: one delete-backward per press of back, nothing else.
  void processBackOnly(const std::set<std::uint16_t>& usages);
  // Button state machine. Each edge answers false when the monitor was released on its way
  // (an action failed or the permissions are gone): the report goes no further.
  [[nodiscard]] bool handlePress(std::uint16_t usage, RemoteButton button,
                                 std::uint64_t timestampNanoseconds);
  [[nodiscard]] bool handleRelease(std::uint16_t usage, std::uint64_t timestampNanoseconds);
  // A press's routing (HIDRemoteMonitorButtons.cpp): what routeHIDPress reads before the
  // coordinator is asked, the coordinator's answer (it may adopt a profile), what it reads once
  // the coordinator let the press through (taking a pending layer close), and the route carried
  // out.
  HIDPressOpening readPressOpening(RemoteButton button) const;
  HIDPressBinding pressBinding(RemoteButton button) const;
  HIDPressCoordinatorAnswer askCoordinatorAboutPress(RemoteButton button,
                                                     std::uint64_t timestampNanoseconds);
  HIDPressRouting readPressRouting(RemoteButton button);
  // A route to an interaction moves the routing's snapshot into the interaction it starts.
  [[nodiscard]] bool runPressRoute(const HIDPressRoute& route, HIDPressFacts& facts,
                                   std::uint16_t usage);
  void runPressInteraction(const hid_press_route::ToInteraction& route, HIDPressFacts& facts);
  void cancelLatchRelease(RemoteButton button);
  // Updates the edge times and answers the timing suffix of the edge line.
  std::string recordPhysicalEdgeTiming(const std::set<std::uint16_t>& pressed,
                                       const std::set<std::uint16_t>& released, std::uint64_t now);
  std::string pressLatchDiagnosticSuffix(RemoteButton button) const;
  void scheduleNonRepeatableRelease(RemoteButton button);
  // What the interaction controller works from for a press: the stored snapshot with this
  // monitor's repeat rules, hold targets and hold-mode veto.
  RemoteButtonInteractionSnapshot interactionSnapshot(
      RemoteButton button, const std::optional<lumaro::Uuid>& profileID) const;
  // Every answer that snapshot reads beside the stored settings, for the check of a held press.
  HIDHeldBinding::Reads heldBindingReads(RemoteButton button,
                                         const std::optional<lumaro::Uuid>& profileID) const;
  void resetGestureRecognition();
  void arm(RemoteButton button, RemoteEventEdge edge);
  std::optional<std::string> frontmostBundleIdentifier() const;

  // Application switcher (HIDRemoteMonitorAppSwitcher.cpp).
  // The session that posts the switcher's key edges, on the switcher keys' poster and pause and
  // this monitor's timers, logging each edge.
  void makeAppSwitcherSession();
  // Opens the switcher or moves it one step; true on success.
  bool performAppSwitcherAction(RemoteButton button, ButtonTrigger trigger);
  // A press of one of the switcher's control buttons (isSwitcherControlButton) while it is active.
  void handleAppSwitcherControlPress(RemoteButton button, std::uint16_t usage);
  void startAppSwitcherLifecycle();
  // Ends the run: timers, observer, the switcher itself unless it is gone, the ended line and,
  // when confirmed, the follow-ups.
  void finishAppSwitcherLifecycle(const std::string& reason, bool confirmed,
                                  bool switcherAlreadyDismissed);
  void armAppSwitcherTimeout();
  void runAppSwitcherOpenVerification();
  void pollAppSwitcherState();
  void startAppSwitcherRepeat(std::uint16_t usage, RemoteButton button);
  void runAppSwitcherRepeat(std::uint16_t usage, RemoteButton button);
  void scheduleArrowNavigationCheck(std::optional<std::string> highlightBefore, bool left);
  void installAppSwitcherDismissObserver();
  // Dismisses the switcher for an application with a single window and activates that window.
  // A copy: ending the run clears the target it usually comes from.
  void finishWithSingleWindow(AppSwitcherSelection selection, const std::string& reason,
                              std::uint64_t afterMilliseconds);
  // Cancels the task in the slot and schedules the operation once after the delay in its place;
  // the operation runs only while the monitor lives.
  void replaceAppSwitcherTask(std::optional<HIDRemoteScheduledTask>& slot,
                              std::uint64_t afterMilliseconds, std::function<void()> operation);
  // Switcher state reset by resetInputState(): the session's own keys, then every task.
  void resetAppSwitcherState();
  // Every switcher task cancelled, the mouse observer removed, the run's applications cleared.
  void resetAppSwitcherTimers();

  // After a run (HIDRemoteMonitorAppSwitcherFollowUps.cpp).
  void runAppSwitcherConfirmationProbe();
  void runAppSwitcherModifierWatchdog();
  void scheduleMinimizedWindowRestore(std::uint64_t afterMilliseconds, int attempt,
                                      std::optional<std::string> origin);
  void scheduleForegroundEnsure(const std::optional<AppSwitcherSelection>& selection);
  void scheduleSingleWindowRestore(const AppSwitcherSelection& selection,
                                   std::uint64_t afterMilliseconds);
  void scheduleSingleWindowReassert(const AppSwitcherSelection& selection);
  // A window layer left open over the application chosen in the switcher: Back closes it; Up
  // and Down reopen the switcher and re-enter its window picker, false when it could not be
  // reopened.
  void escapePendingLayer(const AppSwitcherSelection& pending);
  bool reenterWindowPicker(RemoteButton button);

  void startPermissionMonitor();
  void unregisterAllDeviceReportCallbacks();
  void releaseRetiredDeviceReportBuffers();
  std::shared_ptr<HIDReportIntake> makeReportIntake();

  Dependencies dependencies_;
  HIDRemoteMonitorServices services_;
  HIDRemoteMonitorListener* listener_;
  std::unique_ptr<RemoteButtonInteractionController> buttonInteractions_;
  HIDButtonState buttons_;
  std::unique_ptr<HIDFallbackGestures> fallbackGestures_;
  HIDReportRunLoop reportRunLoop_;
  LocalizedMessage status_;
  // Every assignment of a stored setting counts, for the checks of held presses.
  std::uint64_t settingsAssignments_ = 0;
  lumaro::Subscription settingsAssignmentCount_;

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

  // The application switcher: its key driver, and the run and follow-ups around it.
  std::unique_ptr<AppSwitcherSession> appSwitcherSession_;
  HIDAppSwitcherState appSwitcher_;
  // Every main-queue hop and timer of the monitor's own; declared last, so it ends first.
  lumaro::MainQueueScope queued_;
};

}  // namespace kestrune
