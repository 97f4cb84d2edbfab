// The Chromecast remote's Bluetooth bridge on the simulated host and the virtual clock: finding,
// identifying and keeping the remote, the capability negotiation, link failures, the voice
// timers, the housekeeping pass, the serial number for the HCI button channel and the bond rule.
// sox is the independent check of a tone streamed through the bridge.

#include "Kestrune/chromecast_driver/K4T4TBluetoothBridge.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <memory>
#include <numbers>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "Foundation/Log.h"
#include "Platform/bluetooth/sim/ImaAdpcmEncoder.h"
#include "Platform/bluetooth/sim/SimBluetoothLowEnergy.h"
#include "Platform/bluetooth/sim/SimChromecastVoiceRemote.h"
#include "Platform/bluetooth/sim/SimXiaomiVoiceRemote.h"
#include "tests/support/TemporaryFolder.h"
#include "tests/support/ToolOutput.h"
#include "tests/support/WavFile.h"
#include "tests/support/chromecast_driver/K4T4THIDMonitorHost.h"

namespace kestrune {
namespace {

using lumaro::Bytes;
using lumaro::Uuid;
using lumaro::platform::BluetoothAuthorization;
using lumaro::platform::GattWriteType;
using lumaro::platform::SimChromecastVoiceRemote;
using lumaro::platform::SimXiaomiVoiceRemote;
using std::chrono::milliseconds;
using std::chrono::seconds;
using Timeline = std::vector<std::string>;

const Uuid googleRemoteID = *Uuid::parse("0C1D2E3F-4A5B-4C6D-8E7F-8091A2B3C4D5");
const Uuid jieliRemoteID = *Uuid::parse("1A2B3C4D-5E6F-4071-8293-A4B5C6D7E8F9");
const Uuid xiaomiRemoteID = *Uuid::parse("6F1C2B4A-0D3E-4F5A-8B9C-0A1B2C3D4E5F");

const std::string accepted = "log K4T4T IDENTITY phase=accepted model=k4t4t";
const std::string refused = "log K4T4T IDENTITY phase=rejected reason=dis_mismatch";
const std::string capsReady = "log K4T4T CAPS phase=ready codec=2 frame_bytes=120";
const std::string backpressure = "log K4T4T WRITE phase=failed reason=backpressure";
const std::string notBonded = "log K4T4T IDENTITY phase=skipped reason=peer_not_bonded";

// "connected(Chromecast Remote)", "unsupported(invalid_capabilities)", "searching" ...
std::string statusText(const ChromecastLinkStatus& status) {
  std::string text = status.localizationKey().substr(std::string("chromecast.status.").size());
  if (const auto* connected = std::get_if<ChromecastLinkStatus::Connected>(&status.value))
    text += "(" + connected->displayName + ")";
  if (const auto* unsupported = std::get_if<ChromecastLinkStatus::Unsupported>(&status.value))
    text += "(" + unsupported->reason + ")";
  return text;
}

// A remote that announces itself under no name, with only the capability frame size of 120.
SimChromecastVoiceRemote::Setup googleRemote() {
  return SimChromecastVoiceRemote::google(googleRemoteID);
}

class K4T4TBluetoothBridgeTest : public ::testing::Test, public lumaro::LogSink {
 protected:
  K4T4TBluetoothBridgeTest() {
    bridge = std::make_unique<K4T4TBluetoothBridge>(bluetooth, host.queue, host.defaults, host.hid,
                                                    host.nativeInput);
    statusSubscription =
        bridge->statusChanged().connect([this](const ChromecastLinkStatus& status) {
          timeline.push_back("status " + statusText(status));
        });
    subscriptions.push_back(
        bridge->capabilitiesChanged().connect([this](ChromecastDeclaredCapabilities capabilities) {
          timeline.push_back("caps " + std::to_string(capabilities.rawValue));
        }));
    subscriptions.push_back(bridge->hciIdentityRead().connect([this](const Bytes& serial) {
      timeline.push_back("serial " + std::to_string(serial.size()));
    }));
    subscriptions.push_back(
        bridge->voiceStarted().connect([this] { timeline.push_back("voice start"); }));
    subscriptions.push_back(
        bridge->voiceStopped().connect([this](const ChromecastVoiceEndReason& reason) {
          timeline.push_back("voice stop " + reason.logText());
        }));
    subscriptions.push_back(bridge->samplesDecoded().connect(
        [this](std::span<const std::int16_t> samples, std::int64_t) {
          received.insert(received.end(), samples.begin(), samples.end());
        }));
  }

