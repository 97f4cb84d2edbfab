// The Bluetooth remotes' choice of the selected remote as remotes come and go, alone on virtual
// time over a recording fake of their port: a connection change with the
// mapping page hidden, entering the page with the previous remote connected or away, the 5 s wait
// for it and what its expiry selects, a manual pick that ends the wait, a voice start that selects
// only when nothing is, and the merge of duplicate profiles with what is kept of each moved to
// the profile that absorbs them.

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
#include "Kestrune/model/bluetooth_remotes/BluetoothRemotes.h"
#include "Kestrune/model/state/BridgeAppModelPublished.h"
#include "Kestrune/remote_profiles/RemoteDeviceIdentity.h"
#include "tests/support/model/BluetoothRemotesTestbed.h"
#include "tests/support/model/BridgeAppModelTestbed.h"

namespace kestrune {
namespace {

using kestrune::test::remoteProfile;
using lumaro::Uuid;

// Ordered as their texts: the merge below pairs them in this order.
const Uuid kOfflineRemote = *Uuid::parse("5E1E0000-0000-4000-8000-00000000000A");
const Uuid kChromecastRemote = *Uuid::parse("5E1E0000-0000-4000-8000-00000000000B");
const Uuid kXiaomiRemote = *Uuid::parse("5E1E0000-0000-4000-8000-00000000000C");
const Uuid kVoicePeripheral = *Uuid::parse("5E1E0000-0000-4000-8000-0000000000F1");

constexpr const char* kMappingPagePending =
    "REMOTE MAPPING_DEFAULT phase=in_progress result=waiting reason=previous_remote_pending "
    "trigger=mapping_page grace_ms=5000";

std::string mappingPreserved(std::string_view reason, std::string_view trigger) {
  return "REMOTE MAPPING_DEFAULT phase=completed result=preserved reason=" + std::string(reason) +
         " trigger=" + std::string(trigger);
}

class BridgeAppModelRemoteSelectionTest : public ::testing::Test {
 protected:
  // Stored in an order that is not the cards' order: the offline remote (selected), the
  // Chromecast remote, then a Xiaomi remote, which the cards show before the Chromecast one.
  BridgeAppModelRemoteSelectionTest() {
    testbed.settings().profiles().remoteDeviceProfiles = std::vector<RemoteDeviceProfile>{
        remoteProfile(kOfflineRemote, XiaomiRemoteModel::rc001),
        remoteProfile(kChromecastRemote, XiaomiRemoteModel::chromecastVoiceRemote),
        remoteProfile(kXiaomiRemote, XiaomiRemoteModel::rc003),
    };
    testbed.settings().profiles().selectRemoteProfile(kOfflineRemote);
    bluetooth.make();
  }

  BluetoothRemotes& model() { return bluetooth.remotes(); }
  // Connected as a private adapter reports its remotes, so that the presentation a selection
  // refreshes keeps them connected.
  void connect(std::set<Uuid> profiles) {
    bluetooth.port().chromecastProfileIDs = std::move(profiles);
    model().refreshBluetoothPresentation();
  }
  std::optional<Uuid> selected() {
    return testbed.settings().profiles().selectedRemoteProfileID.get();
  }
  bool waiting() { return model().isWaitingForPreviousRemote(); }
  void advance(lumaro::Duration duration) { testbed.mainQueue().advance(duration); }
  std::vector<std::string> mappingLines() { return log.linesStartingWith("REMOTE MAPPING"); }
  void showMappingPage() {
    model().noteMappingPageVisibility(true);
    model().noteMappingPageEntered();
  }

