// The button road's gesture-timing learning over a fake of its port: which edges a run claims, a
// whole run from single click to long press with a bounce discarded on the way (the four kinds of
// line), the time an edge without one of its own is given, and cancellation.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "Foundation/Log.h"
#include "Kestrune/model/button_road/ButtonRoad.h"
#include "Kestrune/model/state/BridgeAppModelPublished.h"
#include "Kestrune/remote_profiles/RemoteButtonGestureLearner.h"
#include "Kestrune/settings/ProfileBindingStore.h"
#include "tests/support/model/BridgeAppModelTestbed.h"
#include "tests/support/model/ButtonRoadTestbed.h"

namespace kestrune {
namespace {

using lumaro::Uuid;

const Uuid kLearnedRemote = *Uuid::parse("1EA40000-0000-4000-8000-000000000001");
const Uuid kUnlearnedRemote = *Uuid::parse("1EA40000-0000-4000-8000-000000000002");

class ButtonRoadGestureLearningTest : public ::testing::Test {
 protected:
  ButtonRoadGestureLearningTest() {
    testbed.settings().profiles().remoteDeviceProfiles = std::vector<RemoteDeviceProfile>{
        kestrune::test::remoteProfile(kLearnedRemote, XiaomiRemoteModel::rc003),
        kestrune::test::remoteProfile(kUnlearnedRemote, XiaomiRemoteModel::rc001),
    };
    testbed.settings().profiles().selectRemoteProfile(kLearnedRemote);
    buttons.make();
    // As the Bluetooth remotes publish it.
    buttons.published().connectedRemoteProfileIDs = std::set<Uuid>{kLearnedRemote};
  }

  ButtonRoad& model() { return buttons.road(); }
  std::string operation() { return *model().buttonGestureLearningOperationID(); }
  bool edge(RemoteButtonPhase phase, std::optional<std::int64_t> at,
            std::optional<Uuid> profile = kLearnedRemote) {
    return model().handleButtonGestureLearning(phase, RemoteButton::ok, profile, at);
  }
  void click(std::int64_t pressAt, std::int64_t releaseAt) {
    ASSERT_TRUE(edge(RemoteButtonPhase::press, pressAt));
    ASSERT_TRUE(edge(RemoteButtonPhase::release, releaseAt));
  }
  const RemoteButtonGestureLearningStatus& status() {
    return buttons.published().buttonGestureLearningStatus.get();
  }
  std::vector<std::string> learningLines() {
    return log.linesStartingWith("BUTTON GESTURE LEARNING operation_id=" + operation() + " phase=");
  }

  kestrune::test::BridgeAppModelTestbed testbed;
  kestrune::test::ButtonRoadTestbed buttons{testbed};
  lumaro::ScopedLogCapture log;
};

TEST_F(ButtonRoadGestureLearningTest, AWholeRunIsMeasuredLoggedAndThenClaimsNoMore) {
  ASSERT_TRUE(model().startButtonGestureLearning());
  const std::string prefix = "BUTTON GESTURE LEARNING operation_id=" + operation() + " phase=";
  log.clear();

  click(1000, 1080);
  click(2000, 2050);
  click(2060, 2070);  // a bounce under 20 ms after the first release
  click(2200, 2250);
  click(3000, 3600);

  const auto& result = buttons.published().buttonGestureLearningResult.get();
  ASSERT_TRUE(result.has_value());
  EXPECT_EQ(result->singleClickMilliseconds, 80);
  EXPECT_EQ(result->doubleClickMilliseconds, 150);
  EXPECT_EQ(result->longPressMilliseconds, 600);
  const std::vector<std::string> expected{
      prefix + "measured result=accepted step=singleClick next=doubleClick",
      prefix + "measured result=discarded reason=implausible_gesture_interval double=1 long=0",
      prefix + "measured result=accepted step=doubleClick next=longPress",
      prefix + "measured result=accepted step=longPress next=complete",
      prefix + "completed result=measured single_ms=80 double_ms=150 long_ms=600 adjusted=" +
          (result->adjustedToAllowedRange ? "true" : "false"),
  };
  EXPECT_EQ(learningLines(), expected);

  // A finished run keeps its result, claims nothing and cannot be cancelled.
  EXPECT_FALSE(model().claimsButtonGestureLearning(kLearnedRemote));
  EXPECT_FALSE(edge(RemoteButtonPhase::press, 4000));
  model().cancelButtonGestureLearning("settings_closed");
  EXPECT_EQ(status().step, RemoteButtonGestureLearningStep::complete);
  EXPECT_TRUE(buttons.published().buttonGestureLearningResult->has_value());
  EXPECT_TRUE(log.linesStartingWith("BUTTON GESTURE LEARNING operation_id=" + operation() +
                                    " phase=cancelled")
                  .empty());
}

TEST_F(ButtonRoadGestureLearningTest, OnlyTheLearnedRemotesEdgesAreClaimed) {
  ASSERT_TRUE(model().startButtonGestureLearning());
  EXPECT_TRUE(model().claimsButtonGestureLearning(kLearnedRemote));
  EXPECT_FALSE(model().claimsButtonGestureLearning(kUnlearnedRemote));
  EXPECT_FALSE(model().claimsButtonGestureLearning(std::nullopt));
  EXPECT_FALSE(edge(RemoteButtonPhase::press, 10, kUnlearnedRemote));
  EXPECT_EQ(status().button, std::nullopt);
}

TEST_F(ButtonRoadGestureLearningTest, AnEdgeWithoutATimeIsStampedWithTheUptime) {
  ASSERT_TRUE(model().startButtonGestureLearning());
  ASSERT_TRUE(edge(RemoteButtonPhase::press, std::nullopt));
  testbed.mainQueue().advance(std::chrono::milliseconds(120));
  ASSERT_TRUE(edge(RemoteButtonPhase::release, std::nullopt));
  EXPECT_EQ(status().singleClickMilliseconds, 120);
}

TEST_F(ButtonRoadGestureLearningTest, CancellingEndsTheRunOnce) {
  ASSERT_TRUE(model().startButtonGestureLearning());
  const std::string operationID = operation();
  click(1000, 1080);

  model().cancelButtonGestureLearning("left_mapping_page");
  model().cancelButtonGestureLearning("left_mapping_page");

  EXPECT_EQ(log.linesStartingWith("BUTTON GESTURE LEARNING operation_id=" + operationID +
                                  " phase=cancelled"),
            std::vector<std::string>{"BUTTON GESTURE LEARNING operation_id=" + operationID +
                                     " phase=cancelled result=cancelled reason=left_mapping_page"});
  EXPECT_EQ(status().step, RemoteButtonGestureLearningStep::idle);
  EXPECT_EQ(model().buttonGestureLearningProfileID(), std::nullopt);
  EXPECT_EQ(model().buttonGestureLearningOperationID(), std::nullopt);
  EXPECT_FALSE(edge(RemoteButtonPhase::press, 2000));
}

}  // namespace
}  // namespace kestrune
