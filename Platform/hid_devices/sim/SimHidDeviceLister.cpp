#include "Platform/hid_devices/sim/SimHidDeviceLister.h"

#include <algorithm>

namespace lumaro::platform {

std::optional<std::vector<HidDeviceProperties>> SimHidDeviceLister::copyDevices() const {
  std::lock_guard lock(mutex_);
  ++copyCount_;
  if (missing_) {
    return std::nullopt;
  }
  return devices_;
}

void SimHidDeviceLister::attachDevice(HidDeviceProperties device) {
  std::lock_guard lock(mutex_);
  devices_.push_back(std::move(device));
}

void SimHidDeviceLister::detachDevice(const HidDeviceProperties& device) {
  std::lock_guard lock(mutex_);
  if (auto found = std::ranges::find(devices_, device); found != devices_.end()) {
    devices_.erase(found);
  }
}

void SimHidDeviceLister::detachAllDevices() {
  std::lock_guard lock(mutex_);
  devices_.clear();
}

void SimHidDeviceLister::simulateMissingDeviceSet(bool missing) {
  std::lock_guard lock(mutex_);
  missing_ = missing;
}

std::size_t SimHidDeviceLister::copyCount() const {
  std::lock_guard lock(mutex_);
  return copyCount_;
}

}  // namespace lumaro::platform
