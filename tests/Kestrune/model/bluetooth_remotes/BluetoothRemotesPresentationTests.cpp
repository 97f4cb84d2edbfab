// What the Bluetooth remotes publish about remote connections, alone over a recording fake of
// their port, from the states their bridges reported and the Chromecast remote's connection: the
// connected profiles, the status line and its text, and the card-status log that writes each
// card once and then only its changes.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "Foundation/Log.h"
#include "Kestrune/bluetooth_bridge/XiaomiBluetoothBridge.h"
#include "Kestrune/localization/LocalizationStore.h"
#include "Kestrune/localization/LocalizedMessage.h"
#include "Kestrune/model/bluetooth_remotes/BluetoothRemotes.h"
#include "Kestrune/model/state/BridgeAppModelPublished.h"
#include "Kestrune/remote_profiles/RemoteDeviceCardStatus.h"
#include "tests/support/model/BluetoothRemotesTestbed.h"
#include "tests/support/model/BridgeAppModelTestbed.h"

namespace kestrune {
namespace {

const lumaro::Uuid kFirstXiaomi = *lumaro::Uuid::parse("0E000000-0000-4000-8000-0000000000E1");
const lumaro::Uuid kSecondXiaomi = *lumaro::Uuid::parse("0E000000-0000-4000-8000-0000000000E2");
const lumaro::Uuid kChromecast = *lumaro::Uuid::parse("0E000000-0000-4000-8000-0000000000E3");
const lumaro::Uuid kFirstPeripheral = *lumaro::Uuid::parse("5A1E0000-0000-4000-8000-0000000000E4");
const lumaro::Uuid kSecondPeripheral = *lumaro::Uuid::parse("5A1E0000-0000-4000-8000-0000000000E5");

LocalizedMessage presentedKey(const char* key) {
  return LocalizedMessage{key, {}};
}

class BridgeAppModelRemotePresentationTest : public ::testing::Test {
 protected:
  BridgeAppModelRemotePresentationTest() {
    testbed.settings().profiles().remoteDeviceProfiles = std::vector<RemoteDeviceProfile>{
        kestrune::test::remoteProfile(kFirstXiaomi, XiaomiRemoteModel::rc001, kFirstPeripheral),
        kestrune::test::remoteProfile(kSecondXiaomi, XiaomiRemoteModel::rc003, kSecondPeripheral),
        kestrune::test::remoteProfile(kChromecast, XiaomiRemoteModel::chromecastVoiceRemote,
                                      std::nullopt)};
    bluetooth.make();
  }

  BluetoothRemotes& model() { return bluetooth.remotes(); }
  const BridgeAppModelPublished& published() { return bluetooth.published(); }
  // A bridge of the peripheral that reported `state`.
  void bridgeReported(const lumaro::Uuid& peripheral, BluetoothBridgeState state) {
    model().connectBluetoothIdentifier(peripheral, false);
    model().bluetoothBridgeDidChangeState(*model().bluetoothBridge(peripheral), std::move(state));
  }

