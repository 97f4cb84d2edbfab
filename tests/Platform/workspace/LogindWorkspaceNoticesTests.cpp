#include "Platform/workspace/linux/LogindWorkspaceNotices.h"

#include <gtest/gtest.h>

#include <chrono>
#include <vector>

#include "Foundation/dispatch/VirtualMainQueue.h"
#include "Platform/dbus/linux/BusEventLoop.h"
#include "Platform/workspace/WorkspaceNotificationCenter.h"
#include "tests/support/LogindMock.h"
#include "tests/support/PulseAudioTestServer.h"
#include "tests/support/TemporaryFolder.h"

namespace lumaro::platform {
namespace {

using Notices = std::vector<WorkspaceNotification>;

// The notices the center delivers on a virtual main queue, in order.
class LogindWorkspaceNoticesTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(logind_.available()) << logind_.skipReason();
    for (const auto notification :
         {WorkspaceNotification::screensDidSleep, WorkspaceNotification::screensDidWake,
          WorkspaceNotification::willSleep, WorkspaceNotification::didWake,
          WorkspaceNotification::sessionDidResignActive,
          WorkspaceNotification::sessionDidBecomeActive}) {
      observers_.push_back(center_.addObserver(
          notification, queue_, [this, notification] { seen_.push_back(notification); }));
    }
  }

  // Runs the queue until `count` notices arrived, for at most five seconds.
  Notices noticesOnceThereAre(std::size_t count) {
    test::PulseAudioTestServer::eventually(
        [&] {
          queue_.runDue();
          return seen_.size() >= count;
        },
        std::chrono::seconds(5));
    return seen_;
  }

  test::LogindMock logind_;
  BusEventLoop systemBus_;
  VirtualMainQueue queue_;
  WorkspaceNotificationCenter center_;
  std::vector<Subscription> observers_;
  Notices seen_;
};

TEST_F(LogindWorkspaceNoticesTest, sleepAndSessionActivityBecomeTheWorkspacesNotices) {
  auto notices = LogindWorkspaceNotices::start(center_, systemBus_, {logind_.address(), "c1"});
  ASSERT_TRUE(notices.has_value()) << notices.error().text;
  EXPECT_TRUE((*notices)->followsSession());
  ASSERT_TRUE(logind_.prepareForSleep(true));
  ASSERT_TRUE(logind_.prepareForSleep(false));
  ASSERT_TRUE(logind_.setSessionActive(false));
  // A value the session already has is no change.
  ASSERT_TRUE(logind_.setSessionActive(false));
  ASSERT_TRUE(logind_.setSessionActive(true));
  ASSERT_TRUE(logind_.prepareForSleep(true));
  EXPECT_EQ(
      noticesOnceThereAre(5),
      (Notices{WorkspaceNotification::willSleep, WorkspaceNotification::didWake,
               WorkspaceNotification::sessionDidResignActive,
               WorkspaceNotification::sessionDidBecomeActive, WorkspaceNotification::willSleep}));
}

TEST_F(LogindWorkspaceNoticesTest, nothingIsPostedOnceItEnds) {
  auto notices = LogindWorkspaceNotices::start(center_, systemBus_, {logind_.address(), "c1"});
  ASSERT_TRUE(notices.has_value());
  notices->reset();
  ASSERT_TRUE(logind_.prepareForSleep(true));
  ASSERT_TRUE(logind_.setSessionActive(false));
  queue_.runDue();
  EXPECT_TRUE(seen_.empty());
}

// Connections share the bus thread: one that ends leaves the other following.
TEST_F(LogindWorkspaceNoticesTest, oneEndingLeavesAnotherOnTheBusThreadFollowing) {
  auto first = LogindWorkspaceNotices::start(center_, systemBus_, {logind_.address(), "c1"});
  auto second = LogindWorkspaceNotices::start(center_, systemBus_, {logind_.address(), "c1"});
  ASSERT_TRUE(first.has_value() && second.has_value());
  first->reset();
  ASSERT_TRUE(logind_.prepareForSleep(true));
  ASSERT_TRUE(logind_.setSessionActive(false));
  EXPECT_EQ(noticesOnceThereAre(2), (Notices{WorkspaceNotification::willSleep,
                                             WorkspaceNotification::sessionDidResignActive}));
}

TEST(LogindWorkspaceNoticesStartTest, aBusThatIsNotThereIsAnError) {
  test::TemporaryFolder folder;
  WorkspaceNotificationCenter center;
  BusEventLoop systemBus;
  const auto notices = LogindWorkspaceNotices::start(
      center, systemBus, {"unix:path=" + (folder.path() / "no-bus").string(), "auto"});
  ASSERT_FALSE(notices.has_value());
  EXPECT_EQ(notices.error().domain, kPosixErrorDomain);
}

}  // namespace
}  // namespace lumaro::platform
