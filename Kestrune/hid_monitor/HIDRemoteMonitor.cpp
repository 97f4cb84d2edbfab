#include "Kestrune/hid_monitor/HIDRemoteMonitor.h"

#include "Foundation/Log.h"
#include "Foundation/dispatch/MainQueue.h"
#include "Foundation/dispatch/MainQueueScope.h"
#include "Kestrune/hid_monitor/HIDRemoteMonitorStatus.h"
#include "Kestrune/hid_monitor/HIDReportIntake.h"
#include "Kestrune/keyboard_output/AppSwitcherSession.h"
#include "Kestrune/remote_profiles/HIDRemoteFingerprint.h"
#include "Kestrune/settings/GeneralPreferencesStore.h"

namespace kestrune {

namespace {

const lumaro::Duration kMonitorReportThreadFinalWait = lumaro::fromMilliseconds(500);

// Whom a monitor going away tells: no one.
class GoneMonitorListener final : public HIDRemoteMonitorListener {
 public:
  void hidMonitorStatusDidChange(HIDRemoteMonitor&, const LocalizedMessage&) override {}
  void hidMonitorActiveButtonsDidChange(ProfileID, const std::set<RemoteButton>&) override {}
  std::optional<PressAnswer> hidMonitorButtonPressed(HIDRemoteMonitor&, ProfileID,
                                                     const std::string&, RemoteButton) override {
    return std::nullopt;
  }
  bool hidMonitorRuntimeButton(ProfileID, RemoteButton, RemoteButtonPhase, std::int64_t) override {
    return false;
  }
  bool hidMonitorClaimsRuntimeButton(ProfileID, RemoteButton) override { return false; }
  void hidMonitorNativeMappingVerificationFailed() override {}
  void hidMonitorInputDidReset(ProfileID) override {}
  void hidMonitorInternalAction(ProfileID, ButtonAction) override {}
  std::set<std::string> hidMonitorExcludedFingerprints(const HIDRemoteMonitor&) override {
    return {};
  }
};

}  // namespace

HIDRemoteMonitor::HIDRemoteMonitor(Dependencies dependencies, HIDRemoteMonitorServices services,
                                   HIDRemoteMonitorListener& listener,
                                   HIDReportRunLoop::ThreadHooks reportThreadHooks)
    : dependencies_(std::move(dependencies)),
      services_(services),
      listener_(&listener),
      reportRunLoop_(std::move(reportThreadHooks)),
      status_(hid_monitor_status::disabled()),
      queued_(dependencies_.mainQueue) {
  settingsAssignmentCount_ =
      dependencies_.settingsWillChange.connect([this] { ++settingsAssignments_; });
  // Made here rather than in the member list: its hand-offs go through `queued_`, declared last.
  reportIntake_ = makeReportIntake();
  makeAppSwitcherSession();
  fallbackGestures_ = std::make_unique<HIDFallbackGestures>(
      dependencies_.mainQueue, RemoteButtonGestureRecognizer{},
      [this](RemoteButton button, ButtonTrigger trigger) {
        return performConfiguredAction(button, trigger, std::nullopt);
      });
}

HIDRemoteMonitor::~HIDRemoteMonitor() {
  // Its owner may be going away too: what the monitor does on its way out stays its own.
  static GoneMonitorListener gone;
  listener_ = &gone;
  // The report thread calls into the intake through the manager and the device callbacks:
  // a monitor going away while running takes them all down first.
  if (manager_) {
    stop();
  }
  // The switcher's timers would find the monitor gone; its mouse observer is removed.
  resetAppSwitcherTimers();
  unregisterAllDeviceReportCallbacks();
  if (reportRunLoop_.stop(kMonitorReportThreadFinalWait)) {
    releaseRetiredDeviceReportBuffers();
  } else {
    reportIntake_->abandonRetiredBuffers();
  }
}

// Where the report thread's hand-offs cross to the main queue: one main-queue task per report, so
// the main queue sees reports in callback order. Each task reaches the monitor only while the
// monitor's queued work lives, and holds the sender until it has run.
class HIDRemoteMonitor::ReportReceiver final : public HIDReportIntake::Receiver {
 public:
  ReportReceiver(lumaro::MainQueueScope& queued, HIDRemoteMonitor& monitor)
      : report_(
            queued.hop<HIDReportIntake::Report>([&monitor](const HIDReportIntake::Report& report) {
              monitor.handleReportOnMain(report.sender, report.reportID, report.data,
                                         report.timestampNanoseconds, report.path);
            })),
        deviceMatched_(queued.hop<std::int32_t, std::shared_ptr<lumaro::platform::HidDevice>>(
            [&monitor](std::int32_t result,
                       const std::shared_ptr<lumaro::platform::HidDevice>& device) {
              monitor.deviceDidMatchOnMain(result, device);
            })),
        deviceRemoved_(queued.hop<std::shared_ptr<lumaro::platform::HidDevice>>(
            [&monitor](const std::shared_ptr<lumaro::platform::HidDevice>& device) {
              monitor.deviceDidRemoveOnMain(device);
            })),
        deviceCallbackRecovery_(
            queued.hop<>([&monitor] { monitor.requestDeviceCallbackRecovery(); })) {}

