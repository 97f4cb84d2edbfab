// The HID remote monitor's side of the report path on the main queue: the per-device report
// callbacks it registers, and where the report thread's hand-offs land.

#include "Foundation/Bytes.h"
#include "Foundation/dispatch/MainQueue.h"
#include "Kestrune/hid/HIDRemoteMonitor.h"
#include "Kestrune/hid/HIDReportIntake.h"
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

// Until device matching and report handling are built, the hand-offs end in one diagnostic
// line each.

void HIDRemoteMonitor::deviceDidMatchOnMain(std::int32_t result,
                                            const std::shared_ptr<HidDevice>& device) {
  static_cast<void>(device);
  log("HID DEVICE matched result=" + std::to_string(result));
}

void HIDRemoteMonitor::deviceDidRemoveOnMain(const std::shared_ptr<HidDevice>& device) {
  static_cast<void>(device);
  log("HID DEVICE removed");
}

void HIDRemoteMonitor::handleReportOnMain(const std::shared_ptr<HidDevice>& sender,
                                          std::uint32_t reportID,
                                          const std::vector<std::uint8_t>& data,
                                          std::uint64_t timestampNanoseconds,
                                          HIDReportCallbackPath path) {
  static_cast<void>(sender);
  log("HID REPORT received id=" + std::to_string(reportID) +
      " bytes=" + std::to_string(data.size()) + " data=" + lumaro::toHex(data) + " timestamp_ns=" +
      std::to_string(timestampNanoseconds) + " path=" + std::string(lumaro::toRaw(path)));
}

}  // namespace kestrune