  kestrune::test::BridgeAppModelTestbed testbed;
  kestrune::test::BluetoothRemotesTestbed bluetooth{testbed};
  lumaro::ScopedLogCapture log;
};

TEST_F(BridgeAppModelRemoteSelectionTest, WithTheMappingPageHiddenAConnectionChangesNothing) {
  connect({kXiaomiRemote});
  model().applyDefaultMappingRemoteAfterConnectionChange();
  model().noteMappingPageVisibility(true);
  model().noteMappingPageVisibility(false);
  model().applyDefaultMappingRemoteAfterConnectionChange();
  advance(std::chrono::seconds(10));

  EXPECT_EQ(selected(), kOfflineRemote);
  EXPECT_FALSE(waiting());
  EXPECT_EQ(mappingLines(),
            std::vector<std::string>(2, mappingPreserved("mapping_page_hidden", "connection")));
}

TEST_F(BridgeAppModelRemoteSelectionTest, EnteringThePageWithTheRemoteConnectedStartsNoWait) {
  connect({kOfflineRemote, kXiaomiRemote});
  showMappingPage();
  EXPECT_FALSE(waiting());
  advance(std::chrono::seconds(10));
  EXPECT_EQ(selected(), kOfflineRemote);
  EXPECT_EQ(mappingLines(), std::vector<std::string>{
                                mappingPreserved("previous_remote_connected", "mapping_page")});
}

TEST_F(BridgeAppModelRemoteSelectionTest, ARemoteBackWithinTheWaitStaysSelected) {
  connect({kXiaomiRemote});
  showMappingPage();
  EXPECT_TRUE(waiting());
  advance(std::chrono::milliseconds(4900));
  model().applyDefaultMappingRemoteAfterConnectionChange();  // another remote changed

  connect({kOfflineRemote, kXiaomiRemote});
  model().applyDefaultMappingRemoteAfterConnectionChange();
  EXPECT_FALSE(waiting());
  advance(std::chrono::seconds(10));

  EXPECT_EQ(selected(), kOfflineRemote);
  EXPECT_EQ(mappingLines(), (std::vector<std::string>{
                                kMappingPagePending,
                                "REMOTE MAPPING_DEFAULT phase=in_progress result=waiting "
                                "reason=previous_remote_pending trigger=connection",
                                mappingPreserved("previous_remote_connected", "connection")}));
}

TEST_F(BridgeAppModelRemoteSelectionTest, TheExpirySelectsTheFirstConnectedRemoteInCardOrder) {
  connect({kChromecastRemote, kXiaomiRemote});
  showMappingPage();
  advance(std::chrono::milliseconds(4999));
  EXPECT_EQ(selected(), kOfflineRemote) << "not before the wait is over";
  advance(std::chrono::milliseconds(1));

  EXPECT_FALSE(waiting());
  EXPECT_EQ(selected(), kXiaomiRemote);
  EXPECT_EQ(mappingLines(),
            (std::vector<std::string>{
                kMappingPagePending,
                "REMOTE MAPPING_DEFAULT phase=completed result=selected "
                "reason=previous_remote_absent family=rc003 trigger=grace_expired"}));

  // Entered again with that remote connected: it stays.
  log.clear();
  showMappingPage();
  EXPECT_EQ(mappingLines(), std::vector<std::string>{
                                mappingPreserved("previous_remote_connected", "mapping_page")});
}

TEST_F(BridgeAppModelRemoteSelectionTest, TheExpiryWithNothingConnectedKeepsTheOfflineRemote) {
  showMappingPage();
  advance(std::chrono::seconds(6));
  EXPECT_EQ(selected(), kOfflineRemote);
  EXPECT_EQ(mappingLines(),
            (std::vector<std::string>{kMappingPagePending,
                                      mappingPreserved("no_connected_remote", "grace_expired")}));

  // After the wait, a connection change leaves an offline previous remote selected.
  log.clear();
  connect({kXiaomiRemote});
  model().applyDefaultMappingRemoteAfterConnectionChange();
  EXPECT_EQ(selected(), kOfflineRemote);
  EXPECT_EQ(mappingLines(),
            std::vector<std::string>{mappingPreserved("previous_remote_offline", "connection")});
}

TEST_F(BridgeAppModelRemoteSelectionTest, AManualPickEndsTheWaitAndTheExpiryNeverRuns) {
  connect({kXiaomiRemote});
  showMappingPage();
  advance(std::chrono::seconds(2));
  model().noteManualRemoteProfileSelection();
  testbed.settings().profiles().selectRemoteProfile(kChromecastRemote);
  EXPECT_FALSE(waiting());
  model().applyDefaultMappingRemoteAfterConnectionChange();
  advance(std::chrono::seconds(10));

  EXPECT_EQ(selected(), kChromecastRemote);
  EXPECT_EQ(mappingLines(),
            (std::vector<std::string>{kMappingPagePending,
                                      mappingPreserved("manual_selection", "connection")}));
}

TEST_F(BridgeAppModelRemoteSelectionTest, EnteringAgainReplacesTheWaitInsteadOfAddingOne) {
  connect({kXiaomiRemote});
  showMappingPage();
  advance(std::chrono::seconds(3));
  showMappingPage();
  advance(std::chrono::milliseconds(4900));
  EXPECT_EQ(selected(), kOfflineRemote) << "the first wait was cancelled";
  EXPECT_TRUE(waiting());
  advance(std::chrono::milliseconds(100));
  EXPECT_EQ(selected(), kXiaomiRemote);
  EXPECT_EQ(log.linesStartingWith("REMOTE MAPPING_DEFAULT phase=completed result=selected").size(),
            1u);
}

TEST_F(BridgeAppModelRemoteSelectionTest, WithoutASelectionTheConnectedRemoteIsChosenAtOnce) {
  testbed.settings().profiles().remoteDeviceProfiles = std::vector<RemoteDeviceProfile>{
      remoteProfile(kChromecastRemote, XiaomiRemoteModel::chromecastVoiceRemote),
      remoteProfile(kXiaomiRemote, XiaomiRemoteModel::rc003),
  };
  ASSERT_EQ(testbed.settings().profiles().selectedRemoteProfile(), std::nullopt);
  model().noteMappingPageVisibility(true);
  model().applyDefaultMappingRemoteAfterConnectionChange();  // nothing connected
  connect({kChromecastRemote});
  model().applyDefaultMappingRemoteAfterConnectionChange();
  EXPECT_EQ(selected(), kChromecastRemote);
  model().applyDefaultMappingRemoteAfterConnectionChange();
  EXPECT_FALSE(waiting());
  EXPECT_EQ(mappingLines(),
            (std::vector<std::string>{
                mappingPreserved("no_connected_remote", "connection"),
                "REMOTE MAPPING_DEFAULT phase=completed result=selected "
                "reason=previous_remote_absent family=chromecast_voice_remote trigger=connection",
                mappingPreserved("previous_remote_connected", "connection")}));
}

TEST_F(BridgeAppModelRemoteSelectionTest, AVoiceStartSelectsItsRemoteOnlyWhenNoneIsSelected) {
  bluetooth.port().isStarted = true;
  model().connectBluetoothIdentifier(kVoicePeripheral, false);
  XiaomiBluetoothBridge& bridge = *model().bluetoothBridge(kVoicePeripheral);

  const auto registered = model().activateRemoteProfile(bridge);
  ASSERT_TRUE(registered.has_value());
  EXPECT_EQ(testbed.settings().profiles().profileID(kVoicePeripheral), registered);
  EXPECT_EQ(selected(), kOfflineRemote) << "another remote is selected";

  testbed.settings().profiles().selectedRemoteProfileID = std::nullopt;
  EXPECT_EQ(model().activateRemoteProfile(bridge), registered);
  EXPECT_EQ(selected(), registered);
}

TEST_F(BridgeAppModelRemoteSelectionTest, TheSystemNameFallsBackToTheStoredNames) {
  RemoteDeviceProfile profile = remoteProfile(kXiaomiRemote, XiaomiRemoteModel::rc003);
  EXPECT_EQ(model().systemDeviceName(profile), std::nullopt);
  profile.customName = " \t\n ";
  EXPECT_EQ(model().systemDeviceName(profile), std::nullopt);
  profile.customName = " Living\troom\n";
  EXPECT_EQ(model().systemDeviceName(profile), "Living room");
  profile.lastKnownBluetoothName = "XMRM-010";
  EXPECT_EQ(model().systemDeviceName(profile), "XMRM-010");
  model().publishSystemDeviceName(kXiaomiRemote, "Sofa");
  EXPECT_EQ(model().systemDeviceName(profile), "Sofa");
}

// A chain of merges: A joins B (one serial number, B connected), then B, the Bluetooth side of
// an rc001, joins C, its HID side and the selected profile.
class BridgeAppModelProfileCollapseTest : public ::testing::Test {
 protected:
  static inline const Uuid kDroppedFirst = *Uuid::parse("C0000000-0000-4000-8000-00000000000A");
  static inline const Uuid kDroppedSecond = *Uuid::parse("C0000000-0000-4000-8000-00000000000B");
  static inline const Uuid kSurvivor = *Uuid::parse("C0000000-0000-4000-8000-00000000000C");
  static inline const Uuid kUnrelated = *Uuid::parse("C0000000-0000-4000-8000-00000000000D");

