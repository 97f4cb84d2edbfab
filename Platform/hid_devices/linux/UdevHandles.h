#pragma once

// Owning handles of libudev's objects and the readers the HID families share over them. Only the
// Linux backends' sources include this header (it brings in libudev.h). Any thread, one handle
// per thread at a time.

#include <libudev.h>

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "Platform/hid_devices/linux/HidDeviceFields.h"

namespace lumaro::platform::udev {

struct ContextRelease {
  void operator()(struct udev* context) const { udev_unref(context); }
};
struct DeviceRelease {
  void operator()(udev_device* device) const { udev_device_unref(device); }
};
struct EnumerateRelease {
  void operator()(udev_enumerate* enumerate) const { udev_enumerate_unref(enumerate); }
};
struct MonitorRelease {
  void operator()(udev_monitor* monitor) const { udev_monitor_unref(monitor); }
};

using Context = std::unique_ptr<struct udev, ContextRelease>;
using Device = std::unique_ptr<udev_device, DeviceRelease>;
using Enumerate = std::unique_ptr<udev_enumerate, EnumerateRelease>;
using Monitor = std::unique_ptr<udev_monitor, MonitorRelease>;

// The device's udev property, when it has one.
std::optional<std::string> property(udev_device* device, const char* name);
// The device's sysfs attribute as text, when readable.
std::optional<std::string> attribute(udev_device* device, const char* name);

// The hid device a hidraw or input node belongs to, borrowed from `device` (valid while it
// lives); none when the node has no hid parent.
udev_device* hidParent(udev_device* device);
// What the kernel shows of a hid device: its uevent identity and its report descriptor.
HidDeviceFields hidFields(udev_device* hid);

// The syspaths of the subsystem's devices, in the kernel's order.
template <class Visit>
void forEachDevice(struct udev* context, const char* subsystem, Visit&& visit) {
  Enumerate enumerate(udev_enumerate_new(context));
  if (!enumerate || udev_enumerate_add_match_subsystem(enumerate.get(), subsystem) < 0 ||
      udev_enumerate_scan_devices(enumerate.get()) < 0) {
    return;
  }
  udev_list_entry* entry = nullptr;
  udev_list_entry_foreach(entry, udev_enumerate_get_list_entry(enumerate.get())) {
    Device device(udev_device_new_from_syspath(context, udev_list_entry_get_name(entry)));
    if (device) {
      visit(device.get());
    }
  }
}

}  // namespace lumaro::platform::udev
