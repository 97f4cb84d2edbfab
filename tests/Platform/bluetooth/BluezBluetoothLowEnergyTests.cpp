// The BlueZ backends against bluetoothd on a private bus (python-dbusmock, tests/support/
// bluez_mock.py), in what the shared contract cannot say: how the host's state follows the
// adapter and bluetoothd, scanning with one discovery session, connections that bluetoothd made
// or that time out, both roads of notifications, the battery, writes without response, the
// paired list, and the bad inputs a client of bluetoothd must survive.

#include "Platform/bluetooth/linux/BluezBluetoothLowEnergy.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Foundation/Log.h"
#include "Foundation/dispatch/VirtualMainQueue.h"
#include "Platform/bluetooth/linux/BluezBus.h"
#include "Platform/bluetooth/linux/BluezTranslation.h"
#include "Platform/bluetooth/sim/SimXiaomiVoiceRemote.h"
#include "Platform/bluetooth_pairing/linux/BluezPairedBluetoothDevices.h"
#include "Platform/dbus/linux/BusEventLoop.h"
#include "tests/support/BluetoothEventRecorder.h"
#include "tests/support/BluezMock.h"
#include "tests/support/WallClockLoop.h"

namespace lumaro::platform {
namespace {

using Remote = SimXiaomiVoiceRemote;
using Events = std::vector<std::string>;
using namespace std::chrono_literals;

const std::string kVoiceService = "AB5E0001-5A21-4F05-BC7D-AF01F617B664";
const std::string kAudio = "AB5E0003-5A21-4F05-BC7D-AF01F617B664";
const std::string kControl = "AB5E0004-5A21-4F05-BC7D-AF01F617B664";

class BluezBackendTest : public testing::Test {
 protected:
  virtual test::BluezMock::Remote remoteSetup() const { return {}; }

  void SetUp() override {
    mock_.emplace(remoteSetup());
    if (!mock_->available()) {
      if (test::BluezMock::required()) {
        FAIL() << mock_->skipReason();
      }
      GTEST_SKIP() << mock_->skipReason();
    }
    restart();
  }

  // The application starting (again): a new bus, backend and central.
  void restart() {
    central_.reset();
    backend_.reset();
    bus_.reset();
    events_.take();
    bus_ = std::make_unique<BluezBus>(queue_, systemBus_, BluezBus::Options{mock_->address()});
    backend_ = std::make_unique<BluezBluetoothLowEnergy>(queue_, *bus_);
    central_ = backend_->makeCentral(&events_, {});
  }

  test::BluezMock& mock() { return *mock_; }

  bool waitFor(const std::function<bool()>& done, std::chrono::milliseconds bound = 5s) {
    return test::runOnWallClock(
        queue_, [] {}, done, bound);
  }
  std::string next(test::BluetoothEventRecorder& recorder, std::chrono::milliseconds bound = 5s) {
    const std::size_t before = recorder.events.size();
    if (!waitFor([&] { return recorder.events.size() > before; }, bound)) {
      return "";
    }
    return recorder.events[before];
  }
  std::string next(std::chrono::milliseconds bound = 5s) { return next(events_, bound); }
  // The next event, when one comes within half a second.
  std::string quiet() { return next(500ms); }

  bool poweredOn() {
    return waitFor([&] { return central_->state() == BluetoothCentralState::poweredOn; });
  }

  static Uuid remoteIdentifier() {
    return bluezDeviceIdentifier(test::BluezMock::kAdapterAddress, test::BluezMock::kRemoteAddress,
                                 "public");
  }

  std::shared_ptr<BluetoothPeripheral> remote() {
    auto found = central_->retrievePeripherals({remoteIdentifier()});
    return found.empty() ? nullptr : found.front();
  }

  // The remote connected, with every service and characteristic discovered.
  std::shared_ptr<BluetoothPeripheral> connectedRemote() {
    if (!poweredOn()) {
      return nullptr;
    }
    auto peripheral = remote();
    if (!peripheral) {
      return nullptr;
    }
    peripheral->setDelegate(&events_);
    central_->connect(*peripheral);
    if (next() != "connect") {
      return nullptr;
    }
    peripheral->discoverServices(std::nullopt);
    if (next() != "services") {
      return nullptr;
    }
    const auto services = peripheral->services();
    for (const GattService& service : *services) {
      peripheral->discoverCharacteristics(std::nullopt, service);
      next();
    }
    events_.take();
    return peripheral;
  }

