// The behaviour every Bluetooth Low Energy backend shares, run against each of them with a paired
// Xiaomi voice remote in range. A host type gives the backend, its main queue, the remote's
// identifier, name and model number, and why it cannot run here (BlueZ's host skips without
// python-dbusmock, and fails instead where it must run).

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Foundation/dispatch/VirtualMainQueue.h"
#include "Platform/bluetooth/BluetoothLowEnergy.h"
#include "Platform/bluetooth/linux/BluezBluetoothLowEnergy.h"
#include "Platform/bluetooth/linux/BluezBus.h"
#include "Platform/bluetooth/linux/BluezTranslation.h"
#include "Platform/bluetooth/sim/SimBluetoothLowEnergy.h"
#include "Platform/bluetooth/sim/SimXiaomiVoiceRemote.h"
#include "Platform/dbus/linux/BusEventLoop.h"
#include "tests/support/BluetoothEventRecorder.h"
#include "tests/support/BluezMock.h"
#include "tests/support/WallClockLoop.h"

namespace lumaro::platform {
namespace {

using Remote = SimXiaomiVoiceRemote;
using Events = std::vector<std::string>;

// The simulated host with one paired, advertising Xiaomi voice remote.
struct SimulatedHost {
  static constexpr const char* kRemoteName = "MI RC";
  static constexpr const char* kModelNumber = "RC001";
  // How long a test waits to be sure that nothing more comes.
  static constexpr Duration kQuietPeriod = fromSeconds(1);
  static Uuid remoteIdentifier() { return *Uuid::parse("6F1C2B4A-0D3E-4F5A-8B9C-0A1B2C3D4E5F"); }
  std::string skipReason() const { return {}; }

  VirtualMainQueue queue;
  SimBluetoothLowEnergy bluetooth{queue};
  Remote remote{bluetooth, Remote::Setup{.identifier = remoteIdentifier()}};

  BluetoothLowEnergy& backend() { return bluetooth; }
  // Runs the main queue until `done` holds, at most for `limit`.
  bool waitFor(const std::function<bool()>& done, Duration limit = fromSeconds(5)) {
    return queue.runUntil(queue.clock().uptime() + limit, done);
  }
};

// bluetoothd on a private system bus (python-dbusmock) with the remote paired and advertising,
// read by the BlueZ backend in real time.
struct BluezHost {
  static constexpr const char* kRemoteName = "MI RC";
  static constexpr const char* kModelNumber = "RC001";
  static constexpr Duration kQuietPeriod = fromMilliseconds(500);
  static Uuid remoteIdentifier() {
    return bluezDeviceIdentifier(test::BluezMock::kAdapterAddress, test::BluezMock::kRemoteAddress,
                                 "public");
  }
  BluezHost() { mock.advertise(); }
  std::string skipReason() const { return mock.skipReason(); }

  test::BluezMock mock{{.name = kRemoteName, .modelNumber = kModelNumber}};
  VirtualMainQueue queue;
  BusEventLoop systemBus;
  BluezBus bus{queue, systemBus, {mock.address()}};
  BluezBluetoothLowEnergy bluetooth{queue, bus};

  BluetoothLowEnergy& backend() { return bluetooth; }
  bool waitFor(const std::function<bool()>& done, Duration limit = fromSeconds(5)) {
    return test::runOnWallClock(
        queue, [] {}, done, std::chrono::duration_cast<std::chrono::milliseconds>(limit));
  }
};

template <class Host>
class BluetoothLowEnergyContractTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (const std::string reason = host.skipReason(); !reason.empty()) {
      if (test::BluezMock::required()) {
        FAIL() << reason;
      }
      GTEST_SKIP() << reason;
    }
  }

  static Uuid remoteIdentifier() { return Host::remoteIdentifier(); }

  Host host;
  test::BluetoothEventRecorder events{host.queue};
  std::unique_ptr<BluetoothCentral> central = host.backend().makeCentral(&events, {});

