// The companion remotes' approval dialogs and button gestures over a fake of their port: what a
// dialog shows, how each answer, a dismissal or a change during the modal run completes it, and
// the fixed double-click and long-press windows with the actions they run, on virtual time.

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "Foundation/Log.h"
#include "Kestrune/companion/NearbyRemoteLifecycle.h"
#include "Kestrune/model/companion_remotes/CompanionRemotes.h"
#include "Kestrune/model/state/BridgeAppModelPublished.h"
#include "Kestrune/remote_buttons/ButtonAction.h"
#include "Kestrune/remote_buttons/ConfiguredButtonAction.h"
#include "Kestrune/remote_buttons/RemoteButtonGestureRecognizer.h"
#include "Kestrune/settings/MacroFeatureIntegration.h"
#include "Kestrune/settings/UsageStatisticsQueries.h"
#include "Kestrune/voice_session/UsageEventSource.h"
#include "Platform/calendar/Calendar.h"
#include "tests/support/model/BridgeAppModelTestbed.h"
#include "tests/support/model/CompanionRemotesTestbed.h"

namespace kestrune {
namespace {

using ApprovalLines = std::vector<std::string>;

class CompanionApprovalTest : public ::testing::Test {
 public:
  CompanionApprovalTest() {
    companions.make();
    bed.application().macroFeature().isEditorActive = false;
  }

  CompanionRemotes& remotes() { return companions.remotes(); }
  BridgeAppModelPublished& published() { return companions.published(); }
  void runMainQueue() {
    for (int round = 0; round < 4; ++round) {
      bed.workQueues().runDue();
      bed.mainQueue().runDue();
    }
  }
  // The phone remote allowed and the nearby servers running: the current generation.
  std::uint64_t runNearbyServers() {
    remotes().enablePhoneRemoteConnection();
    remotes().updateNearbyRemoteLifecycle("phone_connection_changed");
    runMainQueue();
    return remotes().nearbyRemoteLifecycle().snapshotGeneration();
  }
  // Asks for a phone approval and runs the dialog; the answers it gave.
  std::vector<bool> approvePhone(const std::string& deviceName, std::uint64_t generation,
                                 std::optional<std::string> fingerprint = std::nullopt,
                                 std::function<void(bool)> observe = {}) {
    std::vector<bool> answers;
    remotes().requestPhoneApproval(deviceName, "1234", std::move(fingerprint), generation,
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
    bed.settings().profiles().setBaseBinding(configured, button, trigger, std::nullopt);
  }
  std::uint64_t pressesToday() {
    return bed.settings()
        .usage()
        .usageStatistics(UsageStatisticsPeriod::day, bed.mainQueue().clock().now(),
                         lumaro::platform::Calendar::current())
        .buttonPressCount;
  }

  test::BridgeAppModelTestbed bed;
  test::CompanionRemotesTestbed companions{bed};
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
    bed.settings().preferences().trustedPhoneIdentityFingerprints = std::set<std::string>{};
    bed.alerts().answerNext(c.button);
    bool trustedAtCompletion = false;
    EXPECT_EQ(
        approvePhone("Ann's Phone", generation, c.fingerprint,
                     [&](bool) {
                       trustedAtCompletion =
                           bed.settings().preferences().trustedPhoneIdentityFingerprints->contains(
                               "SHA256:abc");
                     }),
        std::vector{c.approved});
    EXPECT_EQ(trustedAtCompletion, c.trusted) << "trusted before the completion runs";
    EXPECT_FALSE(remotes().phoneApprovalShown());
    EXPECT_TRUE(published().isPhoneRemoteConnectionEnabled.get());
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
                           enabledAtCompletion = published().isPhoneRemoteConnectionEnabled.get();
                         }),
            std::vector{false});
  EXPECT_TRUE(enabledAtCompletion);
  EXPECT_FALSE(published().isPhoneRemoteConnectionEnabled.get());
  EXPECT_FALSE(
      bed.settings().preferences().trustedPhoneIdentityFingerprints->contains("SHA256:abc"));
}