  // Runs what is due now and returns the timeline since the last look.
  Timeline settle() {
    host.queue.runDue();
    return std::exchange(timeline, {});
  }
  Timeline after(lumaro::Duration duration) {
    host.queue.advance(duration);
    return std::exchange(timeline, {});
  }
  // Starts the bridge and lets it connect the remote.
  Timeline startAndSettle() {
    bridge->start();
    return settle();
  }
  bool connected() const {
    return std::holds_alternative<ChromecastLinkStatus::Connected>(bridge->status().value);
  }
  // The host's writes to the remote's transmit characteristic, in lower-case hex.
  static Timeline transmitted(SimChromecastVoiceRemote& remote) {
    Timeline writes;
    for (const auto& write : remote.peripheral().writes())
      if (write.handle == remote.handles().transmit)
        writes.push_back(lumaro::toHex(write.value));
    return writes;
  }

  test::K4T4THIDMonitorHost host;
  lumaro::platform::SimBluetoothLowEnergy bluetooth{host.queue};
  std::unique_ptr<K4T4TBluetoothBridge> bridge;
  Timeline timeline;
  std::vector<std::int16_t> received;
  lumaro::Subscription statusSubscription;
  std::vector<lumaro::Subscription> subscriptions;

 private:
  // The bridge's log lines join the timeline. The voice session's and HID monitor's own lines
  // are their tests' business, apart from the capabilities.
  void write(std::string line) override {
    if (line.starts_with("K4T4T VOICE") || line.starts_with("K4T4T AUDIO") ||
        line.starts_with("K4T4T HID"))
      return;
    timeline.push_back("log " + line);
  }

