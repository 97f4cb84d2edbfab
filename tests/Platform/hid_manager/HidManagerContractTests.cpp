// The HID manager contract on the simulated backend.

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "Platform/hid_devices/sim/SimHidDeviceLister.h"
#include "Platform/hid_manager/sim/SimHidManagerSystem.h"
#include "tests/Platform/hid_manager/HidManagerContract.h"

namespace lumaro::platform {
namespace {

struct SimHidDriver {
  using Remote = std::string;  // the remote's serial number

  explicit SimHidDriver(VirtualMainQueue&) {}
  void setUp() {}
  HidManagerSystem& get() { return system; }
  Remote attachRemote(int index) {
    Remote serial = "remote-" + std::to_string(index);
    devices[serial] = system.attachRemote({{{std::string(kHidVendorIdKey), std::int64_t{0x2717}},
                                            {std::string(kHidProductIdKey), std::int64_t{0x32B8}},
                                            {"SerialNumber", serial},
                                            {"MaxInputReportSize", std::int64_t{16}}}});
    return serial;
  }
  void attachKeyboard() {
    system.attachRemote({{{std::string(kHidVendorIdKey), std::int64_t{0x05AC}},
                          {std::string(kHidProductIdKey), std::int64_t{0x0250}}}});
  }
  void removeRemote(const Remote& remote) { system.removeRemote(devices.at(remote)); }
  bool isRemote(const HidDevice& device, const Remote& remote) {
    return device.properties().text("SerialNumber") == remote;
  }
  std::uint64_t now() const { return clock; }
  // Stamped with the driver's own clock, one tick a report.
  void sendReport(const Remote& remote, std::uint32_t reportID, std::vector<std::uint8_t> bytes) {
    system.simulateReport(devices.at(remote), reportID, std::move(bytes), ++clock);
  }
  std::chrono::milliseconds patience() const { return std::chrono::milliseconds(0); }

  SimHidDeviceLister lister;
  SimHidManagerSystem system{lister};
  std::map<Remote, std::shared_ptr<HidDevice>> devices;
  std::uint64_t clock = 1000;
};

using SimDrivers = ::testing::Types<SimHidDriver>;
INSTANTIATE_TYPED_TEST_SUITE_P(Sim, HidManagerContractTest, SimDrivers);

}  // namespace
}  // namespace lumaro::platform
