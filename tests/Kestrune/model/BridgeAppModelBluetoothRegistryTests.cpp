// The coordinator's Xiaomi bridges on the simulated Bluetooth host and virtual time: discovery
// only while it runs, the promotion of a bridge that verified a remote (the profile it finds or
// makes, the bridge it replaces, the telemetry that waited), the remotes kept out of discovery,
// bridges made during a system suspension, and the Siri Remote's button-mapping status line.

#include <gtest/gtest.h>

#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "Foundation/Log.h"
#include "Kestrune/bluetooth_bridge/XiaomiBluetoothBridge.h"
#include "Kestrune/localization/LocalizedMessage.h"
#include "Kestrune/model/BridgeAppModel.h"
#include "Kestrune/model/audio_path/AudioPath.h"
#include "Kestrune/model/state/BluetoothRegistryState.h"
#include "Kestrune/model/state/BridgeAppModelPublished.h"
#include "Kestrune/model/state/LifecycleState.h"
#include "Kestrune/model/state/RemoteTelemetryState.h"
#include "Kestrune/model/state/SiriRemoteState.h"
#include "Kestrune/remote_profiles/RemoteConnectionRecovery.h"
#include "Platform/bluetooth/sim/SimXiaomiVoiceRemote.h"
#include "tests/support/model/BridgeAppModelTestbed.h"

namespace kestrune {
namespace {

using RegistryPhase = BluetoothLifecyclePhase::Kind;
using RegistryRemote = lumaro::platform::SimXiaomiVoiceRemote;

const lumaro::Uuid kRegistryRemote = *lumaro::Uuid::parse("5A1E0000-0000-4000-8000-000000000001");

class BridgeAppModelBluetoothRegistryTest : public ::testing::Test {
 protected:
  BridgeAppModelBluetoothRegistryTest() { testbed.makeModel(); }
  // The bridges go before the simulated remotes they are linked to.
  ~BridgeAppModelBluetoothRegistryTest() override { testbed.destroyModel(); }

  BridgeAppModel& model() { return testbed.model(); }
  BridgeAppModelTestPeer peer() { return testbed.peer(); }
  BluetoothRegistryState& registry() { return peer().bluetooth(); }
  // The coordinator runs: its start is made elsewhere, and only its flag matters here.
  void markStarted() { peer().lifecycle().started = true; }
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
    const auto serial = registry().bluetoothBridgeSerials.find(&bridge);
    if (serial == registry().bluetoothBridgeSerials.end() ||
        !registry().bluetoothBridgeStates.contains(serial->second)) {
      return std::nullopt;
    }
    return registry().bluetoothBridgeStates.at(serial->second);
  }
  static bool isReady(const XiaomiBluetoothBridge& bridge) {
    return bridge.lifecycle().kind == RegistryPhase::ready;
  }

