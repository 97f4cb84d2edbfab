// The refresh of the connected remotes' names on the simulated host: nothing before start or
// without Bluetooth authorization, the name a connected Xiaomi remote's bridge reads published
// in normal form and recorded with a battery reading asked on the way, the names of Siri Remotes
// read from the HID and paired devices, and the counts of the summary line.

#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "Foundation/Log.h"
#include "Kestrune/bluetooth_bridge/XiaomiBluetoothBridge.h"
#include "Kestrune/model/BridgeAppModel.h"
#include "Kestrune/model/RemoteDeviceNameRefreshReason.h"
#include "Kestrune/model/state/BluetoothRegistryState.h"
#include "Kestrune/model/state/BridgeAppModelPublished.h"
#include "Kestrune/model/state/LifecycleState.h"
#include "Kestrune/model/state/SiriRemoteState.h"
#include "Kestrune/remote_profiles/HIDRemoteFingerprint.h"
#include "Kestrune/remote_profiles/RemoteDeviceIdentity.h"
#include "Platform/bluetooth/sim/SimXiaomiVoiceRemote.h"
#include "tests/support/model/BridgeAppModelTestbed.h"

namespace kestrune {
namespace {

using kestrune::test::remoteProfile;
using lumaro::Uuid;
using NamedRemote = lumaro::platform::SimXiaomiVoiceRemote;
using RefreshReason = RemoteDeviceNameRefreshReason;

const Uuid kNamedPeripheral = *Uuid::parse("A0E50000-0000-4000-8000-0000000000F1");
const Uuid kIdlePeripheral = *Uuid::parse("A0E50000-0000-4000-8000-0000000000F2");
const Uuid kNamedProfile = *Uuid::parse("A0E50000-0000-4000-8000-000000000001");
const Uuid kIdleProfile = *Uuid::parse("A0E50000-0000-4000-8000-000000000002");
const Uuid kNamedSiriProfile = *Uuid::parse("A0E50000-0000-4000-8000-000000000003");
const Uuid kUnlistedSiriProfile = *Uuid::parse("A0E50000-0000-4000-8000-000000000004");
constexpr const char* kSiriAddress = "00:11:22:33:44:55";

lumaro::platform::HidDeviceProperties siriRemoteDevice() {
  lumaro::platform::HidDeviceProperties device;
  device.properties = {{"SerialNumber", std::string("SRL9X")},
                       {"DeviceAddress", std::string(kSiriAddress)}};
  return device;
}

std::string nameRefreshSummary(int operation, std::string_view reason, int requested, int resolved,
                               int changed) {
  return "REMOTE NAME REFRESH operation_id=" + std::to_string(operation) +
         " phase=completed reason=" + std::string(reason) +
         " requested=" + std::to_string(requested) + " resolved=" + std::to_string(resolved) +
         " changed=" + std::to_string(changed) +
         " unavailable=" + std::to_string(requested - resolved);
}

// Two Xiaomi remotes with profiles: one whose bridge is ready with its remote, one whose bridge
// has no remote to reach. The coordinator counts as started; only its flag matters here.
class BridgeAppModelRemoteNameTest : public ::testing::Test {
 protected:
  BridgeAppModelRemoteNameTest() {
    testbed.settings().remoteDeviceProfiles = std::vector<RemoteDeviceProfile>{
        remoteProfile(kNamedProfile, XiaomiRemoteModel::rc001, kNamedPeripheral),
        remoteProfile(kIdleProfile, XiaomiRemoteModel::rc003, kIdlePeripheral),
    };
    testbed.makeModel();
  }
  ~BridgeAppModelRemoteNameTest() override { testbed.destroyModel(); }

  BridgeAppModel& model() { return testbed.model(); }
  BridgeAppModelTestPeer peer() { return testbed.peer(); }
  BridgeAppModelPublished& published() { return peer().published(); }
  // Connects the named remote through its own bridge, whose ready report makes it connected.
  // The coordinator counts as started only then, so that the report refreshes no names.
  NamedRemote& connectNamedRemote(std::optional<std::string> name) {
    remote.emplace(testbed.bluetooth(),
                   NamedRemote::Setup{.identifier = kNamedPeripheral, .name = std::move(name)});
    model().connectBluetoothIdentifier(kNamedPeripheral, false);
    XiaomiBluetoothBridge& bridge = *peer().bluetooth().bluetoothBridges.at(kNamedPeripheral);
    auto& queue = testbed.mainQueue();
    EXPECT_TRUE(queue.runUntil(queue.clock().uptime() + std::chrono::seconds(60), [&] {
      return bridge.lifecycle().kind == BluetoothLifecyclePhase::Kind::ready;
    }));
    EXPECT_EQ(published().connectedRemoteProfileIDs.get(), std::set<Uuid>{kNamedProfile});
    peer().lifecycle().started = true;
    log.clear();
    return *remote;
  }
  std::optional<std::string> storedBluetoothName(const Uuid& profileID) {
    for (const auto& profile : testbed.settings().remoteDeviceProfiles.get()) {
      if (profile.id == profileID) {
        return profile.lastKnownBluetoothName;
      }
    }
    return std::nullopt;
  }

