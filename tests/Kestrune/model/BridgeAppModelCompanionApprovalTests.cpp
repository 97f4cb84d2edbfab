// The companion remotes' approval dialogs and button gestures: what a dialog shows, how each
// answer, a dismissal or a change during the modal run completes it, and the fixed double-click
// and long-press windows with the actions they run, on virtual time.

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "Foundation/Log.h"
#include "Kestrune/companion/NearbyRemoteLifecycle.h"
#include "Kestrune/model/state/BridgeAppModelPublished.h"
#include "Kestrune/model/state/CompanionRemoteState.h"
#include "Kestrune/remote_buttons/ButtonAction.h"
#include "Kestrune/remote_buttons/ConfiguredButtonAction.h"
#include "Kestrune/remote_buttons/RemoteButtonGestureRecognizer.h"
#include "Kestrune/settings/AppSettings.h"
#include "Kestrune/settings/MacroFeatureIntegration.h"
#include "Kestrune/settings/UsageStatisticsQueries.h"
#include "Kestrune/voice_session/UsageEventSource.h"
#include "Platform/calendar/Calendar.h"
#include "tests/support/model/BridgeAppModelTestbed.h"

namespace kestrune {
namespace {

using ApprovalLines = std::vector<std::string>;
using Command = RemoteButtonGestureRecognizer::Command;

class CompanionApprovalTest : public ::testing::Test {
 public:
  CompanionApprovalTest() {
    bed.makeModel();
    bed.application().macroFeature().isEditorActive = false;
  }

  BridgeAppModelTestPeer peer() { return bed.peer(); }
  void runMainQueue() {
    for (int round = 0; round < 4; ++round) {
      bed.workQueues().runDue();
      bed.mainQueue().runDue();
    }
  }
  // The phone remote allowed and the nearby servers running: the current generation.
  std::uint64_t runNearbyServers() {
    peer().published().isPhoneRemoteConnectionEnabled = true;
    bed.model().startIfNeeded();
    peer().updateNearbyRemoteLifecycle("phone_connection_changed");
    runMainQueue();
    return peer().nearbyRemoteLifecycle().snapshotGeneration();
  }
  // Asks for a phone approval and runs the dialog; the answers it gave.
  std::vector<bool> approvePhone(const std::string& deviceName, std::uint64_t generation,
                                 std::optional<std::string> fingerprint = std::nullopt,
                                 std::function<void(bool)> observe = {}) {
    std::vector<bool> answers;
    peer().requestPhoneApproval(deviceName, "1234", std::move(fingerprint), generation,
                                [&, observe](bool answer) {
                                  answers.push_back(answer);
                                  if (observe) {
                                    observe(answer);
                                  }
                                });
    runMainQueue();
    return answers;
  }
  void bind(RemoteButton button, ButtonTrigger trigger, ButtonAction action) {
    ConfiguredButtonAction configured;
    configured.action = action;
    bed.settings().setBaseBinding(configured, button, trigger, std::nullopt);
  }
  std::uint64_t pressesToday() {
    return bed.settings()
        .usageStatistics(UsageStatisticsPeriod::day, bed.mainQueue().clock().now(),
                         lumaro::platform::Calendar::current())
        .buttonPressCount;
  }

