#include "Kestrune/hid_monitor/HIDRemoteMonitor.h"

#include "Foundation/Log.h"
#include "Foundation/dispatch/MainQueue.h"
#include "Kestrune/hid_monitor/HIDRemoteMonitorStatus.h"
#include "Kestrune/hid_monitor/HIDReportIntake.h"
#include "Kestrune/keyboard_output/AppSwitcherSession.h"
#include "Kestrune/remote_profiles/HIDRemoteFingerprint.h"
#include "Kestrune/settings/AppSettings.h"

namespace kestrune {

namespace {

const lumaro::Duration kMonitorReportThreadFinalWait = lumaro::fromMilliseconds(500);

}  // namespace

HIDRemoteMonitor::HIDRemoteMonitor(Dependencies dependencies, HIDRemoteMonitorServices services,
                                   lumaro::LineLogger diagnosticLogger,
                                   HIDReportRunLoop::ThreadHooks reportThreadHooks)
    : dependencies_(std::move(dependencies)),
      services_(services),
      diagnosticLogger_(std::move(diagnosticLogger)),
      reportRunLoop_(std::move(reportThreadHooks)),
      status_(hid_monitor_status::disabled()) {
  // Made here rather than in the member list: its hand-offs hold `lifetime_`, declared last.
  reportIntake_ = makeReportIntake();
  makeAppSwitcherSession();
  fallbackGestures_ = std::make_unique<HIDFallbackGestures>(
      dependencies_.mainQueue, RemoteButtonGestureRecognizer{},
      [this](RemoteButton button, ButtonTrigger trigger) {
        return performConfiguredAction(button, trigger, std::nullopt);
      },
      [this](std::string line) { log(std::move(line)); });
}

HIDRemoteMonitor::~HIDRemoteMonitor() {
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

std::shared_ptr<HIDReportIntake> HIDRemoteMonitor::makeReportIntake() {
  lumaro::MainQueue& queue = dependencies_.mainQueue;
  const lumaro::LifetimeToken::Watch alive = lifetime_.watch();
  HIDRemoteMonitor* monitor = this;
  HIDReportIntake::HandOffs handOffs;
  // One main-queue task per report, so the main queue sees reports in callback order. Each task
  // reaches the monitor only while it lives, and holds the sender until it has run.
  handOffs.report = [&queue, alive, monitor](HIDReportIntake::Report report) {
    queue.post([alive, monitor, report = std::move(report)] {
      if (alive.alive()) {
        monitor->handleReportOnMain(report.sender, report.reportID, report.data,
                                    report.timestampNanoseconds, report.path);
      }
    });
  };
  handOffs.deviceMatched = [&queue, alive, monitor](
                               std::int32_t result,
                               std::shared_ptr<lumaro::platform::HidDevice> device) {
    queue.post([alive, monitor, result, device = std::move(device)] {
      if (alive.alive()) {
        monitor->deviceDidMatchOnMain(result, device);
      }
    });
  };
  handOffs.deviceRemoved = [&queue, alive,
                            monitor](std::shared_ptr<lumaro::platform::HidDevice> device) {
    queue.post([alive, monitor, device = std::move(device)] {
      if (alive.alive()) {
        monitor->deviceDidRemoveOnMain(device);
      }
    });
  };
  handOffs.deviceCallbackRecovery = [&queue, alive, monitor] {
    queue.post([alive, monitor] {
      if (alive.alive()) {
        monitor->requestDeviceCallbackRecovery();
      }
    });
  };
  return std::make_shared<HIDReportIntake>(
      HIDReportIntake::Dependencies{.hid = dependencies_.hid,
                                    .suppressor = dependencies_.eventSuppressor,
                                    .clock = dependencies_.mainQueue.clock(),
                                    .diagnosticLogger = diagnosticLogger_,
                                    .handOffs = std::move(handOffs)});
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
  if (callbacks_.onStatus) {
    callbacks_.onStatus(status_);
  }
}

void HIDRemoteMonitor::log(std::string line) const {
  diagnosticLogger_(std::move(line));
}

std::optional<std::string> HIDRemoteMonitor::fingerprint(
    const lumaro::platform::HidDevice& device) {
  return hidRemoteFingerprint(device.properties());
}

PrearmRouting HIDRemoteMonitor::makePrearmRouting() const {
  return PrearmRouting{.enabled = dependencies_.settings.customMappingEnabled.get(),
                       .activeFingerprint = deviceFingerprint_,
                       .targetFingerprint = dependencies_.targetFingerprint,
                       .excludedFingerprints = dependencies_.excludedFingerprints
                                                   ? dependencies_.excludedFingerprints()
                                                   : std::set<std::string>{},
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
