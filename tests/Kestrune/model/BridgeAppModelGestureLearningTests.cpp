// Gesture-timing learning through the coordinator: which edges a run claims, a whole run from
// single click to long press with a bounce discarded on the way (the four kinds of line), the
// time an edge without one of its own is given, and cancellation.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "Foundation/Log.h"
#include "Kestrune/model/BridgeAppModel.h"
#include "Kestrune/model/state/BridgeAppModelPublished.h"
#include "Kestrune/model/state/ButtonRoadState.h"
#include "Kestrune/remote_profiles/RemoteButtonGestureLearner.h"
#include "Kestrune/settings/AppSettings.h"
#include "tests/support/model/BridgeAppModelTestbed.h"

namespace kestrune {
namespace {

using lumaro::Uuid;

const Uuid kLearnedRemote = *Uuid::parse("1EA40000-0000-4000-8000-000000000001");
const Uuid kUnlearnedRemote = *Uuid::parse("1EA40000-0000-4000-8000-000000000002");

class BridgeAppModelGestureLearningTest : public ::testing::Test {
 protected:
  BridgeAppModelGestureLearningTest() {
    testbed.settings().remoteDeviceProfiles = std::vector<RemoteDeviceProfile>{
        kestrune::test::remoteProfile(kLearnedRemote, XiaomiRemoteModel::rc003),
        kestrune::test::remoteProfile(kUnlearnedRemote, XiaomiRemoteModel::rc001),
    };
    testbed.settings().selectRemoteProfile(kLearnedRemote);
    testbed.makeModel();
    peer().published().connectedRemoteProfileIDs = std::set<Uuid>{kLearnedRemote};
  }
  ~BridgeAppModelGestureLearningTest() override { testbed.destroyModel(); }

  BridgeAppModelTestPeer peer() { return testbed.peer(); }
  BridgeAppModel& model() { return testbed.model(); }
  std::string operation() { return *peer().buttons().buttonGestureLearningOperationID; }
  bool edge(RemoteButtonPhase phase, std::optional<std::int64_t> at,
            std::optional<Uuid> profile = kLearnedRemote) {
    return peer().handleButtonGestureLearning(phase, RemoteButton::ok, profile, at);
  }
  void click(std::int64_t pressAt, std::int64_t releaseAt) {
    ASSERT_TRUE(edge(RemoteButtonPhase::press, pressAt));
    ASSERT_TRUE(edge(RemoteButtonPhase::release, releaseAt));
  }
  const RemoteButtonGestureLearningStatus& status() {
    return peer().published().buttonGestureLearningStatus.get();
  }
  std::vector<std::string> learningLines() {
    return log.linesStartingWith("BUTTON GESTURE LEARNING operation_id=" + operation() + " phase=");
  }

  kestrune::test::BridgeAppModelTestbed testbed;
  lumaro::ScopedLogCapture log;
};

TEST_F(BridgeAppModelGestureLearningTest, AWholeRunIsMeasuredLoggedAndThenClaimsNoMore) {
  ASSERT_TRUE(model().startButtonGestureLearning());
  const std::string prefix = "BUTTON GESTURE LEARNING operation_id=" + operation() + " phase=";
  log.clear();

  click(1000, 1080);
  click(2000, 2050);
  click(2060, 2070);  // a bounce under 20 ms after the first release
  click(2200, 2250);
  click(3000, 3600);

  const auto& result = peer().published().buttonGestureLearningResult.get();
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
  EXPECT_TRUE(peer().published().buttonGestureLearningResult->has_value());
  EXPECT_TRUE(log.linesStartingWith("BUTTON GESTURE LEARNING operation_id=" + operation() +
                                    " phase=cancelled")
                  .empty());
}

TEST_F(BridgeAppModelGestureLearningTest, OnlyTheLearnedRemotesEdgesAreClaimed) {
  ASSERT_TRUE(model().startButtonGestureLearning());
  EXPECT_TRUE(model().claimsButtonGestureLearning(kLearnedRemote));
  EXPECT_FALSE(model().claimsButtonGestureLearning(kUnlearnedRemote));
  EXPECT_FALSE(model().claimsButtonGestureLearning(std::nullopt));
  EXPECT_FALSE(edge(RemoteButtonPhase::press, 10, kUnlearnedRemote));
  EXPECT_EQ(status().button, std::nullopt);

  // A run without a profile claims only edges without one.
  peer().buttons().buttonGestureLearningProfileID = std::nullopt;
  EXPECT_TRUE(model().claimsButtonGestureLearning(std::nullopt));
  EXPECT_FALSE(model().claimsButtonGestureLearning(kLearnedRemote));
}

TEST_F(BridgeAppModelGestureLearningTest, AnEdgeWithoutATimeIsStampedWithTheUptime) {
  ASSERT_TRUE(model().startButtonGestureLearning());
  ASSERT_TRUE(edge(RemoteButtonPhase::press, std::nullopt));
  testbed.mainQueue().advance(std::chrono::milliseconds(120));
  ASSERT_TRUE(edge(RemoteButtonPhase::release, std::nullopt));
  EXPECT_EQ(status().singleClickMilliseconds, 120);
}

TEST_F(BridgeAppModelGestureLearningTest, CancellingEndsTheRunOnce) {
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
  EXPECT_EQ(peer().buttons().buttonGestureLearningProfileID, std::nullopt);
  EXPECT_EQ(peer().buttons().buttonGestureLearningOperationID, std::nullopt);
  EXPECT_FALSE(edge(RemoteButtonPhase::press, 2000));
}

TEST_F(BridgeAppModelGestureLearningTest, SelectingAnotherRemoteCancelsTheRun) {
  ASSERT_TRUE(model().startButtonGestureLearning());
  model().selectRemoteProfile(kLearnedRemote);
  EXPECT_TRUE(status().isActive()) << "the learned remote itself";

  const std::string operationID = operation();
  model().selectRemoteProfile(kUnlearnedRemote);
  EXPECT_FALSE(status().isActive());
  EXPECT_EQ(log.linesStartingWith("BUTTON GESTURE LEARNING operation_id=" + operationID +
                                  " phase=cancelled"),
            std::vector<std::string>{"BUTTON GESTURE LEARNING operation_id=" + operationID +
                                     " phase=cancelled result=cancelled reason=remote_changed"});
  EXPECT_EQ(testbed.settings().selectedRemoteProfileID.get(), kUnlearnedRemote);
}

}  // namespace
}  // namespace kestrune
