// A scripted central walks the simulated Xiaomi voice remote through a whole voice exchange:
// advertise, connect, discovery, subscribe, capabilities, stream and stop. Every byte that
// crosses, in either direction, is read or made by the ATVV toolkit, and the audio is the spoken
// fixture, encoded by the test encoder and decoded again by the codec under test.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "Foundation/dispatch/VirtualMainQueue.h"
#include "Kestrune/bluetooth/ATVVProtocol.h"
#include "Kestrune/bluetooth/FrameAccumulator.h"
#include "Kestrune/bluetooth/IMAADPCMDecoder.h"
#include "Platform/bluetooth/sim/ImaAdpcmEncoder.h"
#include "Platform/bluetooth/sim/SimBluetoothLowEnergy.h"
#include "Platform/bluetooth/sim/SimXiaomiVoiceRemote.h"
#include "Platform/bluetooth/sim/WavAudio.h"
#include "tests/support/BluetoothEventRecorder.h"
#include "tests/support/WavFile.h"

namespace kestrune {
namespace {

using lumaro::Bytes;
using lumaro::Uuid;
using lumaro::platform::BluetoothCentral;
using lumaro::platform::BluetoothCentralState;
using lumaro::platform::BluetoothPeripheral;
using lumaro::platform::GattCharacteristic;
using lumaro::platform::GattProperty;
using lumaro::platform::GattService;
using lumaro::platform::GattWriteType;
using Remote = lumaro::platform::SimXiaomiVoiceRemote;

struct RemoteVersion {
  const char* name;
  Remote::Capabilities announced;
  ATVVCapabilities negotiated;
};

// Signal to error ratio of the decoded voice against the original, in decibels.
double signalToErrorRatio(const std::vector<std::int16_t>& original,
                          const std::vector<std::int16_t>& decoded) {
  double signal = 0;
  double error = 0;
  for (std::size_t i = 0; i < original.size(); ++i) {
    const double difference = static_cast<double>(original[i]) - decoded[i];
    signal += static_cast<double>(original[i]) * original[i];
    error += difference * difference;
  }
  return 10 * std::log10(signal / std::max(error, 1.0));
}

class SimulatedRemoteScenario : public ::testing::TestWithParam<RemoteVersion> {
 protected:
  std::vector<Bytes> valuesOf(const Uuid& uuid) const {
    std::vector<Bytes> values;
    for (const GattCharacteristic& c : events.values) {
      if (c.uuid == uuid && c.value) {
        values.push_back(*c.value);
      }
    }
    return values;
  }

  // The control message the remote sent last, classified by the toolkit.
  std::optional<ATVVControlMessage> lastControl() const {
    const auto values = valuesOf(Remote::controlUuid());
    if (values.empty()) {
      return std::nullopt;
    }
    return ATVVProtocol::parseControl(values.back());
  }

  static GattCharacteristic characteristic(const std::vector<GattService>& services,
                                           const Uuid& uuid) {
    for (const GattService& service : services) {
      if (const GattCharacteristic* found = service.characteristic(uuid)) {
        return *found;
      }
    }
    ADD_FAILURE() << "no characteristic " << uuid.uuidString();
    return {};
  }

