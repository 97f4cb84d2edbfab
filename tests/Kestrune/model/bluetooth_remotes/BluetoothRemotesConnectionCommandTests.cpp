// The Bluetooth remotes' connection commands, alone on the simulated host over a recording fake
// of their port: the general reconnect, a card's
// connect with its 5 s gate and reused bridge and budget, the Siri Remote card's settings page
// and activation with its alert, the Bluetooth pages that fit each block, and the recovery of
// the voice links.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "Foundation/Log.h"
#include "Kestrune/bluetooth_bridge/XiaomiBluetoothBridge.h"
#include "Kestrune/localization/AppLanguage.h"
#include "Kestrune/localization/LocalizationStore.h"
#include "Kestrune/localization/LocalizedMessage.h"
#include "Kestrune/model/bluetooth_remotes/BluetoothRemotes.h"
#include "Kestrune/model/state/BridgeAppModelPublished.h"
#include "Kestrune/onboarding/OnboardingVocabulary.h"
#include "Kestrune/remote_profiles/RemoteConnectionRecovery.h"
#include "Platform/bundle/ResourceBundle.h"
#include "tests/support/TemporaryFolder.h"
#include "tests/support/model/BluetoothRemotesTestbed.h"
#include "tests/support/model/BridgeAppModelTestbed.h"

namespace kestrune {
namespace {

using Lines = std::vector<std::string>;

const lumaro::Uuid kXiaomiProfile = *lumaro::Uuid::parse("0C000000-0000-4000-8000-0000000000C1");
const lumaro::Uuid kSiriProfile = *lumaro::Uuid::parse("0C000000-0000-4000-8000-0000000000C2");
const lumaro::Uuid kCommandRemote = *lumaro::Uuid::parse("5A1E0000-0000-4000-8000-0000000000C3");
constexpr const char* kBluetoothPane = "x-apple.systempreferences:com.apple.BluetoothSettings";
constexpr const char* kBluetoothPrivacyPane =
    "x-apple.systempreferences:com.apple.preference.security?Privacy_Bluetooth";

class BridgeAppModelConnectionCommandTest : public ::testing::Test {
 protected:
  BridgeAppModelConnectionCommandTest() {
    testbed.settings().profiles().remoteDeviceProfiles = std::vector<RemoteDeviceProfile>{
        kestrune::test::remoteProfile(kXiaomiProfile, XiaomiRemoteModel::rc001, kCommandRemote),
        kestrune::test::remoteProfile(kSiriProfile, XiaomiRemoteModel::appleSiriRemoteA2540,
                                      std::nullopt)};
    bluetooth.make();
  }

  BluetoothRemotes& remotes() { return bluetooth.remotes(); }
  void markStarted() { bluetooth.port().isStarted = true; }
  void placeSiriRemoteReceipt() {
    const auto receipt =
        testbed.systemRoot() / "var/db/receipts/com.pw271x.Kestrune.siri-remote.plist";
    std::filesystem::create_directories(receipt.parent_path());
    std::ofstream(receipt) << "<plist/>";
  }
  Lines cardActions() const { return log.linesStartingWith("REMOTE CARD_ACTION"); }

