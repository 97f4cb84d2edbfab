#pragma once

// The attached HID devices as the kernel lists them: every hidraw node with a hid parent, its
// properties made from the parent's uevent and report descriptor (HidDeviceFields.h). Opens no
// device; a hidraw node without a hid parent is left out. Any thread.

#include <memory>

#include "Foundation/Expected.h"
#include "Foundation/SystemError.h"
#include "Platform/hid_devices/HidDeviceLister.h"

namespace lumaro::platform {

class UdevHidDeviceLister final : public HidDeviceLister {
 public:
  // Fails when libudev gives no context.
  static Expected<std::unique_ptr<UdevHidDeviceLister>, SystemError> make();

  std::optional<std::vector<HidDeviceProperties>> copyDevices() const override;

 private:
  UdevHidDeviceLister() = default;
};

}  // namespace lumaro::platform
