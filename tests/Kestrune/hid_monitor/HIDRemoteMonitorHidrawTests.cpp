// The Xiaomi remote's HID road over the Linux host's HID families, against umockdev's testbed of
// the remote's nodes: the monitor seizes it (or reads it monitored while another program holds
// its keys), an OK click reaches the button state machine, removal disconnects it; the voice key
// is mapped in the keyboard node's keymap and given back; the name reader finds the remote's
// paired name in bluetoothd's list (on a private bus) by its address.

#include <gtest/gtest.h>
#include <linux/input-event-codes.h>

#include <algorithm>
#include <ostream>

#include "Kestrune/remote_buttons/RemoteVoiceFunctionMapper.h"
#include "Kestrune/remote_profiles/HIDRemoteFingerprint.h"
#include "Kestrune/remote_profiles/RemoteDeviceNameReader.h"
#include "Platform/bluetooth/linux/BluezBus.h"
#include "Platform/bluetooth_pairing/linux/BluezPairedBluetoothDevices.h"
#include "Platform/dbus/linux/BusEventLoop.h"
#include "Platform/hid_devices/linux/UdevHidDeviceLister.h"
#include "Platform/hid_event_system/linux/EvdevHidEventSystem.h"
#include "Platform/hid_manager/linux/HidrawHidManagerSystem.h"
#include "Platform/text/TextServices.h"
#include "tests/support/BluezMock.h"
#include "tests/support/hid_monitor/HIDMonitorHarness.h"
#include "tests/support/hid_monitor/MonitorDiagnosticLines.h"
#include "tests/support/umockdev/HidTestbed.h"

