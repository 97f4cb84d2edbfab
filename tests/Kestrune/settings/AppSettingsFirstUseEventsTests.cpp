// The onboarding's first-use events: timing since the step was entered, de-duplication of
// repeated blocks, the 100-event cap, the rescue of an unreadable list, the completion of
// onboarding, and whether audio was configured before.

#include <gtest/gtest.h>

#include <string>

#include "Foundation/Log.h"
#include "tests/support/settings/SettingsStoreFixture.h"

namespace kestrune {
namespace {

using K = FirstUseEventKind;
using S = OnboardingStep;
using test::SettingsDomain;

class AppSettingsFirstUseEvents : public ::testing::Test {
 protected:
  AppSettingsFirstUseEvents() : settings(domain.load()) {}

  void record(K kind, S step, double at,
              std::optional<FirstUseFailureReason> reason = std::nullopt) {
    settings->onboarding().recordFirstUseEvent(kind, step, reason, std::nullopt, std::nullopt,
                                               lumaro::Date{at});
  }
  std::vector<K> kinds() const {
    std::vector<K> kinds;
    for (const auto& event : settings->onboarding().firstUseEvents()) {
      kinds.push_back(event.kind);
    }
    return kinds;
  }

  SettingsDomain domain;
  std::unique_ptr<AppSettings> settings;
  lumaro::ScopedLogCapture log;
};

TEST_F(AppSettingsFirstUseEvents, EventsAreTimedSinceTheirStepWasEntered) {
  record(K::passed, S::welcome, 100);  // a fresh install: no step start yet
  record(K::entered, S::audio, 200);
  settings->onboarding().recordFirstUseEvent(
      K::retry, S::audio, FirstUseFailureReason::remoteNotFound, 7,
      FirstUseVoiceAttemptResult::inputTargetNotReady, lumaro::Date{202.5});
  record(K::passed, S::audio, 199.0);  // before the start: 0

  const auto events = settings->onboarding().firstUseEvents();
  ASSERT_EQ(events.size(), 4u);
  EXPECT_EQ(events[0].elapsedMilliseconds, 0);
  EXPECT_EQ(events[1].elapsedMilliseconds, 0);
  EXPECT_EQ(events[2].elapsedMilliseconds, 2500);
  EXPECT_EQ(events[2].timestamp, lumaro::Date{202.5});
  EXPECT_EQ(events[3].elapsedMilliseconds, 0);
  EXPECT_EQ(domain.defaults.date("onboarding.diagnostics.stepStartedAt"), lumaro::Date{200});
  EXPECT_EQ(domain.defaults.string("onboarding.diagnostics.lastSignature"),
            events[3].deduplicationSignature());
  std::vector<std::string> expected;
  for (const auto& event : events) {
    expected.push_back(event.runtimeLogMessage());
  }
  EXPECT_EQ(log.lines(), expected);
  EXPECT_EQ(log.lines()[1], "ONBOARDING STEP entered=audio elapsed_ms=0 failure=none");
}

TEST_F(AppSettingsFirstUseEvents, OnlyARepeatedBlockIsDropped) {
  const auto reason = FirstUseFailureReason::bluetoothPermissionDenied;
  record(K::blocked, S::permissions, 1, reason);
  record(K::blocked, S::permissions, 2, reason);  // dropped
  record(K::passed, S::permissions, 3);
  record(K::passed, S::permissions, 4);
  record(K::blocked, S::permissions, 5, reason);  // another event came between
  EXPECT_EQ(kinds(), (std::vector<K>{K::blocked, K::passed, K::passed, K::blocked}));
  EXPECT_EQ(log.lines().size(), 4u);
}

TEST_F(AppSettingsFirstUseEvents, TheOldestEventsGiveWayAtOneHundred) {
  for (int i = 0; i < 101; ++i) {
    record(i == 0 ? K::entered : K::passed, S::remote, i);
  }
  const auto events = settings->onboarding().firstUseEvents();
  ASSERT_EQ(events.size(), 100u);
  EXPECT_EQ(events.front().timestamp, lumaro::Date{1});
  EXPECT_EQ(events.back().timestamp, lumaro::Date{100});
}

TEST_F(AppSettingsFirstUseEvents, AnUnreadableListIsRescuedAtEveryReadUntilReplaced) {
  const std::string stored = "[{\"kind\":";
  domain.setJson("onboarding.diagnostics.events", stored);
  EXPECT_TRUE(settings->onboarding().firstUseEvents().empty());
  EXPECT_TRUE(settings->onboarding().firstUseEvents().empty());
  EXPECT_EQ(domain.json("onboarding.diagnostics.events.corrupt"), stored);
  const auto lines = log.linesStartingWith("SETTINGS decode_failed");
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].rfind("SETTINGS decode_failed key=onboarding.diagnostics.events bytes=9 "
                           "error=",
                           0),
            0u);
  EXPECT_EQ(lines[0], lines[1]);
  EXPECT_TRUE(domain.events.events.empty());
  EXPECT_TRUE(settings->corruptedSettingKeys.get().empty());

