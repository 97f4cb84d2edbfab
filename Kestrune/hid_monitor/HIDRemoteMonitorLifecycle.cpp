// How a HID remote monitor comes up and goes down, and the permission watch while it runs.

#include "Foundation/Log.h"
#include "Foundation/dispatch/MainQueue.h"
#include "Kestrune/hid_monitor/HIDRemoteMonitor.h"
#include "Kestrune/hid_monitor/HIDRemoteMonitorStatus.h"
#include "Kestrune/hid_monitor/HIDReportIntake.h"
#include "Kestrune/remote_buttons/KeyboardEventSuppressor.h"
#include "Kestrune/settings/GeneralPreferencesStore.h"
#include "Platform/accessibility/Accessibility.h"
#include "Platform/hid_manager/HidManager.h"

namespace kestrune {

using lumaro::platform::HidOpenMode;
using lumaro::platform::HidRunLoop;

namespace {

// The Xiaomi voice remote's HID interface.
constexpr std::int64_t kXiaomiRemoteVendorID = 0x2717;
constexpr std::int64_t kXiaomiRemoteProductID = 0x32B8;

const lumaro::Duration kReportThreadStartTimeout = lumaro::fromSeconds(2);
const lumaro::Duration kReportThreadStopWait = lumaro::fromSeconds(1);

std::string lifecycleFlag(bool value) {
  return value ? "true" : "false";
}

}  // namespace

void HIDRemoteMonitor::start(bool powerKeySuppressed,
                             std::optional<std::set<std::uint32_t>> allowedLocationIDs,
                             bool allowBackOnly) {
  stop();
  allowedLocationIDs_ = std::move(allowedLocationIDs);
  refreshPrearmRouting();
  const bool customMapping = dependencies_.preferences.customMappingEnabled.get();
  backOnlyMode_ = allowBackOnly && !customMapping;
  if (!customMapping && !backOnlyMode_) {
    publishStatus(hid_monitor_status::systemManaged());
    return;
  }

  const bool input = dependencies_.hid.checkListenAccess();
  const bool accessibility = dependencies_.accessibility.isProcessTrusted();
  log("HID PERMISSIONS input=" + lifecycleFlag(input) +
      " accessibility=" + lifecycleFlag(accessibility));
  if (!input) {
    publishStatus(hid_monitor_status::inputMonitoringRequired());
    return;
  }
  if (!accessibility) {
    publishStatus(hid_monitor_status::accessibilityRequired());
    return;
  }
  if (!powerKeySuppressed && !backOnlyMode_) {
    publishStatus(hid_monitor_status::powerSuppressionFailed());
    log("HID START rejected power_suppressed=false");
    return;
  }
  permissionsGranted_ = true;
  refreshPrearmRouting();

  if (customMapping) {
    const bool ready = dependencies_.eventSuppressor.start();
    log("HID FILTER ready=" + lifecycleFlag(ready));
    log("HID FILTER directional_fallback=false");
  }

  auto manager = dependencies_.hid.createManager();
  lumaro::platform::HidDeviceProperties matching;
  matching.properties.emplace("VendorID", kXiaomiRemoteVendorID);
  matching.properties.emplace("ProductID", kXiaomiRemoteProductID);
  manager->setDeviceMatching(std::move(matching));
  const bool deviceCallbacks = dependencies_.hid.supportsDeviceReportCallbacks();
  void* context = reportIntake_.get();
  manager->registerDeviceMatchingCallback(&HIDReportIntake::deviceMatchedCallback, context);
  manager->registerDeviceRemovalCallback(&HIDReportIntake::deviceRemovedCallback, context);
  manager->registerInputReportCallback(&HIDReportIntake::managerReportCallback, context);

  auto loop = reportRunLoop_.start(kReportThreadStartTimeout);
  if (!loop) {
    loop = HidRunLoop::onMainQueue(dependencies_.mainQueue);
    log("HID REPORT runloop mode=main reason=dedicated_thread_unavailable");
  } else {
    log("HID REPORT runloop mode=dedicated thread=" + std::string(HIDReportRunLoop::kThreadName));
  }
  scheduledReportRunLoop_ = loop;
  log(deviceCallbacks ? "HID REPORT path=device+manager" : "HID REPORT path=manager");

  manager->schedule(*loop);
  const std::int32_t result = manager->open(HidOpenMode::shared);
  if (result == lumaro::platform::kHidSuccess) {
    manager_ = std::move(manager);
    reportIntake_->prearmSession().begin(makePrearmRouting());
    startPermissionMonitor();
    publishStatus(hid_monitor_status::waitingForDevice());
    log("HID START mode=adaptive back_only=" + lifecycleFlag(backOnlyMode_) +
        " allowlist_configured=" + lifecycleFlag(allowedLocationIDs_.has_value()) +
        " allowlist_count=" +
        std::to_string(allowedLocationIDs_ ? allowedLocationIDs_->size() : 0) +
        " target_bound=" + lifecycleFlag(dependencies_.targetFingerprint.has_value()));
    return;
  }

  manager->unschedule(*loop);
  scheduledReportRunLoop_.reset();
  reportRunLoop_.stop(kReportThreadStopWait);
  dependencies_.eventSuppressor.stop();
  const bool karabiner = services_.system.karabinerElementsInstalled();
  if (result == lumaro::platform::kHidExclusiveAccess) {
    publishStatus(hid_monitor_status::exclusiveAccess(karabiner));
    log("HID MANAGER OPEN BLOCKED reason=exclusive_access karabiner_installed=" +
        lifecycleFlag(karabiner) + " result=" + std::to_string(result));
    return;
  }
  publishStatus(hid_monitor_status::remoteReadFailed(result));
}

void HIDRemoteMonitor::stop() {
  // First, so that the report thread pre-arms nothing more.
  reportIntake_->prearmSession().end();
  if (buttonInteractions_) {
    buttonInteractions_->cancelAll("monitor_stopped");
  }
  if (permissionPollSubscription_) {
    permissionPollSubscription_->cancel();
    permissionPollSubscription_.reset();
  }
  resetInputState();
  nativeKeysNeutralized_ = false;
  refreshPrearmRouting();
  unregisterAllDeviceReportCallbacks();
  for (const auto& device : probedDevices_) {
    device->close();
  }
  probedDevices_.clear();
  if (activeDevice_) {
    activeDevice_->close();
    activeDevice_.reset();
    deviceFingerprint_.reset();
    refreshPrearmRouting();
    activeDeviceIsSeized_ = false;
    refreshPrearmRouting();
  }
  if (manager_) {
    manager_->unschedule(
        scheduledReportRunLoop_.value_or(HidRunLoop::onMainQueue(dependencies_.mainQueue)));
    manager_->close();
    manager_.reset();
  }
  scheduledReportRunLoop_.reset();
  // A buffer may be freed only once the thread that could be filling it has ended.
  if (reportRunLoop_.stop(kReportThreadStopWait)) {
    releaseRetiredDeviceReportBuffers();
  }
}

void HIDRemoteMonitor::startPermissionMonitor() {
  if (permissionPollSubscription_) {
    permissionPollSubscription_->cancel();
    permissionPollSubscription_.reset();
  }
  // The subscription is the monitor's own: the poll calls no handler of a monitor gone.
  permissionPollSubscription_ = dependencies_.permissionPoll.subscribe(true, [this](bool granted) {
    if (!manager_) {
      return;
    }
    permissionsGranted_ = granted;
    refreshPrearmRouting();
    if (!granted) {
      releaseForRevokedPermissions();
    }
  });
}

void HIDRemoteMonitor::releaseForRevokedPermissions() {
  stop();
  dependencies_.eventSuppressor.stop();
  services_.nativeKeys.restore();
  publishStatus(hid_monitor_status::permissionExpired());
  lumaro::writeLog("HID RELEASED permission_revoked");
}

}  // namespace kestrune
