#include "Kestrune/remote_profiles/RemoteConnectionRecovery.h"

#include <gtest/gtest.h>

#include <chrono>
#include <vector>

namespace kestrune {
namespace {

using namespace std::chrono_literals;
using RecoveryStatus = RemoteConnectionRecoveryStatus;
using Instants = std::vector<lumaro::MonotonicTime>;

// The uptime `seconds` after the clock's origin.
lumaro::MonotonicTime at(double seconds) {
  return lumaro::uptimeAt(lumaro::fromSeconds(seconds));
}

// The status, generation, attempt count and deadline after a step.
void expectState(const RemoteConnectionRecovery& recovery, RecoveryStatus status,
                 std::uint64_t generation, int attempts,
                 std::optional<lumaro::MonotonicTime> deadline) {
  EXPECT_EQ(recovery.status(), status);
  EXPECT_EQ(recovery.generation(), generation);
  EXPECT_EQ(recovery.attemptCount(), attempts);
  EXPECT_EQ(recovery.deadline(), deadline);
}

TEST(RemoteConnectionRecoveryStatus, TextsAndMessages) {
  const std::pair<RecoveryStatus, const char*> cases[] = {
      {RecoveryStatus::waiting, "waiting"},     {RecoveryStatus::recovering, "recovering"},
      {RecoveryStatus::ready, "ready"},         {RecoveryStatus::paused, "paused"},
      {RecoveryStatus::cancelled, "cancelled"}, {RecoveryStatus::notFound, "not_found"}};
  for (const auto& [status, raw] : cases) {
    EXPECT_EQ(lumaro::fromRaw<RecoveryStatus>(raw), status);
    EXPECT_EQ(message(status),
              (LocalizedMessage{std::string("connection.history.status.") + raw, {}}));
  }
  EXPECT_EQ(lumaro::fromRaw<RecoveryStatus>("notFound"), std::nullopt);
}

TEST(RemoteConnectionRecovery, ManualBeginWaitsFiveSecondsAfterAManualEnd) {
  RemoteConnectionRecovery recovery;
  expectState(recovery, RecoveryStatus::waiting, 0, 0, std::nullopt);
  ASSERT_TRUE(recovery.begin(true, at(100)));
  expectState(recovery, RecoveryStatus::recovering, 1, 0, at(130));
  EXPECT_TRUE(recovery.isManual());
  recovery.finish(at(110), true);
  EXPECT_EQ(recovery.status(), RecoveryStatus::cancelled);
  EXPECT_EQ(recovery.lastManualCompletion(), at(110));

  EXPECT_FALSE(recovery.begin(true, at(114.9)));
  EXPECT_FALSE(recovery.begin(false, at(200)));  // automatic only from waiting
  expectState(recovery, RecoveryStatus::cancelled, 1, 0, at(130));
  ASSERT_TRUE(recovery.begin(true, at(115)));
  expectState(recovery, RecoveryStatus::recovering, 2, 0, at(145));

  // A successful manual recovery counts as an end as well.
  ASSERT_TRUE(recovery.claimAttempt(at(116)));
  ASSERT_TRUE(recovery.connected(at(120)));
  EXPECT_EQ(recovery.lastManualCompletion(), at(120));
  EXPECT_FALSE(recovery.begin(true, at(121)));  // ready
  EXPECT_EQ(recovery.generation(), 2u);
}

TEST(RemoteConnectionRecovery, EndedStatesAcceptOnlyManualBegins) {
  const auto ended = [](bool manual, bool cancelled) {
    auto recovery = std::make_unique<RemoteConnectionRecovery>();
    recovery->begin(manual, at(0));
    recovery->finish(at(1), cancelled);
    return recovery;
  };
  struct Case {
    const char* why;
    bool manual;
    bool cancelled;
    RecoveryStatus status;
  };
  for (const Case& c : {Case{"paused", false, false, RecoveryStatus::paused},
                        Case{"cancelled", false, true, RecoveryStatus::cancelled},
                        Case{"not found", true, false, RecoveryStatus::notFound}}) {
    SCOPED_TRACE(c.why);
    auto recovery = ended(c.manual, c.cancelled);
    ASSERT_EQ(recovery->status(), c.status);
    EXPECT_FALSE(recovery->begin(false, at(100)));
    EXPECT_EQ(recovery->generation(), 1u);
    EXPECT_TRUE(recovery->begin(true, at(100)));
    expectState(*recovery, RecoveryStatus::recovering, 2, 0, at(130));
  }
  // Inside an open window neither kind begins anew.
  RemoteConnectionRecovery recovery;
  recovery.begin(false, at(0));
  EXPECT_FALSE(recovery.begin(true, at(10)));
  EXPECT_FALSE(recovery.begin(false, at(10)));
  expectState(recovery, RecoveryStatus::recovering, 1, 0, at(60));
}

TEST(RemoteConnectionRecovery, ClaimBudgets) {
  RemoteConnectionRecovery automatic;
  automatic.begin(false, at(0));
  EXPECT_TRUE(automatic.claimAttempt(at(0)));
  EXPECT_TRUE(automatic.claimAttempt(at(23)));
  EXPECT_TRUE(automatic.claimAttempt(at(53)));
  expectState(automatic, RecoveryStatus::recovering, 1, 3, at(60));
  EXPECT_FALSE(automatic.claimAttempt(at(55)));
  expectState(automatic, RecoveryStatus::paused, 1, 3, at(60));
  EXPECT_EQ(automatic.automaticAttempts(), (Instants{at(0), at(23), at(53)}));
  EXPECT_EQ(automatic.lastManualCompletion(), std::nullopt);

  RemoteConnectionRecovery manual;
  manual.begin(true, at(0));
  EXPECT_TRUE(manual.claimAttempt(at(1)));
  EXPECT_FALSE(manual.claimAttempt(at(2)));
  expectState(manual, RecoveryStatus::notFound, 1, 1, at(30));
  EXPECT_EQ(manual.lastManualCompletion(), at(2));
  EXPECT_TRUE(manual.automaticAttempts().empty());

  // A claim at the deadline is refused and ends the window.
  RemoteConnectionRecovery late;
  late.begin(false, at(0));
  EXPECT_FALSE(late.claimAttempt(at(60)));
  EXPECT_EQ(late.status(), RecoveryStatus::paused);
  EXPECT_FALSE(late.claimAttempt(at(61)));  // not recovering: nothing changes
  EXPECT_EQ(late.attemptCount(), 0);
}

// Two automatic recoveries of three claims each, at 0, 1, 2 and 41, 42, 43; ready at 44.
std::unique_ptr<RemoteConnectionRecovery> sixAutomaticAttempts() {
  auto recovery = std::make_unique<RemoteConnectionRecovery>();
  recovery->begin(false, at(0));
  for (double second : {0.0, 1.0, 2.0}) {
    EXPECT_TRUE(recovery->claimAttempt(at(second)));
  }
  EXPECT_TRUE(recovery->connected(at(3)));
  recovery->disconnected(at(40));  // stable for 37 s: a new automatic window
  for (double second : {41.0, 42.0, 43.0}) {
    EXPECT_TRUE(recovery->claimAttempt(at(second)));
  }
  EXPECT_TRUE(recovery->connected(at(44)));
  EXPECT_EQ(recovery->generation(), 2u);
  return recovery;
}

TEST(RemoteConnectionRecovery, SixAutomaticAttemptsPerTenMinutes) {
  {
    SCOPED_TRACE("a seventh attempt inside 600 s");
    auto recovery = sixAutomaticAttempts();
    recovery->disconnected(at(599.5));
    expectState(*recovery, RecoveryStatus::recovering, 3, 0, at(659.5));
    EXPECT_FALSE(recovery->claimAttempt(at(599.5)));
    EXPECT_EQ(recovery->status(), RecoveryStatus::paused);
  }
  {
    SCOPED_TRACE("an attempt exactly 600 s old no longer counts");
    auto recovery = sixAutomaticAttempts();
    recovery->disconnected(at(600));
    EXPECT_TRUE(recovery->claimAttempt(at(600)));
    EXPECT_EQ(recovery->automaticAttempts(),
              (Instants{at(1), at(2), at(41), at(42), at(43), at(600)}));
    // Six attempts counted again: no retry, although this recovery made only one.
    EXPECT_EQ(recovery->retryDelay(at(601)), std::nullopt);
    EXPECT_EQ(recovery->status(), RecoveryStatus::paused);
  }
  {
    SCOPED_TRACE("manual recoveries do not use the budget but do prune it");
    auto recovery = sixAutomaticAttempts();
    recovery->disconnected(at(80));
    recovery->finish(at(81), true);
    ASSERT_TRUE(recovery->begin(true, at(700)));
    EXPECT_TRUE(recovery->claimAttempt(at(700)));
    EXPECT_EQ(recovery->automaticAttempts(), Instants{});
  }
}

TEST(RemoteConnectionRecovery, RetryDelays) {
  RemoteConnectionRecovery recovery;
  recovery.begin(false, at(0));
  EXPECT_EQ(recovery.retryDelay(at(1)), 10s);  // before any claim the delay is the longer one
  recovery.claimAttempt(at(1));
  EXPECT_EQ(recovery.retryDelay(at(20)), 3s);
  recovery.claimAttempt(at(23));
  EXPECT_EQ(recovery.retryDelay(at(43)), 10s);
  recovery.claimAttempt(at(53));
  EXPECT_EQ(recovery.retryDelay(at(54)), std::nullopt);
  EXPECT_EQ(recovery.status(), RecoveryStatus::paused);
  EXPECT_EQ(recovery.retryDelay(at(55)), std::nullopt);  // no recovery open

  struct Case {
    double failedAt;
    std::optional<lumaro::Duration> delay;
  };
  for (const Case& c : {Case{56.5, 3s}, Case{57, std::nullopt}, Case{58, std::nullopt}}) {
    SCOPED_TRACE(c.failedAt);
    RemoteConnectionRecovery nearDeadline;
    nearDeadline.begin(false, at(0));
    nearDeadline.claimAttempt(at(0));
    EXPECT_EQ(nearDeadline.retryDelay(at(c.failedAt)), c.delay);
    EXPECT_EQ(nearDeadline.status(), c.delay ? RecoveryStatus::recovering : RecoveryStatus::paused);
  }

  RemoteConnectionRecovery manual;
  manual.begin(true, at(0));
  manual.claimAttempt(at(0));
  EXPECT_EQ(manual.retryDelay(at(5)), std::nullopt);
  EXPECT_EQ(manual.status(), RecoveryStatus::notFound);
  EXPECT_EQ(manual.lastManualCompletion(), at(5));
}

TEST(RemoteConnectionRecovery, ConnectedOnlyInsideTheWindow) {
  RemoteConnectionRecovery atDeadline;
  atDeadline.begin(false, at(0));
  atDeadline.claimAttempt(at(0));
  EXPECT_FALSE(atDeadline.connected(at(60)));
  EXPECT_EQ(atDeadline.status(), RecoveryStatus::paused);
  EXPECT_EQ(atDeadline.readyAt(), std::nullopt);

  RemoteConnectionRecovery inside;
  inside.begin(false, at(0));
  inside.setNeedsResume(true);
  EXPECT_TRUE(inside.connected(at(59.5)));
  EXPECT_EQ(inside.status(), RecoveryStatus::ready);
  EXPECT_EQ(inside.readyAt(), at(59.5));
  EXPECT_FALSE(inside.needsResume());
  EXPECT_EQ(inside.lastManualCompletion(), std::nullopt);
  // A second report while ready changes nothing.
  EXPECT_FALSE(inside.connected(at(59.6)));
  EXPECT_EQ(inside.status(), RecoveryStatus::ready);

  RemoteConnectionRecovery waiting;
  EXPECT_FALSE(waiting.connected(at(1)));
  EXPECT_EQ(waiting.status(), RecoveryStatus::waiting);
}

TEST(RemoteConnectionRecovery, LostLinks) {
  {
    SCOPED_TRACE("lost after 29.9 s: the old window goes on, already over");
    RemoteConnectionRecovery recovery;
    recovery.begin(false, at(0));
    recovery.claimAttempt(at(0));
    recovery.connected(at(50));
    recovery.setNeedsResume(true);
    recovery.disconnected(at(79.9));
    expectState(recovery, RecoveryStatus::recovering, 1, 1, at(60));
    EXPECT_EQ(recovery.readyAt(), std::nullopt);
    EXPECT_FALSE(recovery.needsResume());
    EXPECT_FALSE(recovery.claimAttempt(at(80)));
    EXPECT_EQ(recovery.status(), RecoveryStatus::paused);
  }
  {
    SCOPED_TRACE("lost after 30 s: a new automatic window");
    RemoteConnectionRecovery recovery;
    recovery.begin(true, at(0));
    recovery.claimAttempt(at(0));
    recovery.connected(at(10));
    recovery.disconnected(at(40));
    expectState(recovery, RecoveryStatus::recovering, 2, 0, at(100));
    EXPECT_FALSE(recovery.isManual());
    EXPECT_EQ(recovery.readyAt(), std::nullopt);
    EXPECT_TRUE(recovery.claimAttempt(at(41)));
  }
  {
    SCOPED_TRACE("a lost link of a manual recovery inside 30 s keeps its spent attempt");
    RemoteConnectionRecovery recovery;
    recovery.begin(true, at(0));
    recovery.claimAttempt(at(0));
    recovery.connected(at(10));
    recovery.disconnected(at(20));
    expectState(recovery, RecoveryStatus::recovering, 1, 1, at(30));
    EXPECT_FALSE(recovery.claimAttempt(at(21)));
    EXPECT_EQ(recovery.status(), RecoveryStatus::notFound);
    EXPECT_EQ(recovery.lastManualCompletion(), at(21));
  }
}

TEST(RemoteConnectionRecovery, CallsInTheWrongStateChangeNothing) {
  RemoteConnectionRecovery recovery;
  recovery.finish(at(1), false);
  recovery.disconnected(at(1));
  EXPECT_FALSE(recovery.claimAttempt(at(1)));
  expectState(recovery, RecoveryStatus::waiting, 0, 0, std::nullopt);

  recovery.begin(false, at(2));
  recovery.disconnected(at(3));  // only a ready link can be lost
  expectState(recovery, RecoveryStatus::recovering, 1, 0, at(62));
  recovery.finish(at(4), false);
  recovery.finish(at(5), true);  // already ended
  EXPECT_EQ(recovery.status(), RecoveryStatus::paused);
  recovery.disconnected(at(6));
  EXPECT_EQ(recovery.status(), RecoveryStatus::paused);
}

}  // namespace
}  // namespace kestrune