  kestrune::test::BridgeAppModelTestbed testbed;
  kestrune::test::BluetoothRemotesTestbed bluetooth{testbed};
  lumaro::ScopedLogCapture log;
};

TEST_F(BridgeAppModelConnectionCommandTest, ReconnectFollowsTheChosenRemote) {
  remotes().reconnect();
  EXPECT_TRUE(log.lines().empty()) << "nothing while stopped";

  markStarted();
  // With no bridge at all, discovery starts.
  remotes().reconnect();
  EXPECT_EQ(log.linesStartingWith("BLE RECONNECT"),
            Lines{"BLE RECONNECT starting_missing_bridges"});
  XiaomiBluetoothBridge* discovery = remotes().discoveryBluetoothBridge();
  ASSERT_NE(discovery, nullptr);

  // The Chromecast remote chosen during onboarding is reconnected even with a Xiaomi selected.
  testbed.settings().profiles().selectedRemoteProfileID = kXiaomiProfile;
  testbed.settings().onboarding().onboardingControlSource =
      OnboardingControlSource::chromecastRemote;
  remotes().reconnect();
  EXPECT_EQ(bluetooth.port().calls, Lines{"reconnectChromecastRemote"});
  EXPECT_EQ(remotes().bluetoothBridgeCount(), 0u);

  // A selected Xiaomi remote that is not connected gets its bridge.
  testbed.settings().onboarding().onboardingControlSource = OnboardingControlSource::xiaomiRemote;
  remotes().reconnect();
  ASSERT_NE(remotes().bluetoothBridge(kCommandRemote), nullptr);
  EXPECT_EQ(remotes().discoveryBluetoothBridge(), discovery);
}

TEST_F(BridgeAppModelConnectionCommandTest, ASecondConnectReusesTheBridgeAndItsBudget) {
  markStarted();
  remotes().connectRemoteProfile(kXiaomiProfile);
  XiaomiBluetoothBridge* bridge = remotes().bluetoothBridge(kCommandRemote);
  ASSERT_NE(bridge, nullptr);
  RemoteConnectionRecovery* budget = &bridge->recovery();
  EXPECT_EQ(bridge->targetIdentifier(), kCommandRemote);
  EXPECT_TRUE(bridge->shouldRun());

  remotes().connectBluetoothIdentifier(kCommandRemote, false);
  remotes().connectRemoteProfile(kXiaomiProfile);
  EXPECT_EQ(remotes().bluetoothBridgeCount(), 1u);
  EXPECT_EQ(remotes().bluetoothBridge(kCommandRemote), bridge);

  // A bridge made again for the remote, after a stop let go of the first, inherits the budget.
  remotes().stopBluetoothBridges();
  remotes().dropBluetoothBridges();
  remotes().connectBluetoothIdentifier(kCommandRemote, false);
  EXPECT_EQ(&remotes().bluetoothBridge(kCommandRemote)->recovery(), budget);
}

TEST_F(BridgeAppModelConnectionCommandTest, ACardWaitsFiveSecondsAfterAManualRecoveryEnded) {
  markStarted();
  EXPECT_TRUE(remotes().canConnectRemoteProfile(kXiaomiProfile)) << "no bridge yet";
  remotes().connectBluetoothIdentifier(kCommandRemote, false);
  // A manual recovery of the remote ends now.
  RemoteConnectionRecovery& budget = remotes().bluetoothBridge(kCommandRemote)->recovery();
  auto& queue = testbed.mainQueue();
  const lumaro::MonotonicTime ended = queue.clock().uptime();
  budget.finish(ended, true);
  ASSERT_TRUE(budget.begin(true, ended));
  budget.finish(ended, true);

  queue.advance(std::chrono::milliseconds(4900));
  EXPECT_FALSE(remotes().canConnectRemoteProfile(kXiaomiProfile));
  EXPECT_TRUE(remotes().canConnectRemoteProfile(kSiriProfile)) << "its own adapter";
  queue.advance(std::chrono::milliseconds(100));
  EXPECT_TRUE(remotes().canConnectRemoteProfile(kXiaomiProfile));

  remotes().showScreenshotBluetoothConnectionBlock(LocalizedMessage{"bluetooth.status.off", {}});
  EXPECT_FALSE(remotes().canConnectRemoteProfile(kXiaomiProfile));
  EXPECT_TRUE(remotes().canConnectRemoteProfile(kSiriProfile));
}

TEST_F(BridgeAppModelConnectionCommandTest, ASiriCardWithoutActivationNeedOpensBluetoothSettings) {
  markStarted();
  testbed.settings().preferences().siriRemoteEnabled = true;
  testbed.settings().preferences().siriRemoteNeedsUserAction = false;
  ASSERT_FALSE(remotes().siriRemoteActivationNeeded());
  remotes().connectRemoteProfile(kSiriProfile);
  EXPECT_EQ(cardActions(),
            Lines{"REMOTE CARD_ACTION phase=requested action=connect result=system_settings"});
  EXPECT_EQ(testbed.workspace().openedURLs(), Lines{kBluetoothPane});
  EXPECT_TRUE(testbed.alerts().shown().empty());

  testbed.settings().preferences().siriRemoteNeedsUserAction = true;
  EXPECT_TRUE(remotes().siriRemoteActivationNeeded()) << "installed but waiting for the user";
}

TEST_F(BridgeAppModelConnectionCommandTest,
       ActivationWithTheReceiptEnablesTheRemoteWithoutAnAlert) {
  markStarted();
  placeSiriRemoteReceipt();
  ASSERT_TRUE(remotes().siriRemoteActivationNeeded());
  remotes().connectRemoteProfile(kSiriProfile);
  EXPECT_TRUE(testbed.settings().preferences().siriRemoteEnabled.get());
  EXPECT_EQ(log.lines(), (Lines{"REMOTE CARD_ACTION phase=requested action=enable source=user",
                                "SIRI REMOTE ACTIVATION phase=changed enabled=true"}));
  EXPECT_TRUE(testbed.alerts().shown().empty());
}

TEST_F(BridgeAppModelConnectionCommandTest, ActivationWithoutTheReceiptOffersTheDownloadPage) {
  markStarted();
  testbed.alerts().answerNext(1);
  remotes().activateSiriRemoteFromCard();
  ASSERT_EQ(testbed.alerts().shown().size(), 1u);
  const auto& alert = testbed.alerts().shown()[0];
  // The test host's texts are their keys.
  EXPECT_EQ(alert.messageText, "remote.card.install.title");
  EXPECT_EQ(alert.informativeText, "remote.card.install.detail");
  EXPECT_EQ(alert.buttons, (Lines{"about.hardware.download", "common.action.cancel"}));
  EXPECT_EQ(alert.accessory, std::nullopt);

  testbed.alerts().answerNext(0);
  remotes().activateSiriRemoteFromCard();
  EXPECT_EQ(
      cardActions(),
      (Lines{"REMOTE CARD_ACTION phase=requested action=enable source=user",
             "REMOTE CARD_ACTION phase=cancelled action=enable result=cancelled",
             "REMOTE CARD_ACTION phase=requested action=enable source=user",
             "REMOTE CARD_ACTION phase=completed action=enable result=installer_page_opened"}));
  ASSERT_EQ(testbed.workspace().openedURLs().size(), 1u);
  EXPECT_TRUE(testbed.workspace().openedURLs()[0].starts_with("https://"));
  EXPECT_FALSE(testbed.settings().preferences().siriRemoteEnabled.get())
      << "never without its component";

  // Nothing while a voice session streams.
  log.clear();
  bluetooth.published().isStreaming = true;
  remotes().activateSiriRemoteFromCard();
  EXPECT_TRUE(log.lines().empty());
}

TEST_F(BridgeAppModelConnectionCommandTest, TheBluetoothPageFitsTheBlock) {
  struct Case {
    std::optional<const char*> block;
    const char* page;
  };
  const Case cases[] = {
      {"bluetooth.status.off", kBluetoothPane},
      {"bluetooth.status.unauthorized", kBluetoothPrivacyPane},
      {std::nullopt, kBluetoothPrivacyPane},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.block.value_or("none"));
    remotes().showScreenshotBluetoothConnectionBlock(
        c.block ? std::optional(LocalizedMessage{*c.block, {}}) : std::nullopt);
    remotes().openBluetoothPrivacySettings();
    EXPECT_EQ(testbed.workspace().openedURLs().back(), c.page);
  }
  EXPECT_TRUE(log.lines().empty());

