// The coordinator's connection commands on the simulated host: the general reconnect, a card's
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
#include "Kestrune/model/BridgeAppModel.h"
#include "Kestrune/model/state/BluetoothRegistryState.h"
#include "Kestrune/model/state/BridgeAppModelPublished.h"
#include "Kestrune/model/state/LifecycleState.h"
#include "Kestrune/model/state/RemoteTelemetryState.h"
#include "Kestrune/onboarding/OnboardingVocabulary.h"
#include "Kestrune/remote_profiles/RemoteConnectionRecovery.h"
#include "Kestrune/settings/AppSettings.h"
#include "Platform/bundle/ResourceBundle.h"
#include "tests/support/TemporaryFolder.h"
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
    testbed.settings().remoteDeviceProfiles = std::vector<RemoteDeviceProfile>{
        kestrune::test::remoteProfile(kXiaomiProfile, XiaomiRemoteModel::rc001, kCommandRemote),
        kestrune::test::remoteProfile(kSiriProfile, XiaomiRemoteModel::appleSiriRemoteA2540,
                                      std::nullopt)};
    testbed.makeModel();
  }
  ~BridgeAppModelConnectionCommandTest() override { testbed.destroyModel(); }

  BridgeAppModel& model() { return testbed.model(); }
  BridgeAppModelTestPeer peer() { return testbed.peer(); }
  BluetoothRegistryState& registry() { return peer().bluetooth(); }
  void markStarted() { peer().lifecycle().started = true; }
  void placeSiriRemoteReceipt() {
    const auto receipt =
        testbed.systemRoot() / "var/db/receipts/com.pw271x.Kestrune.siri-remote.plist";
    std::filesystem::create_directories(receipt.parent_path());
    std::ofstream(receipt) << "<plist/>";
  }
  Lines cardActions() const { return log.linesStartingWith("REMOTE CARD_ACTION"); }

  kestrune::test::BridgeAppModelTestbed testbed;
  lumaro::ScopedLogCapture log;
};

TEST_F(BridgeAppModelConnectionCommandTest, ReconnectFollowsTheChosenRemote) {
  model().reconnect();
  EXPECT_TRUE(log.lines().empty()) << "nothing while stopped";

  markStarted();
  // With no bridge at all, discovery starts.
  model().reconnect();
  EXPECT_EQ(log.linesStartingWith("BLE RECONNECT"),
            Lines{"BLE RECONNECT starting_missing_bridges"});
  XiaomiBluetoothBridge* discovery = peer().discoveryBridge();
  ASSERT_NE(discovery, nullptr);

  // The Chromecast remote chosen during onboarding is reconnected even with a Xiaomi selected.
  testbed.settings().selectedRemoteProfileID = kXiaomiProfile;
  testbed.settings().onboardingControlSource = OnboardingControlSource::chromecastRemote;
  model().reconnect();
  EXPECT_EQ(testbed.chromecast().calls(), Lines{"reconnect"});
  EXPECT_TRUE(registry().bluetoothBridges.empty());

  // A selected Xiaomi remote that is not connected gets its bridge.
  testbed.settings().onboardingControlSource = OnboardingControlSource::xiaomiRemote;
  model().reconnect();
  ASSERT_TRUE(registry().bluetoothBridges.contains(kCommandRemote));
  EXPECT_EQ(peer().discoveryBridge(), discovery);
}

TEST_F(BridgeAppModelConnectionCommandTest, ASecondConnectReusesTheBridgeAndItsBudget) {
  markStarted();
  model().connectRemoteProfile(kXiaomiProfile);
  ASSERT_TRUE(registry().bluetoothBridges.contains(kCommandRemote));
  XiaomiBluetoothBridge* bridge = registry().bluetoothBridges.at(kCommandRemote).get();
  RemoteConnectionRecovery* budget = registry().remoteRecoveryBudgets.at(kCommandRemote).get();
  EXPECT_EQ(&bridge->recovery(), budget);
  EXPECT_EQ(bridge->targetIdentifier(), kCommandRemote);
  EXPECT_TRUE(bridge->shouldRun());

  model().connectBluetoothIdentifier(kCommandRemote, false);
  model().connectRemoteProfile(kXiaomiProfile);
  EXPECT_EQ(registry().bluetoothBridges.size(), 1u);
  EXPECT_EQ(registry().bluetoothBridges.at(kCommandRemote).get(), bridge);

  // A bridge made again for the remote inherits the budget.
  registry().bluetoothBridges.clear();
  model().connectBluetoothIdentifier(kCommandRemote, false);
  EXPECT_EQ(&registry().bluetoothBridges.at(kCommandRemote)->recovery(), budget);
}

TEST_F(BridgeAppModelConnectionCommandTest, ACardWaitsFiveSecondsAfterAManualRecoveryEnded) {
  markStarted();
  auto& budget = registry().remoteRecoveryBudgets[kCommandRemote];
  budget = std::make_unique<RemoteConnectionRecovery>();
  auto& queue = testbed.mainQueue();
  const lumaro::MonotonicTime ended = queue.clock().uptime();
  ASSERT_TRUE(budget->begin(true, ended));
  budget->finish(ended, true);
  EXPECT_TRUE(model().canConnectRemoteProfile(kXiaomiProfile)) << "no bridge yet";
  model().connectBluetoothIdentifier(kCommandRemote, false);

  queue.advance(std::chrono::milliseconds(4900));
  EXPECT_FALSE(model().canConnectRemoteProfile(kXiaomiProfile));
  EXPECT_TRUE(model().canConnectRemoteProfile(kSiriProfile)) << "its own adapter";
  queue.advance(std::chrono::milliseconds(100));
  EXPECT_TRUE(model().canConnectRemoteProfile(kXiaomiProfile));

  peer().bluetooth().screenshotBluetoothConnectionBlock =
      LocalizedMessage{"bluetooth.status.off", {}};
  EXPECT_FALSE(model().canConnectRemoteProfile(kXiaomiProfile));
  EXPECT_TRUE(model().canConnectRemoteProfile(kSiriProfile));
}

