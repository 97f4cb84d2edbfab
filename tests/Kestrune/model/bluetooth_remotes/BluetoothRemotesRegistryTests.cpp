// The Bluetooth remotes' Xiaomi bridges, alone on the simulated Bluetooth host and virtual time
// over a recording fake of their port: discovery only while the coordinator runs, the profile a
// verified remote finds or makes with the telemetry that waited for it, the remotes kept out of
// discovery, and bridges made during a system suspension.

#include <gtest/gtest.h>

#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "Foundation/Log.h"
#include "Kestrune/bluetooth_bridge/XiaomiBluetoothBridge.h"
#include "Kestrune/localization/LocalizedMessage.h"
#include "Kestrune/model/bluetooth_remotes/BluetoothRemotes.h"
#include "Kestrune/model/state/BridgeAppModelPublished.h"
#include "Kestrune/remote_profiles/RemoteConnectionRecovery.h"
#include "Platform/bluetooth/sim/SimXiaomiVoiceRemote.h"
#include "tests/support/model/BluetoothRemotesTestbed.h"
#include "tests/support/model/BridgeAppModelTestbed.h"

namespace kestrune {
namespace {

using RegistryPhase = BluetoothLifecyclePhase::Kind;
using RegistryRemote = lumaro::platform::SimXiaomiVoiceRemote;

const lumaro::Uuid kRegistryRemote = *lumaro::Uuid::parse("5A1E0000-0000-4000-8000-000000000001");

class BridgeAppModelBluetoothRegistryTest : public ::testing::Test {
 protected:
  BridgeAppModelBluetoothRegistryTest() { bluetooth.make(); }
  // The bridges go before the simulated remotes they are linked to.
  ~BridgeAppModelBluetoothRegistryTest() override { remote.reset(); }

  BluetoothRemotes& remotes() { return bluetooth.remotes(); }
  BridgeAppModelPublished& published() { return bluetooth.published(); }
  // The coordinator runs, as its port says.
  void markStarted() { bluetooth.port().isStarted = true; }
  // The coordinator stops, and with it the bridges.
  void markStopped() {
    bluetooth.port().isStarted = false;
    remotes().stopBluetoothBridges();
    remotes().dropBluetoothBridges();
  }
  // Runs virtual time until `done`, for at most a minute.
  bool runUntil(const std::function<bool()>& done) {
    auto& queue = testbed.mainQueue();
    return queue.runUntil(queue.clock().uptime() + std::chrono::seconds(60), done);
  }
  void runFor(lumaro::Duration duration) {
    auto& queue = testbed.mainQueue();
    queue.runUntil(queue.clock().uptime() + duration, [] { return false; });
  }
  RegistryRemote& addRemote(bool linkedToSystem = false) {
    remote.emplace(testbed.bluetooth(), RegistryRemote::Setup{.identifier = kRegistryRemote,
                                                              .linkedToSystem = linkedToSystem});
    return *remote;
  }
  std::optional<BluetoothBridgeState> reportedState(const XiaomiBluetoothBridge& bridge) {
    const BluetoothBridgeState* state = remotes().reportedBluetoothBridgeState(bridge);
    return state == nullptr ? std::nullopt : std::optional(*state);
  }
  static bool isReady(const XiaomiBluetoothBridge& bridge) {
    return bridge.lifecycle().kind == RegistryPhase::ready;
  }