  const std::size_t opened = testbed.workspace().openedURLs().size();
  remotes().openPrivacyPane("Privacy_Bluetooth&x=1");
  remotes().openPrivacyPane("Privacy Accessibility");
  EXPECT_EQ(testbed.workspace().openedURLs().size(), opened) << "no address formed";
}

TEST_F(BridgeAppModelConnectionCommandTest, VoiceLinkRecoveryReachesEveryBridgeAndDiscovery) {
  markStarted();
  remotes().recoverBluetoothVoiceLink("route_changed");
  EXPECT_EQ(
      log.linesStartingWith("BLE RECOVERY phase=begin"),
      (Lines{"BLE RECOVERY phase=begin trigger=route_changed target_bridges=0 "
             "configured_bridges=0 discovery=false ready_bridges=0",
             "BLE RECOVERY phase=begin trigger=route_changed cause=started_missing_bridges"}));
  ASSERT_NE(remotes().discoveryBluetoothBridge(), nullptr);

  remotes().connectBluetoothIdentifier(kCommandRemote, false);
  log.clear();
  remotes().recoverBluetoothVoiceLink("route_changed");
  EXPECT_EQ(log.linesStartingWith("BLE RECOVERY phase=begin"),
            Lines{"BLE RECOVERY phase=begin trigger=route_changed target_bridges=1 "
                  "configured_bridges=1 discovery=true ready_bridges=0"});
}

TEST_F(BridgeAppModelConnectionCommandTest, TheDoubaoHelpOpensInTheChosenLanguage) {
  // The application's own resources.
  LocalizationStore texts(
      testbed.settings(),
      *lumaro::platform::ResourceBundle::open(lumaro::test::sourceRoot() / "Kestrune/resources"),
      [] { return std::vector<std::string>{"en"}; });
  const auto opened = [this, &texts] {
    remotes().openDoubaoDriverInstructions(texts);
    return testbed.workspace().openedURLs().back();
  };
  const std::string english = opened();
  EXPECT_TRUE(english.starts_with("file:///")) << english;
  EXPECT_TRUE(english.ends_with("/en.lproj/DoubaoInputMethodCompatibility.md")) << english;
  texts.select(AppLanguage::simplifiedChinese);
  EXPECT_TRUE(opened().ends_with("/zh-Hans.lproj/DoubaoInputMethodCompatibility.md"));
}

}  // namespace
}  // namespace kestrune