  void report(HIDReportIntake::Report report) override { report_(std::move(report)); }
  void deviceMatched(std::int32_t result,
                     std::shared_ptr<lumaro::platform::HidDevice> device) override {
    deviceMatched_(result, std::move(device));
  }
  void deviceRemoved(std::shared_ptr<lumaro::platform::HidDevice> device) override {
    deviceRemoved_(std::move(device));
  }
  void deviceCallbackRecovery() override { deviceCallbackRecovery_(); }

 private:
  std::function<void(HIDReportIntake::Report)> report_;
  std::function<void(std::int32_t, std::shared_ptr<lumaro::platform::HidDevice>)> deviceMatched_;
  std::function<void(std::shared_ptr<lumaro::platform::HidDevice>)> deviceRemoved_;
  std::function<void()> deviceCallbackRecovery_;
};

std::shared_ptr<HIDReportIntake> HIDRemoteMonitor::makeReportIntake() {
  return std::make_shared<HIDReportIntake>(
      HIDReportIntake::Dependencies{.hid = dependencies_.hid,
                                    .suppressor = dependencies_.eventSuppressor,
                                    .clock = dependencies_.mainQueue.clock(),
                                    .receiver = std::make_shared<ReportReceiver>(queued_, *this)});
}

RemoteButtonInteractionController& HIDRemoteMonitor::buttonInteractions() {
  if (!buttonInteractions_) {
    buttonInteractions_ = std::make_unique<RemoteButtonInteractionController>(
        dependencies_.mainQueue, dependencies_.newIdentifier);
  }
  return *buttonInteractions_;
}

void HIDRemoteMonitor::publishStatus(LocalizedMessage status) {
  status_ = std::move(status);
  listener_->hidMonitorStatusDidChange(*this, status_);
}

void HIDRemoteMonitor::log(std::string line) const {
  lumaro::writeLog(std::move(line));
}

std::optional<std::string> HIDRemoteMonitor::fingerprint(
    const lumaro::platform::HidDevice& device) {
  return hidRemoteFingerprint(device.properties());
}

PrearmRouting HIDRemoteMonitor::makePrearmRouting() const {
  return PrearmRouting{.enabled = dependencies_.preferences.customMappingEnabled.get(),
                       .activeFingerprint = deviceFingerprint_,
                       .targetFingerprint = dependencies_.targetFingerprint,
                       .excludedFingerprints = listener_->hidMonitorExcludedFingerprints(*this),
                       .allowedLocationIDs = allowedLocationIDs_,
                       .deviceSeized = activeDeviceIsSeized_,
                       .nativeKeysNeutralized = nativeKeysNeutralized_,
                       .permissionsGranted = permissionsGranted_};
}

void HIDRemoteMonitor::refreshPrearmRouting() {
  reportIntake_->prearmSession().refresh(makePrearmRouting());
}

HIDPrearmSession<PrearmRouting>& HIDRemoteMonitor::prearmSession() {
  return reportIntake_->prearmSession();
}

}  // namespace kestrune