  kestrune::test::BridgeAppModelTestbed testbed;
  std::optional<RegistryRemote> remote;
  kestrune::test::BluetoothRemotesTestbed bluetooth{testbed};
  lumaro::ScopedLogCapture log;
};

TEST_F(BridgeAppModelBluetoothRegistryTest, DiscoveryExistsOnlyWhileTheCoordinatorRuns) {
  remotes().refreshBluetoothDiscovery(false);
  remotes().toggleBluetoothDiscovery();
  remotes().startBluetoothDiscoveryIfNeeded(true);
  EXPECT_EQ(remotes().discoveryBluetoothBridge(), nullptr);
  EXPECT_FALSE(remotes().isBluetoothDiscoveryActive());

  markStarted();
  remotes().refreshBluetoothDiscovery(false);
  XiaomiBluetoothBridge* discovery = remotes().discoveryBluetoothBridge();
  ASSERT_NE(discovery, nullptr);
  EXPECT_EQ(discovery->targetIdentifier(), std::nullopt);
  remotes().startBluetoothDiscoveryIfNeeded(true);
  remotes().refreshBluetoothDiscovery(true);
  EXPECT_EQ(remotes().discoveryBluetoothBridge(), discovery) << "one discovery bridge at a time";

  ASSERT_TRUE(runUntil([&] { return remotes().isBluetoothDiscoveryActive(); }));
  remotes().toggleBluetoothDiscovery();
  EXPECT_FALSE(remotes().isBluetoothDiscoveryActive()) << "an open window ends as cancelled";
  EXPECT_EQ(remotes().discoveryBluetoothBridge(), discovery);

  // The coordinator's stop.
  markStopped();
  remotes().refreshBluetoothDiscovery(false);
  remotes().toggleBluetoothDiscovery();
  remotes().startBluetoothDiscoveryIfNeeded(true);
  EXPECT_EQ(remotes().discoveryBluetoothBridge(), nullptr) << "none after stop";
  EXPECT_EQ(reportedState(*discovery), std::nullopt);
}

TEST_F(BridgeAppModelBluetoothRegistryTest, AVerifiedRemoteGetsAProfileWithTheTelemetryThatWaited) {
  // A remote that claims more than a full battery and has no power status.
  remote.emplace(testbed.bluetooth(),
                 RegistryRemote::Setup{.identifier = kRegistryRemote, .batteryLevel = {130}});
  markStarted();

  // The remote's own bridge reports its telemetry during the handshake, before the remote has a
  // profile, and then reports it ready: the profile is made and takes what was buffered.
  remotes().connectBluetoothIdentifier(kRegistryRemote, false);
  XiaomiBluetoothBridge* bridge = remotes().bluetoothBridge(kRegistryRemote);
  ASSERT_TRUE(runUntil([&] { return isReady(*bridge); }));
  const auto profileID = testbed.settings().profiles().profileID(kRegistryRemote);
  ASSERT_TRUE(profileID.has_value());
  EXPECT_EQ(published().remoteBatteryLevels.get().at(*profileID), 100);
  EXPECT_FALSE(published().remotePowerStates.get().contains(*profileID));
  EXPECT_EQ(testbed.settings().profiles().settingsModel(*profileID), XiaomiRemoteModel::rc001);
  EXPECT_EQ(log.linesStartingWith("REMOTE PROFILE"),
            (std::vector<std::string>{
                "REMOTE PROFILE_TELEMETRY phase=buffered result=invalidated "
                "reason=handshake_pending kind=power",
                "REMOTE PROFILE_TELEMETRY phase=buffered result=deferred "
                "reason=handshake_pending kind=battery",
                "REMOTE PROFILE_TELEMETRY phase=buffered result=deferred "
                "reason=handshake_pending kind=model",
                "REMOTE PROFILE_TELEMETRY phase=completed result=applied reason=profile_ready "
                "battery=true power=false model=true",
                "REMOTE PROFILE phase=completed result=persisted reason=verified_remote_path "
                "created=true"}));
  log.clear();

  // A bridge registered again finds the profile it made, and no other bridge is made for it.
  EXPECT_EQ(remotes().registerBluetoothBridgeIfNeeded(*bridge), profileID);
  EXPECT_EQ(log.linesStartingWith("REMOTE PROFILE"),
            (std::vector<std::string>{"REMOTE PROFILE phase=completed result=persisted "
                                      "reason=verified_remote_path created=false"}));
  EXPECT_EQ(remotes().bluetoothBridgeCount(), 1u);
  EXPECT_EQ(reportedState(*bridge), BluetoothBridgeState(BluetoothBridgeState::Ready{"MI RC"}));
  EXPECT_EQ(remotes().readyBluetoothBridgeCount(), 1);
}

TEST_F(BridgeAppModelBluetoothRegistryTest, BufferedTelemetryMovesOntoTheProfileOnce) {
  // The remote's bridge reports its telemetry before the remote has a profile.
  remotes().connectBluetoothIdentifier(kRegistryRemote, false);
  XiaomiBluetoothBridge& bridge = *remotes().bluetoothBridge(kRegistryRemote);
  remotes().bluetoothBridgeDidUpdateBatteryLevel(bridge, -5);
  remotes().bluetoothBridgeDidUpdatePowerState(bridge, RemotePowerState::charging);
  remotes().bluetoothBridgeDidIdentifyRemoteModel(bridge, XiaomiRemoteModel::rc003);
  log.clear();

  const lumaro::Uuid profileID =
      testbed.settings().profiles().registerBluetoothRemote(kRegistryRemote);
  remotes().applyPendingRemoteTelemetry(kRegistryRemote, profileID);

  EXPECT_EQ(published().remoteBatteryLevels.get().at(profileID), 0);
  EXPECT_EQ(published().remotePowerStates.get().at(profileID), RemotePowerState::charging);
  EXPECT_EQ(testbed.settings().profiles().settingsModel(profileID), XiaomiRemoteModel::rc003);
  EXPECT_EQ(log.linesStartingWith("REMOTE PROFILE_TELEMETRY"),
            (std::vector<std::string>{"REMOTE PROFILE_TELEMETRY phase=completed result=applied "
                                      "reason=profile_ready battery=true power=true model=true"}));
  log.clear();
  remotes().applyPendingRemoteTelemetry(kRegistryRemote, profileID);
  EXPECT_TRUE(log.linesStartingWith("REMOTE PROFILE_TELEMETRY").empty())
      << "nothing pending, nothing logged";
}

TEST_F(BridgeAppModelBluetoothRegistryTest, ARemoteWithAReadyBridgeIsKeptOutOfDiscovery) {
  addRemote(true);
  markStarted();
  // Without a bridge of its own, the remote the system has linked is handed over and gets one.
  remotes().startBluetoothDiscoveryIfNeeded(false);
  ASSERT_TRUE(runUntil([&] { return remotes().bluetoothBridge(kRegistryRemote) != nullptr; }));
  XiaomiBluetoothBridge& own = *remotes().bluetoothBridge(kRegistryRemote);
  ASSERT_TRUE(runUntil([&] { return isReady(own); }));

  // Now that it is ready, a new discovery window filters it out.
  if (remotes().isBluetoothDiscoveryActive()) {
    remotes().toggleBluetoothDiscovery();
  }
  runFor(std::chrono::seconds(6));
  log.clear();
  remotes().refreshBluetoothDiscovery(true);
  ASSERT_TRUE(
      runUntil([&] { return !log.linesStartingWith("BLE SYSTEM CONNECTED CANDIDATES").empty(); }));
  const auto filtered = log.linesStartingWith("BLE CANDIDATES FILTERED");
  ASSERT_EQ(filtered.size(), 1u);
  EXPECT_NE(filtered[0].find("total=1 usable=0"), std::string::npos) << filtered[0];
  EXPECT_EQ(remotes().bluetoothBridge(kRegistryRemote), &own);
}

TEST_F(BridgeAppModelBluetoothRegistryTest, BridgesMadeWhileSuspendedWaitAndResumeAfterWaking) {
  addRemote();
  markStarted();
  bluetooth.port().isSystemSuspended = true;
  remotes().setBluetoothSystemSuspended(true, "system_will_sleep");
  remotes().connectBluetoothIdentifier(kRegistryRemote, false);
  remotes().startBluetoothDiscoveryIfNeeded(false);
  XiaomiBluetoothBridge& bridge = *remotes().bluetoothBridge(kRegistryRemote);
  for (const XiaomiBluetoothBridge* made : {&bridge, remotes().discoveryBluetoothBridge()}) {
    EXPECT_TRUE(made->systemSuspension().isSuspended);
    EXPECT_TRUE(made->systemSuspension().connectionCycleNeeded);
  }
  runFor(std::chrono::seconds(10));
  EXPECT_FALSE(isReady(bridge)) << "its connection cycle waits for the wake";

  // The audio path's wake: the bridges are told, then asked to resume their cycles.
  bluetooth.port().isSystemSuspended = false;
  remotes().setBluetoothSystemSuspended(false, "system_did_wake");
  remotes().resumeBluetoothConnectionCyclesIfNeeded("system_did_wake");
  EXPECT_FALSE(bridge.systemSuspension().connectionCycleNeeded);
  EXPECT_TRUE(runUntil([&] { return isReady(bridge); }));
}

TEST_F(BridgeAppModelBluetoothRegistryTest,
       OnlyBridgesThatWantToRunAndAreNotReadyReconnectOnWaking) {
  addRemote();
  markStarted();
  // One bridge is ready; the other, whose remote is out of range, waits to try again when the
  // system sleeps.
  remotes().connectBluetoothIdentifier(kRegistryRemote, false);
  XiaomiBluetoothBridge& ready = *remotes().bluetoothBridge(kRegistryRemote);
  ASSERT_TRUE(runUntil([&] { return isReady(ready); }));
  const lumaro::Uuid absent = *lumaro::Uuid::parse("5A1E0000-0000-4000-8000-000000000002");
  remotes().connectBluetoothIdentifier(absent, false);
  XiaomiBluetoothBridge& waking = *remotes().bluetoothBridge(absent);
  ASSERT_TRUE(runUntil([&] { return waking.lifecycle().kind == RegistryPhase::waitingReconnect; }));
  const std::uint64_t generation = waking.lifecycle().generation;

  remotes().setBluetoothSystemSuspended(true, "system_sleep");
  runFor(std::chrono::seconds(5));
  EXPECT_TRUE(isReady(ready)) << "a ready link is kept";
  remotes().setBluetoothSystemSuspended(false, "system_woke");
  log.clear();
  remotes().resumeBluetoothConnectionCyclesIfNeeded("system_woke");
  const auto resumed = log.linesStartingWith("BLE SYSTEM_SUSPENSION phase=recovering");
  ASSERT_EQ(resumed.size(), 1u);
  EXPECT_TRUE(std::regex_match(
      resumed[0], std::regex("BLE SYSTEM_SUSPENSION phase=recovering result=requested "
                             "reason=system_woke lifecycle=waitingReconnect\\(\\d+\\)")))
      << resumed[0];
  EXPECT_NE(resumed[0].find("lifecycle=waitingReconnect(" + std::to_string(generation) + ")"),
            std::string::npos);
}

}  // namespace
}  // namespace kestrune