  kestrune::test::BridgeAppModelTestbed testbed;
  kestrune::test::BluetoothRemotesTestbed bluetooth{testbed};
  lumaro::ScopedLogCapture log;
};

TEST_F(BridgeAppModelRemotePresentationTest, WithoutAnyRemoteItSearchesAndLogsEachCardOnce) {
  model().refreshBluetoothPresentation();
  EXPECT_FALSE(published().isConnected.get());
  EXPECT_TRUE(published().connectedRemoteProfileIDs->empty());
  EXPECT_EQ(published().connectionStatus.get(), presentedKey("connection.status.searching"));
  EXPECT_EQ(log.lines(),
            (std::vector<std::string>{
                "REMOTE CARD_STATUS operation_id=card_1 phase=observed state=disconnected "
                "scope=local_readiness external_result=unknown",
                "REMOTE CARD_STATUS operation_id=card_2 phase=observed state=disconnected "
                "scope=local_readiness external_result=unknown",
                "REMOTE CARD_STATUS operation_id=card_3 phase=observed state=disconnected "
                "scope=local_readiness external_result=unknown"}));

  log.clear();
  model().refreshBluetoothPresentation();
  EXPECT_TRUE(log.lines().empty()) << "only changes after the first pass";

  // A card whose status changes, and changes back, is logged each time with the next number.
  model().showScreenshotCardStatuses({{kSecondXiaomi, RemoteDeviceCardStatus::connecting}}, {});
  model().logRemoteCardStatusChanges();
  model().showScreenshotCardStatuses({}, {});
  model().logRemoteCardStatusChanges();
  EXPECT_EQ(log.lines(),
            (std::vector<std::string>{
                "REMOTE CARD_STATUS operation_id=card_4 phase=observed state=connecting "
                "scope=local_readiness external_result=unknown",
                "REMOTE CARD_STATUS operation_id=card_5 phase=observed state=disconnected "
                "scope=local_readiness external_result=unknown"}));
}

TEST_F(BridgeAppModelRemotePresentationTest, TheStatusLineFollowsTheSelectedRemote) {
  bridgeReported(kFirstPeripheral, BluetoothBridgeState::Ready{"MI RC"});
  bridgeReported(kSecondPeripheral, BluetoothBridgeState::Reconnecting{});

  struct Case {
    std::optional<lumaro::Uuid> selected;
    const char* status;
  };
  const Case cases[] = {
      // The Chromecast remote is offline: searching, though a Xiaomi remote is ready.
      {kChromecast, "connection.status.searching"},
      // The selected remote's own bridge decides, though another is ready.
      {kSecondXiaomi, "connection.status.reconnecting"},
      {kFirstXiaomi, "connection.status.connected_to_device"},
      // Nothing selected: the ready bridge's message.
      {std::nullopt, "connection.status.connected_to_device"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.status);
    testbed.settings().profiles().selectedRemoteProfileID = c.selected;
    model().refreshBluetoothPresentation();
    EXPECT_EQ(published().connectionStatus.get(), presentedKey(c.status));
    EXPECT_TRUE(published().isConnected.get());
    EXPECT_EQ(published().connectedRemoteProfileIDs.get(), std::set<lumaro::Uuid>{kFirstXiaomi});
  }

  // The connected Chromecast remote joins the set and names itself.
  bluetooth.port().chromecastProfileIDs.insert(kChromecast);
  testbed.settings().profiles().selectedRemoteProfileID = kChromecast;
  model().refreshBluetoothPresentation();
  EXPECT_EQ(published().connectionStatus.get(),
            presentedKey("connection.status.chromecast_connected"));
  EXPECT_EQ(published().connectedRemoteProfileIDs.get(),
            (std::set<lumaro::Uuid>{kFirstXiaomi, kChromecast}));
}

TEST_F(BridgeAppModelRemotePresentationTest, TheSearchingTextNamesTheSelectedModel) {
  const LocalizationStore& texts = testbed.application().localization();
  testbed.settings().profiles().selectedRemoteProfileID = kChromecast;
  model().refreshBluetoothPresentation();
  const std::string name = texts.text("remote.device.model.chromecast_voice_remote");
  EXPECT_EQ(model().connectionStatusText(texts),
            texts.formatted("connection.status.searching_for_device", {name}));

  testbed.settings().profiles().remoteDeviceProfiles = std::vector<RemoteDeviceProfile>{
      kestrune::test::remoteProfile(kFirstXiaomi, XiaomiRemoteModel::unknown, kFirstPeripheral)};
  testbed.settings().profiles().selectedRemoteProfileID = kFirstXiaomi;
  model().refreshBluetoothPresentation();
  EXPECT_EQ(model().connectionStatusText(texts), texts.text("connection.status.searching"));
}

}  // namespace
}  // namespace kestrune
