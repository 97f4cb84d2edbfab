// The Bluetooth remotes' refresh of the connected remotes' names, alone on the simulated host over
// a recording fake of their port: nothing before start or without Bluetooth authorization, the
// name a connected Xiaomi remote's bridge reads published in normal form and recorded with a
// battery reading asked on the way, and the counts of the summary line.

#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "Foundation/Log.h"
#include "Kestrune/bluetooth_bridge/XiaomiBluetoothBridge.h"
#include "Kestrune/localization/LocalizedMessage.h"
#include "Kestrune/model/RemoteDeviceNameRefreshReason.h"
#include "Kestrune/model/bluetooth_remotes/BluetoothRemotes.h"
#include "Kestrune/model/state/BridgeAppModelPublished.h"
#include "Kestrune/remote_profiles/RemoteDeviceIdentity.h"
#include "Platform/bluetooth/sim/SimXiaomiVoiceRemote.h"
#include "tests/support/model/BluetoothRemotesTestbed.h"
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

std::string nameRefreshSummary(int operation, std::string_view reason, int requested, int resolved,
                               int changed) {
  return "REMOTE NAME REFRESH operation_id=" + std::to_string(operation) +
         " phase=completed reason=" + std::string(reason) +
         " requested=" + std::to_string(requested) + " resolved=" + std::to_string(resolved) +
         " changed=" + std::to_string(changed) +
         " unavailable=" + std::to_string(requested - resolved);
}

// Two Xiaomi remotes with profiles: one whose bridge is ready with its remote, one whose bridge
// has no remote to reach. The coordinator counts as started, as the port says.
class BridgeAppModelRemoteNameTest : public ::testing::Test {
 protected:
  BridgeAppModelRemoteNameTest() {
    testbed.settings().profiles().remoteDeviceProfiles = std::vector<RemoteDeviceProfile>{
        remoteProfile(kNamedProfile, XiaomiRemoteModel::rc001, kNamedPeripheral),
        remoteProfile(kIdleProfile, XiaomiRemoteModel::rc003, kIdlePeripheral),
    };
    bluetooth.make();
  }
  // The bridges go before the simulated remote they are linked to.
  ~BridgeAppModelRemoteNameTest() override { remote.reset(); }

  BluetoothRemotes& model() { return bluetooth.remotes(); }
  BridgeAppModelPublished& published() { return bluetooth.published(); }
  void markStarted() { bluetooth.port().isStarted = true; }
  // The connected profiles, as the screenshots' canned connection shows them.
  void showConnected(std::set<Uuid> connected) {
    model().showScreenshotConnection(std::move(connected),
                                     LocalizedMessage{"common.status.connected", {}});
  }
  // Connects the named remote through its own bridge, whose ready report makes it connected.
  // The coordinator counts as started only then, so that the report refreshes no names.
  NamedRemote& connectNamedRemote(std::optional<std::string> name) {
    remote.emplace(testbed.bluetooth(),
                   NamedRemote::Setup{.identifier = kNamedPeripheral, .name = std::move(name)});
    model().connectBluetoothIdentifier(kNamedPeripheral, false);
    XiaomiBluetoothBridge& bridge = *model().bluetoothBridge(kNamedPeripheral);
    auto& queue = testbed.mainQueue();
    EXPECT_TRUE(queue.runUntil(queue.clock().uptime() + std::chrono::seconds(60), [&] {
      return bridge.lifecycle().kind == BluetoothLifecyclePhase::Kind::ready;
    }));
    EXPECT_EQ(published().connectedRemoteProfileIDs.get(), std::set<Uuid>{kNamedProfile});
    markStarted();
    log.clear();
    return *remote;
  }
  std::optional<std::string> storedBluetoothName(const Uuid& profileID) {
    for (const auto& profile : testbed.settings().profiles().remoteDeviceProfiles.get()) {
      if (profile.id == profileID) {
        return profile.lastKnownBluetoothName;
      }
    }
    return std::nullopt;
  }

  kestrune::test::BridgeAppModelTestbed testbed;
  std::optional<NamedRemote> remote;
  kestrune::test::BluetoothRemotesTestbed bluetooth{testbed};
  lumaro::ScopedLogCapture log;
};

TEST_F(BridgeAppModelRemoteNameTest, NothingHappensBeforeStartOrWithoutAuthorization) {
  // Two profiles of one serial number, which the collapse would merge were it reached.
  auto profiles = testbed.settings().profiles().remoteDeviceProfiles.get();
  profiles[0].hardwareIdentity = RemoteDeviceIdentity::token("A1B2C3D4E5");
  profiles[1].hardwareIdentity = profiles[0].hardwareIdentity;
  testbed.settings().profiles().remoteDeviceProfiles = profiles;
  showConnected(std::set<Uuid>{kNamedProfile});

  model().refreshRemoteDeviceNames(RefreshReason::page);
  markStarted();
  for (auto authorization : {lumaro::platform::BluetoothAuthorization::notDetermined,
                             lumaro::platform::BluetoothAuthorization::denied,
                             lumaro::platform::BluetoothAuthorization::restricted}) {
    testbed.bluetooth().setAuthorization(authorization);
    model().refreshRemoteDeviceNames(RefreshReason::foreground);
  }

  EXPECT_TRUE(log.lines().empty());
  EXPECT_EQ(testbed.settings().profiles().remoteDeviceProfiles.get(), profiles);

  // Once allowed, the same refresh merges the two, as the first operation.
  testbed.bluetooth().setAuthorization(lumaro::platform::BluetoothAuthorization::allowedAlways);
  model().refreshRemoteDeviceNames(RefreshReason::foreground);
  EXPECT_EQ(testbed.settings().profiles().remoteDeviceProfiles.get().size(), 1u);
  EXPECT_EQ(log.linesStartingWith("REMOTE PROFILES").size(), 1u);
  const std::vector<std::string> summary = log.linesStartingWith("REMOTE NAME REFRESH");
  ASSERT_EQ(summary.size(), 1u);
  EXPECT_TRUE(summary[0].starts_with("REMOTE NAME REFRESH operation_id=1 ")) << summary[0];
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
  showConnected(std::set<Uuid>{});
  model().refreshRemoteDeviceNames(RefreshReason::page);
  EXPECT_TRUE(log.linesStartingWith("BLE BATTERY").empty());
  EXPECT_EQ(log.linesStartingWith("REMOTE NAME"),
            std::vector<std::string>{nameRefreshSummary(3, "page", 0, 0, 0)});
}

TEST_F(BridgeAppModelRemoteNameTest, ANameOfSpacesOrNoNameResolvesNothingAndKeepsTheOldName) {
  NamedRemote& named = connectNamedRemote("   ");
  model().publishSystemDeviceName(kNamedProfile, "Earlier name");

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
}

TEST_F(BridgeAppModelRemoteNameTest, AConnectedRemoteTheSystemDoesNotListIsUnavailable) {
  markStarted();
  model().connectBluetoothIdentifier(kIdlePeripheral, false);
  showConnected(std::set<Uuid>{kIdleProfile});
  model().publishSystemDeviceName(kIdleProfile, "Bedroom");
  log.clear();

  model().refreshRemoteDeviceNames(RefreshReason::startup);

  EXPECT_EQ(published().remoteSystemDeviceNames.get().at(kIdleProfile), "Bedroom");
  EXPECT_TRUE(log.linesStartingWith("BLE BATTERY").empty());
  EXPECT_EQ(log.linesStartingWith("REMOTE NAME"),
            std::vector<std::string>{nameRefreshSummary(1, "startup", 1, 0, 0)});
}

}  // namespace
}  // namespace kestrune
