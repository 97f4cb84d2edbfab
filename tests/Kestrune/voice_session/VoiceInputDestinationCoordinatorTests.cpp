#include "Kestrune/voice_session/VoiceInputDestinationCoordinator.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Foundation/Log.h"
#include "Foundation/dispatch/VirtualMainQueue.h"
#include "Kestrune/remote_buttons/ConfiguredButtonAction.h"
#include "Kestrune/remote_buttons/CustomApplicationProfile.h"
#include "Kestrune/voice_session/DesktopAccessibility.h"
#include "Platform/accessibility/sim/SimAccessibility.h"
#include "Platform/workspace/sim/SimWorkspace.h"
#include "tests/support/VirtualTimeline.h"

namespace kestrune {
namespace {

using Timeline = std::vector<std::string>;
using Cancellation = VoiceInputDestinationCancellation;

const std::string kSafari = "com.apple.Safari";
const std::string kNotes = "com.apple.Notes";
const std::string kSlack = "com.tinyspeck.slackmacgap";
const std::string kMail = "com.apple.mail";

// A focused field as the destination wait reads it.
VoiceInputDestinationSnapshot field(std::optional<std::string> bundleIdentifier,
                                    std::string focusIdentity, bool safe = true) {
  VoiceInputDestinationSnapshot snapshot;
  snapshot.bundleIdentifier = std::move(bundleIdentifier);
  snapshot.role = safe ? "AXTextField" : "AXGroup";
  snapshot.enabled = true;
  snapshot.editable = safe;
  snapshot.semanticText = "    ";
  snapshot.focusIdentity = std::move(focusIdentity);
  return snapshot;
}

std::string describe(const VoiceInputDestinationWait& wait) {
  if (auto* cancelled = std::get_if<VoiceInputDestinationWait::Cancelled>(&wait.value)) {
    return "cancelled " + std::string(lumaro::toRaw(cancelled->reason));
  }
  return std::holds_alternative<VoiceInputDestinationWait::Waiting>(wait.value) ? "waiting"
                                                                                : "immediate";
}

std::string describe(const VoiceInputDestinationWaitResult& result) {
  if (auto* cancelled = std::get_if<VoiceInputDestinationWaitResult::Cancelled>(&result.value)) {
    return "cancelled " + std::string(lumaro::toRaw(cancelled->reason));
  }
  return "ready";
}

std::string describe(const VoiceInputDestinationState& state) {
  if (auto* cancelled = std::get_if<VoiceInputDestinationState::Cancelled>(&state.value)) {
    return "cancelled " + std::string(lumaro::toRaw(cancelled->reason));
  }
  return std::holds_alternative<VoiceInputDestinationState::Waiting>(state.value) ? "waiting"
                                                                                  : "ready";
}

// The log, the status handler and the waiters in one timeline stamped with the virtual clock.
class TimelineLog final : public lumaro::LogSink {
 public:
  explicit TimelineLog(lumaro::test::VirtualTimeline& timeline) : timeline_(timeline) {}
  void write(std::string line) override { timeline_.record(line); }

 private:
  lumaro::test::VirtualTimeline& timeline_;
};

// The virtual main queue, and a timeline that the log writes into while this lives.
struct LoggedTimeline {
  lumaro::VirtualMainQueue queue;
  lumaro::test::VirtualTimeline timeline{queue};
  TimelineLog log{timeline};
  lumaro::ScopedLogSink logGuard{log};
};

// A coordinator on the virtual main queue polling a scripted focused field every 0.05 s, with
// switches living 5.0 s.
class DestinationWaitFixture : public ::testing::Test, protected LoggedTimeline {
 protected:
  VoiceInputDestinationCoordinator::WaitCompletion waiter(std::string name) {
    return [this, name](VoiceInputDestinationWaitResult result) {
      timeline.record(name + " " + describe(result));
    };
  }
  // Waits with the waiter "waiter" and records the immediate answer.
  VoiceInputDestinationWait wait(const std::string& name = "waiter") {
    VoiceInputDestinationWait answer = coordinator->waitUntilReady(waiter(name));
    timeline.record("answer " + describe(answer));
    return answer;
  }