  // Waits for the next event and returns it; empty when none came.
  std::string next(Duration limit = fromSeconds(5)) {
    const std::size_t before = events.events.size();
    if (!host.waitFor([&] { return events.events.size() > before; }, limit)) {
      return "";
    }
    return events.events[before];
  }
  // The next event, when one comes within the quiet period.
  std::string quiet() { return next(Host::kQuietPeriod); }
  // Lets what is under way arrive.
  void settle() {
    host.waitFor([] { return false; }, Host::kQuietPeriod);
  }

  bool poweredOn() {
    return host.waitFor([&] { return central->state() == BluetoothCentralState::poweredOn; });
  }

  std::shared_ptr<BluetoothPeripheral> remote() {
    auto found = central->retrievePeripherals({remoteIdentifier()});
    return found.empty() ? nullptr : found.front();
  }

  // Connects the remote, discovers the voice service's characteristics and switches both
  // notifications on.
  std::shared_ptr<BluetoothPeripheral> connectedRemote() {
    if (!poweredOn()) {
      return nullptr;
    }
    auto peripheral = remote();
    if (!peripheral) {
      return nullptr;
    }
    peripheral->setDelegate(&events);
    central->connect(*peripheral);
    if (next() != "connect") {
      return nullptr;
    }
    peripheral->discoverServices(std::vector<Uuid>{Remote::voiceServiceUuid()});
    next();
    peripheral->discoverCharacteristics(std::nullopt, peripheral->services()->front());
    next();
    for (const Uuid& uuid : {Remote::audioUuid(), Remote::controlUuid()}) {
      peripheral->setNotifyValue(true, characteristic(*peripheral, uuid));
      next();
    }
    events.take();
    return peripheral;
  }

  static GattCharacteristic characteristic(const BluetoothPeripheral& peripheral,
                                           const Uuid& uuid) {
    for (const GattService& service : peripheral.services().value_or(std::vector<GattService>{})) {
      if (const GattCharacteristic* found = service.characteristic(uuid)) {
        return *found;
      }
    }
    ADD_FAILURE() << "no characteristic " << gattUuidString(uuid);
    return {};
  }
};

using BluetoothHosts = ::testing::Types<SimulatedHost, BluezHost>;
TYPED_TEST_SUITE(BluetoothLowEnergyContractTest, BluetoothHosts);

TYPED_TEST(BluetoothLowEnergyContractTest, ANewCentralReportsItsStateOnALaterTurn) {
  EXPECT_EQ(this->host.backend().authorization(), BluetoothAuthorization::allowedAlways);
  EXPECT_EQ(this->central->state(), BluetoothCentralState::unknown);
  EXPECT_TRUE(this->events.events.empty());
  EXPECT_EQ(this->next(), "state 5");
  EXPECT_EQ(this->central->state(), BluetoothCentralState::poweredOn);
  EXPECT_EQ(this->quiet(), "") << "a state is reported once";
}

TYPED_TEST(BluetoothLowEnergyContractTest, AScanReportsEachAdvertiserOnceAndHonoursItsFilter) {
  ASSERT_TRUE(this->poweredOn());
  this->events.take();

  this->central->scanForPeripherals(std::vector<Uuid>{Remote::batteryServiceUuid()});
  EXPECT_TRUE(this->central->isScanning());
  EXPECT_EQ(this->quiet(), "") << "the remote does not advertise its battery";

  const std::string heard = std::string("discover ") + TypeParam::kRemoteName +
                            " AB5E0001-5A21-4F05-BC7D-AF01F617B664 rssi=-60";
  this->central->scanForPeripherals(std::nullopt);
  EXPECT_EQ(this->next(), heard);
  EXPECT_EQ(this->quiet(), "") << "duplicate reports are off";
  ASSERT_EQ(this->events.peripherals.size(), 1u);
  EXPECT_EQ(this->events.peripherals[0]->identifier(), this->remoteIdentifier());
  EXPECT_EQ(this->events.peripherals[0]->state(), PeripheralConnectionState::disconnected);

  this->central->scanForPeripherals(std::vector<Uuid>{Remote::voiceServiceUuid()});
  EXPECT_EQ(this->next(), heard) << "a new scan reports afresh";
  this->central->stopScan();
  EXPECT_FALSE(this->central->isScanning());
}