namespace kestrune {

namespace RemoteDeviceNameReader {
inline void PrintTo(const HIDName& name, std::ostream* out) {
  *out << "(\"" << name.name << "\", " << (name.serialNumber ? *name.serialNumber : "no serial")
       << ")";
}
}  // namespace RemoteDeviceNameReader

namespace {

using lumaro::platform::HidrawHidManagerSystem;
using lumaro::platform::UdevHidDeviceLister;

// The testbed and the HID layer over it, made before the harness that uses the layer.
struct HidrawHost {
  HidrawHost() {
    if (lumaro::test::umockdevUnavailableReason().empty()) {
      testbed = std::make_unique<lumaro::test::HidTestbed>();
      remote = testbed->addXiaomiRemote(0, true);
      hidraw = std::move(*HidrawHidManagerSystem::make({.remotes = {{0x2717, 0x32B8}}}));
    }
  }
  std::unique_ptr<lumaro::test::HidTestbed> testbed;
  lumaro::test::RemoteNodes remote;
  std::unique_ptr<HidrawHidManagerSystem> hidraw;
};

class HIDRemoteMonitorHidrawTest : public ::testing::Test,
                                   protected HidrawHost,
                                   protected test::HIDMonitorHarness {
 protected:
  HIDRemoteMonitorHidrawTest()
      : test::HIDMonitorHarness(hidraw ? static_cast<lumaro::platform::HidManagerSystem&>(*hidraw)
                                       : hid) {}

  void SetUp() override { LUMARO_REQUIRE_UMOCKDEV(); }

  std::string remoteFingerprint() {
    const auto devices = (*UdevHidDeviceLister::make())->copyDevices();
    EXPECT_TRUE(devices && devices->size() == 1);
    return hidRemoteFingerprint(devices->front()).value_or("");
  }

  // A monitor bound to the testbed's remote, on its own report thread.
  std::unique_ptr<HIDRemoteMonitor> boundMonitor() {
    auto parts = dependencies();
    parts.targetFingerprint = remoteFingerprint();
    return std::make_unique<HIDRemoteMonitor>(std::move(parts), services(), listener);
  }

  bool logged(std::string_view line) {
    return drainUntil([&] { return std::ranges::count(linesStartingWith("HID"), line) > 0; });
  }
  bool diagnosed(std::string_view prefix) {
    return drainUntil([&] {
      return std::ranges::any_of(test::monitorDiagnostics(log.lines()),
                                 [&](const auto& d) { return d.starts_with(prefix); });
    });
  }
  void send(std::vector<std::uint8_t> report) {
    testbed->sendReport(remote.hidraw, std::move(report));
    ASSERT_TRUE(drainUntil([&] { return testbed->waitingReports(remote.hidraw) == 0; }));
  }
};

TEST_F(HIDRemoteMonitorHidrawTest, SeizesTheRemoteReadsAClickAndDisconnectsOnRemoval) {
  auto monitor = boundMonitor();
  monitor->start(true, std::nullopt, false);
  ASSERT_TRUE(logged("HID CONNECTED mode=seized"));
  EXPECT_TRUE(testbed->grabbed(remote.keyboardEvent));
  EXPECT_TRUE(testbed->grabbed(remote.consumerEvent));

  send({0x01, 0x28, 0x00, 0x00, 0x00, 0x00, 0x00});
  send({0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00});
  EXPECT_TRUE(diagnosed("HID EDGE pressed=ok"));
  EXPECT_TRUE(diagnosed("HID EDGE pressed=none released=ok"));

  testbed->removeRemote(remote);
  EXPECT_TRUE(logged("HID DISCONNECTED"));
  EXPECT_EQ(statuses.back(), "button_mapping.status.disconnected");
  monitor->stop();
}

TEST_F(HIDRemoteMonitorHidrawTest, ReadsTheRemoteMonitoredWhileItsKeysAreGrabbedElsewhere) {
  testbed->holdGrabElsewhere(remote.consumerEvent, true);
  auto monitor = boundMonitor();
  monitor->start(true, std::nullopt, false);
  ASSERT_TRUE(logged(
      "HID CONNECTED mode=monitored seize_error_domain=io_return seize_error_code=-536870203"));
  EXPECT_TRUE(drainUntil([&] { return !testbed->grabbed(remote.keyboardEvent); }))
      << "the grab made before the refusal is let go";
  send({0x01, 0x28, 0x00, 0x00, 0x00, 0x00, 0x00});
  EXPECT_TRUE(diagnosed("HID EDGE pressed=ok"));
  monitor->stop();
}

TEST_F(HIDRemoteMonitorHidrawTest, TheVoiceKeyIsMappedInTheKeymapAndGivenBack) {
  auto events = std::move(*lumaro::platform::EvdevHidEventSystem::make());
  lumaro::ScopedLogCapture mapperLog;
  RemoteVoiceFunctionMapper mapper(RemoteVoiceFunctionMapper::xiaomiServiceProvider(*events));
  EXPECT_TRUE(mapper.apply(false, false, true));
  const std::vector<std::string> lines = mapperLog.lines();
  ASSERT_EQ(lines.size(), 1U);
  EXPECT_NE(lines[0].find("matched=2 applied=2"), std::string::npos) << lines[0];
  EXPECT_NE(lines[0].find("voice_readback=matched"), std::string::npos) << lines[0];
  EXPECT_EQ(testbed->keyCode(remote.keyboardEvent, lumaro::test::keyboardScancode(0x3E)), KEY_FN);

  mapper.restore();
  EXPECT_EQ(testbed->keyCode(remote.keyboardEvent, lumaro::test::keyboardScancode(0x3E)), KEY_F5);
}

TEST_F(HIDRemoteMonitorHidrawTest, TheNameReaderJoinsTheRemotesAddressWithBluezsPairedList) {
  // bluetoothd on a private bus, whose paired remote is the testbed's: it writes the address
  // "A4:C1:38:00:B0:03" where the kernel's HID_UNIQ has "a4:c1:38:00:b0:03", and beside the
  // remote's own Name it keeps the Alias the user gave it ("Living room remote").
  lumaro::test::BluezMock bluez({.name = "小米蓝牙语音遥控器"});
  if (!bluez.available()) {
    if (lumaro::test::BluezMock::required()) {
      FAIL() << bluez.skipReason();
    }
    GTEST_SKIP() << bluez.skipReason();
  }
  ASSERT_EQ(remote.address,
            lumaro::platform::text::lowercased(lumaro::test::BluezMock::kRemoteAddress));
  lumaro::platform::BusEventLoop systemBus;
  lumaro::platform::BluezBus bus(queue, systemBus, {bluez.address()});
  const lumaro::platform::BluezPairedBluetoothDevices paired(bus);
  const auto lister = std::move(*UdevHidDeviceLister::make());
  const auto namesNow = [&] { return RemoteDeviceNameReader::readHIDNames(*lister, paired); };
  const auto nameOfRemote = [fingerprint = remoteFingerprint()](const std::string& name) {
    return std::map<std::string, RemoteDeviceNameReader::HIDName>{
        {fingerprint, {name, std::nullopt}}};
  };

  ASSERT_TRUE(drainUntil([&] { return paired.pairedDevices().has_value(); }));
  EXPECT_EQ(namesNow(), nameOfRemote("小米蓝牙语音遥控器"));
  // The list is read anew on each reading, as bluetoothd has it then.
  ASSERT_TRUE(bluez.run("rename MI RC"));
  EXPECT_TRUE(drainUntil([&] { return namesNow() == nameOfRemote("MI RC"); }))
      << testing::PrintToString(namesNow());
}

}  // namespace
}  // namespace kestrune
