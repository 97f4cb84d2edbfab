#include "Kestrune/remote_profiles/views/RemoteCardStatusReadoutTimeline.h"

#include <gtest/gtest.h>

#include "Foundation/dispatch/VirtualMainQueue.h"

namespace kestrune {
namespace {

using lumaro::fromMilliseconds;
using Status = RemoteDeviceCardStatus;
using Display = RemoteDeviceCardStatusDisplay;
using Inputs = RemoteCardStatusReadoutTimeline::Inputs;

class RemoteCardStatusReadoutTimelineTests : public ::testing::Test {
 protected:
  std::unique_ptr<RemoteCardStatusReadoutTimeline> start(Inputs inputs) {
    return std::make_unique<RemoteCardStatusReadoutTimeline>(queue_, inputs,
                                                             [this] { ++changes_; });
  }
  static Inputs settling(Status observed) { return {observed, std::nullopt, true}; }

  lumaro::VirtualMainQueue queue_;
  int changes_ = 0;
};

TEST_F(RemoteCardStatusReadoutTimelineTests, FirstCheckShowsMutedConnectedThenChecking) {
  auto timeline = start(settling(Status::disconnected));
  EXPECT_EQ(timeline->display(), (Display{Status::disconnected, false}));
  timeline->setInputs(settling(Status::checking));
  EXPECT_EQ(timeline->display(), (Display{Status::connected, true}));
  queue_.advance(fromMilliseconds(790));
  EXPECT_EQ(timeline->display(), (Display{Status::connected, true}));
  queue_.advance(fromMilliseconds(20));
  EXPECT_EQ(timeline->display(), (Display{Status::checking, false}));
  EXPECT_FALSE(timeline->isWaiting());
}

TEST_F(RemoteCardStatusReadoutTimelineTests, ConnectedCardHoldsThroughAShortCheck) {
  auto timeline = start(settling(Status::connected));
  changes_ = 0;
  timeline->setInputs(settling(Status::checking));
  EXPECT_EQ(timeline->display(), (Display{Status::connected, false}));
  queue_.advance(fromMilliseconds(500));
  timeline->setInputs(settling(Status::connected));
  EXPECT_EQ(timeline->display(), (Display{Status::connected, false}));
  queue_.advance(fromMilliseconds(1000));
  EXPECT_EQ(changes_, 0);  // nothing visible changed
  EXPECT_FALSE(timeline->policy().transientStartedAt.has_value());
}

TEST_F(RemoteCardStatusReadoutTimelineTests, ConfirmingInsideTheWindowDoesNotRestartIt) {
  auto timeline = start(settling(Status::disconnected));
  timeline->setInputs(settling(Status::checking));
  queue_.advance(fromMilliseconds(500));
  timeline->setInputs(settling(Status::confirming));
  EXPECT_EQ(timeline->display(), (Display{Status::connected, true}));
  queue_.advance(fromMilliseconds(290));
  EXPECT_EQ(timeline->display(), (Display{Status::connected, true}));
  queue_.advance(fromMilliseconds(20));
  EXPECT_EQ(timeline->display(), (Display{Status::confirming, false}));
}

TEST_F(RemoteCardStatusReadoutTimelineTests, FailureInsideTheWindowShowsAtOnceAndEndsTheRun) {
  auto timeline = start(settling(Status::disconnected));
  timeline->setInputs(settling(Status::checking));
  queue_.advance(fromMilliseconds(300));
  timeline->setInputs(settling(Status::voiceFailed));
  EXPECT_EQ(timeline->display(), (Display{Status::voiceFailed, false}));
  EXPECT_FALSE(timeline->isWaiting());
  EXPECT_FALSE(timeline->policy().transientStartedAt.has_value());
  queue_.advance(fromMilliseconds(2000));
  EXPECT_EQ(timeline->display(), (Display{Status::voiceFailed, false}));
}

TEST_F(RemoteCardStatusReadoutTimelineTests, ANewObservedStatusCancelsThePendingWake) {
  auto timeline = start(settling(Status::checking));
  EXPECT_TRUE(timeline->isWaiting());
  timeline->setInputs(settling(Status::paused));
  EXPECT_FALSE(timeline->isWaiting());
  EXPECT_EQ(queue_.pendingCount(), 0u);
}

TEST_F(RemoteCardStatusReadoutTimelineTests, OtherNewInputsKeepTheState) {
  auto timeline = start(settling(Status::checking));
  // Same observed status, settling switched off: the task is not restarted, the window runs on.
  timeline->setInputs({Status::checking, std::nullopt, false});
  EXPECT_EQ(timeline->display(), (Display{Status::connected, true}));
  EXPECT_TRUE(timeline->isWaiting());
}

TEST_F(RemoteCardStatusReadoutTimelineTests, WithoutSettlingTheObservedStatusShowsDirectly) {
  auto timeline = start({Status::checking, std::nullopt, false});
  EXPECT_EQ(timeline->display(), (Display{Status::checking, false}));
  timeline->setInputs({Status::confirming, std::nullopt, false});
  EXPECT_EQ(timeline->display(), (Display{Status::confirming, false}));
  EXPECT_FALSE(timeline->policy().display.has_value());
  EXPECT_EQ(queue_.pendingCount(), 0u);
}

TEST_F(RemoteCardStatusReadoutTimelineTests, OverrideIsShownAndThePolicyNeverUsed) {
  const Display forced{Status::deviceFailed, false};
  auto timeline = start({Status::checking, forced, true});
  EXPECT_EQ(timeline->display(), forced);
  timeline->setInputs({Status::confirming, forced, true});
  queue_.advance(fromMilliseconds(2000));
  EXPECT_EQ(timeline->display(), forced);
  EXPECT_EQ(timeline->policy(), RemoteCardStatusSettlingPolicy{});
}

}  // namespace
}  // namespace kestrune