TYPED_TEST(BluetoothLowEnergyContractTest, APeripheralIsOneObjectPerCentral) {
  ASSERT_TRUE(this->poweredOn());
  this->central->scanForPeripherals(std::nullopt);
  ASSERT_NE(this->next(), "");
  const auto retrieved = this->remote();
  EXPECT_EQ(retrieved, this->events.peripherals.at(0));
  EXPECT_EQ(this->remote(), retrieved);
  EXPECT_TRUE(retrieved->isBonded());
  EXPECT_EQ(retrieved->name(), TypeParam::kRemoteName);
  EXPECT_TRUE(this->central->retrievePeripherals({Uuid::fromRandomBytes({})}).empty());

  auto other = this->host.backend().makeCentral(nullptr, {});
  ASSERT_TRUE(
      this->host.waitFor([&] { return other->state() == BluetoothCentralState::poweredOn; }));
  const auto elsewhere = other->retrievePeripherals({this->remoteIdentifier()});
  ASSERT_EQ(elsewhere.size(), 1u);
  EXPECT_NE(elsewhere[0], retrieved);
  EXPECT_EQ(elsewhere[0]->identifier(), retrieved->identifier());
}

TYPED_TEST(BluetoothLowEnergyContractTest, ConnectedPeripheralsAreThoseLinkedWithTheService) {
  ASSERT_TRUE(this->poweredOn());
  EXPECT_TRUE(this->central->retrieveConnectedPeripherals({Remote::voiceServiceUuid()}).empty());
  const auto peripheral = this->connectedRemote();
  ASSERT_NE(peripheral, nullptr);
  EXPECT_EQ(peripheral->state(), PeripheralConnectionState::connected);

  auto other = this->host.backend().makeCentral(nullptr, {});
  ASSERT_TRUE(
      this->host.waitFor([&] { return other->state() == BluetoothCentralState::poweredOn; }));
  const auto linked = other->retrieveConnectedPeripherals({Remote::voiceServiceUuid()});
  ASSERT_EQ(linked.size(), 1u);
  EXPECT_EQ(linked[0]->identifier(), this->remoteIdentifier());
  EXPECT_TRUE(other->retrieveConnectedPeripherals({bluetoothUuid(0x1234)}).empty());
  EXPECT_EQ(this->central->retrieveConnectedPeripherals({Remote::voiceServiceUuid()}).at(0),
            peripheral);
}

TYPED_TEST(BluetoothLowEnergyContractTest, EndingOneCentralsLinkLeavesAnothersUp) {
  const auto peripheral = this->connectedRemote();
  ASSERT_NE(peripheral, nullptr);
  test::BluetoothEventRecorder otherEvents{this->host.queue};
  auto other = this->host.backend().makeCentral(&otherEvents, {});
  ASSERT_TRUE(
      this->host.waitFor([&] { return other->state() == BluetoothCentralState::poweredOn; }));
  otherEvents.take();
  const auto elsewhere = other->retrievePeripherals({this->remoteIdentifier()}).at(0);
  other->connect(*elsewhere);
  ASSERT_TRUE(this->host.waitFor([&] { return !otherEvents.events.empty(); }));
  EXPECT_EQ(otherEvents.take(), (Events{"connect"}));
  ASSERT_EQ(elsewhere->state(), PeripheralConnectionState::connected);

  other->cancelPeripheralConnection(*elsewhere);
  ASSERT_TRUE(this->host.waitFor([&] { return !otherEvents.events.empty(); }));
  this->settle();
  EXPECT_EQ(otherEvents.take(), (Events{"disconnect"}));
  EXPECT_TRUE(this->events.events.empty()) << "the first central's link was not touched";
  EXPECT_EQ(peripheral->state(), PeripheralConnectionState::connected);
  EXPECT_EQ(other->retrieveConnectedPeripherals({Remote::voiceServiceUuid()}).size(), 1u)
      << "the device stays linked to the host";

  this->central->cancelPeripheralConnection(*peripheral);
  EXPECT_EQ(this->next(), "disconnect");
  EXPECT_TRUE(other->retrieveConnectedPeripherals({Remote::voiceServiceUuid()}).empty())
      << "its last link ended";
}

