// The coordinator dropping button interactions whose meaning changed: the configured sources by
// source and all at once, every interaction of one profile (or of none) across the configured
// sources and the HID monitors; and the start and restore of the gesture-timing learning.

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "Foundation/Log.h"
#include "Kestrune/hid_monitor/HIDRemoteMonitor.h"
#include "Kestrune/model/BridgeAppModel.h"
#include "Kestrune/model/bluetooth_remotes/BluetoothRemotes.h"
#include "Kestrune/model/button_road/ButtonRoad.h"
#include "Kestrune/model/state/BridgeAppModelPublished.h"
#include "Kestrune/model/voice_road/ChromecastVoiceState.h"
#include "Kestrune/remote_buttons/RemoteButtonInteractionController.h"
#include "Kestrune/remote_profiles/RemoteButtonGestureLearner.h"
#include "Kestrune/remote_profiles/XiaomiRemoteModel.h"
#include "tests/support/model/BridgeAppModelTestbed.h"

namespace kestrune {
namespace {

using Lines = std::vector<std::string>;

// Presses a button whose binding also has a double click, so that its interaction waits for a
// second click until it is cancelled.
void pressAndWait(RemoteButtonInteractionController& controller) {
  RemoteButtonInteractionSnapshot snapshot;
  snapshot.single.action = ButtonAction::arrowRight;
  snapshot.doubleClick.action = ButtonAction::escape;
  controller.handle(
      RemoteButtonPhase::press, RemoteButton::right, [snapshot] { return snapshot; },
      [] { return true; }, [](ButtonTrigger, const ConfiguredButtonAction&) { return true; },
      nullptr, nullptr);
}

class BridgeAppModelButtonInteractionTest : public ::testing::Test {
 protected:
  BridgeAppModelButtonInteractionTest() { testbed.makeModel(); }

  BridgeAppModelTestPeer peer() { return testbed.peer(); }
  ButtonRoad& buttons() { return testbed.roles().buttonRoad; }

  // A configured source whose right button waits for a second click, owned by `owner` when
  // given: a press of a button bound to a click and a double click.
  void configuredSource(const std::string& source, std::optional<lumaro::Uuid> owner) {
    ConfiguredButtonAction single;
    single.action = ButtonAction::arrowRight;
    ConfiguredButtonAction twice;
    twice.action = ButtonAction::escape;
    testbed.settings().profiles().setBaseBinding(single, RemoteButton::right,
                                                 ButtonTrigger::singleClick, owner);
    testbed.settings().profiles().setBaseBinding(twice, RemoteButton::right,
                                                 ButtonTrigger::doubleClick, owner);
    buttons().handleConfiguredButtonInteraction(
        RemoteButtonPhase::press, RemoteButton::right, owner, source,
        [](ButtonTrigger, const ConfiguredButtonAction&) { return true; });
  }

  lumaro::Uuid profile(XiaomiRemoteModel model) {
    const lumaro::Uuid id = testbed.settings().profiles().registerBluetoothRemote(
        lumaro::Uuid::parse("8F0C1E2A-0000-4000-8000-00000000000" + std::to_string(++profiles))
            .value());
    testbed.settings().profiles().updateRemoteProfileModel(id, model);
    return id;
  }

