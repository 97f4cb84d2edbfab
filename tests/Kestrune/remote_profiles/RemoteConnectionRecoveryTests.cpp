#include "Kestrune/remote_profiles/RemoteConnectionRecovery.h"

#include <gtest/gtest.h>

#include <vector>

namespace kestrune {
namespace {

using RecoveryStatus = RemoteConnectionRecoveryStatus;

// The status, generation, attempt count and deadline after a step.
void expectState(const RemoteConnectionRecovery& recovery, RecoveryStatus status,
                 std::uint64_t generation, int attempts, std::optional<double> deadline) {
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
  ASSERT_TRUE(recovery.begin(true, 100));
  expectState(recovery, RecoveryStatus::recovering, 1, 0, 130);
  EXPECT_TRUE(recovery.isManual());
  recovery.finish(110, true);
  EXPECT_EQ(recovery.status(), RecoveryStatus::cancelled);
  EXPECT_EQ(recovery.lastManualCompletion(), 110);

  EXPECT_FALSE(recovery.begin(true, 114.9));
  EXPECT_FALSE(recovery.begin(false, 200));  // automatic only from waiting
  expectState(recovery, RecoveryStatus::cancelled, 1, 0, 130);
  ASSERT_TRUE(recovery.begin(true, 115));
  expectState(recovery, RecoveryStatus::recovering, 2, 0, 145);

  // A successful manual recovery counts as an end as well.
  ASSERT_TRUE(recovery.claimAttempt(116));
  ASSERT_TRUE(recovery.connected(120));
  EXPECT_EQ(recovery.lastManualCompletion(), 120);
  EXPECT_FALSE(recovery.begin(true, 121));  // ready
  EXPECT_EQ(recovery.generation(), 2u);
}

TEST(RemoteConnectionRecovery, EndedStatesAcceptOnlyManualBegins) {
  const auto ended = [](bool manual, bool cancelled) {
    auto recovery = std::make_unique<RemoteConnectionRecovery>();
    recovery->begin(manual, 0);
    recovery->finish(1, cancelled);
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
    EXPECT_FALSE(recovery->begin(false, 100));
    EXPECT_EQ(recovery->generation(), 1u);
    EXPECT_TRUE(recovery->begin(true, 100));
    expectState(*recovery, RecoveryStatus::recovering, 2, 0, 130);
  }
  // Inside an open window neither kind begins anew.
  RemoteConnectionRecovery recovery;
  recovery.begin(false, 0);
  EXPECT_FALSE(recovery.begin(true, 10));
  EXPECT_FALSE(recovery.begin(false, 10));
  expectState(recovery, RecoveryStatus::recovering, 1, 0, 60);
}

TEST(RemoteConnectionRecovery, ClaimBudgets) {
  RemoteConnectionRecovery automatic;
  automatic.begin(false, 0);
  EXPECT_TRUE(automatic.claimAttempt(0));
  EXPECT_TRUE(automatic.claimAttempt(23));
  EXPECT_TRUE(automatic.claimAttempt(53));
  expectState(automatic, RecoveryStatus::recovering, 1, 3, 60);
  EXPECT_FALSE(automatic.claimAttempt(55));
  expectState(automatic, RecoveryStatus::paused, 1, 3, 60);
  EXPECT_EQ(automatic.automaticAttempts(), (std::vector<double>{0, 23, 53}));
  EXPECT_EQ(automatic.lastManualCompletion(), std::nullopt);

  RemoteConnectionRecovery manual;
  manual.begin(true, 0);
  EXPECT_TRUE(manual.claimAttempt(1));
  EXPECT_FALSE(manual.claimAttempt(2));
  expectState(manual, RecoveryStatus::notFound, 1, 1, 30);
  EXPECT_EQ(manual.lastManualCompletion(), 2);
  EXPECT_TRUE(manual.automaticAttempts().empty());

  // A claim at the deadline is refused and ends the window.
  RemoteConnectionRecovery late;
  late.begin(false, 0);
  EXPECT_FALSE(late.claimAttempt(60));
  EXPECT_EQ(late.status(), RecoveryStatus::paused);
  EXPECT_FALSE(late.claimAttempt(61));  // not recovering: nothing changes
  EXPECT_EQ(late.attemptCount(), 0);
}

// Two automatic recoveries of three claims each, at 0, 1, 2 and 41, 42, 43; ready at 44.
std::unique_ptr<RemoteConnectionRecovery> sixAutomaticAttempts() {
  auto recovery = std::make_unique<RemoteConnectionRecovery>();
  recovery->begin(false, 0);
  for (double at : {0.0, 1.0, 2.0}) {
    EXPECT_TRUE(recovery->claimAttempt(at));
  }
  EXPECT_TRUE(recovery->connected(3));
  recovery->disconnected(40);  // stable for 37 s: a new automatic window
  for (double at : {41.0, 42.0, 43.0}) {
    EXPECT_TRUE(recovery->claimAttempt(at));
  }
  EXPECT_TRUE(recovery->connected(44));
  EXPECT_EQ(recovery->generation(), 2u);
  return recovery;
}

TEST(RemoteConnectionRecovery, SixAutomaticAttemptsPerTenMinutes) {
  {
    SCOPED_TRACE("a seventh attempt inside 600 s");
    auto recovery = sixAutomaticAttempts();
    recovery->disconnected(599.5);
    expectState(*recovery, RecoveryStatus::recovering, 3, 0, 659.5);
    EXPECT_FALSE(recovery->claimAttempt(599.5));
    EXPECT_EQ(recovery->status(), RecoveryStatus::paused);
  }
  {
    SCOPED_TRACE("an attempt exactly 600 s old no longer counts");
    auto recovery = sixAutomaticAttempts();
    recovery->disconnected(600);
    EXPECT_TRUE(recovery->claimAttempt(600));
    EXPECT_EQ(recovery->automaticAttempts(), (std::vector<double>{1, 2, 41, 42, 43, 600}));
    // Six attempts counted again: no retry, although this recovery made only one.
    EXPECT_EQ(recovery->retryDelay(601), std::nullopt);
    EXPECT_EQ(recovery->status(), RecoveryStatus::paused);
  }
  {
    SCOPED_TRACE("manual recoveries do not use the budget but do prune it");
    auto recovery = sixAutomaticAttempts();
    recovery->disconnected(80);
    recovery->finish(81, true);
    ASSERT_TRUE(recovery->begin(true, 700));
    EXPECT_TRUE(recovery->claimAttempt(700));
    EXPECT_EQ(recovery->automaticAttempts(), std::vector<double>{});
  }
}

TEST(RemoteConnectionRecovery, RetryDelays) {
  RemoteConnectionRecovery recovery;
  recovery.begin(false, 0);
  EXPECT_EQ(recovery.retryDelay(1), 10);  // before any claim the delay is the longer one
  recovery.claimAttempt(1);
  EXPECT_EQ(recovery.retryDelay(20), 3);
  recovery.claimAttempt(23);
  EXPECT_EQ(recovery.retryDelay(43), 10);
  recovery.claimAttempt(53);
  EXPECT_EQ(recovery.retryDelay(54), std::nullopt);
  EXPECT_EQ(recovery.status(), RecoveryStatus::paused);
  EXPECT_EQ(recovery.retryDelay(55), std::nullopt);  // no recovery open

  struct Case {
    double failedAt;
    std::optional<double> delay;
  };
  for (const Case& c : {Case{56.5, 3}, Case{57, std::nullopt}, Case{58, std::nullopt}}) {
    SCOPED_TRACE(c.failedAt);
    RemoteConnectionRecovery nearDeadline;
    nearDeadline.begin(false, 0);
    nearDeadline.claimAttempt(0);
    EXPECT_EQ(nearDeadline.retryDelay(c.failedAt), c.delay);
    EXPECT_EQ(nearDeadline.status(), c.delay ? RecoveryStatus::recovering : RecoveryStatus::paused);
  }

  RemoteConnectionRecovery manual;
  manual.begin(true, 0);
  manual.claimAttempt(0);
  EXPECT_EQ(manual.retryDelay(5), std::nullopt);
  EXPECT_EQ(manual.status(), RecoveryStatus::notFound);
  EXPECT_EQ(manual.lastManualCompletion(), 5);
}

TEST(RemoteConnectionRecovery, ConnectedOnlyInsideTheWindow) {
  RemoteConnectionRecovery atDeadline;
  atDeadline.begin(false, 0);
  atDeadline.claimAttempt(0);
  EXPECT_FALSE(atDeadline.connected(60));
  EXPECT_EQ(atDeadline.status(), RecoveryStatus::paused);
  EXPECT_EQ(atDeadline.readyAt(), std::nullopt);

  RemoteConnectionRecovery inside;
  inside.begin(false, 0);
  inside.setNeedsResume(true);
  EXPECT_TRUE(inside.connected(59.5));
  EXPECT_EQ(inside.status(), RecoveryStatus::ready);
  EXPECT_EQ(inside.readyAt(), 59.5);
  EXPECT_FALSE(inside.needsResume());
  EXPECT_EQ(inside.lastManualCompletion(), std::nullopt);
  // A second report while ready changes nothing.
  EXPECT_FALSE(inside.connected(59.6));
  EXPECT_EQ(inside.status(), RecoveryStatus::ready);

  RemoteConnectionRecovery waiting;
  EXPECT_FALSE(waiting.connected(1));
  EXPECT_EQ(waiting.status(), RecoveryStatus::waiting);
}

TEST(RemoteConnectionRecovery, LostLinks) {
  {
    SCOPED_TRACE("lost after 29.9 s: the old window goes on, already over");
    RemoteConnectionRecovery recovery;
    recovery.begin(false, 0);
    recovery.claimAttempt(0);
    recovery.connected(50);
    recovery.setNeedsResume(true);
    recovery.disconnected(79.9);
    expectState(recovery, RecoveryStatus::recovering, 1, 1, 60);
    EXPECT_EQ(recovery.readyAt(), std::nullopt);
    EXPECT_FALSE(recovery.needsResume());
    EXPECT_FALSE(recovery.claimAttempt(80));
    EXPECT_EQ(recovery.status(), RecoveryStatus::paused);
  }
  {
    SCOPED_TRACE("lost after 30 s: a new automatic window");
    RemoteConnectionRecovery recovery;
    recovery.begin(true, 0);
    recovery.claimAttempt(0);
    recovery.connected(10);
    recovery.disconnected(40);
    expectState(recovery, RecoveryStatus::recovering, 2, 0, 100);
    EXPECT_FALSE(recovery.isManual());
    EXPECT_EQ(recovery.readyAt(), std::nullopt);
    EXPECT_TRUE(recovery.claimAttempt(41));
  }
  {
    SCOPED_TRACE("a lost link of a manual recovery inside 30 s keeps its spent attempt");
    RemoteConnectionRecovery recovery;
    recovery.begin(true, 0);
    recovery.claimAttempt(0);
    recovery.connected(10);
    recovery.disconnected(20);
    expectState(recovery, RecoveryStatus::recovering, 1, 1, 30);
    EXPECT_FALSE(recovery.claimAttempt(21));
    EXPECT_EQ(recovery.status(), RecoveryStatus::notFound);
    EXPECT_EQ(recovery.lastManualCompletion(), 21);
  }
}

TEST(RemoteConnectionRecovery, CallsInTheWrongStateChangeNothing) {
  RemoteConnectionRecovery recovery;
  recovery.finish(1, false);
  recovery.disconnected(1);
  EXPECT_FALSE(recovery.claimAttempt(1));
  expectState(recovery, RecoveryStatus::waiting, 0, 0, std::nullopt);

  recovery.begin(false, 2);
  recovery.disconnected(3);  // only a ready link can be lost
  expectState(recovery, RecoveryStatus::recovering, 1, 0, 62);
  recovery.finish(4, false);
  recovery.finish(5, true);  // already ended
  EXPECT_EQ(recovery.status(), RecoveryStatus::paused);
  recovery.disconnected(6);
  EXPECT_EQ(recovery.status(), RecoveryStatus::paused);
}

}  // namespace
}  // namespace kestrune
