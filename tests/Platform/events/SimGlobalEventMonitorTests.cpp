#include "Platform/events/sim/SimGlobalEventMonitor.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "Foundation/dispatch/VirtualMainQueue.h"

namespace lumaro::platform {
namespace {

class SimGlobalEventMonitorTest : public ::testing::Test {
 protected:
  std::optional<EventMonitorToken> install(std::vector<std::uint64_t>& into) {
    return events.addModifierFlagsMonitor([&into](std::uint64_t flags) { into.push_back(flags); });
  }

  VirtualMainQueue queue;
  SimGlobalEventMonitor events{queue};
};

TEST_F(SimGlobalEventMonitorTest, DeliversFlagChangesToEveryMonitorOnALaterTurn) {
  std::vector<std::uint64_t> first;
  std::vector<std::uint64_t> second;
  const auto firstToken = install(first);
  const auto secondToken = install(second);
  ASSERT_TRUE(firstToken && secondToken);
  EXPECT_NE(*firstToken, *secondToken);

  events.changeModifierFlags(0x800000);
  EXPECT_TRUE(first.empty());
  queue.runDue();
  EXPECT_EQ(first, std::vector<std::uint64_t>{0x800000});
  EXPECT_EQ(second, std::vector<std::uint64_t>{0x800000});

  events.changeModifierFlags(0x820000);
  events.removeMonitor(*firstToken);
  queue.runDue();
  EXPECT_EQ(first, std::vector<std::uint64_t>{0x800000});
  EXPECT_EQ(second, (std::vector<std::uint64_t>{0x800000, 0x820000}));
  EXPECT_EQ(events.installedMonitorCount(), 1u);
}

TEST_F(SimGlobalEventMonitorTest, RefusesInstallationWhileTold) {
  std::vector<std::uint64_t> flags;
  events.refuseInstallation(true);
  EXPECT_FALSE(install(flags));
  events.changeModifierFlags(0x800000);
  queue.runDue();
  EXPECT_TRUE(flags.empty());
  events.refuseInstallation(false);
  EXPECT_TRUE(install(flags));
  EXPECT_EQ(events.installedMonitorCount(), 1u);
}

TEST_F(SimGlobalEventMonitorTest, AHandlerMayRemoveItsOwnMonitor) {
  std::optional<EventMonitorToken> token;
  int calls = 0;
  token = events.addModifierFlagsMonitor([&](std::uint64_t) {
    ++calls;
    events.removeMonitor(*token);
  });
  events.changeModifierFlags(0x800000);
  events.changeModifierFlags(0);
  queue.runDue();
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(events.installedMonitorCount(), 0u);
}

TEST_F(SimGlobalEventMonitorTest, ClicksReachMouseDownMonitorsOnlyUntilRemoved) {
  int clicks = 0;
  std::vector<std::uint64_t> flags;
  install(flags);
  const auto token = events.addMouseDownMonitor([&] { ++clicks; });
  ASSERT_TRUE(token);
  for (auto button : {MouseButtonKind::left, MouseButtonKind::right, MouseButtonKind::other}) {
    events.clickMouse(button);
  }
  EXPECT_EQ(clicks, 0);
  queue.runDue();
  EXPECT_EQ(clicks, 3);
  EXPECT_TRUE(flags.empty());

  events.clickMouse();
  events.removeMonitor(*token);
  queue.runDue();
  EXPECT_EQ(clicks, 3);
  EXPECT_EQ(events.installedMonitorCount(), 1u);
  events.refuseInstallation(true);
  EXPECT_FALSE(events.addMouseDownMonitor([] {}));
}

TEST_F(SimGlobalEventMonitorTest, LeftButtonMonitorsHearOnlyTheLeftButton) {
  int clicks = 0;
  const auto token = events.addLeftMouseDownMonitor([&] { ++clicks; });
  ASSERT_TRUE(token);
  events.clickMouse(MouseButtonKind::right);
  events.clickMouse(MouseButtonKind::other);
  queue.runDue();
  EXPECT_EQ(clicks, 0);
  events.clickMouse(MouseButtonKind::left);
  queue.runDue();
  EXPECT_EQ(clicks, 1);

  events.clickMouse(MouseButtonKind::left);
  events.removeMonitor(*token);
  queue.runDue();
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(events.installedMonitorCount(), 0u);
  events.refuseInstallation(true);
  EXPECT_FALSE(events.addLeftMouseDownMonitor([] {}));
}

}  // namespace
}  // namespace lumaro::platform