  VoiceInputDestinationSnapshot focused = field(kNotes, "300:11");
  int reads = 0;
  std::unique_ptr<VoiceInputDestinationCoordinator> coordinator =
      std::make_unique<VoiceInputDestinationCoordinator>(0.05, 5.0, queue, [this] {
        ++reads;
        return focused;
      });
  lumaro::Subscription states =
      coordinator->stateChanged().connect([this](const VoiceInputDestinationState& state) {
        timeline.record("state " + describe(state));
      });
};

TEST_F(DestinationWaitFixture, WithNothingPendingAVoiceStartGoesAheadSilently) {
  wait();
  timeline.at(6000);
  EXPECT_EQ(timeline.lines, (Timeline{"0 answer immediate"}));
  EXPECT_EQ(reads, 0);
}

TEST_F(DestinationWaitFixture, TheExpectedApplicationAlreadyInFrontWithASafeFieldIsReadyAtOnce) {
  focused = field(kSafari, "200:7");
  EXPECT_EQ(coordinator->beginTargetSwitch(VoiceInputDestinationIntent::application(kSafari)), 1u);
  timeline.at(20);
  wait();
  timeline.at(6000);
  EXPECT_EQ(timeline.lines,
            (Timeline{
                "0 VOICE DESTINATION pending request=1 intent=application:" + kSafari,
                "20 VOICE DESTINATION ready request=1",
                "20 state ready",
                "20 answer immediate",
            }));
}

TEST_F(DestinationWaitFixture, AnApplicationIntentWaitsForItsApplicationAndMindsItLeaving) {
  coordinator->beginTargetSwitch(VoiceInputDestinationIntent::application(kSafari));
  wait();
  timeline.at(1000);  // Notes still in front: no target_changed, only waiting
  focused = field(kSafari, "200:7", false);
  timeline.at(1010);
  timeline.at(1500);  // Safari seen, its field not safe yet
  focused = field(kNotes, "300:11");
  timeline.at(2000);
  EXPECT_EQ(timeline.lines,
            (Timeline{
                "0 VOICE DESTINATION pending request=1 intent=application:" + kSafari,
                "0 state waiting",
                "0 answer waiting",
                "1550 VOICE DESTINATION cancelled request=1 reason=target_changed",
                "1550 state cancelled target_changed",
                "1550 waiter cancelled target_changed",
            }));
  EXPECT_EQ(reads, 2 + 31);  // the switch's and the start's reads, then a poll every 50 ms
}

TEST_F(DestinationWaitFixture, AnApplicationBecomesReadyWhenItsFieldIsSafe) {
  coordinator->beginTargetSwitch(VoiceInputDestinationIntent::application(kSafari));
  wait();
  focused = field(kSafari, "200:7", false);
  timeline.at(110);
  focused = field(kSafari, "200:8");
  timeline.at(500);
  EXPECT_EQ(timeline.lines,
            (Timeline{
                "0 VOICE DESTINATION pending request=1 intent=application:" + kSafari,
                "0 state waiting",
                "0 answer waiting",
                "150 VOICE DESTINATION ready request=1",
                "150 state ready",
                "150 waiter ready",
            }));
}

TEST_F(DestinationWaitFixture, AShortcutThatLeavesTheFocusOnTheSafeFieldTimesOut) {
  focused = field(kNotes, "300:11");
  coordinator->beginTargetSwitch(VoiceInputDestinationIntent::shortcut());
  timeline.at(100);
  wait();
  timeline.at(7000);
  EXPECT_EQ(timeline.lines, (Timeline{
                                "0 VOICE DESTINATION pending request=1 intent=shortcut",
                                "100 state waiting",
                                "100 answer waiting",
                                "5000 VOICE DESTINATION cancelled request=1 reason=timed_out",
                                "5000 state cancelled timed_out",
                                "5000 waiter cancelled timed_out",
                            }));
  EXPECT_EQ(reads, 2 + 97);  // begin, wait, then polls from 150 to 4950
}

TEST_F(DestinationWaitFixture, AShortcutFollowsTheFieldOrTheApplicationItBringsToTheFront) {
  struct Step {
    std::int64_t at;
    VoiceInputDestinationSnapshot focused;
  };
  struct Row {
    const char* what;
    VoiceInputDestinationSnapshot initial;
    std::vector<Step> steps;
    std::string end;
  };
  const Row rows[] = {
      {"another field of the same application",
       field(kNotes, "300:11"),
       {{110, field(kNotes, "300:12")}},
       "150 VOICE DESTINATION ready request=1"},
      {"a safe field where none was",
       field(kNotes, "300:11", false),
       {{110, field(kNotes, "300:11")}},
       "150 VOICE DESTINATION ready request=1"},
      {"a safe field, no application known",
       field(kNotes, "300:11"),
       {{110, field(std::nullopt, "0:12")}},
       "150 VOICE DESTINATION ready request=1"},
      {"another application adopted, then a third in front",
       field(kNotes, "300:11"),
       {{110, field(kSlack, "400:5", false)}, {410, field(kMail, "500:3")}},
       "450 VOICE DESTINATION cancelled request=1 reason=target_changed"},
      {"another application adopted, then nothing known",
       field(kNotes, "300:11"),
       {{110, field(kSlack, "400:5", false)}, {410, field(std::nullopt, "")}},
       "450 VOICE DESTINATION cancelled request=1 reason=target_changed"},
      {"another application adopted, then its field safe",
       field(kNotes, "300:11"),
       {{110, field(kSlack, "400:5", false)}, {410, field(kSlack, "400:6")}},
       "450 VOICE DESTINATION ready request=1"},
      {"another application with a safe field",
       field(kNotes, "300:11"),
       {{110, field(kSlack, "400:5")}},
       "150 VOICE DESTINATION ready request=1"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    LoggedTimeline run;
    auto& rowTimeline = run.timeline;
    VoiceInputDestinationSnapshot now = row.initial;
    VoiceInputDestinationCoordinator wait(0.05, 5.0, run.queue, [&] { return now; });
    wait.beginTargetSwitch(VoiceInputDestinationIntent::shortcut());
    wait.waitUntilReady({});
    for (const Step& step : row.steps) {
      rowTimeline.at(step.at);
      now = step.focused;
    }
    rowTimeline.at(1000);
    ASSERT_EQ(rowTimeline.lines.size(), 2u);
    EXPECT_EQ(rowTimeline.lines[1], row.end);
  }
}

TEST_F(DestinationWaitFixture, ASecondSwitchEndsTheFirstAndCallsItsWaiterBeforeItIsStored) {
  coordinator->beginTargetSwitch(VoiceInputDestinationIntent::application(kSafari));
  coordinator->waitUntilReady([this](VoiceInputDestinationWaitResult result) {
    timeline.record("first waiter " + describe(result) +
                    (coordinator->pendingRequestID() ? " while pending" : " with nothing pending"));
  });
  timeline.at(1000);
  EXPECT_EQ(coordinator->beginTargetSwitch(VoiceInputDestinationIntent::shortcut()), 2u);
  timeline.at(7000);  // the second request lapses 5.0 s after it began
  EXPECT_EQ(timeline.lines,
            (Timeline{
                "0 VOICE DESTINATION pending request=1 intent=application:" + kSafari,
                "0 state waiting",
                "1000 VOICE DESTINATION cancelled request=1 reason=superseded",
                "1000 state cancelled superseded",
                "1000 first waiter cancelled superseded with nothing pending",
                "1000 VOICE DESTINATION pending request=2 intent=shortcut",
                "6000 VOICE DESTINATION cancelled request=2 reason=timed_out",
            }));
}

TEST_F(DestinationWaitFixture, ASecondWaitDropsTheEarlierWaiterUncalled) {
  coordinator->beginTargetSwitch(VoiceInputDestinationIntent::application(kSafari));
  wait("first");
  timeline.at(100);
  wait("second");
  focused = field(kSafari, "200:7");
  timeline.at(1000);
  EXPECT_EQ(timeline.lines,
            (Timeline{
                "0 VOICE DESTINATION pending request=1 intent=application:" + kSafari,
                "0 state waiting",
                "0 answer waiting",
                "100 state waiting",
                "100 answer waiting",
                "150 VOICE DESTINATION ready request=1",
                "150 state ready",
                "150 second ready",
            }));
}

TEST_F(DestinationWaitFixture, GivingUpTheWaitEndsItsRequestOnly) {
  coordinator->beginTargetSwitch(VoiceInputDestinationIntent::application(kSafari));
  auto answer = wait();
  timeline.at(200);
  const std::uint64_t request =
      std::get<VoiceInputDestinationWait::Waiting>(answer.value).requestID;
  coordinator->giveUp(request);
  timeline.at(300);
  coordinator->giveUp(request);  // the request has ended: nothing
  coordinator->beginTargetSwitch(VoiceInputDestinationIntent::application(kSafari));
  coordinator->giveUp(request);  // the wait of an earlier request: nothing
  timeline.at(6000);
  EXPECT_EQ(timeline.lines,
            (Timeline{
                "0 VOICE DESTINATION pending request=1 intent=application:" + kSafari,
                "0 state waiting",
                "0 answer waiting",
                "200 VOICE DESTINATION cancelled request=1 reason=superseded",
                "200 state cancelled superseded",
                "200 waiter cancelled superseded",
                "300 VOICE DESTINATION pending request=2 intent=application:" + kSafari,
                "5300 VOICE DESTINATION cancelled request=2 reason=timed_out",
            }));
  EXPECT_EQ(reads, 2 + 4 + 1);  // polls at 50 to 200 stop with the request
}

TEST_F(DestinationWaitFixture, TheOwnersCallsEndOnlyTheRequestTheyName) {
  struct Row {
    const char* what;
    bool waited;
    std::function<void(VoiceInputDestinationCoordinator&)> call;
    Timeline after;
  };
  const Row rows[] = {
      {"the action failed",
       true,
       [](auto& c) { c.failTargetSwitch(1); },
       {"100 VOICE DESTINATION cancelled request=1 reason=action_failed",
        "100 state cancelled action_failed", "100 waiter cancelled action_failed"}},
      {"the action failed, nobody waiting",
       false,
       [](auto& c) { c.failTargetSwitch(1); },
       {"100 VOICE DESTINATION cancelled request=1 reason=action_failed"}},
      {"another action failed",
       true,
       [](auto& c) { c.failTargetSwitch(7); },
       {"5000 VOICE DESTINATION cancelled request=1 reason=timed_out",
        "5000 state cancelled timed_out", "5000 waiter cancelled timed_out"}},
      {"the application stops",
       true,
       [](auto& c) { c.cancelPendingRequest(); },
       {"100 VOICE DESTINATION cancelled request=1 reason=superseded",
        "100 state cancelled superseded", "100 waiter cancelled superseded"}},
      // A switch that no voice start follows lapses without a word to the status handler.
      {"nothing said, nobody waiting",
       false,
       [](auto&) {},
       {"5000 VOICE DESTINATION cancelled request=1 reason=timed_out"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    LoggedTimeline run;
    auto& rowTimeline = run.timeline;
    VoiceInputDestinationCoordinator wait(0.05, 5.0, run.queue,
                                          [] { return field(kNotes, "300:1"); });
    const lumaro::Subscription states =
        wait.stateChanged().connect([&](const VoiceInputDestinationState& state) {
          rowTimeline.record("state " + describe(state));
        });
    wait.beginTargetSwitch(VoiceInputDestinationIntent::application(kSafari));
    if (row.waited) {
      wait.waitUntilReady([&](VoiceInputDestinationWaitResult result) {
        rowTimeline.record("waiter " + describe(result));
      });
    }
    rowTimeline.at(100);
    rowTimeline.lines.clear();
    row.call(wait);
    rowTimeline.at(8000);
    EXPECT_EQ(rowTimeline.lines, row.after);
    wait.cancelPendingRequest();  // nothing left to end
    EXPECT_EQ(rowTimeline.lines, row.after);
  }
}

TEST_F(DestinationWaitFixture, AnApplicationThatLeftRefusesTheStartAtOnce) {
  focused = field(kSafari, "200:7", false);
  coordinator->beginTargetSwitch(VoiceInputDestinationIntent::application(kSafari));
  wait();  // Safari seen, not safe
  focused = field(kNotes, "300:11");
  timeline.at(60);
  wait("second");
  focused = field(kNotes, "300:11");
  coordinator->beginTargetSwitch(VoiceInputDestinationIntent::application(kSafari));
  focused = field(kSafari, "200:7", false);
  coordinator->waitUntilReady(waiter("third"));
  focused = field(kNotes, "300:11");
  // Leaving and asking again in the same turn: the refusal comes as the answer.
  EXPECT_EQ(describe(coordinator->waitUntilReady(waiter("fourth"))), "cancelled target_changed");
  timeline.at(6000);
  EXPECT_EQ(timeline.lines,
            (Timeline{
                "0 VOICE DESTINATION pending request=1 intent=application:" + kSafari,
                "0 state waiting",
                "0 answer waiting",
                "50 VOICE DESTINATION cancelled request=1 reason=target_changed",
                "50 state cancelled target_changed",
                "50 waiter cancelled target_changed",
                "60 answer immediate",
                "60 VOICE DESTINATION pending request=2 intent=application:" + kSafari,
                "60 state waiting",
                "60 VOICE DESTINATION cancelled request=2 reason=target_changed",
                "60 state cancelled target_changed",
                "60 third cancelled target_changed",
            }));
}

// An action that opens this application never becomes ready: while it is in front the
// reading names no application.
TEST(DestinationWaitOnTheDesktop, ThisApplicationInFrontTimesOut) {
  LoggedTimeline run;
  auto& timeline = run.timeline;
  lumaro::platform::SimWorkspace workspace;
  lumaro::platform::SimAccessibility accessibility;
  workspace.launchApplication({100, "com.k4t4t.Kestrune", "Kestrune"});
  workspace.activateApplication(100);
  accessibility.focus(accessibility.addElement(100, {{"AXRole", {std::string("AXTextField")}}}));
  const DesktopAccessibility desktop{accessibility, workspace, 100};
  VoiceInputDestinationCoordinator coordinator(
      0.05, 5.0, run.queue, [&] { return VoiceInputDestinationSnapshot::system(desktop); });
  const lumaro::Subscription states =
      coordinator.stateChanged().connect([&](const VoiceInputDestinationState& state) {
        timeline.record("state " + describe(state));
      });
  coordinator.beginTargetSwitch(VoiceInputDestinationIntent::application("com.k4t4t.Kestrune"));
  coordinator.waitUntilReady({});
  timeline.at(6000);
  EXPECT_EQ(
      timeline.lines,
      (Timeline{"0 VOICE DESTINATION pending request=1 intent=application:com.k4t4t.Kestrune",
                "0 state waiting", "5000 VOICE DESTINATION cancelled request=1 reason=timed_out"}));
}

// The bundle identifier comes from outside (a profile, a window): the log keeps only
// characters that cannot break its line or forge a field.
TEST_F(DestinationWaitFixture, ThePendingLineWritesTheApplicationAsAToken) {
  struct Row {
    std::string bundleIdentifier;
    std::string logged;
  };
  const Row rows[] = {
      {"com.example.App-2_b", "com.example.App-2_b"},
      {"com.example app\nreason=ready", "com.example_app_reason_ready"},
      {"com.例子.app", "com.__.app"},
      {"", ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.logged);
    timeline.lines.clear();
    const auto id = coordinator->beginTargetSwitch(
        VoiceInputDestinationIntent::application(row.bundleIdentifier));
    ASSERT_FALSE(timeline.lines.empty());
    EXPECT_EQ(timeline.lines.back(), "0 VOICE DESTINATION pending request=" + std::to_string(id) +
                                         " intent=application:" + row.logged);
  }
}

TEST(VoiceInputDestinationIntent, ResolvesTheActionsThatBringATargetToTheFront) {
  CustomApplicationProfile profile;
  profile.bundleIdentifier = "dev.zed.Zed-Preview";
  ConfiguredButtonAction shortcut;
  shortcut.action = ButtonAction::customShortcut;
  shortcut.shortcut = CustomKeyboardShortcut{45, 0x100000, "N"};
  struct Row {
    const char* what;
    ConfiguredButtonAction configured;
    const CustomApplicationProfile* profile;
    std::optional<VoiceInputDestinationIntent> intent;
  };
  const Row rows[] = {
      {"a preset application",
       {ButtonAction::openSafari, {}, {}, {}},
       nullptr,
       VoiceInputDestinationIntent::application("com.apple.Safari")},
      {"a preset application, a profile given",
       {ButtonAction::openSafari, {}, {}, {}},
       &profile,
       VoiceInputDestinationIntent::application("com.apple.Safari")},
      {"a custom application",
       {ButtonAction::openCustomApplication, {}, {}, {}},
       &profile,
       VoiceInputDestinationIntent::application("dev.zed.Zed-Preview")},
      {"a custom application without its profile",
       {ButtonAction::openCustomApplication, {}, {}, {}},
       nullptr,
       std::nullopt},
      {"a custom shortcut", shortcut, nullptr, VoiceInputDestinationIntent::shortcut()},
      {"a custom shortcut without a shortcut",
       {ButtonAction::customShortcut, {}, {}, {}},
       nullptr,
       std::nullopt},
      {"another action", {ButtonAction::deleteBackward, {}, {}, {}}, &profile, std::nullopt},
      {"the disabled action", ConfiguredButtonAction::disabled(), nullptr, std::nullopt},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    EXPECT_EQ(VoiceInputDestinationIntent::resolve(row.configured, row.profile), row.intent);
  }
}

}  // namespace
}  // namespace kestrune
