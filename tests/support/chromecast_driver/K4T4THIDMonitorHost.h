#pragma once

// What the Chromecast remote's HID monitor runs on in its tests and fuzz target: the virtual
// main queue, the scripted HID layer, a user-defaults domain in memory and a native input that
// counts what is asked of it, with the properties of the remote's HID interfaces. Main-queue
// work runs only when the test drives the queue.

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Foundation/dispatch/VirtualMainQueue.h"
#include "Kestrune/chromecast/ChromecastNativeInput.h"
#include "Platform/defaults/InMemoryDefaultsBackend.h"
#include "Platform/defaults/UserDefaults.h"
#include "Platform/hid_devices/sim/SimHidDeviceLister.h"
#include "Platform/hid_manager/sim/SimHidManagerSystem.h"

namespace kestrune::test {

// The remote's HID interface with the vendor and product the monitor matches, a serial number
// when one is given, and the manufacturer and product strings when given.
inline lumaro::platform::HidDeviceProperties chromecastRemoteProperties(
    std::string serial, std::optional<std::string> manufacturer,
    std::optional<std::string> product = std::nullopt) {
  lumaro::platform::HidDeviceProperties properties;
  properties.properties = {{"VendorID", std::int64_t{0x18D1}}, {"ProductID", std::int64_t{0x9450}}};
  if (!serial.empty()) {
    properties.properties.emplace("SerialNumber", std::move(serial));
  }
  if (manufacturer) {
    properties.properties.emplace("Manufacturer", std::move(*manufacturer));
  }
  if (product) {
    properties.properties.emplace("Product", std::move(*product));
  }
  return properties;
}

// The coordinator's side of the remote's native keys: counts the requests and answers as told.
class CountingNativeInput final : public ChromecastNativeInput {
 public:
  bool prepareNativeInput(const std::vector<std::uint64_t>&) override {
    ++prepares;
    return answer;
  }
  void restoreNativeInput() override { ++restores; }

  bool answer = true;
  int prepares = 0;
  int restores = 0;
};

struct K4T4THIDMonitorHost {
  lumaro::VirtualMainQueue queue;
  lumaro::platform::SimHidDeviceLister lister;
  lumaro::platform::SimHidManagerSystem hid{lister};
  lumaro::platform::InMemoryDefaultsBackend backend;
  lumaro::platform::UserDefaults defaults{backend, "com.fernwick.k4t4t"};
  CountingNativeInput nativeInput;
};

}  // namespace kestrune::test