  lumaro::VirtualMainQueue queue;
  lumaro::platform::SimBluetoothLowEnergy bluetooth{queue};
  lumaro::test::BluetoothEventRecorder events{queue};
};

TEST_P(SimulatedRemoteScenario, AdvertiseConnectNegotiateStreamAndStop) {
  const RemoteVersion& version = GetParam();
  Remote remote(bluetooth, {.identifier = *Uuid::parse("0A0B0C0D-1111-4222-8333-444455556666"),
                            .capabilities = version.announced});
  const auto speech = lumaro::platform::readWav(lumaro::test::speechFixturePath());
  ASSERT_TRUE(speech);
  ASSERT_EQ(speech->sampleRate, 16000);
  const Bytes adpcm = lumaro::platform::ImaAdpcmEncoder().encode(speech->samples);

  // Advertise: the remote is heard by name with the voice service.
  std::unique_ptr<BluetoothCentral> central =
      bluetooth.makeCentral(&events, {.showPowerAlert = true});
  queue.runDue();
  ASSERT_EQ(central->state(), BluetoothCentralState::poweredOn);
  central->scanForPeripherals(std::nullopt);
  queue.runDue();
  ASSERT_EQ(events.peripherals.size(), 1u);
  EXPECT_EQ(events.events.back(), "discover MI RC AB5E0001-5A21-4F05-BC7D-AF01F617B664 rssi=-60");
  std::shared_ptr<BluetoothPeripheral> peripheral = events.peripherals.front();
  central->stopScan();

  // Connect and discover the three services and their characteristics.
  peripheral->setDelegate(&events);
  central->connect(*peripheral);
  queue.runDue();
  ASSERT_EQ(peripheral->state(), lumaro::platform::PeripheralConnectionState::connected);
  peripheral->discoverServices(std::vector<Uuid>{Remote::voiceServiceUuid(),
                                                 Remote::batteryServiceUuid(),
                                                 Remote::deviceInformationServiceUuid()});
  queue.runDue();
  for (const GattService& service : peripheral->services().value_or(std::vector<GattService>{})) {
    peripheral->discoverCharacteristics(std::nullopt, service);
  }
  queue.runDue();
  const std::vector<GattService> services = peripheral->services().value();
  const GattCharacteristic command = characteristic(services, Remote::commandUuid());
  ASSERT_TRUE(command.properties.contains(GattProperty::writeWithoutResponse));

  // Subscribe to audio and control; both are confirmed.
  peripheral->setNotifyValue(true, characteristic(services, Remote::audioUuid()));
  peripheral->setNotifyValue(true, characteristic(services, Remote::controlUuid()));
  queue.runDue();
  EXPECT_TRUE(characteristic(*peripheral->services(), Remote::audioUuid()).isNotifying);
  EXPECT_TRUE(characteristic(*peripheral->services(), Remote::controlUuid()).isNotifying);

  // Capabilities: the request is the toolkit's, the answer parses to what the remote announced.
  peripheral->writeValue(ATVVProtocol::getCapabilitiesV10, command, GattWriteType::withoutResponse);
  queue.runDue();
  ASSERT_EQ(remote.commandsReceived().size(), 1u);
  EXPECT_EQ(remote.commandsReceived()[0], Bytes(ATVVProtocol::getCapabilitiesV10.begin(),
                                                ATVVProtocol::getCapabilitiesV10.end()));
  const auto answer = lastControl();
  ASSERT_TRUE(answer && std::holds_alternative<ATVVCapabilitiesAnswer>(*answer));
  const auto capabilities = std::get<ATVVCapabilitiesAnswer>(*answer).capabilities;
  ASSERT_TRUE(capabilities);
  EXPECT_EQ(*capabilities, version.negotiated);
  EXPECT_EQ(ATVVCapabilities::parse(valuesOf(Remote::controlUuid()).back()), capabilities);

  // The host opens the microphone; the remote starts a stream at 16 kHz with session 1.
  const Bytes open = ATVVProtocol::microphoneOpenCommand(*capabilities);
  peripheral->writeValue(open, command, GattWriteType::withoutResponse);
  queue.runDue();
  EXPECT_EQ(remote.commandsReceived().back(), open);
  const auto start = lastControl();
  ASSERT_TRUE(start && std::holds_alternative<ATVVStreamStart>(*start));
  const auto& streamStart = std::get<ATVVStreamStart>(*start);
  ASSERT_TRUE(streamStart.format);
  EXPECT_EQ(streamStart.format->sampleRate(), 16000.0);
  EXPECT_EQ(streamStart.format->interaction, version.announced.interaction);
  EXPECT_EQ(streamStart.session, 1);

  // Stream the spoken command, then release: the audio arrives whole, in notifications of at
  // most one frame, and the stop follows it.
  remote.streamAudio(adpcm);
  remote.finishStream();
  queue.advance(lumaro::fromSeconds(3));
  const auto notifications = valuesOf(Remote::audioUuid());
  Bytes received;
  for (const Bytes& notification : notifications) {
    EXPECT_LE(notification.size(), static_cast<std::size_t>(capabilities->frameSize));
    received.insert(received.end(), notification.begin(), notification.end());
  }
  EXPECT_EQ(received, adpcm);
  const auto stop = lastControl();
  ASSERT_TRUE(stop && std::holds_alternative<ATVVStreamStop>(*stop));
  EXPECT_FALSE(std::get<ATVVStreamStop>(*stop).isTimeout());
  EXPECT_FALSE(remote.isStreaming());

  // The codec under test turns the notifications back into the spoken command.
  FrameAccumulator accumulator;
  IMAADPCMDecoder decoder;
  std::vector<std::int16_t> decoded;
  const auto decode = [&](const Bytes& frame) {
    const auto samples = decoder.decode(frame);
    decoded.insert(decoded.end(), samples.begin(), samples.end());
  };
  for (const Bytes& notification : notifications) {
    for (const Bytes& frame : accumulator.append(notification, capabilities->frameSize)) {
      decode(frame);
    }
  }
  decode(accumulator.takePending());
  const std::vector<std::int16_t> original(
      speech->samples.begin(),
      speech->samples.begin() + static_cast<std::ptrdiff_t>(decoded.size()));
  ASSERT_EQ(decoded.size(), speech->samples.size() / 2 * 2);
  EXPECT_GT(signalToErrorRatio(original, decoded), 20.0);

  // The host closes the microphone of that session.
  const Bytes close =
      ATVVProtocol::microphoneCloseCommand(capabilities->version, streamStart.session);
  peripheral->writeValue(close, command, GattWriteType::withResponse);
  queue.runDue();
  EXPECT_EQ(remote.commandsReceived().back(), close);
  EXPECT_EQ(events.events.back(), "written AB5E0002-5A21-4F05-BC7D-AF01F617B664");
  EXPECT_FALSE(events.offMainQueue);
}

INSTANTIATE_TEST_SUITE_P(Versions, SimulatedRemoteScenario,
                         ::testing::Values(RemoteVersion{"version1",
                                                         {},
                                                         {.version = 0x0100,
                                                          .codecs = 0x03,
                                                          .interaction = 0x01,
                                                          .frameSize = 120,
                                                          .selectedCodec = 2,
                                                          .sampleRate = 16000.0}},
                                           RemoteVersion{"version0",
                                                         {.version = 0x0004,
                                                          .codecs = 0x02,
                                                          .interaction = 0x00,
                                                          .frameSize = 134},
                                                         {.version = 0x0004,
                                                          .codecs = 0x02,
                                                          .interaction = 0x00,
                                                          .frameSize = 134,
                                                          .selectedCodec = 2,
                                                          .sampleRate = 16000.0}}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kestrune