  kestrune::test::BridgeAppModelTestbed testbed;
  lumaro::ScopedLogCapture log;
  std::optional<RegistryRemote> remote;
};

TEST_F(BridgeAppModelBluetoothRegistryTest, DiscoveryExistsOnlyWhileTheCoordinatorRuns) {
  model().refreshBluetoothDiscovery(false);
  model().toggleBluetoothDiscovery();
  model().startBluetoothDiscoveryIfNeeded(true);
  EXPECT_EQ(peer().discoveryBridge(), nullptr);
  EXPECT_FALSE(model().isBluetoothDiscoveryActive());

  markStarted();
  model().refreshBluetoothDiscovery(false);
  XiaomiBluetoothBridge* discovery = peer().discoveryBridge();
  ASSERT_NE(discovery, nullptr);
  EXPECT_EQ(discovery->targetIdentifier(), std::nullopt);
  model().startBluetoothDiscoveryIfNeeded(true);
  model().refreshBluetoothDiscovery(true);
  EXPECT_EQ(peer().discoveryBridge(), discovery) << "one discovery bridge at a time";

  ASSERT_TRUE(runUntil([&] { return model().isBluetoothDiscoveryActive(); }));
  model().toggleBluetoothDiscovery();
  EXPECT_FALSE(model().isBluetoothDiscoveryActive()) << "an open window ends as cancelled";
  EXPECT_EQ(peer().discoveryBridge(), discovery);

  model().stop();
  model().refreshBluetoothDiscovery(false);
  model().toggleBluetoothDiscovery();
  model().startBluetoothDiscoveryIfNeeded(true);
  EXPECT_EQ(peer().discoveryBridge(), nullptr) << "none after stop";
  EXPECT_TRUE(registry().bluetoothBridgeStates.empty());
}

TEST_F(BridgeAppModelBluetoothRegistryTest,
       APromotedDiscoveryBridgeReplacesAnIdleOneAndKeepsItsLink) {
  // A remote that claims more than a full battery and has no power status.
  remote.emplace(testbed.bluetooth(),
                 RegistryRemote::Setup{.identifier = kRegistryRemote, .batteryLevel = {130}});
  markStarted();

  // The remote's own bridge reports its telemetry during the handshake, before the remote has a
  // profile, and then reports it ready: the profile is made and takes what was buffered.
  model().connectBluetoothIdentifier(kRegistryRemote, false);
  XiaomiBluetoothBridge* replaced = registry().bluetoothBridges.at(kRegistryRemote).get();
  ASSERT_TRUE(runUntil([&] { return isReady(*replaced); }));
  const auto profileID = testbed.settings().profileID(kRegistryRemote);
  ASSERT_TRUE(profileID.has_value());
  EXPECT_EQ(model().published().remoteBatteryLevels.get().at(*profileID), 100);
  EXPECT_FALSE(model().published().remotePowerStates.get().contains(*profileID));
  EXPECT_EQ(testbed.settings().settingsModel(*profileID), XiaomiRemoteModel::rc001);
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

  // A discovery bridge verifies the same remote over a link of its own; its ready report
  // promotes it in place of the registered bridge.
  XiaomiBluetoothBridge& promoted = peer().startSelfConnectingDiscoveryBridge();
  ASSERT_TRUE(runUntil([&] { return isReady(promoted); }));
  EXPECT_EQ(testbed.settings().profileID(kRegistryRemote), profileID);
  EXPECT_EQ(registry().bluetoothBridges.at(kRegistryRemote).get(), &promoted);
  XiaomiBluetoothBridge* fresh = peer().discoveryBridge();
  ASSERT_NE(fresh, nullptr);
  EXPECT_NE(fresh, &promoted) << "a fresh discovery bridge looks for further remotes";
  EXPECT_EQ(log.linesStartingWith("REMOTE PROFILE"),
            (std::vector<std::string>{"REMOTE PROFILE phase=completed result=persisted "
                                      "reason=verified_remote_path created=false"}));

  // The replaced bridge is stopped and forgotten; its link goes, the promoted one's stays.
  EXPECT_FALSE(replaced->shouldRun());
  EXPECT_EQ(reportedState(*replaced), std::nullopt);
  EXPECT_EQ(reportedState(promoted), BluetoothBridgeState(BluetoothBridgeState::Ready{"MI RC"}));
  EXPECT_EQ(model().readyBluetoothBridgeCount(), 1);
  runFor(std::chrono::seconds(5));
  EXPECT_TRUE(registry().retiredBluetoothBridges.empty()) << "released on a later turn";
  EXPECT_TRUE(isReady(promoted));
  ASSERT_NE(promoted.peripheral(), nullptr);
  EXPECT_EQ(promoted.peripheral()->state(), lumaro::platform::PeripheralConnectionState::connected);

  log.clear();
  EXPECT_EQ(peer().registerBluetoothBridgeIfNeeded(promoted), profileID);
  EXPECT_EQ(log.linesStartingWith("REMOTE PROFILE"),
            (std::vector<std::string>{"REMOTE PROFILE phase=completed result=persisted "
                                      "reason=verified_remote_path created=false"}));
  EXPECT_EQ(peer().discoveryBridge(), fresh);
  EXPECT_EQ(registry().bluetoothBridges.size(), 1u);
}

TEST_F(BridgeAppModelBluetoothRegistryTest, BufferedTelemetryMovesOntoTheProfileOnce) {
  const lumaro::Uuid profileID = testbed.settings().registerBluetoothRemote(kRegistryRemote);
  peer().applyPendingRemoteTelemetry(kRegistryRemote, profileID);
  EXPECT_TRUE(log.lines().empty()) << "nothing pending, nothing logged";

  auto& telemetry = peer().telemetry();
  telemetry.pendingRemoteBatteryLevels[kRegistryRemote] = -5;
  telemetry.pendingRemotePowerStates[kRegistryRemote] = RemotePowerState::charging;
  telemetry.pendingRemoteModels[kRegistryRemote] = XiaomiRemoteModel::rc003;
  peer().applyPendingRemoteTelemetry(kRegistryRemote, profileID);

  EXPECT_EQ(model().published().remoteBatteryLevels.get().at(profileID), 0);
  EXPECT_EQ(model().published().remotePowerStates.get().at(profileID), RemotePowerState::charging);
  EXPECT_EQ(testbed.settings().settingsModel(profileID), XiaomiRemoteModel::rc003);
  EXPECT_TRUE(telemetry.pendingRemoteBatteryLevels.empty());
  EXPECT_TRUE(telemetry.pendingRemotePowerStates.empty());
  EXPECT_TRUE(telemetry.pendingRemoteModels.empty());
  EXPECT_EQ(log.lines(),
            (std::vector<std::string>{"REMOTE PROFILE_TELEMETRY phase=completed result=applied "
                                      "reason=profile_ready battery=true power=true model=true"}));
}

TEST_F(BridgeAppModelBluetoothRegistryTest, ARemoteWithAReadyBridgeIsKeptOutOfDiscovery) {
  addRemote(true);
  markStarted();
  // Without a bridge of its own, the remote the system has linked is handed over and gets one.
  model().startBluetoothDiscoveryIfNeeded(false);
  ASSERT_TRUE(runUntil([&] { return registry().bluetoothBridges.contains(kRegistryRemote); }));
  XiaomiBluetoothBridge& own = *registry().bluetoothBridges.at(kRegistryRemote);
  ASSERT_TRUE(runUntil([&] { return isReady(own); }));

  // Now that it is ready, a new discovery window filters it out.
  if (model().isBluetoothDiscoveryActive()) {
    model().toggleBluetoothDiscovery();
  }
  runFor(std::chrono::seconds(6));
  log.clear();
  model().refreshBluetoothDiscovery(true);
  ASSERT_TRUE(
      runUntil([&] { return !log.linesStartingWith("BLE SYSTEM CONNECTED CANDIDATES").empty(); }));
  const auto filtered = log.linesStartingWith("BLE CANDIDATES FILTERED");
  ASSERT_EQ(filtered.size(), 1u);
  EXPECT_NE(filtered[0].find("total=1 usable=0"), std::string::npos) << filtered[0];
  EXPECT_EQ(registry().bluetoothBridges.at(kRegistryRemote).get(), &own);
}

TEST_F(BridgeAppModelBluetoothRegistryTest, BridgesMadeWhileSuspendedWaitAndResumeAfterWaking) {
  addRemote();
  markStarted();
  model().handleSystemAudioLifecycle(SystemAudioLifecycleEvent::systemWillSleep);
  model().connectBluetoothIdentifier(kRegistryRemote, false);
  model().startBluetoothDiscoveryIfNeeded(false);
  XiaomiBluetoothBridge& bridge = *registry().bluetoothBridges.at(kRegistryRemote);
  for (const XiaomiBluetoothBridge* made : {&bridge, peer().discoveryBridge()}) {
    EXPECT_TRUE(made->systemSuspension().isSuspended);
    EXPECT_TRUE(made->systemSuspension().connectionCycleNeeded);
  }
  runFor(std::chrono::seconds(10));
  EXPECT_FALSE(isReady(bridge)) << "its connection cycle waits for the wake";

  model().handleSystemAudioLifecycle(SystemAudioLifecycleEvent::systemDidWake);
  EXPECT_FALSE(bridge.systemSuspension().connectionCycleNeeded);
  EXPECT_TRUE(runUntil([&] { return isReady(bridge); }));
}

TEST_F(BridgeAppModelBluetoothRegistryTest,
       OnlyBridgesThatWantToRunAndAreNotReadyReconnectOnWaking) {
  addRemote();
  markStarted();
  // One bridge is ready; the other, whose remote is out of range, waits to try again when the
  // system sleeps.
  model().connectBluetoothIdentifier(kRegistryRemote, false);
  XiaomiBluetoothBridge& ready = *registry().bluetoothBridges.at(kRegistryRemote);
  ASSERT_TRUE(runUntil([&] { return isReady(ready); }));
  const lumaro::Uuid absent = *lumaro::Uuid::parse("5A1E0000-0000-4000-8000-000000000002");
  model().connectBluetoothIdentifier(absent, false);
  XiaomiBluetoothBridge& waking = *registry().bluetoothBridges.at(absent);
  ASSERT_TRUE(runUntil([&] { return waking.lifecycle().kind == RegistryPhase::waitingReconnect; }));
  const std::uint64_t generation = waking.lifecycle().generation;

  peer().setBluetoothSystemSuspended(true, "system_sleep");
  runFor(std::chrono::seconds(5));
  EXPECT_TRUE(isReady(ready)) << "a ready link is kept";
  peer().setBluetoothSystemSuspended(false, "system_woke");
  log.clear();
  peer().resumeBluetoothConnectionCyclesIfNeeded("system_woke");
  const auto resumed = log.linesStartingWith("BLE SYSTEM_SUSPENSION phase=recovering");
  ASSERT_EQ(resumed.size(), 1u);
  EXPECT_TRUE(std::regex_match(
      resumed[0], std::regex("BLE SYSTEM_SUSPENSION phase=recovering result=requested "
                             "reason=system_woke lifecycle=waitingReconnect\\(\\d+\\)")))
      << resumed[0];
  EXPECT_NE(resumed[0].find("lifecycle=waitingReconnect(" + std::to_string(generation) + ")"),
            std::string::npos);
}

TEST_F(BridgeAppModelBluetoothRegistryTest, ASelectedSiriRemoteShowsItsButtonMappingStatus) {
  const lumaro::Uuid siri = *lumaro::Uuid::parse("0A000000-0000-4000-8000-0000000000A1");
  const lumaro::Uuid xiaomi = *lumaro::Uuid::parse("0A000000-0000-4000-8000-0000000000A2");
  auto& settings = testbed.settings();
  settings.remoteDeviceProfiles = std::vector<RemoteDeviceProfile>{
      kestrune::test::remoteProfile(siri, XiaomiRemoteModel::appleSiriRemoteA2854),
      kestrune::test::remoteProfile(xiaomi, XiaomiRemoteModel::rc001)};

  struct Case {
    bool customMapping;
    bool listenAccess;
    bool trusted;
    bool connected;
    const char* key;
  };
  const Case cases[] = {
      {false, false, false, true, "button_mapping.status.system_managed"},
      {true, false, true, true, "button_mapping.permission.input_monitoring_required"},
      {true, true, false, true, "button_mapping.permission.accessibility_required"},
      {true, true, true, true, "button_mapping.status.connected"},
      {true, true, true, false, "button_mapping.status.waiting_for_device"},
  };
  settings.selectedRemoteProfileID = siri;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    settings.customMappingEnabled = c.customMapping;
    testbed.hidManagers().setListenAccess(c.listenAccess);
    testbed.accessibility().setTrusted(c.trusted);
    peer().siriRemote().connectedAppleRemoteProfileIDs.clear();
    if (c.connected) {
      peer().siriRemote().connectedAppleRemoteProfileIDs.insert(siri);
    }
    peer().refreshAppleRemoteHIDStatus();
    EXPECT_EQ(model().published().hidStatus.get(), (LocalizedMessage{c.key, {}}));
  }

  settings.selectedRemoteProfileID = xiaomi;
  settings.customMappingEnabled = false;
  peer().refreshAppleRemoteHIDStatus();
  EXPECT_EQ(model().published().hidStatus->key, "button_mapping.status.waiting_for_device")
      << "another remote's status is left alone";
}

}  // namespace
}  // namespace kestrune