TYPED_TEST(BluetoothLowEnergyContractTest, TheVoiceRemotesGattRoad) {
  ASSERT_TRUE(this->poweredOn());
  auto peripheral = this->remote();
  ASSERT_NE(peripheral, nullptr);
  peripheral->setDelegate(&this->events);
  this->events.take();

  this->central->connect(*peripheral);
  EXPECT_EQ(peripheral->state(), PeripheralConnectionState::connecting);
  EXPECT_EQ(this->next(), "connect");
  EXPECT_EQ(peripheral->state(), PeripheralConnectionState::connected);
  EXPECT_EQ(peripheral->services(), std::nullopt);

  peripheral->discoverServices(std::vector<Uuid>{Remote::voiceServiceUuid(),
                                                 Remote::batteryServiceUuid(),
                                                 Remote::deviceInformationServiceUuid()});
  EXPECT_EQ(this->next(), "services");
  const auto services = peripheral->services();
  ASSERT_TRUE(services);
  ASSERT_EQ(services->size(), 3u);
  EXPECT_EQ((*services)[0].uuid, Remote::voiceServiceUuid());
  EXPECT_EQ((*services)[0].characteristics, std::nullopt);

  peripheral->discoverCharacteristics(
      std::vector<Uuid>{Remote::commandUuid(), Remote::audioUuid(), Remote::controlUuid()},
      (*services)[0]);
  EXPECT_EQ(this->next(), "characteristics AB5E0001-5A21-4F05-BC7D-AF01F617B664");
  ASSERT_TRUE(this->events.lastService && this->events.lastService->characteristics);
  EXPECT_EQ(this->events.lastService->characteristics->size(), 3u);
  const auto command = this->characteristic(*peripheral, Remote::commandUuid());
  const auto audio = this->characteristic(*peripheral, Remote::audioUuid());
  const auto control = this->characteristic(*peripheral, Remote::controlUuid());
  EXPECT_TRUE(command.properties.contains(GattProperty::write));
  EXPECT_TRUE(command.properties.contains(GattProperty::writeWithoutResponse));
  EXPECT_TRUE(audio.properties.contains(GattProperty::notify));
  EXPECT_TRUE(control.properties.contains(GattProperty::notify));
  EXPECT_FALSE(control.isNotifying);

  peripheral->setNotifyValue(true, control);
  EXPECT_EQ(this->next(), "notifying AB5E0004-5A21-4F05-BC7D-AF01F617B664 on");
  EXPECT_TRUE(this->characteristic(*peripheral, Remote::controlUuid()).isNotifying);

  // The capabilities request, written without response, is answered on the control
  // characteristic.
  const Bytes request = {0x0A, 0x01, 0x00, 0x00, 0x03, 0x03};
  ASSERT_TRUE(peripheral->canSendWriteWithoutResponse());
  peripheral->writeValue(request, command, GattWriteType::withoutResponse);
  EXPECT_EQ(this->next(), "value AB5E0004-5A21-4F05-BC7D-AF01F617B664 0b010003010078");
  EXPECT_EQ(this->characteristic(*peripheral, Remote::controlUuid()).value,
            (Bytes{0x0B, 0x01, 0x00, 0x03, 0x01, 0x00, 0x78}));

  // A write with response is answered before the remote's own answer arrives; one to a
  // characteristic that takes none fails.
  peripheral->writeValue(request, command, GattWriteType::withResponse);
  EXPECT_EQ(this->next(), "written AB5E0002-5A21-4F05-BC7D-AF01F617B664");
  EXPECT_EQ(this->next(), "value AB5E0004-5A21-4F05-BC7D-AF01F617B664 0b010003010078");
  peripheral->writeValue(Bytes{0x00}, audio, GattWriteType::withResponse);
  EXPECT_EQ(this->next(), "written AB5E0003-5A21-4F05-BC7D-AF01F617B664 CBATTErrorDomain:3");

  const auto information =
      std::find_if(services->begin(), services->end(), [](const GattService& service) {
        return service.uuid == Remote::deviceInformationServiceUuid();
      });
  ASSERT_NE(information, services->end());
  peripheral->discoverCharacteristics(std::nullopt, *information);
  EXPECT_EQ(this->next(), "characteristics 180A");
  peripheral->readValue(this->characteristic(*peripheral, Remote::modelNumberUuid()));
  EXPECT_EQ(this->next(), "value 2A24 " + toHex(bytesOf(TypeParam::kModelNumber)));

  this->events.take();
  this->central->cancelPeripheralConnection(*peripheral);
  EXPECT_NE(peripheral->state(), PeripheralConnectionState::connected);
  EXPECT_EQ(this->next(), "disconnect");
  EXPECT_EQ(peripheral->state(), PeripheralConnectionState::disconnected);
  EXPECT_EQ(peripheral->services(), std::nullopt);
  EXPECT_FALSE(this->events.offMainQueue);
}

