// The HID manager contract on the hidraw backend, over umockdev's testbed of the kernel's nodes.

#include <gtest/gtest.h>
#include <time.h>

#include <chrono>
#include <thread>

#include "Platform/hid_devices/linux/HidDeviceFields.h"
#include "Platform/hid_manager/linux/HidrawHidManagerSystem.h"
#include "tests/Platform/hid_manager/HidManagerContract.h"
#include "tests/support/umockdev/HidTestbed.h"

namespace lumaro::platform {
namespace {

struct HidrawDriver {
  using Remote = test::RemoteNodes;

  explicit HidrawDriver(VirtualMainQueue&) {}
  void setUp() {
    LUMARO_REQUIRE_UMOCKDEV();
    testbed = std::make_unique<test::HidTestbed>();
    auto made = HidrawHidManagerSystem::make({});
    ASSERT_TRUE(made);
    system = std::move(*made);
  }
  HidManagerSystem& get() { return *system; }
  Remote attachRemote(int index) { return testbed->addXiaomiRemote(index, true); }
  // A keyboard that is no remote, on USB.
  void attachKeyboard() {
    ASSERT_TRUE(testbed->addFromRecord(
        "P: /devices/pci0000:00/usb1/1-2/1-2:1.0/0003:05AC:0250.0009\nE: SUBSYSTEM=hid\n"
        "E: HID_ID=0003:000005AC:00000250\nE: HID_UNIQ=serial-1\n\n"
        "P: /devices/pci0000:00/usb1/1-2/1-2:1.0/0003:05AC:0250.0009/hidraw/hidraw9\n"
        "N: hidraw9\nE: DEVNAME=/dev/hidraw9\nE: SUBSYSTEM=hidraw\nA: dev=243:9\n"));
  }
  void removeRemote(const Remote& remote) { testbed->removeRemote(remote); }
  bool isRemote(const HidDevice& device, const Remote& remote) {
    return device.properties().text("DeviceAddress") == bluetoothAddressText(remote.address);
  }
  std::uint64_t now() const {
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<std::uint64_t>(now.tv_sec) * 1000000000ULL +
           static_cast<std::uint64_t>(now.tv_nsec);
  }
  // Waits until the backend has read the report, or no descriptor is open to take it.
  void sendReport(const Remote& remote, std::uint32_t, std::vector<std::uint8_t> bytes) {
    testbed->sendReport(remote.hidraw, std::move(bytes));
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (testbed->waitingReports(remote.hidraw) > 0 &&
           std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }
  std::chrono::milliseconds patience() const { return std::chrono::milliseconds(5000); }

  std::unique_ptr<test::HidTestbed> testbed;
  std::unique_ptr<HidrawHidManagerSystem> system;
};

using HidrawDrivers = ::testing::Types<HidrawDriver>;
INSTANTIATE_TYPED_TEST_SUITE_P(Hidraw, HidManagerContractTest, HidrawDrivers);

}  // namespace
}  // namespace lumaro::platform
