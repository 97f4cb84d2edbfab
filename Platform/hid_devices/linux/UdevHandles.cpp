#include "Platform/hid_devices/linux/UdevHandles.h"

#include <fcntl.h>
#include <unistd.h>

#include <filesystem>

namespace lumaro::platform::udev {

namespace {

// A report descriptor is at most this long (the kernel's HID_MAX_DESCRIPTOR_SIZE).
constexpr std::size_t kMaxDescriptorBytes = 4096;

std::optional<Bytes> readSmallFile(const std::string& path, std::size_t limit) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    return std::nullopt;
  }
  Bytes bytes(limit + 1);
  std::size_t filled = 0;
  while (filled < bytes.size()) {
    const ssize_t count = ::read(fd, bytes.data() + filled, bytes.size() - filled);
    if (count < 0) {
      ::close(fd);
      return std::nullopt;
    }
    if (count == 0) {
      break;
    }
    filled += static_cast<std::size_t>(count);
  }
  ::close(fd);
  if (filled > limit) {
    return std::nullopt;
  }
  bytes.resize(filled);
  return bytes;
}

}  // namespace

std::optional<std::string> property(udev_device* device, const char* name) {
  const char* value = udev_device_get_property_value(device, name);
  return value ? std::optional<std::string>(value) : std::nullopt;
}

std::optional<std::string> attribute(udev_device* device, const char* name) {
  const char* value = udev_device_get_sysattr_value(device, name);
  return value ? std::optional<std::string>(value) : std::nullopt;
}

udev_device* hidParent(udev_device* device) {
  return udev_device_get_parent_with_subsystem_devtype(device, "hid", nullptr);
}

HidDeviceFields hidFields(udev_device* hid) {
  HidDeviceFields fields;
  fields.hidID = property(hid, "HID_ID");
  fields.name = property(hid, "HID_NAME");
  fields.uniq = property(hid, "HID_UNIQ");
  fields.phys = property(hid, "HID_PHYS");
  if (const char* syspath = udev_device_get_syspath(hid)) {
    fields.reportDescriptor = readSmallFile(
        (std::filesystem::path(syspath) / "report_descriptor").string(), kMaxDescriptorBytes);
  }
  return fields;
}

}  // namespace lumaro::platform::udev