  static std::optional<GattCharacteristic> characteristic(const BluetoothPeripheral& peripheral,
                                                          const Uuid& uuid) {
    for (const GattService& service : peripheral.services().value_or(std::vector<GattService>{})) {
      if (const GattCharacteristic* found = service.characteristic(uuid)) {
        return *found;
      }
    }
    return std::nullopt;
  }

  std::optional<test::BluezMock> mock_;
  VirtualMainQueue queue_;
  BusEventLoop systemBus_;
  test::BluetoothEventRecorder events_{queue_};
  std::unique_ptr<BluezBus> bus_;
  std::unique_ptr<BluezBluetoothLowEnergy> backend_;
  std::unique_ptr<BluetoothCentral> central_;
};

// The remote as bluetoothd links a bonded HID remote by itself.
class BluezLinkedRemoteTest : public BluezBackendTest {
 protected:
  test::BluezMock::Remote remoteSetup() const override { return {.connected = true}; }
};

TEST_F(BluezBackendTest, theHostStateFollowsTheAdapterAndBluetoothd) {
  EXPECT_EQ(backend_->authorization(), BluetoothAuthorization::allowedAlways);
  EXPECT_EQ(next(), "state 5");
  struct Step {
    const char* command;
    Events states;
  };
  const Step steps[] = {
      {"power off", {"state 4"}},
      {"power on", {"state 5"}},
      {"power blocked", {"state 4"}},
      {"power on", {"state 5"}},
      {"bluez gone", {"state 1"}},
      {"bluez back", {"state 5"}},
      {"add-adapter hci1", {}},
      // hci1 takes over from hci0 as after a reset.
      {"remove adapter", {"state 1", "state 5"}},
      {"remove adapter hci1", {"state 2"}},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(step.command);
    ASSERT_TRUE(mock().run(step.command));
    Events seen;
    for (std::size_t i = 0; i < step.states.size(); ++i) {
      seen.push_back(next());
    }
    EXPECT_EQ(seen, step.states);
    EXPECT_EQ(quiet(), "");
  }
}

TEST_F(BluezBackendTest, withoutBluetoothdTheHostIsUnsupportedUntilItComes) {
  ASSERT_TRUE(mock().run("bluez gone"));
  restart();
  EXPECT_EQ(next(), "state 2");
  ASSERT_TRUE(mock().run("bluez back"));
  EXPECT_EQ(next(), "state 5");
  EXPECT_NE(remote(), nullptr);
}

// The system bus itself going away (its daemon ends) is the end of bluetoothd for good: the
// connection is told of it on the bus thread and logs that it was lost.
TEST_F(BluezBackendTest, theSystemBusGoingAwayIsLoggedAndLeavesTheHostUnsupported) {
  ASSERT_TRUE(poweredOn());
  events_.take();
  ScopedLogCapture log;
  mock_.reset();
  EXPECT_EQ(next(), "state 2");
  EXPECT_EQ(log.linesStartingWith("BLUEZ BUS"),
            std::vector<std::string>{"BLUEZ BUS lost error_code=" + std::to_string(ECONNRESET)});
}

TEST_F(BluezBackendTest, aProcessTheBusRefusesIsUnauthorized) {
  ASSERT_TRUE(mock().run("deny-access"));
  restart();
  EXPECT_EQ(next(), "state 3");
  EXPECT_EQ(backend_->authorization(), BluetoothAuthorization::denied);
}

TEST_F(BluezBackendTest, servicesAreDiscoveredOnceBluetoothdHasResolvedThem) {
  ASSERT_TRUE(poweredOn());
  auto peripheral = remote();
  ASSERT_NE(peripheral, nullptr);
  peripheral->setDelegate(&events_);
  events_.take();
  ASSERT_TRUE(mock().run("resolve-later"));
  central_->connect(*peripheral);
  EXPECT_EQ(next(), "connect");
  peripheral->discoverServices(std::vector<Uuid>{Remote::voiceServiceUuid()});
  EXPECT_EQ(quiet(), "");
  ASSERT_TRUE(mock().run("resolve"));
  EXPECT_EQ(next(), "services");
  ASSERT_EQ(peripheral->services()->size(), 1u);
  EXPECT_EQ(peripheral->services()->front().uuid, Remote::voiceServiceUuid());
  EXPECT_EQ(peripheral->services()->front().handle, 0x000C);
}

TEST_F(BluezBackendTest, aScanHearsAdvertisersNotCachedDevicesAndAgainOnlyForANewAdvertisement) {
  ASSERT_TRUE(poweredOn());
  events_.take();
  central_->scanForPeripherals(std::vector<Uuid>{Remote::voiceServiceUuid()});
  EXPECT_EQ(quiet(), "") << "a cached device that does not advertise is not heard";
  EXPECT_EQ(mock().command("discovery-filter"),
            "DuplicateData=0 Transport=le UUIDs=ab5e0001-5a21-4f05-bc7d-af01f617b664");

  ASSERT_TRUE(mock().advertise());
  // Its Name, never the Alias the user gave it.
  EXPECT_EQ(next(), "discover MI RC " + kVoiceService + " rssi=-60");
  EXPECT_EQ(events_.peripherals.at(0)->identifier(), remoteIdentifier());
  ASSERT_TRUE(mock().run("rename MI RC 2"));
  EXPECT_EQ(next(), "discover MI RC 2 " + kVoiceService + " rssi=-60");
  EXPECT_EQ(quiet(), "");

  // Another scan joins the same session, hears what it heard and widens its filter.
  test::BluetoothEventRecorder otherEvents{queue_};
  auto other = backend_->makeCentral(&otherEvents, {});
  ASSERT_TRUE(waitFor([&] { return other->state() == BluetoothCentralState::poweredOn; }));
  otherEvents.take();
  other->scanForPeripherals(std::nullopt);
  EXPECT_EQ(next(otherEvents), "discover MI RC 2 " + kVoiceService + " rssi=-60");
  EXPECT_TRUE(waitFor(
      [&] { return mock().command("discovery-filter") == "DuplicateData=0 Transport=le"; }));
  EXPECT_EQ(mock().calls("StartDiscovery"), 1);

  central_->stopScan();
  EXPECT_EQ(mock().calls("StopDiscovery"), 0) << "the other scan still runs";
  other->stopScan();
  EXPECT_TRUE(waitFor([&] { return mock().calls("StopDiscovery") == 1; }));
}

TEST_F(BluezBackendTest, aConnectionIsTriedAgainAfterAPageTimeoutOnly) {
  ASSERT_TRUE(poweredOn());
  auto peripheral = remote();
  ASSERT_NE(peripheral, nullptr);
  events_.take();
  ASSERT_TRUE(mock().run("fail-connect 2 br-connection-page-timeout"));
  central_->connect(*peripheral);
  EXPECT_EQ(next(), "connect");
  EXPECT_EQ(mock().calls("Connect"), 3);

  central_->cancelPeripheralConnection(*peripheral);
  EXPECT_EQ(next(), "disconnect");
  EXPECT_EQ(mock().calls("Disconnect"), 1) << "this backend made the link";
  ASSERT_TRUE(mock().run("fail-connect 1 Input/output error"));
  central_->connect(*peripheral);
  EXPECT_EQ(next(), "connect-failed CBErrorDomain:10");
  EXPECT_EQ(mock().calls("Connect"), 4);
  EXPECT_EQ(peripheral->state(), PeripheralConnectionState::disconnected);
}

TEST_F(BluezBackendTest, aLinkTheRemoteEndsIsADisconnectionWithAnError) {
  auto peripheral = connectedRemote();
  ASSERT_NE(peripheral, nullptr);
  ASSERT_TRUE(mock().drop());
  EXPECT_EQ(next(), "disconnect CBErrorDomain:7");
  EXPECT_EQ(peripheral->state(), PeripheralConnectionState::disconnected);
  EXPECT_EQ(peripheral->services(), std::nullopt);
}

TEST_F(BluezLinkedRemoteTest, aRemoteBluetoothdLinkedCompletesAtOnceAndStaysLinked) {
  ASSERT_TRUE(poweredOn());
  const auto linked = central_->retrieveConnectedPeripherals({Remote::voiceServiceUuid()});
  ASSERT_EQ(linked.size(), 1u);
  events_.take();
  central_->connect(*linked[0]);
  EXPECT_EQ(next(), "connect");
  central_->cancelPeripheralConnection(*linked[0]);
  EXPECT_EQ(next(), "disconnect");
  EXPECT_EQ(mock().calls("Connect"), 0);
  EXPECT_EQ(mock().calls("Disconnect"), 0) << "the link is the host's, not this backend's";
  EXPECT_EQ(central_->retrieveConnectedPeripherals({Remote::voiceServiceUuid()}).size(), 1u);
}

TEST_F(BluezBackendTest, notificationsComeThroughTheAcquiredSocketOrAsValueChanges) {
  auto peripheral = connectedRemote();
  ASSERT_NE(peripheral, nullptr);
  struct Road {
    const char* name;
    Uuid uuid;
    std::string printed;
    const char* switchedOnBy;
    // From the Handle property, or else from the object's path ("char0012").
    std::uint16_t handle;
  };
  const Road roads[] = {
      {"audio", Remote::audioUuid(), kAudio, "AcquireNotify", 0x000F},
      {"control", Remote::controlUuid(), kControl, "StartNotify", 0x0012},
  };
  for (const auto& road : roads) {
    SCOPED_TRACE(road.name);
    const auto target = characteristic(*peripheral, road.uuid);
    ASSERT_TRUE(target);
    EXPECT_EQ(target->handle, road.handle);
    peripheral->setNotifyValue(true, *target);
    EXPECT_EQ(next(), "notifying " + road.printed + " on");
    EXPECT_EQ(mock().calls(road.switchedOnBy), 1);
    // A notification that repeats its value is a notification too.
    ASSERT_TRUE(mock().notify(road.name, {0x01, 0x02}));
    ASSERT_TRUE(mock().notify(road.name, {0x01, 0x02}));
    EXPECT_EQ(next(), "value " + road.printed + " 0102");
    EXPECT_EQ(next(), "value " + road.printed + " 0102");
  }

  // The read's own Value change is not reported a second time as a notification.
  peripheral->readValue(*characteristic(*peripheral, Remote::controlUuid()));
  EXPECT_EQ(next(), "value " + kControl + " 0b");
  EXPECT_EQ(quiet(), "");

  // The remote hangs the socket up: its notifications are off.
  ASSERT_TRUE(mock().run("hangup audio"));
  EXPECT_EQ(next(), "notifying " + kAudio + " off");
  EXPECT_FALSE(characteristic(*peripheral, Remote::audioUuid())->isNotifying);

  peripheral->setNotifyValue(false, *characteristic(*peripheral, Remote::controlUuid()));
  EXPECT_EQ(next(), "notifying " + kControl + " off");
  EXPECT_TRUE(waitFor([&] { return mock().calls("StopNotify") == 1; }));
  ASSERT_TRUE(mock().notify("control", {0x03}));
  EXPECT_EQ(quiet(), "");
}

TEST_F(BluezBackendTest, theBatteryServiceIsMadeFromBattery1) {
  auto peripheral = connectedRemote();
  ASSERT_NE(peripheral, nullptr);
  const auto services = peripheral->services();
  const auto battery = std::find_if(services->begin(), services->end(), [](const auto& service) {
    return service.uuid == Remote::batteryServiceUuid();
  });
  ASSERT_NE(battery, services->end());
  ASSERT_TRUE(battery->characteristics);
  ASSERT_EQ(battery->characteristics->size(), 1u) << "no Battery Level Status";
  const GattCharacteristic level = battery->characteristics->front();
  EXPECT_EQ(level.uuid, Remote::batteryLevelUuid());
  EXPECT_EQ(level.properties, GattProperty::read | GattProperty::notify);

  peripheral->readValue(level);
  EXPECT_EQ(next(), "value 2A19 55");
  peripheral->setNotifyValue(true, level);
  EXPECT_EQ(next(), "notifying 2A19 on");
  ASSERT_TRUE(mock().run("battery 40"));
  EXPECT_EQ(next(), "value 2A19 28");
}

TEST_F(BluezBackendTest, oneWriteWithoutResponseIsInFlightAtATime) {
  auto peripheral = connectedRemote();
  ASSERT_NE(peripheral, nullptr);
  const auto command = characteristic(*peripheral, Remote::commandUuid());
  ASSERT_TRUE(command);
  ASSERT_TRUE(peripheral->canSendWriteWithoutResponse());
  peripheral->writeValue(Bytes{0x0C, 0x00}, *command, GattWriteType::withoutResponse);
  EXPECT_FALSE(peripheral->canSendWriteWithoutResponse());
  peripheral->writeValue(Bytes{0x0D, 0x00}, *command, GattWriteType::withoutResponse);
  EXPECT_EQ(next(), "ready-to-write");
  EXPECT_TRUE(peripheral->canSendWriteWithoutResponse());
  EXPECT_EQ(mock().writes(), (std::vector<Bytes>{{0x0C, 0x00}})) << "the second was dropped";
}

TEST_F(BluezBackendTest, badObjectsAndValuesAreLeftOutAndErrorsWithoutACodeAreTheHosts) {
  auto peripheral = connectedRemote();
  ASSERT_NE(peripheral, nullptr);
  // A characteristic whose UUID is no UUID, and one of a service that does not exist.
  const auto services = peripheral->services();
  EXPECT_EQ(services->front().characteristics->size(), 3u);
  EXPECT_FALSE(characteristic(*peripheral, bluetoothUuid(0x2A00)));

  // A Value that is not bytes is no notification.
  peripheral->setNotifyValue(true, *characteristic(*peripheral, Remote::controlUuid()));
  EXPECT_EQ(next(), "notifying " + kControl + " on");
  ASSERT_TRUE(mock().run("value-not-s control"));
  EXPECT_EQ(quiet(), "");
  ASSERT_TRUE(mock().notify("control", {0x04}));
  EXPECT_EQ(next(), "value " + kControl + " 04");

  const auto model = characteristic(*peripheral, Remote::modelNumberUuid());
  ASSERT_TRUE(model);
  struct Failure {
    const char* error;
    const char* printed;
  };
  const Failure failures[] = {
      {"org.bluez.Error.Failed Operation failed with ATT error:", "CBErrorDomain:0"},
      {"org.bluez.Error.Failed Operation failed with ATT error: 0x0e", "CBATTErrorDomain:14"},
      {"org.bluez.Error.NotAuthorized Not authorized", "CBATTErrorDomain:8"},
  };
  for (const auto& failure : failures) {
    SCOPED_TRACE(failure.error);
    ASSERT_TRUE(mock().run(std::string("fail-next model ") + failure.error));
    peripheral->readValue(*model);
    EXPECT_EQ(next(), std::string("value 2A24 ") + failure.printed);
  }
}

TEST_F(BluezBackendTest, aDeviceRemovedMidReadEndsItsLinkAndTheReadWithIt) {
  auto peripheral = connectedRemote();
  ASSERT_NE(peripheral, nullptr);
  ASSERT_TRUE(mock().run("hold-reads model"));
  peripheral->readValue(*characteristic(*peripheral, Remote::modelNumberUuid()));
  ASSERT_TRUE(waitFor([&] { return mock().calls("ReadValue") == 1; }));
  ASSERT_TRUE(mock().run("remove device"));
  EXPECT_EQ(next(), "disconnect CBErrorDomain:7");
  EXPECT_EQ(quiet(), "") << "the read ended with the link";
  EXPECT_EQ(peripheral->state(), PeripheralConnectionState::disconnected);
  EXPECT_EQ(remote(), nullptr);
}

TEST_F(BluezBackendTest, bluetoothdGoneMidConnectResetsWithoutAConnectionReport) {
  ASSERT_TRUE(poweredOn());
  auto peripheral = remote();
  ASSERT_NE(peripheral, nullptr);
  events_.take();
  ASSERT_TRUE(mock().run("hold-connect"));
  central_->connect(*peripheral);
  ASSERT_TRUE(waitFor([&] { return mock().calls("Connect") == 1; }));
  ASSERT_TRUE(mock().run("bluez gone"));
  EXPECT_EQ(next(), "state 1");
  EXPECT_EQ(peripheral->state(), PeripheralConnectionState::disconnected);
  ASSERT_TRUE(mock().run("release-connect"));
  ASSERT_TRUE(mock().run("bluez back"));
  EXPECT_EQ(next(), "state 5");
  EXPECT_EQ(quiet(), "") << "the connection of the gone bluetoothd is never reported";
}

TEST_F(BluezBackendTest, thePairedListHasEachPairedDeviceByAddressAndName) {
  const BluezPairedBluetoothDevices paired(*bus_);
  ASSERT_TRUE(waitFor([&] { return paired.pairedDevices().has_value(); }));
  EXPECT_EQ(paired.pairedDevices(),
            (std::vector<PairedBluetoothDevice>{{"a4-c1-38-00-b0-03", "MI RC"}}));
  ASSERT_TRUE(mock().run("remove device"));
  EXPECT_TRUE(
      waitFor([&] { return paired.pairedDevices() == std::vector<PairedBluetoothDevice>{}; }));
  ASSERT_TRUE(mock().run("bluez gone"));
  EXPECT_TRUE(waitFor([&] { return !paired.pairedDevices(); })) << "no list without bluetoothd";
}

}  // namespace
}  // namespace lumaro::platform
