// A profile bridge through the system's sleep and the Bluetooth adapter's power and access: a
// ready link kept through sleep, a cycle deferred until wake, waiting for the power with the
// central, and a central the application may not use given up with its window ended as blocked.

#include <gtest/gtest.h>

#include "tests/Kestrune/bluetooth_bridge/XiaomiBridgeFixture.h"

namespace kestrune::test {
namespace {

using lumaro::platform::BluetoothAuthorization;
using lumaro::platform::BluetoothCentralState;
using Kind = BluetoothLifecyclePhase::Kind;
using Status = RemoteConnectionRecoveryStatus;

TEST_F(XiaomiBridgeTest, sleepKeepsAReadyLink) {
  Remote remote(bluetooth, {.identifier = kRemote});
  profileBridge(kRemote).start(false);
  at(1);
  timeline.clear();

  bridge->setSystemSuspended(true, "sleep");
  at(120);
  bridge->setSystemSuspended(false, "wake");
  bridge->resumeConnectionCycleIfNeeded("wake");
  at(121);
  EXPECT_EQ(timeline.texts(),
            (Lines{"BLE SYSTEM_SUSPENSION phase=started result=paused reason=sleep "
                   "lifecycle=ready(1) ready_preserved=true",
                   "BLE SYSTEM_SUSPENSION phase=completed result=resumed reason=wake "
                   "connection_cycle_needed=false"}));
  EXPECT_EQ(bridge->lifecycle(), BluetoothLifecyclePhase::of(Kind::ready, 1));
  EXPECT_EQ(remote.peripheral().centralLinkCount(), 1u);
}

// A link lost while the system sleeps reconnects nothing until it wakes; then the recovery
// continues the window the link was ready in, or opens a new one.
TEST_F(XiaomiBridgeTest, aReadyLinkLostDuringSleepIsRecoveredOnWake) {
  Remote remote(bluetooth, {.identifier = kRemote});
  profileBridge(kRemote).start(false);
  at(1);
  bridge->setSystemSuspended(true, "sleep");
  remote.dropConnection();
  at(100);
  EXPECT_TRUE(recovery.needsResume());
  EXPECT_EQ(timeline.texts("BLE RECONNECT deferred"),
            Lines{"BLE RECONNECT deferred reason=system_suspended"});
  EXPECT_EQ(timeline.texts("state ").back(), "state reconnecting");
  EXPECT_EQ(timeline.matching("BLE RECOVERY_ATTEMPT").size(), 1u);

  timeline.clear();
  bridge->setSystemSuspended(false, "wake");
  bridge->resumeConnectionCycleIfNeeded("wake");
  at(101);
  EXPECT_EQ(timeline.matching("BLE RECOVERY_ATTEMPT").size(), 1u) << timeline.text();
  EXPECT_TRUE(timeline.matching("BLE RECOVERY_ATTEMPT").front().starts_with("100.100 "));
  EXPECT_EQ(timeline.texts("state ").back(), "state ready MI RC");
  EXPECT_FALSE(recovery.needsResume());
}

// Sleep during a connection attempt tears it down and defers the cycle; nothing reconnects
// while the system sleeps, and on waking a fresh cycle begins 0.1 s later inside the window.
TEST_F(XiaomiBridgeTest, sleepDefersAConnectionCycleUntilWake) {
  Remote remote(bluetooth, {.identifier = kRemote});
  remote.powerOff();  // connection requests wait
  profileBridge(kRemote).start(false);
  at(2);
  ASSERT_EQ(bridge->lifecycle(), BluetoothLifecyclePhase::of(Kind::connecting, 1));
  timeline.clear();

  bridge->setSystemSuspended(true, "sleep");
  at(30);
  EXPECT_EQ(bridge->systemSuspension(),
            (BluetoothSystemSuspensionState{.isSuspended = true, .connectionCycleNeeded = true}));
  EXPECT_EQ(timeline.matching("BLE RECOVERY_ATTEMPT"), Lines{});
  EXPECT_EQ(timeline.texts("BLE SYSTEM_SUSPENSION"),
            (Lines{"BLE SYSTEM_SUSPENSION phase=started result=paused reason=sleep "
                   "lifecycle=disconnecting(1) ready_preserved=false"}));
  EXPECT_EQ(timeline.texts("BLE RECONNECT deferred"),
            Lines{"BLE RECONNECT deferred reason=system_suspended"});
  EXPECT_EQ(remote.peripheral().centralLinkCount(), 0u);

  remote.powerOn();
  bridge->recoverVoiceLink("audio_route_changed");  // deferred as well
  at(40);
  EXPECT_EQ(timeline.matching("BLE RECOVERY_ATTEMPT"), Lines{});
  timeline.clear();
  bridge->setSystemSuspended(false, "wake");
  bridge->resumeConnectionCycleIfNeeded("wake");
  at(41);
  EXPECT_EQ(timeline.matching("BLE SYSTEM_SUSPENSION phase=recovering"),
            Lines{"40.000 BLE SYSTEM_SUSPENSION phase=recovering result=requested reason=wake "
                  "lifecycle=stopped"});
  EXPECT_EQ(timeline.matching("BLE RECOVERY_ATTEMPT"),
            Lines{"40.100 BLE RECOVERY_ATTEMPT operation_id=#1 attempt_id=#3 phase=started "
                  "index=2"});
  EXPECT_EQ(timeline.texts("state ").back(), "state ready MI RC");
}

TEST_F(XiaomiBridgeTest, aStartWhileAsleepOpensTheWindowAndWaitsForWake) {
  Remote remote(bluetooth, {.identifier = kRemote});
  profileBridge(kRemote).setSystemSuspended(true, "bridge_start");
  bridge->start(false);
  at(10);
  EXPECT_EQ(recovery.status(), Status::recovering);
  EXPECT_EQ(bluetooth.liveCentralCount(), 0u);
  EXPECT_EQ(timeline.texts("BLE SYSTEM_SUSPENSION phase=deferred"),
            Lines{"BLE SYSTEM_SUSPENSION phase=deferred result=paused reason=bridge_start"});
  bridge->setSystemSuspended(false, "wake");
  bridge->resumeConnectionCycleIfNeeded("wake");
  at(11);
  EXPECT_EQ(timeline.texts("state ").back(), "state ready MI RC");
}

// Bluetooth switched off while ready: the recovery notes the loss and the bridge waits with its
// central; switched on inside the window, a fresh cycle begins at once.
TEST_F(XiaomiBridgeTest, aBridgeWaitsForBluetoothPowerWithItsCentral) {
  Remote remote(bluetooth, {.identifier = kRemote});
  profileBridge(kRemote).start(false);
  at(40);
  timeline.clear();

  bluetooth.setAdapterState(BluetoothCentralState::poweredOff);
  at(45);
  EXPECT_EQ(timeline.texts("state "), Lines{"state bluetoothUnavailable bluetooth.status.off"});
  EXPECT_EQ(bridge->lifecycle(), BluetoothLifecyclePhase::of(Kind::waitingBluetoothPower, 1));
  EXPECT_EQ(bluetooth.liveCentralCount(), 1u);
  EXPECT_EQ(recovery.status(), Status::recovering);  // ready for 30 s or more: a new window
  EXPECT_EQ(recovery.deadline(), start + std::chrono::seconds(100));

  timeline.clear();
  bluetooth.setAdapterState(BluetoothCentralState::poweredOn);
  at(46);
  EXPECT_TRUE(timeline.matching("BLE RECOVERY_ATTEMPT").front().starts_with("45.000 "));
  EXPECT_EQ(timeline.texts("state ").back(), "state ready MI RC");
  EXPECT_EQ(bridge->lifecycle(), BluetoothLifecyclePhase::of(Kind::ready, 2));
  EXPECT_EQ(bluetooth.liveCentralCount(), 1u);
}

// Off past the window's deadline: the deadline ends the wait and publishes the recovery status;
// power coming back later starts nothing.
TEST_F(XiaomiBridgeTest, aWindowThatEndsWhileBluetoothIsOffPausesTheBridge) {
  Remote remote(bluetooth, {.identifier = kRemote});
  profileBridge(kRemote).start(false);
  at(1);
  bluetooth.setAdapterState(BluetoothCentralState::poweredOff);
  at(2);
  // Ready for under 30 s: the window it became ready in goes on (under a new operation).
  EXPECT_EQ(timeline.texts("BLE RECOVERY_WINDOW").back(),
            "BLE RECOVERY_WINDOW operation_id=#3 phase=started result=recovering manual=false");
  EXPECT_EQ(recovery.deadline(), start + std::chrono::seconds(60));
  timeline.clear();
  at(61);
  EXPECT_EQ(timeline.texts(),
            (Lines{"state failed connection.history.status.paused",
                   "BLE RECOVERY_WINDOW operation_id=#3 phase=completed result=paused "
                   "attempts=1"}));
  EXPECT_EQ(bluetooth.liveCentralCount(), 0u);
  bluetooth.setAdapterState(BluetoothCentralState::poweredOn);
  at(100);
  EXPECT_EQ(timeline.texts("state ").back(), "state failed connection.history.status.paused");
}

// A central the application may not use (or that has no Bluetooth Low Energy) is given up and
// the window ends as blocked; nothing reconnects by itself.
TEST_F(XiaomiBridgeTest, anUnusableCentralIsReleasedAndTheWindowBlocked) {
  struct Case {
    const char* name;
    std::function<void(lumaro::platform::SimBluetoothLowEnergy&)> breakIt;
    std::string state;
  };
  for (const Case& row : {
           Case{"refused while ready",
                [](auto& host) { host.setAuthorization(BluetoothAuthorization::denied); },
                "state bluetoothUnavailable bluetooth.status.permission_denied"},
           Case{"unsupported adapter",
                [](auto& host) { host.setAdapterState(BluetoothCentralState::unsupported); },
                "state bluetoothUnavailable bluetooth.status.unsupported"},
       }) {
    SCOPED_TRACE(row.name);
    lumaro::VirtualMainQueue itsQueue;
    lumaro::platform::SimBluetoothLowEnergy host(itsQueue);
    RemoteConnectionRecovery itsRecovery;
    BridgeTimeline itsTimeline(itsQueue.clock(), itsQueue.clock().uptime());
    lumaro::ScopedLogSink sink(itsTimeline);
    Remote remote(host, {.identifier = kRemote});
    XiaomiBluetoothBridge::Configuration configuration;
    configuration.targetIdentifier = kRemote;
    XiaomiBluetoothBridge profile({host, itsQueue, random, streams}, itsTimeline,
                                  std::move(configuration), itsRecovery);
    profile.start(false);
    itsQueue.advance(lumaro::fromSeconds(1));
    ASSERT_TRUE(profile.state().is<BluetoothBridgeState::Ready>());
    itsTimeline.clear();

    row.breakIt(host);
    itsQueue.advance(lumaro::fromSeconds(100));
    EXPECT_EQ(itsTimeline.texts("state "), Lines{row.state});
    EXPECT_EQ(itsTimeline.texts("BLE RECOVERY_WINDOW"),
              Lines{"BLE RECOVERY_WINDOW operation_id=#1 phase=completed result=blocked"});
    EXPECT_EQ(itsRecovery.status(), Status::paused);
    EXPECT_EQ(profile.lifecycle(), BluetoothLifecyclePhase::stopped());
    EXPECT_EQ(host.liveCentralCount(), 0u);
    EXPECT_EQ(remote.peripheral().centralLinkCount(), 0u);
  }
}

TEST_F(XiaomiBridgeTest, aRefusedCentralBlocksTheWindowAtStart) {
  bluetooth.setAuthorization(BluetoothAuthorization::denied);
  profileBridge(kRemote).start(true);
  at(1);
  EXPECT_EQ(timeline.texts(),
            (Lines{"BLE RECOVERY_WINDOW operation_id=#1 phase=started result=recovering "
                   "manual=true",
                   "BLE RECOVERY_ATTEMPT operation_id=#1 attempt_id=#2 phase=started index=1",
                   "BLE CENTRAL state=3 lifecycle=scanning(1) generation=1",
                   "BLE RECOVERY_WINDOW operation_id=#1 phase=completed result=blocked",
                   "state bluetoothUnavailable bluetooth.status.permission_denied"}));
  EXPECT_EQ(recovery.status(), Status::notFound);
  EXPECT_EQ(bluetooth.liveCentralCount(), 0u);
}

// The discovery bridge keeps its central while Bluetooth is off and goes on when it comes back
// powered on; a window that ends meanwhile leaves the unavailable state as it is.
TEST_F(XiaomiBridgeTest, theDiscoveryBridgeKeepsItsCentralThroughAnOutage) {
  discoveryBridge().start(false);
  at(1);
  bluetooth.setAdapterState(BluetoothCentralState::poweredOff);
  at(30);
  EXPECT_EQ(timeline.texts("state ").back(), "state bluetoothUnavailable bluetooth.status.off");
  EXPECT_EQ(timeline.texts("BLE DISCOVERY_WINDOW").back(),
            "BLE DISCOVERY_WINDOW phase=started result=searching window_ms=20000");
  EXPECT_EQ(bluetooth.liveCentralCount(), 1u);

  // Powered on without an open window: it shows the waiting message and opens one.
  timeline.clear();
  Remote remote(bluetooth, {.identifier = kRemote});
  bluetooth.setAdapterState(BluetoothCentralState::poweredOn);
  at(31);
  EXPECT_EQ(timeline.texts("state "),
            (Lines{"state failed connection.history.status.waiting", "state scanning"}));
  EXPECT_EQ(handedOver, std::vector<lumaro::Uuid>{kRemote});
}

}  // namespace
}  // namespace kestrune::test