  kestrune::test::BridgeAppModelTestbed testbed;
  lumaro::ScopedLogCapture log;
  std::optional<NamedRemote> remote;
};

TEST_F(BridgeAppModelRemoteNameTest, NothingHappensBeforeStartOrWithoutAuthorization) {
  // Two profiles of one serial number, which the collapse would merge were it reached.
  auto profiles = testbed.settings().remoteDeviceProfiles.get();
  profiles[0].hardwareIdentity = RemoteDeviceIdentity::token("A1B2C3D4E5");
  profiles[1].hardwareIdentity = profiles[0].hardwareIdentity;
  testbed.settings().remoteDeviceProfiles = profiles;
  published().connectedRemoteProfileIDs = std::set<Uuid>{kNamedProfile};

  model().refreshRemoteDeviceNames(RefreshReason::page);
  peer().lifecycle().started = true;
  for (auto authorization : {lumaro::platform::BluetoothAuthorization::notDetermined,
                             lumaro::platform::BluetoothAuthorization::denied,
                             lumaro::platform::BluetoothAuthorization::restricted}) {
    testbed.bluetooth().setAuthorization(authorization);
    model().refreshRemoteDeviceNames(RefreshReason::foreground);
  }

  EXPECT_TRUE(log.lines().empty());
  EXPECT_EQ(peer().lifecycle().remoteDeviceNameRefreshOperation, 0u);
  EXPECT_EQ(testbed.settings().remoteDeviceProfiles.get(), profiles);

  // Once allowed, the same refresh merges the two.
  testbed.bluetooth().setAuthorization(lumaro::platform::BluetoothAuthorization::allowedAlways);
  model().refreshRemoteDeviceNames(RefreshReason::foreground);
  EXPECT_EQ(testbed.settings().remoteDeviceProfiles.get().size(), 1u);
  EXPECT_EQ(log.linesStartingWith("REMOTE PROFILES").size(), 1u);
  peer().lifecycle().started = false;
}

TEST_F(BridgeAppModelRemoteNameTest, AConnectedRemotesNameIsPublishedRecordedAndCounted) {
  connectNamedRemote(" Living\troom\nremote ");
  model().connectBluetoothIdentifier(kIdlePeripheral, false);  // no remote: never ready

  model().refreshRemoteDeviceNames(RefreshReason::connection);

  EXPECT_EQ(published().remoteSystemDeviceNames.get(),
            (std::map<Uuid, std::string>{{kNamedProfile, "Living room remote"}}));
  EXPECT_EQ(storedBluetoothName(kNamedProfile), "Living room remote");
  EXPECT_EQ(log.linesStartingWith("BLE BATTERY refresh_requested"),
            std::vector<std::string>{"BLE BATTERY refresh_requested reason=connection "
                                     "fields=level"})
      << "only the connected remote is asked";
  EXPECT_EQ(log.linesStartingWith("REMOTE NAME"),
            std::vector<std::string>{nameRefreshSummary(1, "connection", 1, 1, 1)});

  // The next refresh finds the same name: nothing changes, and the operation moves on.
  log.clear();
  model().refreshRemoteDeviceNames(RefreshReason::peripheralEvent);
  EXPECT_EQ(log.linesStartingWith("REMOTE NAME"),
            std::vector<std::string>{nameRefreshSummary(2, "peripheral_event", 1, 1, 0)});

  // Ready, but its profile no longer among the connected ones: neither asked nor counted.
  log.clear();
  published().connectedRemoteProfileIDs = std::set<Uuid>{};
  model().refreshRemoteDeviceNames(RefreshReason::page);
  EXPECT_TRUE(log.linesStartingWith("BLE BATTERY").empty());
  EXPECT_EQ(log.linesStartingWith("REMOTE NAME"),
            std::vector<std::string>{nameRefreshSummary(3, "page", 0, 0, 0)});
  model().stop();
}

TEST_F(BridgeAppModelRemoteNameTest, ANameOfSpacesOrNoNameResolvesNothingAndKeepsTheOldName) {
  NamedRemote& named = connectNamedRemote("   ");
  published().remoteSystemDeviceNames =
      std::map<Uuid, std::string>{{kNamedProfile, "Earlier name"}};

  model().refreshRemoteDeviceNames(RefreshReason::page);
  EXPECT_EQ(published().remoteSystemDeviceNames.get().at(kNamedProfile), "Earlier name");
  EXPECT_EQ(log.linesStartingWith("REMOTE NAME"),
            std::vector<std::string>{nameRefreshSummary(1, "page", 1, 0, 0)});

  // The system lists the remote under no name at all.
  log.clear();
  named.rename(std::nullopt);
  model().refreshRemoteDeviceNames(RefreshReason::page);
  EXPECT_EQ(published().remoteSystemDeviceNames.get().at(kNamedProfile), "Earlier name");
  EXPECT_EQ(log.linesStartingWith("REMOTE NAME"),
            std::vector<std::string>{nameRefreshSummary(2, "page", 1, 0, 0)});
  model().stop();
}

TEST_F(BridgeAppModelRemoteNameTest, AConnectedRemoteTheSystemDoesNotListIsUnavailable) {
  peer().lifecycle().started = true;
  model().connectBluetoothIdentifier(kIdlePeripheral, false);
  published().connectedRemoteProfileIDs = std::set<Uuid>{kIdleProfile};
  published().remoteSystemDeviceNames = std::map<Uuid, std::string>{{kIdleProfile, "Bedroom"}};
  log.clear();

  model().refreshRemoteDeviceNames(RefreshReason::startup);

  EXPECT_EQ(published().remoteSystemDeviceNames.get().at(kIdleProfile), "Bedroom");
  EXPECT_TRUE(log.linesStartingWith("BLE BATTERY").empty());
  EXPECT_EQ(log.linesStartingWith("REMOTE NAME"),
            std::vector<std::string>{nameRefreshSummary(1, "startup", 1, 0, 0)});
  model().stop();
}

TEST_F(BridgeAppModelRemoteNameTest, SiriRemotesAreNamedFromTheirHIDAndPairedDevices) {
  const auto device = siriRemoteDevice();
  const std::string fingerprint = *hidRemoteFingerprint(device);
  testbed.hidDevices().attachDevice(device);
  testbed.pairedBluetoothDevices().pairDevice(
      lumaro::platform::PairedBluetoothDevice{std::string(kSiriAddress), "Den\tSiri Remote"});
  auto siri = remoteProfile(kNamedSiriProfile, XiaomiRemoteModel::appleSiriRemoteA2854);
  siri.hidFingerprint = fingerprint;
  auto unlisted = remoteProfile(kUnlistedSiriProfile, XiaomiRemoteModel::appleSiriRemoteA2540);
  unlisted.hidFingerprint = "0000";
  auto profiles = testbed.settings().remoteDeviceProfiles.get();
  profiles.push_back(siri);
  profiles.push_back(unlisted);
  testbed.settings().remoteDeviceProfiles = profiles;
  peer().siriRemote().connectedAppleRemoteProfileIDs = {kNamedSiriProfile, kUnlistedSiriProfile};
  peer().lifecycle().started = true;

  model().refreshRemoteDeviceNames(RefreshReason::foreground);

  EXPECT_EQ(published().remoteSystemDeviceNames.get(),
            (std::map<Uuid, std::string>{{kNamedSiriProfile, "Den Siri Remote"}}));
  const auto stored = testbed.settings().remoteDeviceProfiles.get();
  const auto& named = *std::ranges::find(stored, kNamedSiriProfile, &RemoteDeviceProfile::id);
  EXPECT_EQ(named.lastKnownBluetoothName, "Den Siri Remote");
  EXPECT_EQ(named.hardwareIdentity, RemoteDeviceIdentity::token("SRL9X"));
  EXPECT_EQ(log.linesStartingWith("REMOTE NAME"),
            std::vector<std::string>{nameRefreshSummary(1, "foreground", 2, 1, 2)});
  peer().lifecycle().started = false;
}

}  // namespace
}  // namespace kestrune