TYPED_TEST(BluetoothLowEnergyContractTest, ResultsAreNeverDeliveredInline) {
  auto peripheral = this->connectedRemote();
  ASSERT_NE(peripheral, nullptr);
  peripheral->discoverServices(std::nullopt);
  EXPECT_TRUE(this->events.events.empty());
  EXPECT_EQ(this->next(), "services");
  peripheral->readValue(this->characteristic(*peripheral, Remote::commandUuid()));
  peripheral->setNotifyValue(false, this->characteristic(*peripheral, Remote::audioUuid()));
  this->central->cancelPeripheralConnection(*peripheral);
  EXPECT_EQ(this->events.events.size(), 1u);
  EXPECT_EQ(this->next(), "disconnect");
  this->settle();
  EXPECT_EQ(this->events.events, (Events{"services", "disconnect"}))
      << "results of a link that ended since are dropped";
  EXPECT_FALSE(this->events.offMainQueue);
}

TYPED_TEST(BluetoothLowEnergyContractTest, ADestroyedCentralEndsItsLinksAndFallsSilent) {
  auto peripheral = this->connectedRemote();
  ASSERT_NE(peripheral, nullptr);
  peripheral->readValue(this->characteristic(*peripheral, Remote::controlUuid()));
  this->central.reset();
  this->settle();
  EXPECT_TRUE(this->events.events.empty());
  EXPECT_EQ(peripheral->state(), PeripheralConnectionState::disconnected);

  auto other = this->host.backend().makeCentral(nullptr, {});
  ASSERT_TRUE(
      this->host.waitFor([&] { return other->state() == BluetoothCentralState::poweredOn; }));
  EXPECT_TRUE(this->host.waitFor([&] {
    return other->retrieveConnectedPeripherals({Remote::voiceServiceUuid()}).empty();
  })) << "the link ended with its central";
}

TYPED_TEST(BluetoothLowEnergyContractTest, AClearedDelegateHearsNothing) {
  auto peripheral = this->connectedRemote();
  ASSERT_NE(peripheral, nullptr);
  peripheral->setDelegate(nullptr);
  peripheral->discoverServices(std::nullopt);
  this->central->setDelegate(nullptr);
  this->central->cancelPeripheralConnection(*peripheral);
  this->settle();
  EXPECT_TRUE(this->events.events.empty());
  EXPECT_EQ(peripheral->state(), PeripheralConnectionState::disconnected);
}

}  // namespace
}  // namespace lumaro::platform
