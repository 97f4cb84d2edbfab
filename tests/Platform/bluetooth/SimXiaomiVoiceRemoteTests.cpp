// The simulated Xiaomi voice remote seen from a central: its advertising and GATT layout, its side
// of the ATVV exchange byte by byte, its audio pacing on the virtual clock, and its faults.

#include "Platform/bluetooth/sim/SimXiaomiVoiceRemote.h"

#include <gtest/gtest.h>

#include <chrono>

#include "tests/Platform/bluetooth/SimulatedRemoteFixture.h"

namespace lumaro::platform {
namespace {

using VoiceRemote = SimulatedRemoteTest;

Remote::Setup setupWith(void (*change)(Remote::Setup&)) {
  Remote::Setup setup{.identifier = remoteIdentifier()};
  change(setup);
  return setup;
}

TEST(SimXiaomiVoiceRemoteAnswer, CapabilitiesAnswersTakeTheLayoutOfTheirVersion) {
  struct Case {
    Remote::Capabilities capabilities;
    const char* answer;
  };
  const Case cases[] = {
      {{}, "0b010003010078"},
      {{.version = 0x0100, .codecs = 0x02, .interaction = 0x03, .frameSize = 134},
       "0b010002030086"},
      {{.version = 0x0004, .codecs = 0x02, .interaction = 0x00, .frameSize = 120},
       "0b000400020078"
       "0000"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer);
    EXPECT_EQ(toHex(Remote::capabilitiesAnswer(c.capabilities)), c.answer);
  }
}

TEST_F(VoiceRemote, AdvertisesItsNameAndVoiceServiceUntilLinked) {
  EXPECT_TRUE(remote.peripheral().isAdvertising());
  central->scanForPeripherals(std::nullopt);
  EXPECT_EQ(settle(), Events{"discover MI RC AB5E0001-5A21-4F05-BC7D-AF01F617B664 rssi=-60"});
  connectRemote();
  EXPECT_FALSE(remote.peripheral().isAdvertising());
  EXPECT_TRUE(peripheral->isBonded());

  const auto services = *peripheral->services();
  ASSERT_EQ(services.size(), 3u);
  EXPECT_EQ(services[1].uuid, Remote::batteryServiceUuid());
  EXPECT_EQ(services[2].uuid, Remote::deviceInformationServiceUuid());
  EXPECT_EQ(characteristic(Remote::commandUuid()).properties,
            GattProperty::write | GattProperty::writeWithoutResponse);
  EXPECT_EQ(characteristic(Remote::batteryLevelUuid()).properties,
            GattProperty::read | GattProperty::notify);
  EXPECT_EQ(services[1].characteristic(Remote::batteryLevelStatusUuid()), nullptr);

  central->cancelPeripheralConnection(*peripheral);
  settle();
  EXPECT_TRUE(remote.peripheral().isAdvertising());
}

class RemoteLinkedToSystem : public SimulatedRemoteTest {
 protected:
  RemoteLinkedToSystem()
      : SimulatedRemoteTest(setupWith([](Remote::Setup& setup) {
          setup.linkedToSystem = true;
          setup.advertisesVoiceService = false;
        })) {}
};

TEST_F(RemoteLinkedToSystem, IsFoundAmongTheHostsLinksAndConnectsWithoutAdvertising) {
  EXPECT_FALSE(remote.peripheral().isAdvertising());
  const auto linked = central->retrieveConnectedPeripherals({Remote::voiceServiceUuid()});
  ASSERT_EQ(linked.size(), 1u);
  linked[0]->setDelegate(&events);
  central->connect(*linked[0]);
  EXPECT_EQ(settle(), Events{"connect"});
  central->cancelPeripheralConnection(*linked[0]);
  settle();
  EXPECT_FALSE(remote.peripheral().isAdvertising()) << "the host keeps its own link";
}

TEST_F(VoiceRemote, OpensItsMicrophoneWhenAskedAndEndsTheStreamWhenClosed) {
  connectRemote();
  writeCommand({0x0A, 0x01, 0x00, 0x00, 0x03, 0x03});
  EXPECT_EQ(settle(), Events{controlValue("0b010003010078")});

  writeCommand({0x0C, 0x00});
  EXPECT_EQ(settle(), Events{controlValue("04010201")});
  EXPECT_TRUE(remote.isStreaming());
  EXPECT_TRUE(remote.isMicrophoneOpen());
  EXPECT_EQ(remote.session(), 1);
  writeCommand({0x0C, 0x00});
  EXPECT_EQ(settle(), Events{}) << "a running stream is not started again";

  remote.streamAudio(Bytes(300, 0x77));
  writeCommand({0x0D, 0x01});
  EXPECT_EQ(settle(), (Events{audioValue(toHex(Bytes(120, 0x77))), controlValue("0000")}));
  EXPECT_FALSE(remote.isStreaming());
  EXPECT_FALSE(remote.isMicrophoneOpen());
  EXPECT_EQ(remote.queuedAudioBytes(), 0u);
  EXPECT_EQ(after(fromSeconds(1)), Events{}) << "the queued audio went with the stream";

  writeCommand({0x0C, 0x00});
  EXPECT_EQ(settle(), Events{controlValue("04010202")}) << "each stream has its session byte";
  EXPECT_EQ(remote.commandsReceived(), (std::vector<Bytes>{{0x0A, 0x01, 0x00, 0x00, 0x03, 0x03},
                                                           {0x0C, 0x00},
                                                           {0x0C, 0x00},
                                                           {0x0D, 0x01},
                                                           {0x0C, 0x00}}));
}

TEST_F(VoiceRemote, AsksForTheMicrophoneAndSendsSyncsAndRawMessages) {
  connectRemote();
  remote.askToOpenMicrophone();
  remote.sendSync(-1234, 40);
  remote.sendSync(32767, 200);
  remote.sendControl({});
  remote.sendAudio({0x12, 0x34});
  EXPECT_EQ(settle(),
            (Events{controlValue("08"), controlValue("0a000000fb2e28"),
                    controlValue("0a0000007fffc8"), controlValue(""), audioValue("1234")}));
}

TEST_F(VoiceRemote, StreamsAudioAtItsPaceAndStopsAfterIt) {
  connectRemote();
  const auto start = queue.clock().uptime();
  std::vector<std::string> stamped;
  events.reaction = [&](const std::string& line) {
    const auto ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(queue.clock().uptime() - start);
    stamped.push_back(std::to_string(ms.count()) + " " + line.substr(line.rfind(' ') + 1));
  };
  remote.startStream();
  Bytes adpcm(250);
  for (std::size_t i = 0; i < adpcm.size(); ++i) {
    adpcm[i] = static_cast<std::uint8_t>(i);
  }
  remote.streamAudio(adpcm, {.notificationBytes = 120, .interval = fromMilliseconds(15)});
  remote.finishStream(Remote::StopReason::timeout);
  EXPECT_EQ(remote.queuedAudioBytes(), 250u);
  EXPECT_TRUE(remote.isStreaming());
  queue.advance(fromMilliseconds(100));
  ASSERT_EQ(stamped.size(), 5u);
  EXPECT_EQ(stamped[0], "0 04010201");
  EXPECT_EQ(stamped[1], "0 " + toHex(Bytes(adpcm.begin(), adpcm.begin() + 120)));
  EXPECT_EQ(stamped[2], "15 " + toHex(Bytes(adpcm.begin() + 120, adpcm.begin() + 240)));
  EXPECT_EQ(stamped[3], "30 " + toHex(Bytes(adpcm.begin() + 240, adpcm.end())));
  EXPECT_EQ(stamped[4], "45 0008");
  EXPECT_FALSE(remote.isStreaming());
  EXPECT_EQ(remote.audioSent(), adpcm);

  // Stopping at once drops what is queued; without a stream there is nothing to stop.
  stamped.clear();
  remote.startStream();
  remote.streamAudio(adpcm, {.notificationBytes = 100, .interval = fromMilliseconds(10)});
  queue.advance(fromMilliseconds(5));
  remote.stopStream();
  remote.stopStream();
  queue.advance(fromMilliseconds(100));
  ASSERT_EQ(stamped.size(), 3u);
  EXPECT_EQ(stamped[2], "105 0000");
  EXPECT_EQ(remote.queuedAudioBytes(), 0u);
  EXPECT_EQ(remote.audioSent().size(), adpcm.size() + 100) << "only what went out counts";
}

TEST_F(VoiceRemote, FaultsOnDemandChangeItsAnswers) {
  connectRemote();
  remote.ignoreCapabilitiesRequests();
  writeCommand({0x0A, 0x01, 0x00, 0x00, 0x03, 0x03});
  EXPECT_EQ(settle(), Events{}) << "no answer";
  remote.ignoreCapabilitiesRequests(false);
  remote.answerCapabilitiesWith({0x0B, 0x01});
  writeCommand({0x0A, 0x01, 0x00, 0x00, 0x03, 0x03});
  EXPECT_EQ(settle(), Events{controlValue("0b01")});

  remote.ignoreMicrophoneOpen();
  writeCommand({0x0C, 0x00});
  EXPECT_EQ(settle(), Events{});
  EXPECT_TRUE(remote.isMicrophoneOpen());
  EXPECT_FALSE(remote.isStreaming());
  remote.announceCodec(1);
  remote.startStream();
  EXPECT_EQ(settle(), Events{controlValue("04010101")}) << "an 8 kHz codec";
}

TEST_F(VoiceRemote, DroppingTheLinkMidStreamEndsTheStream) {
  connectRemote();
  remote.startStream();
  remote.streamAudio(Bytes(1200, 0x77));
  after(fromMilliseconds(20));
  remote.dropConnection();
  EXPECT_EQ(settle(), Events{"disconnect CBErrorDomain:7"});
  EXPECT_FALSE(remote.isStreaming());
  EXPECT_EQ(remote.queuedAudioBytes(), 0u);
  EXPECT_EQ(peripheral->state(), PeripheralConnectionState::disconnected);
  EXPECT_TRUE(remote.peripheral().isAdvertising());
  central->connect(*peripheral);
  EXPECT_EQ(settle(), Events{"connect"});
}

struct Outage {
  const char* name;
  void (Remote::*leave)();
  void (Remote::*comeBack)();
  const char* disconnection;
};

class RemoteOutage : public SimulatedRemoteTest, public ::testing::WithParamInterface<Outage> {};

TEST_P(RemoteOutage, EndsTheLinkAndLetsConnectionRequestsWaitForItsReturn) {
  const Outage& outage = GetParam();
  connectRemote();
  remote.startStream();
  settle();
  (remote.*outage.leave)();
  EXPECT_EQ(settle(), Events{outage.disconnection});
  EXPECT_FALSE(remote.isStreaming());
  EXPECT_FALSE(remote.peripheral().isAdvertising());
  central->connect(*peripheral);
  EXPECT_EQ(after(fromSeconds(60)), Events{});
  EXPECT_EQ(peripheral->state(), PeripheralConnectionState::connecting);
  (remote.*outage.comeBack)();
  EXPECT_TRUE(remote.isPoweredOn());
  EXPECT_FALSE(remote.isAsleep());
  EXPECT_EQ(settle(), Events{"connect"}) << "the waiting request completes";
}

INSTANTIATE_TEST_SUITE_P(Outages, RemoteOutage,
                         ::testing::Values(Outage{"powerOff", &Remote::powerOff, &Remote::powerOn,
                                                  "disconnect CBErrorDomain:6"},
                                           Outage{"sleep", &Remote::sleep, &Remote::wake,
                                                  "disconnect CBErrorDomain:7"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(RemoteLinkedToSystem, ComesBackLinkedToTheHostAfterSleep) {
  remote.sleep();
  EXPECT_TRUE(central->retrieveConnectedPeripherals({Remote::voiceServiceUuid()}).empty());
  EXPECT_TRUE(remote.isAsleep());
  remote.wake();
  EXPECT_EQ(central->retrieveConnectedPeripherals({Remote::voiceServiceUuid()}).size(), 1u);
  EXPECT_FALSE(remote.peripheral().isAdvertising());
}

TEST_F(VoiceRemote, ReportsItsBatteryLevelToSubscribers) {
  connectRemote();
  peripheral->readValue(characteristic(Remote::batteryLevelUuid()));
  EXPECT_EQ(settle(), Events{"value 2A19 55"});
  remote.setBatteryLevel({0x40});
  EXPECT_EQ(settle(), Events{}) << "not subscribed";
  subscribe(Remote::batteryLevelUuid());
  EXPECT_EQ(settle(), Events{"notifying 2A19 on"});
  remote.setBatteryLevel({0x3F});
  remote.setBatteryLevelStatus({0x00, 0x01, 0x00});
  EXPECT_EQ(settle(), Events{"value 2A19 3f"});
}

class RemoteWithBatteryStatus : public SimulatedRemoteTest {
 protected:
  RemoteWithBatteryStatus()
      : SimulatedRemoteTest(setupWith([](Remote::Setup& setup) {
          setup.commandTakesWriteWithoutResponse = false;
          setup.modelNumber = "ARN9 voice";
          setup.batteryLevel = {};
          setup.batteryLevelProperties = GattProperty::read;
          setup.batteryLevelStatus = Bytes{0x00, 0x21, 0x00};
        })) {}
};

TEST_F(RemoteWithBatteryStatus, OffersWhatItWasSetUpWith) {
  connectRemote();
  EXPECT_EQ(characteristic(Remote::commandUuid()).properties, GattProperty::write);
  EXPECT_EQ(characteristic(Remote::batteryLevelUuid()).properties, GattProperty::read);
  subscribe(Remote::batteryLevelStatusUuid());
  peripheral->readValue(characteristic(Remote::batteryLevelUuid()));
  peripheral->readValue(characteristic(Remote::modelNumberUuid()));
  EXPECT_EQ(settle(), (Events{"notifying 2BED on", "value 2A19 ",
                              "value 2A24 " + toHex(bytesOf("ARN9 voice"))}));
  remote.setBatteryLevelStatus({0x00, 0x03, 0x00});
  EXPECT_EQ(settle(), Events{"value 2BED 000300"});
}

class RemoteWithoutBattery : public SimulatedRemoteTest {
 protected:
  RemoteWithoutBattery()
      : SimulatedRemoteTest(
            setupWith([](Remote::Setup& setup) { setup.hasBatteryService = false; })) {}
};

TEST_F(RemoteWithoutBattery, OffersNoBatteryService) {
  connectRemote();
  const auto services = *peripheral->services();
  ASSERT_EQ(services.size(), 2u);
  EXPECT_EQ(services[1].uuid, Remote::deviceInformationServiceUuid());
  remote.setBatteryLevel({0x10});
  EXPECT_FALSE(remote.handles().batteryLevel);
}

}  // namespace
}  // namespace lumaro::platform
