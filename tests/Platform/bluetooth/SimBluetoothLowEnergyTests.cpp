// The simulated host's own controls: adapter power, access, latency, waiting connection requests,
// the generic device faults, and delegates that tear things down inside their callbacks.

#include "Platform/bluetooth/sim/SimBluetoothLowEnergy.h"

#include <gtest/gtest.h>

#include "Platform/bluetooth/sim/SimPeripheral.h"
#include "tests/Platform/bluetooth/SimulatedRemoteFixture.h"

namespace lumaro::platform {
namespace {

using SimHost = SimulatedRemoteTest;

const SystemError timeout = bluetoothHostError(BluetoothHostError::connectionTimeout);
const SystemError refused = bluetoothHostError(BluetoothHostError::connectionFailed);
const SystemError unauthenticated =
    bluetoothAttributeError(GattAttributeError::insufficientAuthentication);

TEST(GattIdentifiers, AssignedNumbersPrintShortAndParseBothWays) {
  EXPECT_EQ(bluetoothUuid(0x2A19).uuidString(), "00002A19-0000-1000-8000-00805F9B34FB");
  EXPECT_EQ(gattUuidString(bluetoothUuid(0x2A19)), "2A19");
  EXPECT_EQ(gattUuidString(bluetoothUuid(0x000F)), "000F");
  EXPECT_EQ(assignedNumber(bluetoothUuid(0x180A)), 0x180A);
  EXPECT_EQ(gattUuidString(Remote::voiceServiceUuid()), "AB5E0001-5A21-4F05-BC7D-AF01F617B664");
  EXPECT_EQ(assignedNumber(Remote::voiceServiceUuid()), std::nullopt);
  // An identifier above 16 bits on the base UUID is not an assigned number.
  EXPECT_EQ(assignedNumber(*Uuid::parse("12342A19-0000-1000-8000-00805F9B34FB")), std::nullopt);
  EXPECT_EQ(parseGattUuid("2a19"), bluetoothUuid(0x2A19));
  EXPECT_EQ(parseGattUuid("00002A19-0000-1000-8000-00805f9b34fb"), bluetoothUuid(0x2A19));
  for (const char* bad : {"", "2A1", "2A1G", "2A190", "not-a-uuid"}) {
    SCOPED_TRACE(bad);
    EXPECT_EQ(parseGattUuid(bad), std::nullopt);
  }
}

TEST(GattIdentifiers, ErrorsCarryTheHostsDomainsAndCodes) {
  const auto host = bluetoothHostError(BluetoothHostError::peripheralDisconnected);
  EXPECT_EQ(host.domain, "CBErrorDomain");
  EXPECT_EQ(host.code, 7);
  EXPECT_FALSE(host.text.empty());
  const auto attribute = bluetoothAttributeError(GattAttributeError::writeNotPermitted);
  EXPECT_EQ(attribute.domain, "CBATTErrorDomain");
  EXPECT_EQ(attribute.code, 3);
}

TEST_F(SimHost, TheAdapterGoingOffEndsLinksWithoutDisconnectionReports) {
  connectRemote();
  central->scanForPeripherals(std::nullopt);
  bluetooth.setAdapterState(BluetoothCentralState::poweredOff);
  EXPECT_EQ(peripheral->state(), PeripheralConnectionState::disconnected);
  EXPECT_FALSE(central->isScanning());
  EXPECT_EQ(settle(), Events{"state 4"});
  EXPECT_TRUE(remote.peripheral().isAdvertising()) << "the remote lost its link";
  central->scanForPeripherals(std::nullopt);
  central->connect(*peripheral);
  EXPECT_FALSE(central->isScanning());
  EXPECT_TRUE(central->retrievePeripherals({remoteIdentifier()}).empty());
  EXPECT_EQ(settle(), Events{});

  bluetooth.setAdapterState(BluetoothCentralState::resetting);
  bluetooth.setAdapterState(BluetoothCentralState::poweredOn);
  EXPECT_EQ(settle(), (Events{"state 1", "state 5"})) << "each change is reported";
  bluetooth.setAdapterState(BluetoothCentralState::unsupported);
  EXPECT_EQ(settle(), Events{"state 2"});
}

TEST_F(SimHost, ACentralThatWasRefusedStaysUnauthorizedAfterAGrant) {
  bluetooth.setAuthorization(BluetoothAuthorization::denied);
  EXPECT_EQ(settle(), Events{"state 3"});
  EXPECT_EQ(bluetooth.authorization(), BluetoothAuthorization::denied);

  bluetooth.setAuthorization(BluetoothAuthorization::allowedAlways);
  bluetooth.setAdapterState(BluetoothCentralState::poweredOff);
  EXPECT_EQ(settle(), Events{});
  EXPECT_EQ(central->state(), BluetoothCentralState::unauthorized);

  bluetooth.setAdapterState(BluetoothCentralState::poweredOn);
  test::BluetoothEventRecorder fresh(queue);
  auto replacement = bluetooth.makeCentral(&fresh, {});
  queue.runDue();
  EXPECT_EQ(fresh.events, Events{"state 5"});
}

TEST_F(SimHost, AnUndecidedAccessLeavesNewCentralsUnknownUntilDecided) {
  bluetooth.setAuthorization(BluetoothAuthorization::notDetermined);
  test::BluetoothEventRecorder fresh(queue);
  auto undecided = bluetooth.makeCentral(&fresh, {});
  queue.runDue();
  EXPECT_EQ(fresh.events, Events{});
  EXPECT_EQ(undecided->state(), BluetoothCentralState::unknown);
  bluetooth.setAuthorization(BluetoothAuthorization::allowedAlways);
  queue.runDue();
  EXPECT_EQ(fresh.events, Events{"state 5"});
}

TEST_F(SimHost, ResultsArriveAfterTheResponseLatency) {
  bluetooth.setResponseLatency(fromMilliseconds(40));
  peripheral = find(*central);
  central->connect(*peripheral);
  EXPECT_EQ(after(fromMilliseconds(39)), Events{});
  EXPECT_EQ(after(fromMilliseconds(1)), Events{"connect"});
}

TEST_F(SimHost, ConnectionRequestsWaitForTheDeviceAndCanBeFailedOrCancelled) {
  remote.peripheral().holdConnectionRequests(true);
  peripheral = find(*central);
  central->connect(*peripheral);
  EXPECT_EQ(after(fromSeconds(30)), Events{}) << "a request does not time out";
  EXPECT_EQ(peripheral->state(), PeripheralConnectionState::connecting);
  remote.peripheral().holdConnectionRequests(false);
  EXPECT_EQ(settle(), Events{"connect"});

  central->cancelPeripheralConnection(*peripheral);
  EXPECT_EQ(settle(), Events{"disconnect"});
  remote.peripheral().failNextConnection(refused);
  central->connect(*peripheral);
  EXPECT_EQ(settle(), Events{"connect-failed CBErrorDomain:10"});
  EXPECT_EQ(peripheral->state(), PeripheralConnectionState::disconnected);

  remote.peripheral().holdConnectionRequests(true);
  central->connect(*peripheral);
  central->cancelPeripheralConnection(*peripheral);
  EXPECT_EQ(peripheral->state(), PeripheralConnectionState::disconnecting);
  EXPECT_EQ(settle(), Events{"disconnect"}) << "a waiting request is cancelled like a link";
}

TEST_F(SimHost, GattRequestsFailOnceWhenTold) {
  peripheral = find(*central);
  central->connect(*peripheral);
  settle();
  remote.peripheral().failNextServiceDiscovery(timeout);
  peripheral->discoverServices(std::nullopt);
  EXPECT_EQ(settle(), Events{"services CBErrorDomain:6"});
  EXPECT_EQ(peripheral->services(), std::nullopt);
  peripheral->discoverServices(std::nullopt);
  EXPECT_EQ(settle(), Events{"services"});

  const GattService voice = peripheral->services()->front();
  remote.peripheral().failNextCharacteristicDiscovery(unauthenticated);
  peripheral->discoverCharacteristics(std::nullopt, voice);
  EXPECT_EQ(settle(), Events{"characteristics AB5E0001-5A21-4F05-BC7D-AF01F617B664 "
                             "CBATTErrorDomain:5"});
  EXPECT_EQ(events.lastService->characteristics, std::nullopt);
  for (const GattService& service : peripheral->services().value_or(std::vector<GattService>{})) {
    peripheral->discoverCharacteristics(std::nullopt, service);
  }
  settle();

  const auto handles = remote.handles();
  remote.peripheral().failNextSubscription(handles.control, unauthenticated);
  subscribe(Remote::controlUuid());
  EXPECT_EQ(settle(), Events{"notifying AB5E0004-5A21-4F05-BC7D-AF01F617B664 off "
                             "CBATTErrorDomain:5"});
  subscribe(Remote::controlUuid());
  subscribe(Remote::commandUuid());
  EXPECT_EQ(settle(),
            (Events{"notifying AB5E0004-5A21-4F05-BC7D-AF01F617B664 on",
                    "notifying AB5E0002-5A21-4F05-BC7D-AF01F617B664 off CBATTErrorDomain:6"}));

  remote.peripheral().failNextRead(handles.modelNumber, unauthenticated);
  peripheral->readValue(characteristic(Remote::modelNumberUuid()));
  peripheral->readValue(characteristic(Remote::modelNumberUuid()));
  peripheral->readValue(characteristic(Remote::audioUuid()));
  EXPECT_EQ(settle(), (Events{"value 2A24 CBATTErrorDomain:5", "value 2A24 5243303031",
                              "value AB5E0003-5A21-4F05-BC7D-AF01F617B664 CBATTErrorDomain:2"}));

  remote.peripheral().failNextWrite(handles.command, unauthenticated);
  writeCommand({0x0A, 0x01, 0x00, 0x00, 0x03, 0x03}, GattWriteType::withResponse);
  writeCommand({0x0A, 0x01, 0x00, 0x00, 0x03, 0x03});
  EXPECT_EQ(settle(), (Events{"written AB5E0002-5A21-4F05-BC7D-AF01F617B664 CBATTErrorDomain:5",
                              controlValue("0b010003010078")}));
  const auto writes = remote.peripheral().writes();
  ASSERT_EQ(writes.size(), 2u);
  EXPECT_FALSE(writes[0].delivered);
  EXPECT_TRUE(writes[1].delivered);
  EXPECT_EQ(writes[1].type, GattWriteType::withoutResponse);
}

TEST_F(SimHost, TheDeviceCanSwitchNotificationsOff) {
  connectRemote();
  EXPECT_TRUE(remote.peripheral().isSubscribed(remote.handles().audio));
  remote.peripheral().stopNotifying(remote.handles().audio);
  EXPECT_FALSE(remote.peripheral().isSubscribed(remote.handles().audio));
  remote.sendAudio({0x11});
  EXPECT_EQ(settle(), Events{"notifying AB5E0003-5A21-4F05-BC7D-AF01F617B664 off"});
  EXPECT_FALSE(characteristic(Remote::audioUuid()).isNotifying);
}

TEST_F(SimHost, WritesWithoutResponseNeedRoom) {
  connectRemote();
  remote.peripheral().setWriteWithoutResponseRoom(false);
  EXPECT_FALSE(peripheral->canSendWriteWithoutResponse());
  writeCommand({0x0A, 0x01, 0x00, 0x00, 0x03, 0x03});
  EXPECT_EQ(settle(), Events{});
  EXPECT_TRUE(remote.commandsReceived().empty());
  EXPECT_FALSE(remote.peripheral().writes().back().delivered);

  remote.peripheral().setWriteWithoutResponseRoom(true);
  EXPECT_EQ(settle(), Events{"ready-to-write"});
  EXPECT_TRUE(peripheral->canSendWriteWithoutResponse());
  writeCommand({0x0A, 0x01, 0x00, 0x00, 0x03, 0x03});
  EXPECT_EQ(settle(), Events{controlValue("0b010003010078")});
}

TEST_F(SimHost, ConnectedCentralsHearANewName) {
  connectRemote();
  remote.rename("MI RC 2");
  EXPECT_EQ(settle(), Events{"name MI RC 2"});
  EXPECT_EQ(peripheral->name(), "MI RC 2");
}

TEST_F(SimHost, ADelegateMayDestroyItsCentralInsideACallback) {
  peripheral = find(*central);
  central->connect(*peripheral);
  central->scanForPeripherals(std::nullopt);
  events.reaction = [this](const std::string& line) {
    if (line == "connect") {
      central.reset();
    }
  };
  settle();
  EXPECT_EQ(central, nullptr);
  EXPECT_EQ(bluetooth.liveCentralCount(), 0u);
  EXPECT_EQ(bluetooth.scanningCentralCount(), 0u);
  EXPECT_EQ(after(fromSeconds(1)), Events{});
  EXPECT_EQ(peripheral->state(), PeripheralConnectionState::disconnected);
  peripheral->discoverServices(std::nullopt);
  EXPECT_FALSE(remote.peripheral().isLinked());
}

TEST_F(SimHost, ADeviceThatLeavesEndsItsLinksWithATimeout) {
  auto stranger = std::make_unique<SimPeripheral>(
      bluetooth, *Uuid::parse("11111111-2222-3333-4444-555555555555"));
  const auto service = stranger->addService(bluetoothUuid(0x1812));
  EXPECT_EQ(stranger->addCharacteristic(0x99, bluetoothUuid(0x2A4D), GattProperty::notify), 0);
  stranger->addCharacteristic(service, bluetoothUuid(0x2A4D), GattProperty::notify);
  stranger->setName("Keyboard");
  stranger->startAdvertising({.localName = "Keyboard", .serviceUuids = {bluetoothUuid(0x1812)}},
                             -42);
  central->scanForPeripherals(std::vector<Uuid>{bluetoothUuid(0x1812)});
  EXPECT_EQ(settle(), Events{"discover Keyboard 1812 rssi=-42"});
  auto keyboard = events.peripherals.back();
  EXPECT_FALSE(keyboard->isBonded());
  central->connect(*keyboard);
  EXPECT_EQ(settle(), Events{"connect"});
  EXPECT_TRUE(stranger->isLinked());
  EXPECT_EQ(stranger->centralLinkCount(), 1u);

  stranger->startAdvertising({.localName = "Keyboard 2"});
  EXPECT_EQ(settle(), Events{}) << "an advertisement outside the filter is not reported";
  stranger.reset();
  EXPECT_EQ(settle(), Events{"disconnect CBErrorDomain:6"});
  EXPECT_EQ(keyboard->state(), PeripheralConnectionState::disconnected);
  EXPECT_EQ(keyboard->name(), std::nullopt);
  EXPECT_TRUE(central->retrievePeripherals({keyboard->identifier()}).empty());
}

}  // namespace
}  // namespace lumaro::platform