  record(K::entered, S::audio, 1);  // reads once more, then replaces the list
  log.clear();
  EXPECT_EQ(kinds(), std::vector<K>{K::entered});
  EXPECT_TRUE(log.lines().empty());

  // A value of no case makes the whole list unreadable.
  domain.setJson("onboarding.diagnostics.events",
                 R"([{"timestamp":1,"kind":"passed","step":"audio","elapsedMilliseconds":0},)"
                 R"({"timestamp":2,"kind":"skipped","step":"audio","elapsedMilliseconds":0}])");
  EXPECT_TRUE(settings->onboarding().firstUseEvents().empty());
}

TEST_F(AppSettingsFirstUseEvents, AudioWasConfiguredWhenItsStepPassedOrOnboardingCompleted) {
  record(K::entered, S::audio, 1);
  EXPECT_FALSE(settings->onboarding().hasHistoricalAudioConfiguration());
  record(K::passed, S::audio, 2);
  EXPECT_TRUE(settings->onboarding().hasHistoricalAudioConfiguration());

  SettingsDomain other;
  auto fresh = other.load();
  fresh->onboarding().onboardingCompletedVersion = 1;
  EXPECT_TRUE(fresh->onboarding().hasHistoricalAudioConfiguration());
}

TEST_F(AppSettingsFirstUseEvents, CompletionRecordsItsEventAndPassesTheGuard) {
  settings->onboarding().setOnboardingStep(S::audio);
  settings->onboarding().pendingOnboardingVoiceKeyMigration = VoiceKeyMode::leftOption;
  settings->preferences().siriRemoteEnabled = true;
  settings->onboarding().beginOnboardingSiriRemoteTrial();
  OnboardingVoicePairingPlan plan;
  plan.binding.shortcut = VoiceKeyMode::rightCommand;
  settings->onboarding().beginOnboardingVoiceTrial(plan);
  domain.clock.advance(lumaro::fromSeconds(5));
  const auto now = domain.clock.now();

  settings->onboarding().completeOnboarding();
  const auto events = settings->onboarding().firstUseEvents();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].kind, K::completed);
  EXPECT_EQ(events[0].step, S::complete);
  EXPECT_EQ(events[0].timestamp, now);
  EXPECT_FALSE(events[0].failureReason || events[0].voiceAttemptID || events[0].voiceResult);
  EXPECT_EQ(domain.defaults.string("onboarding.step"), "complete");
  EXPECT_EQ(domain.defaults.integer("onboarding.completedVersion"), 1);
  EXPECT_EQ(settings->onboarding().pendingOnboardingVoiceKeyMigration.get(), std::nullopt);
  EXPECT_EQ(settings->onboarding().onboardingSiriRemoteInitiallyEnabled(), std::nullopt);
  EXPECT_TRUE(settings->onboarding().stagedVoiceToolBinding.get());  // the open trial stays open
  EXPECT_TRUE(domain.has("onboarding.trialSnapshot"));
  settings->onboarding().setOnboardingStep(S::audio);
  EXPECT_EQ(settings->onboarding().onboardingStep.get(), S::complete);
}

}  // namespace
}  // namespace kestrune
