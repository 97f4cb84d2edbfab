#include "Platform/hid_devices/linux/UdevHidDeviceLister.h"

#include <cerrno>

#include "Platform/hid_devices/linux/UdevHandles.h"

namespace lumaro::platform {

Expected<std::unique_ptr<UdevHidDeviceLister>, SystemError> UdevHidDeviceLister::make() {
  // Each listing takes a context of its own, so the lister shares nothing between threads; this
  // one only proves that libudev answers.
  udev::Context context(udev_new());
  if (!context) {
    return unexpected(posixError(errno != 0 ? errno : ENOMEM));
  }
  return std::unique_ptr<UdevHidDeviceLister>(new UdevHidDeviceLister());
}

std::optional<std::vector<HidDeviceProperties>> UdevHidDeviceLister::copyDevices() const {
  udev::Context context(udev_new());
  if (!context) {
    return std::nullopt;
  }
  std::vector<HidDeviceProperties> devices;
  udev::forEachDevice(context.get(), "hidraw", [&](udev_device* hidraw) {
    if (udev_device* hid = udev::hidParent(hidraw)) {
      devices.push_back(hidDeviceProperties(udev::hidFields(hid)));
    }
  });
  return devices;
}

}  // namespace lumaro::platform
