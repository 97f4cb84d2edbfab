// The notice centre on virtual time: which notice wins, the seen-once keys in the user
// defaults, and the automatic dismissal that never takes a successor away.

#include "Kestrune/notices/NoticeCenter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "Foundation/dispatch/VirtualMainQueue.h"
#include "Platform/defaults/InMemoryDefaultsBackend.h"
#include "Platform/defaults/UserDefaults.h"
#include "tests/support/RawValueTable.h"

namespace kestrune {
namespace {

using lumaro::fromSeconds;

Notice makeNotice(std::uint8_t id, NoticeTier tier,
                  Notice::Dismissal dismissal = Notice::Manual{}) {
  lumaro::Uuid::Bytes bytes{};
  bytes[15] = id;
  Notice notice;
  notice.id = lumaro::Uuid(bytes);
  notice.tier = tier;
  notice.title = "notice " + std::to_string(id);
  notice.dismissal = dismissal;
  return notice;
}

class NoticeCenterTests : public ::testing::Test {
 protected:
  NoticeCenterTests() {
    subscription_ = center_.subscribeCurrent([this](const std::optional<Notice>& notice) {
      published_.push_back(notice ? notice->title : "none");
    });
    published_.clear();
  }

  std::string shown() const { return center_.current() ? center_.current()->title : "none"; }