TEST_F(BridgeAppModelConnectionCommandTest, ASiriCardWithoutActivationNeedOpensBluetoothSettings) {
  markStarted();
  testbed.settings().siriRemoteEnabled = true;
  testbed.settings().siriRemoteNeedsUserAction = false;
  ASSERT_FALSE(model().siriRemoteActivationNeeded());
  model().connectRemoteProfile(kSiriProfile);
  EXPECT_EQ(cardActions(),
            Lines{"REMOTE CARD_ACTION phase=requested action=connect result=system_settings"});
  EXPECT_EQ(testbed.workspace().openedURLs(), Lines{kBluetoothPane});
  EXPECT_TRUE(testbed.alerts().shown().empty());

  testbed.settings().siriRemoteNeedsUserAction = true;
  EXPECT_TRUE(model().siriRemoteActivationNeeded()) << "installed but waiting for the user";
}

TEST_F(BridgeAppModelConnectionCommandTest,
       ActivationWithTheReceiptEnablesTheRemoteWithoutAnAlert) {
  markStarted();
  placeSiriRemoteReceipt();
  ASSERT_TRUE(model().siriRemoteActivationNeeded());
  model().connectRemoteProfile(kSiriProfile);
  EXPECT_TRUE(testbed.settings().siriRemoteEnabled.get());
  EXPECT_EQ(log.lines(), (Lines{"REMOTE CARD_ACTION phase=requested action=enable source=user",
                                "SIRI REMOTE ACTIVATION phase=changed enabled=true"}));
  EXPECT_TRUE(testbed.alerts().shown().empty());
}

TEST_F(BridgeAppModelConnectionCommandTest, ActivationWithoutTheReceiptOffersTheDownloadPage) {
  markStarted();
  testbed.alerts().answerNext(1);
  model().activateSiriRemoteFromCard();
  ASSERT_EQ(testbed.alerts().shown().size(), 1u);
  const auto& alert = testbed.alerts().shown()[0];
  // The test host's texts are their keys.
  EXPECT_EQ(alert.messageText, "remote.card.install.title");
  EXPECT_EQ(alert.informativeText, "remote.card.install.detail");
  EXPECT_EQ(alert.buttons, (Lines{"about.hardware.download", "common.action.cancel"}));
  EXPECT_EQ(alert.accessory, std::nullopt);

  testbed.alerts().answerNext(0);
  model().activateSiriRemoteFromCard();
  EXPECT_EQ(
      cardActions(),
      (Lines{"REMOTE CARD_ACTION phase=requested action=enable source=user",
             "REMOTE CARD_ACTION phase=cancelled action=enable result=cancelled",
             "REMOTE CARD_ACTION phase=requested action=enable source=user",
             "REMOTE CARD_ACTION phase=completed action=enable result=installer_page_opened"}));
  ASSERT_EQ(testbed.workspace().openedURLs().size(), 1u);
  EXPECT_TRUE(testbed.workspace().openedURLs()[0].starts_with("https://"));
  EXPECT_FALSE(testbed.settings().siriRemoteEnabled.get()) << "never without its component";

  // Nothing while a voice session streams.
  log.clear();
  peer().published().isStreaming = true;
  model().activateSiriRemoteFromCard();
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
    peer().bluetooth().screenshotBluetoothConnectionBlock =
        c.block ? std::optional(LocalizedMessage{*c.block, {}}) : std::nullopt;
    model().openBluetoothPrivacySettings();
    EXPECT_EQ(testbed.workspace().openedURLs().back(), c.page);
  }
  EXPECT_TRUE(log.lines().empty());

  const std::size_t opened = testbed.workspace().openedURLs().size();
  model().openPrivacyPane("Privacy_Bluetooth&x=1");
  model().openPrivacyPane("Privacy Accessibility");
  EXPECT_EQ(testbed.workspace().openedURLs().size(), opened) << "no address formed";
}

TEST_F(BridgeAppModelConnectionCommandTest, VoiceLinkRecoveryReachesEveryBridgeAndDiscovery) {
  markStarted();
  peer().recoverBluetoothVoiceLink("route_changed");
  EXPECT_EQ(
      log.linesStartingWith("BLE RECOVERY phase=begin"),
      (Lines{"BLE RECOVERY phase=begin trigger=route_changed target_bridges=0 "
             "configured_bridges=0 discovery=false ready_bridges=0",
             "BLE RECOVERY phase=begin trigger=route_changed cause=started_missing_bridges"}));
  ASSERT_NE(peer().discoveryBridge(), nullptr);

  model().connectBluetoothIdentifier(kCommandRemote, false);
  log.clear();
  peer().recoverBluetoothVoiceLink("route_changed");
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
    testbed.model().openDoubaoDriverInstructions(texts);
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