  kestrune::test::BridgeAppModelTestbed testbed;
  lumaro::ScopedLogCapture log;
  int profiles = 0;
};

TEST_F(BridgeAppModelButtonInteractionTest, AMappingChangeOfNoProfileCancelsWhatHasNoProfile) {
  const lumaro::Uuid owner = testbed.settings().profiles().registerHIDRemote("owned");
  testbed.settings().profiles().updateRemoteProfileModel(owner, XiaomiRemoteModel::rc001);
  testbed.settings().preferences().customMappingEnabled = true;
  configuredSource("nearby_phone", std::nullopt);
  configuredSource("chromecast:owned", owner);
  // The remote's own monitor and the discovery monitor, each with a waiting interaction.
  buttons().startHIDMonitors(false);
  ASSERT_NE(buttons().hidMonitor("owned"), nullptr);
  ASSERT_NE(buttons().discoveryHIDMonitor(), nullptr);
  pressAndWait(buttons().hidMonitor("owned")->buttonInteractions());
  pressAndWait(buttons().discoveryHIDMonitor()->buttonInteractions());
  log.clear();

  // As the settings store reports an edited mapping of no profile.
  testbed.settings().interaction().interactionModeChanged().emit(std::nullopt);

  EXPECT_EQ(buttons().configuredButtonInteractionCount(), 1U);
  EXPECT_TRUE(buttons().hasConfiguredButtonInteraction("chromecast:owned"));
  EXPECT_EQ(buttons().configuredButtonInteractionOwner("chromecast:owned"), owner);
  EXPECT_TRUE(
      buttons().hidMonitor("owned")->buttonInteractions().hasInteraction(RemoteButton::right));
  EXPECT_FALSE(
      buttons().discoveryHIDMonitor()->buttonInteractions().hasInteraction(RemoteButton::right));
  const Lines cancelled = log.linesStartingWith("BUTTON ");
  const auto count = [&](const std::string& reason) {
    return std::count_if(cancelled.begin(), cancelled.end(), [&](const std::string& line) {
      return line.find("phase=completed reason=" + reason + " ") != std::string::npos;
    });
  };
  EXPECT_EQ(count("mapping_changed"), 1);
  EXPECT_EQ(count("mapping_cancelled"), 1);
  EXPECT_EQ(log.lines().back(),
            "BUTTON CONFIGURATION phase=completed result=interactions_cancelled "
            "reason=mapping_changed companion_sources=true");
}

TEST_F(BridgeAppModelButtonInteractionTest, CancellingEverySourceEmptiesBothTables) {
  configuredSource("nearby_phone", std::nullopt);
  configuredSource("web_remote", lumaro::Uuid());
  log.clear();

  buttons().cancelConfiguredButtonInteractions(std::nullopt, "environment_changed");

  EXPECT_EQ(buttons().configuredButtonInteractionCount(), 0U);
  EXPECT_EQ(buttons().configuredButtonInteractionOwner("web_remote"), std::nullopt);
  // One line for each source's waiting interaction.
  const Lines lines = log.linesStartingWith("BUTTON ");
  ASSERT_EQ(lines.size(), 2U);
  for (const std::string& line : lines) {
    EXPECT_NE(line.find("phase=completed reason=environment_changed "), std::string::npos);
  }
}

TEST_F(BridgeAppModelButtonInteractionTest, CancellingOneSourceLeavesTheOthers) {
  configuredSource("nearby_phone", std::nullopt);
  configuredSource("web_remote", lumaro::Uuid());
  log.clear();

  buttons().cancelConfiguredButtonInteractions("nearby_phone", "app_stop");
  buttons().cancelConfiguredButtonInteractions("nothing_here", "app_stop");

  EXPECT_FALSE(buttons().hasConfiguredButtonInteraction("nearby_phone"));
  EXPECT_TRUE(buttons().hasConfiguredButtonInteraction("web_remote"));
  EXPECT_EQ(buttons().configuredButtonInteractionOwner("web_remote"), lumaro::Uuid());
  EXPECT_EQ(log.linesStartingWith("BUTTON CONFIGURATION"), Lines{});
}

TEST_F(BridgeAppModelButtonInteractionTest, LearningRefusesAnUnusableRemoteAndChangesNothing) {
  struct Case {
    const char* reason;
    std::optional<XiaomiRemoteModel> selectedModel;
    bool connected;
  };
  const Case cases[] = {
      {"no_selected_remote", std::nullopt, true},
      {"unknown_model", XiaomiRemoteModel::unknown, true},
      {"remote_disconnected", XiaomiRemoteModel::rc003, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reason);
    testbed.makeModel();
    testbed.settings().profiles().selectedRemoteProfileID = std::nullopt;
    if (c.selectedModel) {
      const lumaro::Uuid selected = profile(*c.selectedModel);
      testbed.settings().profiles().selectRemoteProfile(selected);
      if (c.connected) {
        testbed.roles().bluetoothRemotes.showScreenshotConnectedProfiles(
            std::set<lumaro::Uuid>{selected});
      }
    }
    const RemoteButtonGestureLearningStatus before =
        peer().model().published().buttonGestureLearningStatus.get();
    lumaro::ScopedLogCapture capture;

    EXPECT_FALSE(testbed.model().startButtonGestureLearning());

    EXPECT_EQ(peer().model().published().buttonGestureLearningStatus.get(), before);
    EXPECT_EQ(buttons().buttonGestureLearningProfileID(), std::nullopt);
    const Lines lines = capture.lines();
    ASSERT_EQ(lines.size(), 1U);
    EXPECT_TRUE(lines[0].starts_with("BUTTON GESTURE LEARNING operation_id=")) << lines[0];
    EXPECT_TRUE(
        lines[0].ends_with(" phase=rejected result=unavailable reason=" + std::string(c.reason)))
        << lines[0];
  }
}

TEST_F(BridgeAppModelButtonInteractionTest, StartingAgainRestartsWithANewIdentifier) {
  const lumaro::Uuid selected = profile(XiaomiRemoteModel::rc001);
  testbed.settings().profiles().selectRemoteProfile(selected);
  testbed.roles().bluetoothRemotes.showScreenshotConnectedProfiles(
      std::set<lumaro::Uuid>{selected});
  // A run finished before shows its result: a single click, a double click and a long press.
  ASSERT_TRUE(testbed.model().startButtonGestureLearning());
  for (const auto& [pressAt, releaseAt] : {std::pair{1000, 1080}, std::pair{2000, 2050},
                                           std::pair{2200, 2250}, std::pair{3000, 3600}}) {
    ASSERT_TRUE(buttons().handleButtonGestureLearning(RemoteButtonPhase::press, RemoteButton::ok,
                                                      selected, pressAt));
    ASSERT_TRUE(buttons().handleButtonGestureLearning(RemoteButtonPhase::release, RemoteButton::ok,
                                                      selected, releaseAt));
  }
  ASSERT_TRUE(peer().model().published().buttonGestureLearningResult->has_value());

  std::vector<std::string> identifiers;
  for (int run = 0; run < 2; ++run) {
    configuredSource("nearby_phone", selected);
    lumaro::ScopedLogCapture capture;

    ASSERT_TRUE(testbed.model().startButtonGestureLearning());

    EXPECT_EQ(buttons().configuredButtonInteractionCount(), 0U);
    EXPECT_EQ(buttons().buttonGestureLearningProfileID(), selected);
    EXPECT_EQ(peer().model().published().buttonGestureLearningResult.get(), std::nullopt);
    EXPECT_EQ(peer().model().published().buttonGestureLearningStatus.get(),
              RemoteButtonGestureLearner::startingRun(XiaomiRemoteModel::rc001).status);
    const std::string id = buttons().buttonGestureLearningOperationID().value();
    identifiers.push_back(id);
    EXPECT_EQ(capture.linesStartingWith("BUTTON CONFIGURATION"),
              Lines{"BUTTON CONFIGURATION phase=completed result=interactions_cancelled "
                    "reason=learning_started companion_sources=false"});
    EXPECT_EQ(capture.linesStartingWith("BUTTON GESTURE LEARNING"),
              Lines{"BUTTON GESTURE LEARNING operation_id=" + id +
                    " phase=started result=waiting model=rc001"});
  }
  EXPECT_NE(identifiers[0], identifiers[1]);
  EXPECT_TRUE(lumaro::Uuid::parse(identifiers[1]).has_value());
}

TEST_F(BridgeAppModelButtonInteractionTest, RestoringReplacesOnlyAnotherModelsResult) {
  StoredButtonGestureLearning stored;
  stored.singleClickMilliseconds = 90;
  stored.doubleClickMilliseconds = 240;
  stored.longPressMilliseconds = 520;
  const auto shown = RemoteButtonGestureLearningStatus::restored(stored, XiaomiRemoteModel::rc001);
  testbed.model().restoreButtonGestureLearning(stored, XiaomiRemoteModel::rc001);
  ASSERT_EQ(peer().model().published().buttonGestureLearningStatus.get(), shown);

  StoredButtonGestureLearning other = stored;
  other.singleClickMilliseconds = 120;
  testbed.model().restoreButtonGestureLearning(other, XiaomiRemoteModel::rc001);
  EXPECT_EQ(peer().model().published().buttonGestureLearningStatus.get(), shown);

  testbed.model().restoreButtonGestureLearning(other, XiaomiRemoteModel::rc003);
  EXPECT_EQ(peer().model().published().buttonGestureLearningStatus.get(),
            RemoteButtonGestureLearningStatus::restored(other, XiaomiRemoteModel::rc003));
}

// The Bluetooth remotes' selection reaches the learning run through the coordinator.
TEST_F(BridgeAppModelButtonInteractionTest, SelectingAnotherRemoteCancelsTheLearningRun) {
  const lumaro::Uuid learned = profile(XiaomiRemoteModel::rc003);
  const lumaro::Uuid unlearned = profile(XiaomiRemoteModel::rc001);
  testbed.settings().profiles().selectRemoteProfile(learned);
  testbed.roles().bluetoothRemotes.showScreenshotConnectedProfiles(std::set<lumaro::Uuid>{learned});
  BridgeAppModel& model = testbed.model();
  ASSERT_TRUE(model.startButtonGestureLearning());
  model.selectRemoteProfile(learned);
  EXPECT_TRUE(model.published().buttonGestureLearningStatus->isActive())
      << "the learned remote itself";

  const std::string operationID = buttons().buttonGestureLearningOperationID().value();
  model.selectRemoteProfile(unlearned);
  EXPECT_FALSE(model.published().buttonGestureLearningStatus->isActive());
  EXPECT_EQ(log.linesStartingWith("BUTTON GESTURE LEARNING operation_id=" + operationID +
                                  " phase=cancelled"),
            Lines{"BUTTON GESTURE LEARNING operation_id=" + operationID +
                  " phase=cancelled result=cancelled reason=remote_changed"});
  EXPECT_EQ(testbed.settings().profiles().selectedRemoteProfileID.get(), unlearned);
}

}  // namespace
}  // namespace kestrune
