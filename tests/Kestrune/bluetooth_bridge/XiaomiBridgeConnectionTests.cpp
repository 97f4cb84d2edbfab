// A profile bridge on the simulated remote: the connection cycle from start to a ready link,
// the recovery windows that bound its attempts, lost links, the cool-down of the cached
// target, the failures of the GATT setup, and the callbacks of earlier cycles and centrals.

#include <gtest/gtest.h>

#include <functional>

#include "Platform/bluetooth/sim/SimPeripheral.h"
#include "tests/Kestrune/bluetooth_bridge/XiaomiBridgeFixture.h"
#include "tests/support/GoldenFile.h"

namespace kestrune::test {
namespace {

using lumaro::SystemError;
using lumaro::platform::BluetoothHostError;
using lumaro::platform::GattAttributeError;
using Status = RemoteConnectionRecoveryStatus;

std::string goldenPath(std::string_view name) {
  return "tests/Kestrune/bluetooth_bridge/golden/" + std::string(name) + ".golden";
}

TEST_F(XiaomiBridgeTest, aProfileBridgeConnectsItsRemoteAndReportsEachStateOnce) {
  Remote remote(bluetooth, {.identifier = kRemote});
  profileBridge(kRemote).start(false);
  at(1);

  lumaro::test::expectMatchesGoldenFile(goldenPath("ProfileBridgeReady"), timeline.text());
  // Discovering is set twice (connected, then capabilities asked) and reported once.
  EXPECT_EQ(timeline.texts("state "),
            (Lines{"state connecting", "state discovering", "state ready MI RC"}));
  EXPECT_EQ(timeline.stateReports, 3);
  EXPECT_EQ(bridge->lifecycle(),
            BluetoothLifecyclePhase::of(BluetoothLifecyclePhase::Kind::ready, 1));
  EXPECT_EQ(recovery.status(), Status::ready);
  // The capabilities request went out once, after both notifications were confirmed.
  ASSERT_EQ(remote.commandsReceived().size(), 1u);
  EXPECT_EQ(remote.commandsReceived()[0], (lumaro::Bytes{0x0A, 0x01, 0x00, 0x00, 0x03, 0x03}));
  EXPECT_TRUE(remote.peripheral().isSubscribed(remote.handles().audio));
  EXPECT_TRUE(remote.peripheral().isSubscribed(remote.handles().control));

  // The system's name for the remote, while ready; and a rename is reported.
  EXPECT_EQ(bridge->currentSystemDeviceName(), "MI RC");
  timeline.clear();
  remote.rename("Living room remote");
  at(2);
  EXPECT_EQ(timeline.texts("report "), (Lines{"report name_changed"}));
  EXPECT_EQ(bridge->currentSystemDeviceName(), "Living room remote");
}

TEST_F(XiaomiBridgeTest, theSystemNameIsAskedOnlyOfAReadyLink) {
  Remote remote(bluetooth, {.identifier = kRemote});
  remote.ignoreCapabilitiesRequests();
  profileBridge(kRemote).start(false);
  at(1);
  ASSERT_TRUE(bridge->state().is<BluetoothBridgeState::Discovering>());
  EXPECT_EQ(remote.peripheral().centralLinkCount(), 1u);
  EXPECT_EQ(bridge->currentSystemDeviceName(), std::nullopt);
}

// A remote that is never found: attempts at 0, 23 and 53 s (each scan times out after 20 s,
// then the retries wait 3 s and 10 s), and the window's deadline pauses the recovery at 60 s.
TEST_F(XiaomiBridgeTest, anAutomaticWindowMakesThreeAttemptsThenPauses) {
  profileBridge(kRemote).start(false);
  at(200);

  lumaro::test::expectMatchesGoldenFile(goldenPath("AutomaticRecoveryWindow"), timeline.text());
  EXPECT_EQ(
      timeline.matching("BLE RECOVERY_ATTEMPT"),
      (Lines{"0.000 BLE RECOVERY_ATTEMPT operation_id=#1 attempt_id=#2 phase=started index=1",
             "23.000 BLE RECOVERY_ATTEMPT operation_id=#1 attempt_id=#3 phase=started index=2",
             "53.000 BLE RECOVERY_ATTEMPT operation_id=#1 attempt_id=#4 phase=started index=3"}));
  EXPECT_EQ(timeline.states().back(), "60.000 state failed connection.history.status.paused");
  EXPECT_EQ(recovery.status(), Status::paused);
  EXPECT_EQ(bluetooth.liveCentralCount(), 0u);

  // A paused recovery opens no automatic window; a manual one opens a 30 s window.
  timeline.clear();
  bridge->start(false);
  at(201);
  EXPECT_EQ(timeline.all(), Lines{});
  bridge->start(true);
  EXPECT_EQ(recovery.status(), Status::recovering);
  EXPECT_EQ(recovery.deadline(), queue.clock().uptime() + std::chrono::seconds(30));
}

TEST_F(XiaomiBridgeTest, aManualWindowMakesOneAttemptAndIsGatedForFiveSeconds) {
  profileBridge(kRemote).start(true);
  at(21);
  EXPECT_EQ(timeline.texts("state "), (Lines{"state scanning", "state reconnecting",
                                             "state failed connection.history.status.not_found"}));
  EXPECT_EQ(timeline.matching("BLE RECOVERY_WINDOW operation_id=#1 phase=completed"),
            (Lines{"20.000 BLE RECOVERY_WINDOW operation_id=#1 phase=completed result=not_found "
                   "attempts=1"}));
  EXPECT_EQ(timeline.matching("BLE RECONNECT"), Lines{});

  timeline.clear();
  at(24.9);
  bridge->reconnectNow(true);
  at(24.95);
  EXPECT_EQ(timeline.all(), Lines{});
  at(25);
  bridge->reconnectNow(true);
  at(25.1);
  EXPECT_EQ(
      timeline.texts("BLE RECOVERY"),
      (Lines{"BLE RECOVERY_WINDOW operation_id=#3 phase=started result=recovering manual=true",
             "BLE RECOVERY_ATTEMPT operation_id=#3 attempt_id=#4 phase=started index=1"}));
  EXPECT_EQ(timeline.matching("BLE RECOVERY_ATTEMPT").front().substr(0, 6), "25.100");
}

TEST_F(XiaomiBridgeTest, aLostReadyLinkIsReconnectedAtOnceInTheRightWindow) {
  Remote remote(bluetooth, {.identifier = kRemote});
  profileBridge(kRemote).start(false);
  at(1);
  const lumaro::MonotonicTime firstDeadline = *recovery.deadline();

  // Ready for under 30 s: the window it became ready in goes on.
  at(10);
  timeline.clear();
  remote.dropConnection();
  at(11);
  EXPECT_EQ(timeline.texts("state "), (Lines{"state reconnecting", "state connecting",
                                             "state discovering", "state ready MI RC"}));
  EXPECT_EQ(timeline.texts("BLE DISCONNECTED"),
            (Lines{"BLE DISCONNECTED operation_id=#2 phase=ready(1) error_domain=CBErrorDomain "
                   "error_code=7"}));
  EXPECT_EQ(timeline.matching("BLE RECOVERY_ATTEMPT").size(), 1u);
  EXPECT_TRUE(timeline.matching("BLE RECOVERY_ATTEMPT").front().starts_with("10.000 "));
  EXPECT_TRUE(timeline.matching("BLE RECOVERY_ATTEMPT").front().ends_with(" index=2"));
  EXPECT_EQ(recovery.deadline(), firstDeadline);

  // Ready for 30 s or more: a new automatic window.
  at(45);
  timeline.clear();
  remote.dropConnection();
  at(46);
  EXPECT_EQ(timeline.texts("state ").back(), "state ready MI RC");
  EXPECT_TRUE(timeline.matching("BLE RECOVERY_ATTEMPT").front().ends_with(" index=1"));
  EXPECT_EQ(recovery.deadline(), start + std::chrono::seconds(45 + 60));
}

TEST_F(XiaomiBridgeTest, aLinkLostAfterItsWindowEndedPausesAtOnce) {
  Remote remote(bluetooth, {.identifier = kRemote});
  remote.powerOff();
  profileBridge(kRemote).start(false);
  // The remote comes back late in the window: the third attempt's scan finds it at 50 s.
  at(50);
  remote.powerOn();
  at(51);
  ASSERT_TRUE(bridge->state().is<BluetoothBridgeState::Ready>());
  ASSERT_EQ(recovery.attemptCount(), 3);

  at(65);
  timeline.clear();
  remote.dropConnection();
  at(66);
  EXPECT_EQ(timeline.texts("state "),
            (Lines{"state reconnecting", "state failed connection.history.status.paused"}));
  EXPECT_EQ(timeline.matching("BLE RECOVERY_ATTEMPT"), Lines{});
  EXPECT_EQ(recovery.status(), Status::paused);
  EXPECT_EQ(bluetooth.liveCentralCount(), 0u);
}

TEST_F(XiaomiBridgeTest, aFailedAttemptThroughTheCachedTargetCoolsItDown) {
  Remote remote(bluetooth, {.identifier = kRemote});
  remote.powerOff();  // known to the host, but connection requests wait
  profileBridge(kRemote).start(false);
  at(14);
  EXPECT_EQ(timeline.matching("BLE CONNECT"),
            (Lines{"0.000 BLE CONNECTING operation_id=#2 source=target_identifier",
                   "8.000 BLE CONNECT TIMEOUT operation_id=#2"}));
  EXPECT_EQ(timeline.texts("BLE RECONNECT"),
            (Lines{"BLE RECONNECT scheduled operation_id=#2 failure_count=1 delay_ms=3000 "
                   "cached_identifier_bypassed=true"}));
  EXPECT_EQ(
      timeline.matching("BLE DISCOVERY operation_id=#3"),
      (Lines{"11.000 BLE DISCOVERY operation_id=#3 generation=2 source=target_identifier "
             "result=skipped reason=cached_target_cooldown",
             "11.000 BLE DISCOVERY operation_id=#3 generation=2 source=scan result=started"}));
  // The cancelled request's late disconnection belongs to no attempt any more.
  EXPECT_EQ(timeline.matching("BLE DISCONNECTED"), Lines{});

  // The scan finds the remote once it advertises again.
  remote.powerOn();
  at(15);
  EXPECT_EQ(timeline.texts("BLE CONNECTING").back(), "BLE CONNECTING operation_id=#3 source=scan");
  EXPECT_EQ(timeline.texts("state ").back(), "state ready MI RC");
}

// Each fault of the GATT setup publishes its message and schedules a reconnect that bypasses
// the cached target.
struct SetupFault {
  const char* name;
  std::function<void(Remote&)> arrange;
  std::function<void(Remote&)> afterReady;  // for faults of a ready link
  std::string message;
  double failsAt;
};

class GattSetupFault : public XiaomiBridgeTest, public ::testing::WithParamInterface<SetupFault> {};

const SystemError kUnlikely = bluetoothAttributeError(GattAttributeError::unlikelyError);

TEST_P(GattSetupFault, failsTheLinkAndReconnects) {
  const SetupFault& fault = GetParam();
  Remote remote(bluetooth, {.identifier = kRemote});
  fault.arrange(remote);
  profileBridge(kRemote).start(false);
  at(1);
  if (fault.afterReady) {
    ASSERT_TRUE(bridge->state().is<BluetoothBridgeState::Ready>());
    fault.afterReady(remote);
  }
  at(fault.failsAt + 0.5);

  const Lines states = timeline.matching("state failed");
  ASSERT_EQ(states.size(), 1u) << timeline.text();
  char expected[160];
  std::snprintf(expected, sizeof expected, "%.3f state failed %s", fault.failsAt,
                fault.message.c_str());
  EXPECT_EQ(states.front(), expected);
  const Lines reconnects = timeline.texts("BLE RECONNECT scheduled");
  ASSERT_EQ(reconnects.size(), 1u);
  EXPECT_TRUE(reconnects.front().ends_with(" cached_identifier_bypassed=true"));
  EXPECT_EQ(timeline.texts("state ").back(), "state reconnecting");
}

INSTANTIATE_TEST_SUITE_P(
    XiaomiBridge, GattSetupFault,
    ::testing::Values(
        SetupFault{"serviceDiscovery",
                   [](Remote& r) { r.peripheral().failNextServiceDiscovery(kUnlikely); },
                   {},
                   "connection.error.voice_service_discovery_failed " + kUnlikely.text,
                   0},
        SetupFault{"characteristicDiscovery",
                   [](Remote& r) { r.peripheral().failNextCharacteristicDiscovery(kUnlikely); },
                   {},
                   "connection.error.voice_channel_discovery_failed " + kUnlikely.text,
                   0},
        SetupFault{
            "subscription",
            [](Remote& r) { r.peripheral().failNextSubscription(r.handles().control, kUnlikely); },
            {},
            "connection.error.voice_channel_subscription_failed " + kUnlikely.text,
            0},
        SetupFault{"noAnswer",
                   [](Remote& r) { r.ignoreCapabilitiesRequests(); },
                   {},
                   "connection.error.voice_service_timeout",
                   8},
        SetupFault{"unreadableAnswer",
                   [](Remote& r) {
                     r.answerCapabilitiesWith({0x0B, 0x01, 0x00});
                   },
                   {},
                   "connection.error.invalid_voice_response",
                   0},
        SetupFault{"no16kHzCodec",
                   [](Remote& r) {
                     r.answerCapabilitiesWith(Remote::capabilitiesAnswer({.codecs = 0x01}));
                   },
                   {},
                   "connection.error.unsupported_16khz_codec",
                   0},
        SetupFault{"notificationsStop", [](Remote&) {},
                   [](Remote& r) { r.peripheral().stopNotifying(r.handles().control); },
                   "connection.error.voice_channel_subscription_inactive", 1}),
    [](const auto& info) { return std::string(info.param.name); });

// Layouts that are not a voice remote's, on a device that calls itself one.
TEST_F(XiaomiBridgeTest, aRemoteWithoutAWholeVoiceServiceFailsTheLink) {
  struct Layout {
    const char* name;
    bool voiceService;
    std::string message;
  };
  for (const Layout& layout :
       {Layout{"no voice service", false, "connection.error.voice_service_missing"},
        Layout{"no control characteristic", true, "connection.error.voice_channel_incomplete"}}) {
    SCOPED_TRACE(layout.name);
    lumaro::platform::SimPeripheral device(bluetooth, kRemote);
    device.setName("MI RC");
    device.setBonded(true);
    if (layout.voiceService) {
      const auto voice = device.addService(XiaomiBluetoothBridge::serviceUUID());
      device.addCharacteristic(voice, XiaomiBluetoothBridge::transmitUUID(),
                               lumaro::platform::GattProperty::write);
      device.addCharacteristic(voice, XiaomiBluetoothBridge::audioUUID(),
                               lumaro::platform::GattProperty::notify);
    }
    device.addService(XiaomiBluetoothBridge::batteryServiceUUID());
    device.startAdvertising({.localName = "MI RC"});
    timeline.clear();
    RemoteConnectionRecovery itsRecovery;
    profileBridge(kRemote, itsRecovery).start(false);
    queue.runDue();
    EXPECT_EQ(timeline.texts("state failed"), Lines{"state failed " + layout.message});
    bridge.reset();
    queue.runDue();
  }
}

TEST_F(XiaomiBridgeTest, callbacksOfAnEarlierCycleOrAnotherCentralDoNothing) {
  Remote remote(bluetooth, {.identifier = kRemote});
  profileBridge(kRemote).start(false);
  at(1);
  remote.dropConnection();
  at(2);
  ASSERT_EQ(bridge->lifecycle(),
            BluetoothLifecyclePhase::of(BluetoothLifecyclePhase::Kind::ready, 2));
  const auto peripheral = bridge->peripheral();
  ASSERT_NE(peripheral, nullptr);
  lumaro::platform::GattCharacteristic control;
  control.handle = remote.handles().control;
  control.serviceUuid = XiaomiBluetoothBridge::serviceUUID();
  control.uuid = XiaomiBluetoothBridge::controlUUID();
  control.properties = lumaro::platform::GattProperty::notify;
  timeline.clear();

  // The peripheral's events as the first cycle's proxy would hand them on.
  XiaomiPeripheralDelegateProxy earlier(*bridge, 1);
  earlier.peripheralDidUpdateName(*peripheral);
  earlier.peripheralDidUpdateNotificationState(*peripheral, control, std::nullopt);
  control.value = Remote::capabilitiesAnswer({});
  earlier.peripheralDidUpdateValue(*peripheral, control, std::nullopt);
  earlier.peripheralDidDiscoverServices(*peripheral, kUnlikely);
  // A central of no cycle of this bridge.
  auto other = bluetooth.makeCentral(nullptr, {});
  queue.runDue();
  bridge->centralDidUpdateState(*other);
  bridge->centralDidDisconnect(*other, peripheral,
                               bluetoothHostError(BluetoothHostError::peripheralDisconnected));
  EXPECT_EQ(timeline.all(), Lines{});
  EXPECT_TRUE(bridge->state().is<BluetoothBridgeState::Ready>());

  // The same events of the current cycle are heard.
  XiaomiPeripheralDelegateProxy current(*bridge, 2);
  current.peripheralDidUpdateName(*peripheral);
  current.peripheralDidUpdateValue(*peripheral, control, std::nullopt);
  EXPECT_EQ(timeline.texts(), (Lines{"report name_changed", "ATVV CAPS ignored_stale_phase"}));
}

TEST_F(XiaomiBridgeTest, stopReportsStoppedAtOnceAndTheLaterDisconnectionNothing) {
  Remote remote(bluetooth, {.identifier = kRemote});
  profileBridge(kRemote).start(false);
  at(1);
  timeline.clear();
  bridge->stop();
  EXPECT_EQ(timeline.texts("state "), Lines{"state stopped"});
  at(2);
  EXPECT_EQ(timeline.texts("state "), Lines{"state stopped"});
  EXPECT_EQ(timeline.texts("BLE DISCONNECTED"),
            (Lines{"BLE DISCONNECTED operation_id=#2 phase=disconnecting(1) error_domain=none "
                   "error_code=0"}));
  EXPECT_EQ(recovery.status(), Status::cancelled);
  EXPECT_EQ(bluetooth.liveCentralCount(), 0u);
  EXPECT_EQ(remote.peripheral().centralLinkCount(), 0u);
  at(100);
  EXPECT_EQ(timeline.texts("state "), Lines{"state stopped"});
}

TEST_F(XiaomiBridgeTest, recoveryIsAskedOfAReadyLinkOrCancelled) {
  Remote remote(bluetooth, {.identifier = kRemote});
  profileBridge(kRemote);
  bridge->recoverVoiceLink("audio_route_changed");
  EXPECT_EQ(timeline.texts(), (Lines{"BLE RECOVERY phase=skipped cause=bridge_stopped "
                                     "trigger=audio_route_changed"}));

  bridge->start(false);
  at(1);
  // Reconnecting a ready link is no reconnect request.
  timeline.clear();
  bridge->reconnectNow(true);
  EXPECT_EQ(timeline.all(), Lines{});
  // An idle ready link is torn down and reconnected at once.
  bridge->recoverVoiceLink("wake");
  at(2);
  EXPECT_EQ(timeline.texts("BLE RECOVERY phase"),
            (Lines{"BLE RECOVERY phase=requested trigger=wake state=ready lifecycle=ready(1) "
                   "central_state=5 generation=1"}));
  EXPECT_EQ(timeline.texts("state "), (Lines{"state reconnecting", "state connecting",
                                             "state discovering", "state ready MI RC"}));

  // A recovery cancelled while it searches ends as cancelled.
  timeline.clear();
  remote.powerOff();
  at(3);
  bridge->cancelRecovery();
  EXPECT_EQ(timeline.texts("state ").back(), "state failed connection.history.status.cancelled");
  EXPECT_EQ(timeline.texts("BLE RECOVERY_WINDOW").back(),
            "BLE RECOVERY_WINDOW operation_id=#5 phase=completed result=cancelled attempts=3");
  EXPECT_EQ(bluetooth.liveCentralCount(), 0u);
}

}  // namespace
}  // namespace kestrune::test
