#include "Kestrune/hid/RuntimePermissionPoll.h"

#include <gtest/gtest.h>

#include <deque>

#include "Foundation/Log.h"
#include "Foundation/dispatch/VirtualMainQueue.h"
#include "Foundation/dispatch/VirtualWorkQueue.h"
#include "Platform/accessibility/sim/SimAccessibility.h"
#include "Platform/hid_devices/sim/SimHidDeviceLister.h"
#include "Platform/hid_manager/sim/SimHidManagerSystem.h"

namespace kestrune {
namespace {

using Lines = std::vector<std::string>;

constexpr const char* kLastUnsubscribed =
    "RUNTIME PERMISSION POLL phase=unsubscribed result=stopped subscriber_count=0 "
    "timer_stopped=true";

// The poll on the virtual main queue, with a query the test answers by hand.
class RuntimePermissionPollTest : public ::testing::Test {
 protected:
  struct PendingQuery {
    bool needsAccessibility = false;
    std::function<void(RuntimePermissionSnapshot)> completion;
  };

  // Answers the oldest query not answered yet.
  void answer(bool input, bool accessibility) {
    ASSERT_FALSE(queries.empty());
    auto query = std::move(queries.front());
    queries.pop_front();
    query.completion({input, accessibility});
  }

  std::function<void(bool)> recordInto(std::vector<bool>& answers) {
    return [&answers](bool granted) { answers.push_back(granted); };
  }