  lumaro::VirtualMainQueue queue_;
  lumaro::platform::InMemoryDefaultsBackend backend_;
  lumaro::platform::UserDefaults defaults_{backend_, "com.example.notices"};
  NoticeCenter center_{defaults_, queue_};
  std::vector<std::string> published_;
  lumaro::Subscription subscription_;
};

TEST(NoticeVocabularyTests, RawValuesRoundTripInPriorityOrder) {
  lumaro::test::expectSoundRawValueTable<NoticeTier>();
  lumaro::test::expectSoundRawValueTable<NoticePosition>();
  EXPECT_LT(NoticeTier::tip, NoticeTier::warning);
  EXPECT_LT(NoticeTier::warning, NoticeTier::error);
  EXPECT_FALSE(lumaro::fromRaw<NoticeTier>("Warning"));
  EXPECT_FALSE(lumaro::fromRaw<NoticePosition>("middle"));
}

TEST(NoticeReplacementTests, FollowsTheTierTable) {
  constexpr auto tip = NoticeTier::tip;
  constexpr auto warning = NoticeTier::warning;
  constexpr auto error = NoticeTier::error;
  struct Case {
    std::optional<NoticeTier> current;
    NoticeTier incoming;
    bool replaces;
  };
  const Case cases[] = {
      {std::nullopt, tip, true}, {std::nullopt, warning, true}, {std::nullopt, error, true},
      {tip, tip, true},          {tip, warning, true},          {tip, error, true},
      {warning, tip, false},     {warning, warning, true},      {warning, error, true},
      {error, tip, false},       {error, warning, false},       {error, error, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.current ? lumaro::toRaw(*c.current) : "none") + " <- " +
                 std::string(lumaro::toRaw(c.incoming)));
    std::optional<Notice> current;
    if (c.current) {
      current = makeNotice(1, *c.current);
    }
    EXPECT_EQ(NoticeCenter::shouldReplace(current, makeNotice(2, c.incoming)), c.replaces);
  }
}

TEST_F(NoticeCenterTests, DroppedNoticesAreNeverShownLater) {
  center_.show(makeNotice(1, NoticeTier::warning));
  center_.show(makeNotice(2, NoticeTier::tip));
  EXPECT_EQ(shown(), "notice 1");
  center_.dismiss(std::nullopt);
  queue_.advance(fromSeconds(60));
  EXPECT_EQ(shown(), "none");
  EXPECT_EQ(published_, (std::vector<std::string>{"notice 1", "none"}));
}

TEST_F(NoticeCenterTests, SeenOnceNoticesAreOfferedOnce) {
  // Already seen: dropped even with nothing shown.
  defaults_.set("tips.profile_saved", true);
  Notice seen = makeNotice(1, NoticeTier::tip);
  seen.seenKey = "tips.profile_saved";
  center_.show(seen);
  EXPECT_EQ(shown(), "none");

  // Losing to the current warning still marks it seen, so it never shows.
  center_.show(makeNotice(2, NoticeTier::warning));
  Notice losing = makeNotice(3, NoticeTier::tip);
  losing.seenKey = "tips.first_mapping";
  center_.show(losing);
  EXPECT_EQ(shown(), "notice 2");
  EXPECT_TRUE(defaults_.boolean("tips.first_mapping"));
  center_.dismiss(std::nullopt);
  center_.show(losing);
  EXPECT_EQ(shown(), "none");

  // A fresh one shows once and records it.
  Notice fresh = makeNotice(4, NoticeTier::tip);
  fresh.seenKey = "tips.voice_test";
  center_.show(fresh);
  EXPECT_EQ(shown(), "notice 4");
  EXPECT_EQ(defaults_.object("tips.voice_test"), lumaro::platform::PropertyList(true));
}

TEST_F(NoticeCenterTests, AutomaticNoticesLeaveAfterTheirTime) {
  center_.show(makeNotice(1, NoticeTier::warning, Notice::Automatic{4.0}));
  queue_.advance(fromSeconds(3.9));
  EXPECT_EQ(shown(), "notice 1");
  queue_.advance(fromSeconds(0.1));
  EXPECT_EQ(shown(), "none");
  EXPECT_EQ(queue_.pendingCount(), 0u);
}

TEST_F(NoticeCenterTests, NoDisplayTimeLeavesOnTheNextTurnNeverInline) {
  for (const double seconds : {0.0, -3.0, std::nan("")}) {
    SCOPED_TRACE(seconds);
    center_.show(makeNotice(1, NoticeTier::tip, Notice::Automatic{seconds}));
    EXPECT_EQ(shown(), "notice 1");
    queue_.runDue();
    EXPECT_EQ(shown(), "none");
  }
}

TEST_F(NoticeCenterTests, AnEndlessDisplayTimeWaitsWithoutOverflowing) {
  center_.show(
      makeNotice(1, NoticeTier::tip, Notice::Automatic{std::numeric_limits<double>::infinity()}));
  queue_.advance(fromSeconds(86400.0 * 365));
  EXPECT_EQ(shown(), "notice 1");
}

TEST_F(NoticeCenterTests, AReplacedNoticesWakeUpSparesItsSuccessor) {
  center_.show(makeNotice(1, NoticeTier::tip, Notice::Automatic{2.0}));
  queue_.advance(fromSeconds(1));
  center_.show(makeNotice(2, NoticeTier::warning, Notice::Automatic{4.0}));
  queue_.advance(fromSeconds(3.5));  // past the first notice's time
  EXPECT_EQ(shown(), "notice 2");
  queue_.advance(fromSeconds(0.5));
  EXPECT_EQ(shown(), "none");

  // Dismissing an earlier notice by its identifier leaves the current one.
  center_.show(makeNotice(3, NoticeTier::tip));
  center_.dismiss(makeNotice(1, NoticeTier::tip).id);
  EXPECT_EQ(shown(), "notice 3");
}

TEST_F(NoticeCenterTests, AManualNoticeCancelsTheAutomaticTimer) {
  center_.show(makeNotice(1, NoticeTier::tip, Notice::Automatic{1.0}));
  center_.show(makeNotice(2, NoticeTier::tip));
  queue_.advance(fromSeconds(120));
  EXPECT_EQ(shown(), "notice 2");
  EXPECT_EQ(queue_.pendingCount(), 0u);
  center_.dismiss(makeNotice(2, NoticeTier::tip).id);
  EXPECT_EQ(shown(), "none");
  // Nothing shown: dismissing does nothing and publishes nothing.
  published_.clear();
  center_.dismiss(std::nullopt);
  EXPECT_TRUE(published_.empty());
}

TEST_F(NoticeCenterTests, TheSameNoticeShownTwiceRestartsItsTime) {
  const Notice notice = makeNotice(1, NoticeTier::warning, Notice::Automatic{4.0});
  center_.show(notice);
  queue_.advance(fromSeconds(3));
  center_.show(notice);
  queue_.advance(fromSeconds(3));
  EXPECT_EQ(shown(), "notice 1");
  queue_.advance(fromSeconds(1));
  EXPECT_EQ(shown(), "none");
  EXPECT_EQ(published_, (std::vector<std::string>{"notice 1", "notice 1", "none"}));
}

TEST(NoticeCenterLifetimeTests, ACentreGoneCancelsItsPendingDismissal) {
  lumaro::VirtualMainQueue queue;
  lumaro::platform::InMemoryDefaultsBackend backend;
  lumaro::platform::UserDefaults defaults{backend, "com.example.notices"};
  {
    NoticeCenter center{defaults, queue};
    center.show(makeNotice(1, NoticeTier::tip, Notice::Automatic{1.0}));
  }
  EXPECT_EQ(queue.pendingCount(), 0u);
  queue.advance(fromSeconds(2));
}

}  // namespace
}  // namespace kestrune