TEST_F(CompanionApprovalTest, whatHappensDuringTheModalRunCompletesItWithFalse) {
  struct Case {
    const char* name;
    std::function<void(CompanionApprovalTest&)> meanwhile;
  };
  const Case cases[] = {
      {"dismissed", [](CompanionApprovalTest& t) { t.remotes().cancelPhoneApproval(); }},
      {"phone remote switched off",
       [](CompanionApprovalTest& t) { t.remotes().disablePhoneRemoteConnection(); }},
      {"a new generation",
       [](CompanionApprovalTest& t) {
         // The servers stop and start again while the dialog is up.
         t.bed.mainQueue().post([&t] {
           t.companions.port().isStarted = false;
           t.remotes().updateNearbyRemoteLifecycle("phone_connection_changed");
           t.companions.port().isStarted = true;
           t.remotes().updateNearbyRemoteLifecycle("phone_connection_changed");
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
    EXPECT_FALSE(
        bed.settings().preferences().trustedPhoneIdentityFingerprints->contains("SHA256:abc"));
    EXPECT_FALSE(remotes().phoneApprovalShown());
  }
}

TEST_F(CompanionApprovalTest, aWebApprovalAnswersItsFirstButtonAndADismissal) {
  std::vector<bool> answers;
  auto ask = [&] {
    remotes().requestWebApproval("Firefox on Linux", "AB12",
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
    remotes().cancelWebApproval();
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
      remotes().handleMobileButtonEvent(RemoteButton::ok, RemoteButtonPhase::press, source, {}));
  EXPECT_TRUE(
      remotes().handleMobileButtonEvent(RemoteButton::ok, RemoteButtonPhase::release, source, {}));
  bed.mainQueue().advance(std::chrono::milliseconds(299));
  EXPECT_TRUE(log.linesStartingWith("PHONE REMOTE").empty());
  bed.mainQueue().advance(std::chrono::milliseconds(1));
  // The common phrases only cancel pending steps: not performed, not counted.
  EXPECT_EQ(log.linesStartingWith("PHONE REMOTE"),
            ApprovalLines{"PHONE REMOTE button=ok trigger=singleClick action=openCommonPhrases "
                          "handled=false"});
  EXPECT_EQ(pressesToday(), 0u);
  EXPECT_FALSE(remotes().hasPendingGestures(source));
}

TEST_F(CompanionApprovalTest, aLongPressFiresAfterFiveHundredFiftyMilliseconds) {
  bind(RemoteButton::ok, ButtonTrigger::longPress, ButtonAction::toggleLongRecording);
  const auto source = UsageEventSource::webRemote;
  remotes().handleMobileButtonEvent(RemoteButton::ok, RemoteButtonPhase::press, source, "web:tab");
  bed.mainQueue().advance(std::chrono::milliseconds(549));
  EXPECT_TRUE(log.linesStartingWith("PHONE REMOTE").empty());
  bed.mainQueue().advance(std::chrono::milliseconds(1));
  EXPECT_EQ(log.linesStartingWith("PHONE REMOTE"),
            ApprovalLines{"PHONE REMOTE button=ok trigger=longPress action=toggleLongRecording "
                          "handled=false"});
  // The release after a long press is no click.
  log.clear();
  remotes().handleMobileButtonEvent(RemoteButton::ok, RemoteButtonPhase::release, source,
                                    "web:tab");
  bed.mainQueue().advance(std::chrono::seconds(1));
  EXPECT_TRUE(log.linesStartingWith("PHONE REMOTE").empty());
}

TEST_F(CompanionApprovalTest, aSecondPressInTheWindowIsNoSingleClick) {
  bind(RemoteButton::ok, ButtonTrigger::singleClick, ButtonAction::openCommonPhrases);
  bind(RemoteButton::ok, ButtonTrigger::doubleClick, ButtonAction::escape);
  const auto source = UsageEventSource::nearbyPhone;
  remotes().handleMobileButtonEvent(RemoteButton::ok, RemoteButtonPhase::press, source, {});
  remotes().handleMobileButtonEvent(RemoteButton::ok, RemoteButtonPhase::release, source, {});
  bed.mainQueue().advance(std::chrono::milliseconds(200));
  // Pressed again before the window ends: on its way to a double click, no single click.
  remotes().handleMobileButtonEvent(RemoteButton::ok, RemoteButtonPhase::press, source, {});
  bed.mainQueue().advance(std::chrono::seconds(1));
  EXPECT_TRUE(log.linesStartingWith("PHONE REMOTE button=ok trigger=singleClick").empty());
  EXPECT_TRUE(remotes().hasPendingGestures(source));
}

TEST_F(CompanionApprovalTest, aFailingActionAnswersFalse) {
  bind(RemoteButton::ok, ButtonTrigger::singleClick, ButtonAction::openCommonPhrases);
  const auto source = UsageEventSource::webRemote;
  EXPECT_FALSE(
      remotes().handleMobileButtonEvent(RemoteButton::ok, RemoteButtonPhase::press, source, {}));
  EXPECT_FALSE(remotes().hasPendingGestures(source));
}

TEST_F(CompanionApprovalTest, anExternalActionNeedsAccessibilityAndCountsThePress) {
  bind(RemoteButton::ok, ButtonTrigger::singleClick, ButtonAction::escape);
  bed.accessibility().setTrusted(false);
  EXPECT_FALSE(remotes().performPhoneCommand(RemoteButton::ok, UsageEventSource::nearbyPhone, {}));
  EXPECT_EQ(bed.accessibility().trustPromptCount(), 1);
  EXPECT_TRUE(log.linesStartingWith("PHONE REMOTE").empty());
  EXPECT_EQ(pressesToday(), 0u);

  bed.accessibility().setTrusted(true);
  EXPECT_TRUE(remotes().performPhoneCommand(RemoteButton::ok, UsageEventSource::nearbyPhone, {}));
  EXPECT_EQ(log.linesStartingWith("PHONE REMOTE"),
            ApprovalLines{"PHONE REMOTE button=ok trigger=singleClick action=escape"});
  EXPECT_EQ(pressesToday(), 1u);
}

}  // namespace
}  // namespace kestrune
