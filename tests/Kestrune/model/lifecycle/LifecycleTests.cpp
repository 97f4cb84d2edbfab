// The lifecycle alone over a fake of its port: a start that runs once, the desktop changes it
// follows while started, and the stop whose second group runs only while started.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Foundation/Log.h"
#include "Kestrune/model/lifecycle/Lifecycle.h"
#include "Platform/workspace/Workspace.h"
#include "tests/support/model/BridgeAppModelTestbed.h"
#include "tests/support/model/RecordingLifecyclePort.h"

namespace kestrune {
namespace {

using Lines = std::vector<std::string>;
using lumaro::platform::WorkspaceNotification;

class LifecycleTest : public ::testing::Test {
 protected:
  void post(WorkspaceNotification notification) {
    bed.workspace().notificationCenter().post(notification);
    bed.mainQueue().runDue();
  }

  test::BridgeAppModelTestbed bed;
  test::RecordingLifecyclePort port;
  BridgeAppModelDependencies dependencies = bed.dependencies();
  Lifecycle lifecycle{Lifecycle::Services{.mainQueue = bed.mainQueue(),
                                          .workspace = dependencies.platform.workspace,
                                          .bundle = dependencies.bundle},
                      port};
  lumaro::ScopedLogCapture log;
};

TEST_F(LifecycleTest, AStopBeforeTheStartRunsOnlyTheStepsOfEveryStop) {
  lifecycle.stop();
  lifecycle.stop();
  EXPECT_EQ(port.calls, (Lines{"stopHelpers", "stopHelpers"}));
  EXPECT_TRUE(log.linesStartingWith("APP STOP").empty());
}

TEST_F(LifecycleTest, TheStartRunsOnceAndItsObserversEndWithTheStop) {
  lifecycle.startIfNeeded();
  lifecycle.startIfNeeded();
  EXPECT_TRUE(lifecycle.started());
  EXPECT_EQ(port.calls, Lines{"startRoads"});
  EXPECT_EQ(log.linesStartingWith("APP START").size(), 1U);

  post(WorkspaceNotification::didActivateApplication);
  EXPECT_EQ(port.calls.back(), "endButtonInteractions environment_changed");

  port.calls.clear();
  post(WorkspaceNotification::willTerminate);
  EXPECT_FALSE(lifecycle.started());
  EXPECT_EQ(port.calls, (Lines{"stopHelpers", "stopRoads"}));
  EXPECT_EQ(log.linesStartingWith("APP STOP"), Lines{"APP STOP"});

  // Stopped, the desktop changes reach nothing and a second stop runs only the first group.
  port.calls.clear();
  post(WorkspaceNotification::willSleep);
  post(WorkspaceNotification::willTerminate);
  lifecycle.stop();
  EXPECT_EQ(port.calls, Lines{"stopHelpers"});
}

}  // namespace
}  // namespace kestrune
