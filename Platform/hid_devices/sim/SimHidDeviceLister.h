#pragma once

// A scripted HID device list: tests attach and detach devices, or make the host give no device
// set at all, and count the copies made. Any thread.

#include <cstddef>
#include <mutex>

#include "Platform/hid_devices/HidDeviceLister.h"

namespace lumaro::platform {

class SimHidDeviceLister final : public HidDeviceLister {
 public:
  std::optional<std::vector<HidDeviceProperties>> copyDevices() const override;

  void attachDevice(HidDeviceProperties device);
  // Detaches the first attached device with exactly these properties, if any.
  void detachDevice(const HidDeviceProperties& device);
  void detachAllDevices();
  // Until called again with false, copyDevices() gives no set (absent).
  void simulateMissingDeviceSet(bool missing);
  std::size_t copyCount() const;

 private:
  mutable std::mutex mutex_;
  std::vector<HidDeviceProperties> devices_;
  bool missing_ = false;
  mutable std::size_t copyCount_ = 0;
};

}  // namespace lumaro::platform