  test::BridgeAppModelTestbed bed;
  lumaro::ScopedLogCapture log;
};

// ---- Approvals ----

TEST_F(CompanionApprovalTest, aPhoneApprovalShowsTheCodeAndAnswersAsChosen) {
  const std::uint64_t generation = runNearbyServers();
  struct Case {
    const char* name;
    std::optional<std::size_t> button;
    std::optional<std::string> fingerprint;
    bool approved;
    bool trusted;
  };
  const Case cases[] = {
      {"allow with an identity", 0, "SHA256:abc", true, true},
      {"allow without one", 0, std::nullopt, true, false},
      {"deny", 1, "SHA256:abc", false, false},
      {"aborted run", std::nullopt, "SHA256:abc", false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    bed.settings().trustedPhoneIdentityFingerprints = std::set<std::string>{};
    bed.alerts().answerNext(c.button);
    bool trustedAtCompletion = false;
    EXPECT_EQ(
        approvePhone("Ann's Phone", generation, c.fingerprint,
                     [&](bool) {
                       trustedAtCompletion =
                           bed.settings().trustedPhoneIdentityFingerprints->contains("SHA256:abc");
                     }),
        std::vector{c.approved});
    EXPECT_EQ(trustedAtCompletion, c.trusted) << "trusted before the completion runs";
    EXPECT_EQ(peer().companion().phoneApprovalAlert, nullptr);
    EXPECT_TRUE(peer().published().isPhoneRemoteConnectionEnabled.get());
  }
  const lumaro::platform::AlertContent& shown = bed.alerts().shown().back();
  EXPECT_EQ(shown.messageText, bed.application().localization().formatted(
                                   "connection.approval.title", {std::string("Ann's Phone")}));
  EXPECT_EQ(shown.informativeText,
            bed.application().localization().text("connection.approval.phone_body"));
  ASSERT_TRUE(shown.accessory.has_value());
  EXPECT_EQ(shown.accessory->text, "1 2 3 4");
  EXPECT_EQ(shown.accessory->accessibilityLabel,
            bed.application().localization().formatted("connection.approval.code_accessibility",
                                                       {std::string("1234")}));
  EXPECT_EQ(shown.buttons.size(), 3u);
  EXPECT_EQ(shown.icon, lumaro::platform::AlertIcon::application);
  ASSERT_FALSE(bed.workspace().activationRequests().empty());
  EXPECT_EQ(bed.workspace().activationRequests().back().processIdentifier,
            bed.application().host().process.processId);
}

TEST_F(CompanionApprovalTest, aWatchNamedInAnyCaseGetsTheWatchBody) {
  const std::uint64_t generation = runNearbyServers();
  const auto& texts = bed.application().localization();
  const std::pair<const char*, const char*> cases[] = {
      {"Apple WATCH", "connection.approval.watch_body"},
      {"Ann\xE2\x80\x99s W\xC3\xA1tch", "connection.approval.watch_body"},
      {"Pixel 9", "connection.approval.phone_body"},
  };
  for (const auto& [name, body] : cases) {
    SCOPED_TRACE(name);
    bed.alerts().answerNext(1);
    approvePhone(name, generation);
    EXPECT_EQ(bed.alerts().shown().back().informativeText, texts.text(body));
  }
}

TEST_F(CompanionApprovalTest, theThirdButtonAnswersFalseBeforeSwitchingThePhoneRemoteOff) {
  const std::uint64_t generation = runNearbyServers();
  bed.alerts().answerNext(2);
  bool enabledAtCompletion = false;
  EXPECT_EQ(approvePhone("Phone", generation, "SHA256:abc",
                         [&](bool) {
                           enabledAtCompletion =
                               peer().published().isPhoneRemoteConnectionEnabled.get();
                         }),
            std::vector{false});
  EXPECT_TRUE(enabledAtCompletion);
  EXPECT_FALSE(peer().published().isPhoneRemoteConnectionEnabled.get());
  EXPECT_FALSE(bed.settings().trustedPhoneIdentityFingerprints->contains("SHA256:abc"));
}

TEST_F(CompanionApprovalTest, whatHappensDuringTheModalRunCompletesItWithFalse) {
  struct Case {
    const char* name;
    std::function<void(CompanionApprovalTest&)> meanwhile;
  };
  const Case cases[] = {
      {"dismissed", [](CompanionApprovalTest& t) { t.peer().cancelPhoneApproval(); }},
      {"phone remote switched off",
       [](CompanionApprovalTest& t) { t.bed.model().disablePhoneRemoteConnection(); }},
      {"a new generation",
       [](CompanionApprovalTest& t) {
         // The servers stop and start again while the dialog is up.
         t.bed.mainQueue().post([&t] {
           t.peer().published().isPhoneRemoteConnectionEnabled = false;
           t.peer().updateNearbyRemoteLifecycle("phone_connection_changed");
           t.peer().published().isPhoneRemoteConnectionEnabled = true;
           t.peer().updateNearbyRemoteLifecycle("phone_connection_changed");
         });
         t.runMainQueue();
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::uint64_t generation = runNearbyServers();
    bed.alerts().answerNext(0);
    bed.alerts().whileNextShown([&] { c.meanwhile(*this); });
    EXPECT_EQ(approvePhone("Phone", generation, "SHA256:abc"), std::vector{false});
    EXPECT_FALSE(bed.settings().trustedPhoneIdentityFingerprints->contains("SHA256:abc"));
    EXPECT_EQ(peer().companion().phoneApprovalAlert, nullptr);
  }
}

TEST_F(CompanionApprovalTest, aWebApprovalAnswersItsFirstButtonAndADismissal) {
  std::vector<bool> answers;
  auto ask = [&] {
    peer().requestWebApproval("Firefox on Linux", "AB12",
                              [&](bool answer) { answers.push_back(answer); });
    runMainQueue();
  };
  bed.alerts().answerNext(0);
  ask();
  bed.alerts().answerNext(1);
  ask();
  // The dismissal hops to the main queue, which the modal run serves.
  bed.alerts().answerNext(0);
  bed.alerts().whileNextShown([&] {
    peer().cancelWebApproval();
    runMainQueue();
  });
  ask();
  EXPECT_EQ(answers, (std::vector{true, false, false}));
  const auto& shown = bed.alerts().shown().back();
  EXPECT_EQ(shown.messageText,
            bed.application().localization().formatted("connection.approval.web_title",
                                                       {std::string("Firefox on Linux")}));
  EXPECT_EQ(shown.accessory->text, "A B 1 2");
  EXPECT_EQ(shown.buttons.size(), 2u);
}

// ---- Gestures ----

TEST_F(CompanionApprovalTest, aSingleClickWaitsOutTheDoubleClickWindow) {
  bind(RemoteButton::ok, ButtonTrigger::singleClick, ButtonAction::openCommonPhrases);
  bind(RemoteButton::ok, ButtonTrigger::doubleClick, ButtonAction::escape);
  const auto source = UsageEventSource::nearbyPhone;
  EXPECT_TRUE(
      peer().handleMobileButtonEvent(RemoteButton::ok, RemoteButtonPhase::press, source, {}));
  EXPECT_TRUE(
      peer().handleMobileButtonEvent(RemoteButton::ok, RemoteButtonPhase::release, source, {}));
  bed.mainQueue().advance(std::chrono::milliseconds(299));
  EXPECT_TRUE(log.linesStartingWith("PHONE REMOTE").empty());
  bed.mainQueue().advance(std::chrono::milliseconds(1));
  // The common phrases only cancel pending steps: not performed, not counted.
  EXPECT_EQ(log.linesStartingWith("PHONE REMOTE"),
            ApprovalLines{"PHONE REMOTE button=ok trigger=singleClick action=openCommonPhrases "
                          "handled=false"});
  EXPECT_EQ(pressesToday(), 0u);
  EXPECT_TRUE(peer().companion().mobileDoubleClickTimers.empty());
}

TEST_F(CompanionApprovalTest, aLongPressFiresAfterFiveHundredFiftyMilliseconds) {
  bind(RemoteButton::ok, ButtonTrigger::longPress, ButtonAction::toggleLongRecording);
  const auto source = UsageEventSource::webRemote;
  peer().handleMobileButtonEvent(RemoteButton::ok, RemoteButtonPhase::press, source, "web:tab");
  bed.mainQueue().advance(std::chrono::milliseconds(549));
  EXPECT_TRUE(log.linesStartingWith("PHONE REMOTE").empty());
  bed.mainQueue().advance(std::chrono::milliseconds(1));
  EXPECT_EQ(log.linesStartingWith("PHONE REMOTE"),
            ApprovalLines{"PHONE REMOTE button=ok trigger=longPress action=toggleLongRecording "
                          "handled=false"});
  EXPECT_TRUE(peer()
                  .companion()
                  .mobileButtonGestureRecognizers.at(source)
                  .states.at(RemoteButton::ok)
                  .longPressTriggered);
}

TEST_F(CompanionApprovalTest, aTimerArmedTwiceFiresOnceAndNotForAButtonPressedAgain) {
  bind(RemoteButton::ok, ButtonTrigger::singleClick, ButtonAction::openCommonPhrases);
  const auto source = UsageEventSource::nearbyPhone;
  RemoteButtonGestureRecognizer::State waiting;
  waiting.waitingForSecondPress = true;
  peer().companion().mobileButtonGestureRecognizers[source].states[RemoteButton::ok] = waiting;
  EXPECT_TRUE(peer().processMobileGestureCommands(
      {Command::scheduleDoubleClickTimeout(RemoteButton::ok)}, source, {}));
  bed.mainQueue().advance(std::chrono::milliseconds(200));
  EXPECT_TRUE(peer().processMobileGestureCommands(
      {Command::scheduleDoubleClickTimeout(RemoteButton::ok)}, source, {}));
  EXPECT_EQ(peer().companion().mobileDoubleClickTimers.size(), 1u);
  bed.mainQueue().advance(std::chrono::milliseconds(299));
  EXPECT_TRUE(log.linesStartingWith("PHONE REMOTE").empty()) << "the first timer was replaced";
  bed.mainQueue().advance(std::chrono::milliseconds(1));
  EXPECT_EQ(log.linesStartingWith("PHONE REMOTE").size(), 1u);

  // Pressed again before the window ends: on its way to a double click, no single click.
  log.clear();
  waiting.isPressed = true;
  peer().companion().mobileButtonGestureRecognizers[source].states[RemoteButton::ok] = waiting;
  peer().processMobileGestureCommands({Command::scheduleDoubleClickTimeout(RemoteButton::ok)},
                                      source, {});
  bed.mainQueue().advance(std::chrono::seconds(1));
  EXPECT_TRUE(log.linesStartingWith("PHONE REMOTE").empty());
  EXPECT_TRUE(peer().companion().mobileButtonGestureRecognizers.at(source).states.contains(
      RemoteButton::ok));
}

TEST_F(CompanionApprovalTest, aFailingTriggerStopsTheCommandList) {
  bind(RemoteButton::ok, ButtonTrigger::singleClick, ButtonAction::openCommonPhrases);
  const auto source = UsageEventSource::webRemote;
  EXPECT_FALSE(peer().processMobileGestureCommands(
      {Command::trigger(RemoteButton::ok, ButtonTrigger::singleClick),
       Command::scheduleLongPressTimeout(RemoteButton::up)},
      source, {}));
  EXPECT_TRUE(peer().companion().mobileLongPressTimers.empty());
  EXPECT_TRUE(peer().processMobileGestureCommands({}, source, {}));
}

TEST_F(CompanionApprovalTest, anExternalActionNeedsAccessibilityAndCountsThePress) {
  bind(RemoteButton::ok, ButtonTrigger::singleClick, ButtonAction::escape);
  bed.accessibility().setTrusted(false);
  EXPECT_FALSE(peer().performPhoneCommand(RemoteButton::ok, UsageEventSource::nearbyPhone, {}));
  EXPECT_EQ(bed.accessibility().trustPromptCount(), 1);
  EXPECT_TRUE(log.linesStartingWith("PHONE REMOTE").empty());
  EXPECT_EQ(pressesToday(), 0u);

  bed.accessibility().setTrusted(true);
  EXPECT_TRUE(peer().performPhoneCommand(RemoteButton::ok, UsageEventSource::nearbyPhone, {}));
  EXPECT_EQ(log.linesStartingWith("PHONE REMOTE"),
            ApprovalLines{"PHONE REMOTE button=ok trigger=singleClick action=escape"});
  EXPECT_EQ(pressesToday(), 1u);
}

}  // namespace
}  // namespace kestrune