  lumaro::ScopedLogSink logSink_{*this};
};

const Timeline connectedRun = {"status searching", "status connecting",
                               accepted,           capsReady,
                               "caps 3",           "status connected(Chromecast Remote)"};

TEST_F(K4T4TBluetoothBridgeTest, ConnectsIdentifiesNegotiatesAndRediscoversAfterALoss) {
  SimChromecastVoiceRemote remote(bluetooth, googleRemote());
  EXPECT_EQ(startAndSettle(), connectedRun);
  // The request went out once, after the identity check and both subscriptions.
  EXPECT_EQ(transmitted(remote), Timeline{"0a0100000303"});
  EXPECT_TRUE(remote.peripheral().isSubscribed(remote.handles().audio));
  EXPECT_TRUE(remote.peripheral().isSubscribed(remote.handles().control));

  remote.dropConnection();
  EXPECT_EQ(settle(), (Timeline{"caps 0", "status disconnected"}));
  EXPECT_EQ(after(milliseconds(1499)), Timeline{});
  EXPECT_EQ(after(milliseconds(1)), connectedRun);

  bridge->stop();
  EXPECT_EQ(settle(), (Timeline{"caps 0", "status disabled"}));
  EXPECT_EQ(bluetooth.liveCentralCount(), 0u);
  EXPECT_FALSE(bridge->hidMonitor().running());
}

TEST_F(K4T4TBluetoothBridgeTest, UsesTheRemotesAdvertisedNameWhenItHasOne) {
  auto setup = googleRemote();
  setup.name = "Living Room Remote";
  SimChromecastVoiceRemote remote(bluetooth, setup);
  startAndSettle();
  EXPECT_EQ(statusText(bridge->status()), "connected(Living Room Remote)");
}

TEST_F(K4T4TBluetoothBridgeTest, RefusesAXiaomiRemoteRemembersItAndFindsTheChromecastRemote) {
  SimXiaomiVoiceRemote xiaomi(bluetooth, {.identifier = xiaomiRemoteID, .linkedToSystem = true});
  SimChromecastVoiceRemote remote(bluetooth, googleRemote());
  EXPECT_EQ(startAndSettle(),
            (Timeline{"status searching", "status connecting", refused, "caps 0",
                      "status searching", "status connecting", accepted, capsReady, "caps 3",
                      "status connected(Chromecast Remote)"}));
  EXPECT_EQ(bridge->rejected(), std::set<Uuid>{xiaomiRemoteID});
  EXPECT_EQ(xiaomi.commandsReceived(), std::vector<Bytes>{});

  // Remembered across stop and start: the Xiaomi remote is not connected again ...
  bridge->stop();
  settle();
  EXPECT_EQ(startAndSettle(), connectedRun);
  EXPECT_EQ(xiaomi.peripheral().centralLinkCount(), 0u);

  // ... until the set is emptied; the pass after the refusal then scans.
  bridge->stop();
  bridge->rejected().clear();
  remote.powerOff();
  settle();
  EXPECT_EQ(startAndSettle(), (Timeline{"status searching", "status connecting", refused, "caps 0",
                                        "status searching"}));
  EXPECT_EQ(bluetooth.scanningCentralCount(), 1u);
}

TEST_F(K4T4TBluetoothBridgeTest, ASixtyFifthRefusalIsNotRememberedAndRepeats) {
  for (std::uint8_t index = 0; index < 64; ++index) {
    Uuid::Bytes bytes{};
    bytes[15] = index;
    bridge->rejected().insert(Uuid(bytes));
  }
  SimXiaomiVoiceRemote xiaomi(bluetooth, {.identifier = xiaomiRemoteID, .linkedToSystem = true});
  bluetooth.setResponseLatency(milliseconds(10));
  bridge->start();
  const Timeline run = after(seconds(5));
  // Every pass connects and refuses it again; the link it cancelled reports its end late and
  // costs the next attempt a reconnect delay.
  EXPECT_GE(std::count(run.begin(), run.end(), refused), 3);
  EXPECT_EQ(bridge->rejected().size(), 64u);
  EXPECT_FALSE(bridge->rejected().contains(xiaomiRemoteID));
  bridge->stop();
}

struct IdentityCase {
  const char* name;
  std::optional<std::string> model;
  std::optional<std::string> manufacturer;
  std::optional<Bytes> pnpID;
  bool accepted;
};

class K4T4TBluetoothBridgeIdentity : public K4T4TBluetoothBridgeTest,
                                     public ::testing::WithParamInterface<IdentityCase> {};

TEST_P(K4T4TBluetoothBridgeIdentity, ThePnPIDDecidesOverTheTexts) {
  SimChromecastVoiceRemote::Setup setup{.identifier = googleRemoteID};
  setup.modelNumber = GetParam().model;
  setup.manufacturerName = GetParam().manufacturer;
  setup.hasPnPID = GetParam().pnpID.has_value();
  setup.pnpID = GetParam().pnpID;
  SimChromecastVoiceRemote remote(bluetooth, setup);
  const Timeline run = startAndSettle();
  ASSERT_GE(run.size(), 3u);
  EXPECT_EQ(run[2], GetParam().accepted ? accepted : refused);
  EXPECT_EQ(connected(), GetParam().accepted);
  EXPECT_EQ(bridge->rejected().contains(googleRemoteID), !GetParam().accepted);
}

const Bytes chromecastPnP = {0x02, 0xD1, 0x18, 0x50, 0x94, 0x00, 0x01};
const Bytes otherProductPnP = {0x02, 0xD1, 0x18, 0x51, 0x94, 0x00, 0x01};

INSTANTIATE_TEST_SUITE_P(
    Identities, K4T4TBluetoothBridgeIdentity,
    ::testing::Values(
        IdentityCase{"PnPOverForeignTexts", "RC001", "Xiaomi", chromecastPnP, true},
        IdentityCase{"ForeignPnPOverGoogleTexts", "a0", "Google Inc.", otherProductPnP, false},
        IdentityCase{"GoogleTextsWithoutPnP", " A0\n", "google inc.", std::nullopt, true},
        IdentityCase{"JieliTexts", "hid_mouse", "ZhuHai_JieLi", std::nullopt, true},
        IdentityCase{"GoogleModelOfAnotherMaker", "a0", "Zhuhai_jieli", std::nullopt, false},
        IdentityCase{"NotUtf8Model", "\xC0\xAF", "Google Inc.", chromecastPnP, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(K4T4TBluetoothBridgeTest, APnPCharacteristicWithoutValueWaitsForTheInitializationTimeout) {
  auto setup = googleRemote();
  setup.pnpID.reset();  // offered, never answered; the matching texts do not decide
  SimChromecastVoiceRemote remote(bluetooth, setup);
  EXPECT_EQ(startAndSettle(), (Timeline{"status searching", "status connecting"}));
  EXPECT_EQ(after(milliseconds(11999)), Timeline{});
  EXPECT_EQ(after(milliseconds(1)),
            (Timeline{"log K4T4T LINK phase=failed reason=initialization_timeout", "caps 0",
                      "status disconnected"}));
  EXPECT_TRUE(bridge->rejected().empty());
  // The housekeeping pass tries again.
  EXPECT_EQ(after(seconds(3)), (Timeline{"status searching", "status connecting"}));
}

TEST_F(K4T4TBluetoothBridgeTest, ACapabilityResponseBeforeTheRequestIsUnsupported) {
  SimChromecastVoiceRemote remote(bluetooth, googleRemote());
  remote.answerCapabilitiesUnasked();
  remote.ignoreCapabilitiesRequests();
  remote.peripheral().delayNextSubscription(remote.handles().audio, milliseconds(100));
  EXPECT_EQ(startAndSettle(), (Timeline{"status searching", "status connecting", accepted, "caps 0",
                                        "status unsupported(invalid_capabilities)"}));
  EXPECT_EQ(after(milliseconds(200)), Timeline{});
  EXPECT_EQ(transmitted(remote), Timeline{});
  EXPECT_EQ(remote.peripheral().centralLinkCount(), 0u);
}

TEST_F(K4T4TBluetoothBridgeTest, ARepeatedCapabilityResponseOnAnAcceptedLinkIsIgnored) {
  SimChromecastVoiceRemote remote(bluetooth, googleRemote());
  startAndSettle();
  remote.sendControl(SimChromecastVoiceRemote::capabilitiesAnswer({.frameSize = 0}));
  EXPECT_EQ(settle(), Timeline{});
  EXPECT_TRUE(connected());
  EXPECT_EQ(bridge->voice().capabilities()->frameSize, 120);
}

TEST_F(K4T4TBluetoothBridgeTest, RefusedCapabilitiesEndTheLinkAsUnsupported) {
  SimChromecastVoiceRemote remote(bluetooth, googleRemote());
  remote.answerCapabilitiesWith(
      SimChromecastVoiceRemote::capabilitiesAnswer({.codecs = 0x01}));  // 8 kHz only
  EXPECT_EQ(startAndSettle(), (Timeline{"status searching", "status connecting", accepted, "caps 0",
                                        "status unsupported(invalid_capabilities)"}));
}

struct LinkFailureCase {
  const char* name;
  bool failSubscription;
  std::string line;
};

class K4T4TBluetoothBridgeLinkFailure : public K4T4TBluetoothBridgeTest,
                                        public ::testing::WithParamInterface<LinkFailureCase> {};

TEST_P(K4T4TBluetoothBridgeLinkFailure, LogsItsLineAndDisconnects) {
  auto setup = googleRemote();
  setup.transmitTakesWriteWithResponse = true;
  SimChromecastVoiceRemote remote(bluetooth, setup);
  const auto error = lumaro::platform::bluetoothAttributeError(
      lumaro::platform::GattAttributeError::unlikelyError);
  if (GetParam().failSubscription)
    remote.peripheral().failNextSubscription(remote.handles().control, error);
  else
    remote.peripheral().failNextWrite(remote.handles().transmit, error);
  EXPECT_EQ(startAndSettle(), (Timeline{"status searching", "status connecting", accepted,
                                        GetParam().line, "caps 0", "status disconnected"}));
  EXPECT_EQ(remote.peripheral().centralLinkCount(), 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Failures, K4T4TBluetoothBridgeLinkFailure,
    ::testing::Values(LinkFailureCase{"Subscription", true,
                                      "log K4T4T LINK phase=failed reason=subscription_failed"},
                      LinkFailureCase{"Write", false,
                                      "log K4T4T WRITE phase=failed reason=transport_error"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(K4T4TBluetoothBridgeTest, WithoutRoomForWritesTheStreamIsCancelledOnce) {
  SimChromecastVoiceRemote remote(bluetooth, googleRemote());
  startAndSettle();
  remote.peripheral().setWriteWithoutResponseRoom(false);
  remote.askToOpenMicrophone();
  // The MIC_OPEN and the MIC_CLOSE of the cancellation both meet the wall.
  EXPECT_EQ(settle(), (Timeline{"voice start", backpressure, backpressure,
                                "voice stop cancelled.write_backpressure"}));
  EXPECT_EQ(transmitted(remote), Timeline{"0a0100000303"});
  EXPECT_TRUE(connected());
}

TEST_F(K4T4TBluetoothBridgeTest, WritesWithResponseWheneverTheRemoteOffersThem) {
  auto setup = googleRemote();
  setup.transmitTakesWriteWithResponse = true;
  SimChromecastVoiceRemote remote(bluetooth, setup);
  startAndSettle();
  remote.peripheral().setWriteWithoutResponseRoom(false);
  remote.askToOpenMicrophone();
  EXPECT_EQ(settle(), Timeline{"voice start"});
  for (const auto& write : remote.peripheral().writes())
    EXPECT_EQ(write.type, GattWriteType::withResponse);
  EXPECT_TRUE(remote.isStreaming());
  EXPECT_EQ(remote.commandsReceived().back(), (Bytes{0x0C, 0x00}));
}

TEST_F(K4T4TBluetoothBridgeTest, AStreamWithoutNotificationsForFiveSecondsTimesOut) {
  SimChromecastVoiceRemote remote(bluetooth, googleRemote());
  startAndSettle();
  remote.askToOpenMicrophone();
  EXPECT_EQ(settle(), Timeline{"voice start"});
  // The stream start re-armed the idle timer on the turn after the request.
  EXPECT_EQ(after(milliseconds(4999)), Timeline{});
  EXPECT_EQ(after(milliseconds(1)), Timeline{"voice stop cancelled.audio_timeout"});
  EXPECT_EQ(remote.commandsReceived().back(), (Bytes{0x0D, remote.session()}));
  EXPECT_TRUE(connected());
}

TEST_F(K4T4TBluetoothBridgeTest, KeepsAnOpenMicrophoneOpenEveryFiftySeconds) {
  SimChromecastVoiceRemote remote(bluetooth, googleRemote());
  startAndSettle();
  remote.askToOpenMicrophone();
  settle();
  for (int second = 4; second <= 100; second += 4) {
    host.queue.advance(seconds(4));
    remote.sendSync(0, 0);  // keeps the idle timer from ending the stream
  }
  Timeline extends;
  for (const Bytes& command : remote.commandsReceived())
    if (command[0] == 0x0E)
      extends.push_back(lumaro::toHex(command));
  const std::string extend = lumaro::toHex(Bytes{0x0E, remote.session()});
  EXPECT_EQ(extends, (Timeline{extend, extend}));
  EXPECT_TRUE(bridge->voice().active());
}

TEST_F(K4T4TBluetoothBridgeTest, StopPublishesDisabledOnceAndIgnoresCallsFromItsSlots) {
  SimChromecastVoiceRemote remote(bluetooth, googleRemote());
  bridge->start();
  bridge->start();
  EXPECT_EQ(settle(), connectedRun);
  EXPECT_EQ(bluetooth.liveCentralCount(), 1u);

  statusSubscription = bridge->statusChanged().connect([this](const ChromecastLinkStatus& status) {
    timeline.push_back("status " + statusText(status));
    bridge->stop();
    bridge->start();
  });
  bridge->stop();
  EXPECT_EQ(settle(), (Timeline{"caps 0", "status disabled"}));
  EXPECT_FALSE(bridge->enabled());
  EXPECT_EQ(bluetooth.liveCentralCount(), 0u);
  bridge->stop();
  EXPECT_EQ(settle(), Timeline{"caps 0"});
}

TEST_F(K4T4TBluetoothBridgeTest, HousekeepingReplacesAnUnauthorizedCentralOnceAccessIsGranted) {
  SimChromecastVoiceRemote remote(bluetooth, googleRemote());
  bluetooth.setAuthorization(BluetoothAuthorization::denied);
  EXPECT_EQ(startAndSettle(), (Timeline{"caps 0", "status unauthorized"}));
  bluetooth.setAuthorization(BluetoothAuthorization::allowedAlways);
  EXPECT_EQ(after(seconds(14)), Timeline{});
  EXPECT_EQ(after(seconds(1)), connectedRun);
  EXPECT_EQ(bluetooth.liveCentralCount(), 1u);
}

struct SerialCase {
  const char* name;
  SimChromecastVoiceRemote::Setup setup;
  std::size_t serialBytes;
  bool wanted;
  bool supported;
  bool handedOn;
};

SimChromecastVoiceRemote::Setup googleWithVendorSource(std::uint8_t source) {
  auto setup = googleRemote();
  (*setup.pnpID)[0] = source;
  return setup;
}

class K4T4TBluetoothBridgeSerial : public K4T4TBluetoothBridgeTest,
                                   public ::testing::WithParamInterface<SerialCase> {};

TEST_P(K4T4TBluetoothBridgeSerial, IsHandedOnOnlyWhenWantedSupportedAndOfAUsableLength) {
  auto setup = GetParam().setup;
  setup.serialNumber = Bytes(GetParam().serialBytes, 'S');
  SimChromecastVoiceRemote remote(bluetooth, setup);
  bridge->setHciIdentityReadEnabled(GetParam().wanted);
  const Timeline run = startAndSettle();
  EXPECT_EQ(bridge->supportsHCIButtonChannel(), GetParam().supported);
  const std::string handed = "serial " + std::to_string(GetParam().serialBytes);
  EXPECT_EQ(std::count(run.begin(), run.end(), handed), GetParam().handedOn ? 1 : 0);
  // Asked again, as the HCI channel does for its identity.
  bridge->requestHCIIdentityRead();
  EXPECT_EQ(settle(), GetParam().handedOn ? Timeline{handed} : Timeline{});
}

INSTANTIATE_TEST_SUITE_P(
    Serials, K4T4TBluetoothBridgeSerial,
    ::testing::Values(
        SerialCase{"JieliOf8", SimChromecastVoiceRemote::jieli(jieliRemoteID), 8, true, true, true},
        SerialCase{"JieliOf64", SimChromecastVoiceRemote::jieli(jieliRemoteID), 64, true, true,
                   true},
        SerialCase{"JieliOf7", SimChromecastVoiceRemote::jieli(jieliRemoteID), 7, true, true,
                   false},
        SerialCase{"JieliOf65", SimChromecastVoiceRemote::jieli(jieliRemoteID), 65, true, true,
                   false},
        SerialCase{"NotWanted", SimChromecastVoiceRemote::jieli(jieliRemoteID), 8, false, true,
                   false},
        SerialCase{"GoogleWithUsbVendor", googleWithVendorSource(2), 16, true, true, true},
        SerialCase{"GoogleWithBluetoothVendor", googleWithVendorSource(1), 16, true, false, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(K4T4TBluetoothBridgeTest, AnUnbondedRemoteIsNeverConnectedAndIsFoundOncePaired) {
  auto advertising = googleRemote();
  advertising.bonded = false;
  SimChromecastVoiceRemote remote(bluetooth, advertising);
  auto linked = SimChromecastVoiceRemote::jieli(jieliRemoteID);
  linked.bonded = false;
  linked.linkedToSystem = true;
  SimChromecastVoiceRemote systemRemote(bluetooth, linked);

  EXPECT_EQ(startAndSettle(), (Timeline{"status searching", notBonded, notBonded}));
  EXPECT_EQ(bluetooth.scanningCentralCount(), 1u);
  // Later passes skip them without logging again.
  EXPECT_EQ(after(seconds(15)), Timeline{});
  EXPECT_EQ(remote.peripheral().centralLinkCount(), 0u);
  EXPECT_EQ(systemRemote.peripheral().centralLinkCount(), 0u);
  EXPECT_TRUE(bridge->rejected().empty());

  systemRemote.peripheral().setBonded(true);
  EXPECT_EQ(after(seconds(15)), (Timeline{"status connecting", accepted, capsReady, "caps 3",
                                          "status connected(Chromecast Remote)"}));
}

TEST_F(K4T4TBluetoothBridgeTest, AToneStreamedThroughTheBridgeReadsInSoxAsOneKilohertz) {
  SimChromecastVoiceRemote remote(bluetooth, googleRemote());
  startAndSettle();
  constexpr std::size_t sampleCount = 16000;
  std::vector<std::int16_t> tone(sampleCount);
  for (std::size_t i = 0; i < sampleCount; ++i)
    tone[i] = static_cast<std::int16_t>(std::lround(
        12000.0 * std::sin(2.0 * std::numbers::pi * 1000.0 * static_cast<double>(i) / 16000.0)));
  lumaro::platform::ImaAdpcmEncoder encoder;
  remote.askToOpenMicrophone();
  EXPECT_EQ(settle(), Timeline{"voice start"});
  remote.streamAudio(encoder.encode(tone));
  remote.finishStream();
  EXPECT_EQ(after(seconds(2)), Timeline{"voice stop hold_release"});

  ASSERT_EQ(received.size(), sampleCount);
  lumaro::test::TemporaryFolder folder;
  const auto file = folder / "tone.wav";
  ASSERT_TRUE(lumaro::test::writeWav(file, 16000, received));
  const std::string stat = lumaro::test::commandOutput("sox '" + file.string() + "' -n stat 2>&1");
  EXPECT_NEAR(lumaro::test::numberAfter(stat, "Rough   frequency:").value_or(0), 1000, 10) << stat;
  EXPECT_EQ(lumaro::test::numberAfter(stat, "Samples read:"), sampleCount) << stat;
}

}  // namespace
}  // namespace kestrune
