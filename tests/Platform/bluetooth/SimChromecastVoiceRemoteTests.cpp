// The simulated Chromecast remote: the Device Information its presets offer, its transmit
// characteristic, and the capabilities answer it sends before being asked, here with a slow
// audio subscription so the answer lands first.

#include "Platform/bluetooth/sim/SimChromecastVoiceRemote.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "Foundation/dispatch/VirtualMainQueue.h"
#include "Platform/bluetooth/sim/SimBluetoothLowEnergy.h"
#include "tests/support/BluetoothEventRecorder.h"

namespace lumaro::platform {
namespace {

using Chromecast = SimChromecastVoiceRemote;

const Uuid chromecastIdentifier = *Uuid::parse("0C1D2E3F-4A5B-4C6D-8E7F-8091A2B3C4D5");

class ChromecastRemoteTest : public ::testing::Test {
 protected:
  std::vector<std::string> settle() {
    queue.runDue();
    return std::exchange(events.events, {});
  }

  // Connects the remote, linked to the host, and discovers all its services and characteristics.
  std::shared_ptr<BluetoothPeripheral> connect() {
    central = bluetooth.makeCentral(&events, {});
    settle();
    auto linked = central->retrieveConnectedPeripherals({Chromecast::voiceServiceUuid()});
    EXPECT_EQ(linked.size(), 1u);
    if (linked.empty())
      return nullptr;
    auto peripheral = linked.front();
    peripheral->setDelegate(&events);
    central->connect(*peripheral);
    settle();
    peripheral->discoverServices(std::nullopt);
    settle();
    for (const GattService& service : peripheral->services().value_or(std::vector<GattService>{}))
      peripheral->discoverCharacteristics(std::nullopt, service);
    settle();
    return peripheral;
  }

  // The characteristic as discovered; one with handle 0 when the remote does not offer it.
  static GattCharacteristic find(const BluetoothPeripheral& peripheral, const Uuid& uuid) {
    for (const GattService& service : peripheral.services().value_or(std::vector<GattService>{}))
      if (const GattCharacteristic* found = service.characteristic(uuid))
        return *found;
    return {};
  }

  VirtualMainQueue queue;
  SimBluetoothLowEnergy bluetooth{queue};
  test::BluetoothEventRecorder events{queue};
  std::unique_ptr<BluetoothCentral> central;
};

TEST_F(ChromecastRemoteTest, PresetsOfferTheirDeviceInformation) {
  struct Case {
    Chromecast::Setup setup;
    std::vector<std::string> reads;
  };
  const Case cases[] = {
      {Chromecast::google(chromecastIdentifier),
       {"value 2A24 6130", "value 2A29 476f6f676c6520496e632e", "value 2A50 02d11850940001",
        "value 2A25 47345430413142324333443445354636"}},
      {Chromecast::jieli(chromecastIdentifier),
       {"value 2A24 6869645f6d6f757365", "value 2A29 7a68756861695f6a69656c69",
        "value 2A25 4a4c30313233343536373839"}},
  };
  for (const Case& entry : cases) {
    SCOPED_TRACE(entry.reads.front());
    auto setup = entry.setup;
    setup.linkedToSystem = true;
    Chromecast remote(bluetooth, setup);
    const auto peripheral = connect();
    ASSERT_TRUE(peripheral);
    for (const Uuid& uuid : {Chromecast::modelNumberUuid(), Chromecast::manufacturerNameUuid(),
                             Chromecast::pnpIDUuid(), Chromecast::serialNumberUuid()}) {
      if (find(*peripheral, uuid).handle != 0)
        peripheral->readValue(find(*peripheral, uuid));
    }
    EXPECT_EQ(settle(), entry.reads);
    EXPECT_EQ(find(*peripheral, Chromecast::commandUuid()).properties,
              GattProperties(GattProperty::writeWithoutResponse));
    central.reset();
  }
}

TEST_F(ChromecastRemoteTest, APnPCharacteristicWithoutValueAnswersWithNone) {
  auto setup = Chromecast::google(chromecastIdentifier);
  setup.pnpID.reset();
  setup.linkedToSystem = true;
  setup.transmitTakesWriteWithResponse = true;
  Chromecast remote(bluetooth, setup);
  const auto peripheral = connect();
  ASSERT_TRUE(peripheral);
  peripheral->readValue(find(*peripheral, Chromecast::pnpIDUuid()));
  EXPECT_EQ(settle(), std::vector<std::string>{"value 2A50"});
  EXPECT_EQ(find(*peripheral, Chromecast::commandUuid()).properties,
            GattProperty::write | GattProperty::writeWithoutResponse);
}

TEST_F(ChromecastRemoteTest, AnswersCapabilitiesUnaskedOnceTheControlIsSubscribed) {
  auto setup = Chromecast::google(chromecastIdentifier);
  setup.linkedToSystem = true;
  Chromecast remote(bluetooth, setup);
  remote.answerCapabilitiesUnasked();
  const auto peripheral = connect();
  ASSERT_TRUE(peripheral);
  remote.peripheral().delayNextSubscription(remote.handles().audio, std::chrono::milliseconds(50));
  peripheral->setNotifyValue(true, find(*peripheral, Chromecast::audioUuid()));
  peripheral->setNotifyValue(true, find(*peripheral, Chromecast::controlUuid()));
  EXPECT_EQ(settle(), (std::vector<std::string>{"notifying AB5E0004-5A21-4F05-BC7D-AF01F617B664 on",
                                                "value AB5E0004-5A21-4F05-BC7D-AF01F617B664 "
                                                "0b010003010078"}));
  queue.advance(std::chrono::milliseconds(50));
  EXPECT_EQ(settle(),
            std::vector<std::string>{"notifying AB5E0003-5A21-4F05-BC7D-AF01F617B664 on"});
  EXPECT_TRUE(remote.commandsReceived().empty());
}

}  // namespace
}  // namespace lumaro::platform
