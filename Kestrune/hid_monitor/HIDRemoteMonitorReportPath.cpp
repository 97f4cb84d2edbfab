// The HID remote monitor's side of the report path on the main queue: the per-device report
// callbacks it registers, and where the report thread's hand-offs land.

#include "Foundation/dispatch/MainQueue.h"
#include "Kestrune/hid_monitor/HIDRemoteMonitor.h"
#include "Kestrune/hid_monitor/HIDReportIntake.h"
#include "Platform/hid_manager/HidManager.h"

namespace kestrune {

using lumaro::platform::HidDevice;
using lumaro::platform::HidRunLoop;

void HIDRemoteMonitor::registerDeviceReportCallbackIfNeeded(
    const std::shared_ptr<HidDevice>& device) {
  // Hosts without per-device callbacks deliver every report through the manager alone.
  if (!device || !dependencies_.hid.supportsDeviceReportCallbacks()) {
    return;
  }
  const bool registered = reportIntake_->registerDevice(device, [this] {
    if (!deviceReportCallbackRunLoop_) {
      deviceReportCallbackRunLoop_ =
          scheduledReportRunLoop_.value_or(HidRunLoop::onMainQueue(dependencies_.mainQueue));
    }
    return *deviceReportCallbackRunLoop_;
  });
  if (registered) {
    log("HID REPORT device_callback registered path=device");
  }
}

bool HIDRemoteMonitor::unregisterDeviceReportCallback(const std::shared_ptr<HidDevice>& device) {
  return device && reportIntake_->unregisterDevice(device, deviceReportCallbackRunLoop_);
}

void HIDRemoteMonitor::unregisterAllDeviceReportCallbacks() {
  reportIntake_->unregisterAllDevices(deviceReportCallbackRunLoop_);
  deviceReportCallbackRunLoop_.reset();
}

void HIDRemoteMonitor::releaseRetiredDeviceReportBuffers() {
  reportIntake_->releaseRetiredBuffers();
}

void HIDRemoteMonitor::requestDeviceCallbackRecovery() {
  if (!dependencies_.hid.supportsDeviceReportCallbacks() || !activeDevice_) {
    log("HID REPORT PATH watchdog result=unavailable reason=no_active_device");
    return;
  }
  const auto device = activeDevice_;
  const bool removed = unregisterDeviceReportCallback(device);
  deviceReportCallbackRunLoop_.reset();
  if (!removed) {
    log("HID REPORT PATH watchdog result=skipped reason=registration_missing");
    return;
  }
  // A fresh buffer, on the report thread's loop or the main one.
  registerDeviceReportCallbackIfNeeded(device);
  log("HID REPORT PATH watchdog result=callback_reregistered reason=device_silent");
}

}  // namespace kestrune