  lumaro::VirtualMainQueue queue;
  std::deque<PendingQuery> queries;
  lumaro::ScopedLogCapture capture;
  RuntimePermissionPoll poll{
      queue, [this](bool needsAccessibility, std::function<void(RuntimePermissionSnapshot)> done) {
        queries.push_back({needsAccessibility, std::move(done)});
      }};
};

TEST_F(RuntimePermissionPollTest, TheFirstAnswerComesOneSecondAfterTheTimerStarts) {
  std::vector<bool> answers;
  auto subscription = poll.subscribe(true, recordInto(answers));
  EXPECT_EQ(capture.lines(), (Lines{"RUNTIME PERMISSION POLL phase=subscribed result=active "
                                    "subscriber_count=1 timer_started=true"}));
  EXPECT_TRUE(queries.empty()) << "nothing is asked inside subscribe";

  queue.advance(lumaro::fromMilliseconds(999));
  EXPECT_TRUE(queries.empty());
  queue.advance(lumaro::fromMilliseconds(1));
  ASSERT_EQ(queries.size(), 1U);
  EXPECT_TRUE(queries.front().needsAccessibility);
  answer(true, true);
  EXPECT_EQ(answers, (std::vector<bool>{true}));

  // Unchanged permissions are not told again; a change is.
  queue.advance(lumaro::fromSeconds(1));
  answer(true, true);
  queue.advance(lumaro::fromSeconds(1));
  answer(true, false);
  EXPECT_EQ(answers, (std::vector<bool>{true, false}));
}

TEST_F(RuntimePermissionPollTest, OneQueryAnswersEachSubscriberByWhatItNeeds) {
  std::vector<bool> needsAccessibility;
  std::vector<bool> inputOnly;
  auto first = poll.subscribe(true, recordInto(needsAccessibility));
  auto second = poll.subscribe(false, recordInto(inputOnly));
  EXPECT_EQ(capture.lines().back(),
            "RUNTIME PERMISSION POLL phase=subscribed result=active subscriber_count=2 "
            "timer_started=false");

  queue.advance(lumaro::fromSeconds(1));
  ASSERT_EQ(queries.size(), 1U);
  EXPECT_TRUE(queries.front().needsAccessibility);
  answer(true, false);
  EXPECT_EQ(needsAccessibility, (std::vector<bool>{false}));
  EXPECT_EQ(inputOnly, (std::vector<bool>{true}));

  // A tick while the query is out asks nothing more.
  queue.advance(lumaro::fromSeconds(1));
  queue.advance(lumaro::fromSeconds(1));
  EXPECT_EQ(queries.size(), 1U);
}

TEST_F(RuntimePermissionPollTest, AHandlerMayCancelItsOwnSubscription) {
  std::unique_ptr<RuntimePermissionPoll::Subscription> subscription;
  int calls = 0;
  subscription = poll.subscribe(false, [&](bool) {
    ++calls;
    subscription->cancel();
  });
  queue.advance(lumaro::fromSeconds(1));
  answer(true, false);
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(capture.lines().back(), kLastUnsubscribed);
  queue.advance(lumaro::fromSeconds(5));
  EXPECT_TRUE(queries.empty()) << "the timer stopped with the last subscriber";
}

TEST_F(RuntimePermissionPollTest, CancellingTheLastSubscriptionTwiceLogsOnce) {
  auto subscription = poll.subscribe(true, [](bool) {});
  queue.advance(lumaro::fromSeconds(1));
  answer(true, true);
  capture.clear();

  subscription->cancel();
  subscription->cancel();
  subscription.reset();
  EXPECT_EQ(capture.lines(), (Lines{kLastUnsubscribed}));
  EXPECT_EQ(queue.pendingCount(), 0U);
}

TEST_F(RuntimePermissionPollTest, CancellingBeforeTheTimerRunsReportsItStoppedNoTimer) {
  auto first = poll.subscribe(true, [](bool) {});
  auto second = poll.subscribe(false, [](bool) {});
  first->cancel();
  EXPECT_EQ(capture.lines().back(),
            "RUNTIME PERMISSION POLL phase=unsubscribed result=active subscriber_count=1 "
            "timer_stopped=false");
}

TEST_F(RuntimePermissionPollTest, AnAnswerOfAnEarlierGenerationChangesNothing) {
  std::vector<bool> answers;
  auto subscription = poll.subscribe(true, recordInto(answers));
  queue.advance(lumaro::fromSeconds(1));
  ASSERT_EQ(queries.size(), 1U);
  subscription->cancel();

  // Within the same second: a new timer of a new generation.
  subscription = poll.subscribe(true, recordInto(answers));
  EXPECT_EQ(capture.lines().back(),
            "RUNTIME PERMISSION POLL phase=subscribed result=active subscriber_count=1 "
            "timer_started=true");
  answer(false, false);
  EXPECT_EQ(capture.lines().back(),
            "RUNTIME PERMISSION POLL phase=ignored reason=stale_generation generation=1");
  EXPECT_TRUE(answers.empty());

  queue.advance(lumaro::fromSeconds(1));
  ASSERT_EQ(queries.size(), 1U);
  answer(true, true);
  EXPECT_EQ(answers, (std::vector<bool>{true})) << "the subscriber's first answer";
}

TEST_F(RuntimePermissionPollTest, ASubscriptionCancelledWhileAskingHearsNothing) {
  std::vector<bool> cancelled;
  std::vector<bool> kept;
  auto first = poll.subscribe(true, recordInto(cancelled));
  auto second = poll.subscribe(true, recordInto(kept));
  queue.advance(lumaro::fromSeconds(1));
  first.reset();
  answer(true, true);
  EXPECT_TRUE(cancelled.empty());
  EXPECT_EQ(kept, (std::vector<bool>{true}));
}

TEST(RuntimePermissionReaderTest, AsksAccessibilityOnlyWhenNeededAndAnswersOnTheMainQueue) {
  lumaro::VirtualMainQueue queue;
  lumaro::VirtualWorkQueue permissions{queue.virtualClock()};
  lumaro::platform::SimHidDeviceLister lister;
  lumaro::platform::SimHidManagerSystem hid(lister);
  lumaro::platform::SimAccessibility accessibility;
  hid.setListenAccess(true);
  accessibility.setTrusted(true);

  std::vector<RuntimePermissionSnapshot> answers;
  auto reader = RuntimePermissionReader::system(permissions, queue, hid, accessibility);
  reader->query(false, [&](RuntimePermissionSnapshot snapshot) { answers.push_back(snapshot); });
  reader->query(true, [&](RuntimePermissionSnapshot snapshot) { answers.push_back(snapshot); });
  EXPECT_EQ(permissions.pendingCount(), 2U) << "the questions are asked on the reader's queue";
  // Destroying the reader finishes the questions asked: both answers are on the main queue then.
  reader.reset();
  EXPECT_EQ(permissions.pendingCount(), 0U);
  EXPECT_TRUE(answers.empty()) << "answers arrive on the main queue";
  queue.runDue();
  EXPECT_EQ(answers, (std::vector<RuntimePermissionSnapshot>{{true, false}, {true, true}}));

  hid.setListenAccess(false);
  accessibility.setTrusted(false);
  answers.clear();
  reader = RuntimePermissionReader::system(permissions, queue, hid, accessibility);
  reader->query(true, [&](RuntimePermissionSnapshot snapshot) { answers.push_back(snapshot); });
  lumaro::VirtualWorkQueue::settle(queue, {&permissions});
  EXPECT_EQ(answers, (std::vector<RuntimePermissionSnapshot>{{false, false}}));
}

}  // namespace
}  // namespace kestrune
