// The settings screenshot fixtures: nothing without the screenshot folder variable, and the
// canned state of each scenario the renderer asks for.

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "Kestrune/audio/MacMicrophoneFailure.h"
#include "Kestrune/audio/MacMicrophoneSessionState.h"
#include "Kestrune/localization/LocalizedMessage.h"
#include "Kestrune/model/BridgeAppModel.h"
#include "Kestrune/model/state/BridgeAppModelPublished.h"
#include "Kestrune/model/voice_road/BluetoothVoiceState.h"
#include "Kestrune/remote_buttons/RemoteButton.h"
#include "Kestrune/remote_profiles/RemoteConnectionRecovery.h"
#include "Kestrune/remote_profiles/RemoteDeviceCardStatus.h"
#include "Kestrune/remote_profiles/VoiceRemoteCatalog.h"
#include "Kestrune/remote_profiles/XiaomiRemoteModel.h"
#include "tests/support/model/BridgeAppModelTestbed.h"

namespace kestrune {
namespace {

using Environment = lumaro::platform::EnvironmentVariables;

constexpr const char* kFolderVariable = "KESTRUNE_SETTINGS_SCREENSHOT_DIR";

// The profile of the given model that the fixtures registered.
lumaro::Uuid registeredProfile(test::BridgeAppModelTestbed& bed, XiaomiRemoteModel model) {
  for (const auto& profile : bed.settings().profiles().remoteDeviceProfiles.get()) {
    if (profile.model == model) {
      return profile.id;
    }
  }
  ADD_FAILURE() << "no profile of the model";
  return {};
}

void runEveryHook(BridgeAppModel& model) {
  model.configureSettingsScreenshotDefaults();
  model.configureMacMicrophoneForSettingsScreenshot("armed");
  model.configureVoiceOutputForSettingsScreenshot("missing");
  model.configureRemoteRecoveryForSettingsScreenshot("failed");
  model.configureUnifiedRemoteCardsForSettingsScreenshot("apple-voice");
  model.configureAppleRemoteComponentEntryForSettingsScreenshot("installed");
}

TEST(BridgeAppModelScreenshotFixturesTest, withoutTheFolderVariableNothingChanges) {
  test::BridgeAppModelTestbed bed(
      Environment{{"KESTRUNE_SETTINGS_SCREENSHOT_ACTIVE_CONTROL", "power"}});
  BridgeAppModel& model = bed.makeModel();
  int announcements = 0;
  auto counted = model.objectWillChange().connect([&] { ++announcements; });
  const auto profiles = bed.settings().profiles().remoteDeviceProfiles.get();
  runEveryHook(model);
  EXPECT_EQ(announcements, 0);
  EXPECT_EQ(bed.settings().profiles().remoteDeviceProfiles.get(), profiles);
  EXPECT_EQ(bed.settings().voiceAudio().selectedAudioDeviceUID.get(), "");
  EXPECT_FALSE(bed.model().screenshotSiriComponentInstalled());
}

TEST(BridgeAppModelScreenshotFixturesTest, theActiveControlMarksEachSetThatKnowsIt) {
  struct Case {
    std::string value;
    std::set<std::string> controls;
    std::set<RemoteButton> buttons;
  };
  for (const Case& c :
       {Case{"power", {"power"}, {RemoteButton::power}}, Case{"select", {"select"}, {}},
        Case{"ok", {}, {RemoteButton::ok}}, Case{"joystick", {}, {}}}) {
    SCOPED_TRACE(c.value);
    // An empty folder value counts: presence is enough.
    test::BridgeAppModelTestbed bed(Environment{
        {kFolderVariable, ""}, {"KESTRUNE_SETTINGS_SCREENSHOT_ACTIVE_CONTROL", c.value}});
    BridgeAppModel& model = bed.makeModel();
    model.configureSettingsScreenshotDefaults();
    EXPECT_EQ(model.published().activeChromecastControlIDs.get(), c.controls);
    EXPECT_EQ(model.published().activeRemoteButtons.get(), c.buttons);
    EXPECT_EQ(model.screenshotSiriComponentInstalled(), true);
  }
}

TEST(BridgeAppModelScreenshotFixturesTest, unifiedCardScenarios) {
  struct Case {
    std::string scenario;
    bool appleFocus;
    bool connected;
    RemoteDeviceCardStatus status;
    bool verifying;
    RemotePowerState power;
  };
  for (const Case& c : {
           Case{"apple-voice", true, true, RemoteDeviceCardStatus::voiceFailed, false,
                RemotePowerState::onBattery},
           Case{"verifying", false, true, RemoteDeviceCardStatus::confirming, true,
                RemotePowerState::onBattery},
           Case{"charging", false, true, RemoteDeviceCardStatus::connected, false,
                RemotePowerState::charging},
           Case{"offline", false, false, RemoteDeviceCardStatus::disconnected, false,
                RemotePowerState::onBattery},
           Case{"activation", false, false, RemoteDeviceCardStatus::disconnected, false,
                RemotePowerState::onBattery},
       }) {
    SCOPED_TRACE(c.scenario);
    test::BridgeAppModelTestbed bed(Environment{{kFolderVariable, "/tmp/shots"}});
    bed.settings().preferences().siriRemoteEnabled = true;
    BridgeAppModel& model = bed.makeModel();
    model.configureUnifiedRemoteCardsForSettingsScreenshot(c.scenario);
    const lumaro::Uuid xiaomi = registeredProfile(bed, XiaomiRemoteModel::rc003);
    const lumaro::Uuid apple = registeredProfile(bed, XiaomiRemoteModel::appleSiriRemoteA2540);
    const lumaro::Uuid focus = c.appleFocus ? apple : xiaomi;
    EXPECT_EQ(model.published().connectedRemoteProfileIDs.get(),
              c.connected ? std::set<lumaro::Uuid>{focus} : std::set<lumaro::Uuid>{});
    const std::vector<RemoteDeviceProfile> profiles =
        bed.settings().profiles().remoteDeviceProfiles.get();
    const auto focused = std::ranges::find(profiles, focus, &RemoteDeviceProfile::id);
    ASSERT_NE(focused, profiles.end());
    EXPECT_EQ(model.remoteCardStatus(*focused, true), c.status);
    EXPECT_EQ(model.remoteCardStatusDisplayOverride(focus).has_value(), c.verifying);
    EXPECT_EQ(model.published().remotePowerStates->at(xiaomi), c.power);
    EXPECT_EQ(model.published().isConnected.get(), c.connected);
    EXPECT_EQ(model.published().connectionStatus->key,
              c.connected ? "common.status.connected" : "connection.history.empty");
    EXPECT_EQ(model.siriRemoteActivationNeeded(), c.scenario == "activation");
    EXPECT_EQ(bed.settings().preferences().siriRemoteEnabled.get(), c.scenario != "activation");
  }
}

TEST(BridgeAppModelScreenshotFixturesTest, remoteRecoveryScenarios) {
  struct Case {
    std::string state;
    bool firstConnected;
    RemoteConnectionRecoveryStatus second;
    std::optional<std::string> block;
  };
  for (const Case& c :
       {Case{"permission", false, RemoteConnectionRecoveryStatus::waiting,
             "bluetooth.status.permission_denied"},
        Case{"failed", true, RemoteConnectionRecoveryStatus::notFound, std::nullopt}}) {
    SCOPED_TRACE(c.state);
    test::BridgeAppModelTestbed bed(Environment{{kFolderVariable, "/tmp/shots"}});
    BridgeAppModel& model = bed.makeModel();
    model.configureRemoteRecoveryForSettingsScreenshot(c.state);
    const lumaro::Uuid first = registeredProfile(bed, XiaomiRemoteModel::rc003);
    const lumaro::Uuid second = registeredProfile(bed, XiaomiRemoteModel::rc001);
    EXPECT_EQ(model.published().connectedRemoteProfileIDs->contains(first), c.firstConnected);
    EXPECT_EQ(model.published().remoteRecoveryStates->at(second), c.second);
    EXPECT_EQ(model.published().remoteRecoveryStates->contains(first), !c.firstConnected);
    const auto block = model.bluetoothConnectionBlock();
    EXPECT_EQ(block ? std::optional<std::string>(block->key) : std::nullopt, c.block);
  }
}

TEST(BridgeAppModelScreenshotFixturesTest, aMicrophoneWithoutDeviceKeepsTheOwnOutput) {
  test::BridgeAppModelTestbed bed(Environment{{kFolderVariable, "/tmp/shots"}});
  BridgeAppModel& model = bed.makeModel();
  model.configureMacMicrophoneForSettingsScreenshot("no_device");
  EXPECT_TRUE(model.published().macMicrophoneDevices->empty());
  EXPECT_EQ(bed.settings().voiceAudio().macMicrophoneInputUID.get(), "");
  EXPECT_EQ(model.published().macMicrophoneState.get(), MacMicrophoneSessionState::idle());
  ASSERT_EQ(model.published().audioDevices->size(), 1u);
  EXPECT_EQ(model.published().audioDevices->front().uid, "Dunsalo2ch_UID");
  EXPECT_EQ(bed.settings().voiceAudio().selectedAudioDeviceUID.get(), "Dunsalo2ch_UID");

  model.configureMacMicrophoneForSettingsScreenshot("permission");
  EXPECT_EQ(model.published().macMicrophoneState.get(),
            MacMicrophoneSessionState::failed(MacMicrophoneFailure::permission));
  // With the system language the microphone has its Chinese name.
  EXPECT_EQ(model.published().macMicrophoneDevices->front().name, "MacBook Pro 麦克风");
}

}  // namespace
}  // namespace kestrune