  BridgeAppModelProfileCollapseTest() {
    const std::string serial = *RemoteDeviceIdentity::token("A1B2C3D4E5");
    RemoteDeviceProfile first = remoteProfile(kDroppedFirst, XiaomiRemoteModel::unknown);
    first.hardwareIdentity = serial;
    RemoteDeviceProfile second =
        remoteProfile(kDroppedSecond, XiaomiRemoteModel::rc001, kBluetoothSide);
    second.hardwareIdentity = serial;
    RemoteDeviceProfile survivor = remoteProfile(kSurvivor, XiaomiRemoteModel::rc001);
    survivor.hidFingerprint = "f00d";
    testbed.settings().profiles().remoteDeviceProfiles = std::vector<RemoteDeviceProfile>{
        first, second, survivor, remoteProfile(kUnrelated, XiaomiRemoteModel::rc003)};
    testbed.settings().profiles().selectRemoteProfile(kSurvivor);
    bluetooth.make();
  }

  BluetoothRemotes& remotes() { return bluetooth.remotes(); }

  static inline const Uuid kBluetoothSide = *Uuid::parse("C0000000-0000-4000-8000-0000000000F1");
  kestrune::test::BridgeAppModelTestbed testbed;
  kestrune::test::BluetoothRemotesTestbed bluetooth{testbed};
  lumaro::ScopedLogCapture log;
};

TEST_F(BridgeAppModelProfileCollapseTest, AChainMovesEveryDroppedProfilesStateToTheLastOne) {
  const BridgeAppModelPublished& published = bluetooth.published();
  // What the role shows of the four, as the screenshots' canned state arranges it.
  remotes().showScreenshotTelemetry(
      std::map<Uuid, std::string>{{kDroppedFirst, "Alpha"}, {kDroppedSecond, "Beta"}},
      std::map<Uuid, int>{
          {kDroppedFirst, 40}, {kDroppedSecond, 50}, {kSurvivor, 90}, {kUnrelated, 10}},
      std::map<Uuid, RemotePowerState>{{kDroppedSecond, RemotePowerState::charging}});
  remotes().showScreenshotRecoveryStates(std::map<Uuid, RemoteConnectionRecoveryStatus>{
      {kDroppedSecond, RemoteConnectionRecoveryStatus::recovering}});
  remotes().showScreenshotConnection(std::set<Uuid>{kDroppedSecond},
                                     LocalizedMessage{"common.status.connected", {}});

  remotes().collapseDuplicateRemoteProfiles();

  EXPECT_EQ(published.remoteSystemDeviceNames.get(),
            (std::map<Uuid, std::string>{{kSurvivor, "Alpha"}}));
  EXPECT_EQ(published.remoteBatteryLevels.get(),
            (std::map<Uuid, int>{{kSurvivor, 90}, {kUnrelated, 10}}))
      << "the survivor's own battery level stays";
  EXPECT_EQ(published.remotePowerStates.get(),
            (std::map<Uuid, RemotePowerState>{{kSurvivor, RemotePowerState::charging}}));
  // The other roles move what they keep per profile.
  EXPECT_EQ(bluetooth.port().callsStartingWith("remoteProfilesDidMerge"),
            std::vector<std::string>{"remoteProfilesDidMerge " + kDroppedFirst.uuidString() + "->" +
                                     kSurvivor.uuidString() + " " + kDroppedSecond.uuidString() +
                                     "->" + kSurvivor.uuidString()});
  EXPECT_EQ(published.remoteRecoveryStates.get(),
            (std::map<Uuid, RemoteConnectionRecoveryStatus>{
                {kSurvivor, RemoteConnectionRecoveryStatus::recovering}}));
  EXPECT_EQ(testbed.settings().profiles().remoteDeviceProfiles.get().size(), 2u);
  EXPECT_EQ(log.linesStartingWith("REMOTE PROFILES"),
            std::vector<std::string>{
                "REMOTE PROFILES phase=completed result=collapsed merged=2 remaining=2"});
}

TEST_F(BridgeAppModelProfileCollapseTest, ACollapseMergingNothingLogsAndPublishesNothing) {
  // Without the serial number the first two are different remotes, and the Bluetooth side is
  // not connected, so no pair joins.
  auto profiles = testbed.settings().profiles().remoteDeviceProfiles.get();
  profiles[0].hardwareIdentity.reset();
  testbed.settings().profiles().remoteDeviceProfiles = profiles;
  int changes = 0;
  std::vector<lumaro::Subscription> counting;
  BridgeAppModelPublished::forEachProperty(
      std::as_const(bluetooth.published()), [&](std::string_view, const auto& property) {
        counting.push_back(property.onWillChange([&changes](const auto&) { ++changes; }));
      });

  remotes().collapseDuplicateRemoteProfiles();

  EXPECT_EQ(changes, 0);
  EXPECT_EQ(testbed.settings().profiles().remoteDeviceProfiles.get(), profiles);
  EXPECT_TRUE(log.linesStartingWith("REMOTE").empty());
}

}  // namespace
}  // namespace kestrune
