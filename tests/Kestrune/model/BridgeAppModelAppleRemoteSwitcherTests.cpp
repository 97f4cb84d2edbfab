// The coordinator's Siri Remote application switcher finish: the lines of a finish with and
// without an operation, the terminal result, and the chain of visibility probes after a
// confirmed finish, on virtual time.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "Foundation/Log.h"
#include "Kestrune/keyboard_output/AppSwitcherSession.h"
#include "Kestrune/keyboard_output/WindowVisibility.h"
#include "Kestrune/model/AppleRemoteAppSwitcherOutcome.h"
#include "Kestrune/model/ButtonRecords.h"
#include "Kestrune/model/button_road/ButtonRoad.h"
#include "Kestrune/model/button_road/SiriRemoteAppSwitcher.h"
#include "Kestrune/model/companion_remotes/CompanionRemotes.h"
#include "Kestrune/model/voice_road/ChromecastVoiceState.h"
#include "Kestrune/model/voice_road/CompanionVoiceState.h"
#include "Kestrune/remote_buttons/ConfiguredButtonAction.h"
#include "Kestrune/settings/MacroFeatureIntegration.h"
#include "Kestrune/settings/ProfileBindingStore.h"
#include "tests/support/model/BridgeAppModelTestbed.h"

namespace kestrune {
namespace {

using SwitcherLines = std::vector<std::string>;

constexpr std::int32_t kNotesProcess = 4101;
constexpr std::int32_t kMailProcess = 4102;

class BridgeAppModelAppleRemoteSwitcherTest : public ::testing::Test {
 protected:
  BridgeAppModelAppleRemoteSwitcherTest() { bed.makeModel(); }

  SiriRemoteAppSwitcher& switcher() { return bed.roles().buttonRoad.appSwitcher(); }

  void bringToFront(std::int32_t process, const char* bundle) {
    bed.workspace().launchApplication(
        lumaro::platform::RunningApplication{process, bundle, std::nullopt});
    bed.workspace().activateApplication(process);
  }

  // The seventh operation, which opened from the origin 1.5 s ago and took two Tab steps; the
  // six before it finished unconfirmed, their lines dropped.
  void openOperation(std::optional<std::string> origin) {
    for (int earlier = 0; earlier < 6; ++earlier) {
      switcher().open(std::nullopt, origin);
      switcher().finish("setup", false);
    }
    log.clear();
    switcher().open(std::nullopt, std::move(origin));
    switcher().countTab();
    switcher().countTab();
    bed.mainQueue().advance(std::chrono::milliseconds(1500));
  }

  // The switcher's lines, each stamped with the virtual milliseconds at which it was written,
  // moving the clock to each of the instants in turn.
  SwitcherLines switcherTimeline(const std::vector<std::int64_t>& instants) {
    const auto start = bed.mainQueue().clock().uptime();
    SwitcherLines stamped;
    for (const std::int64_t instant : instants) {
      bed.mainQueue().advance(start + std::chrono::milliseconds(instant) -
                              bed.mainQueue().clock().uptime());
      for (const std::string& line : log.linesStartingWith("APPLE REMOTE APP SWITCHER ")) {
        stamped.push_back(std::to_string(instant) + " " + line);
      }
      log.clear();
    }
    return stamped;
  }

  test::BridgeAppModelTestbed bed;
  lumaro::ScopedLogCapture log;
};

TEST(AppleRemoteAppSwitcherTerminalResultTest, NamesHowTheSwitcherEnded) {
  struct Case {
    const char* reason;
    bool commandReleased;
    const char* result;
  };
  const Case cases[] = {
      {"timeout", true, "timed_out"},
      {"timeout", false, "submission_failed"},
      {"confirm_failed", true, "submission_failed"},
      {"common_phrases_opened", false, "submission_failed"},
      {"frontmost_changed", true, "diagnostic_unknown"},
      {"common_phrases_opened", true, "cancelled"},
      {"", true, "cancelled"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.reason) + (c.commandReleased ? " released" : " held"));
    EXPECT_EQ(appleRemoteAppSwitcherTerminalResult(c.reason, c.commandReleased), c.result);
  }
}

TEST(AppleRemoteSwitcherProbeTest, JudgesTheTargetsSnapshot) {
  const ApplicationVisibilitySnapshot shown{.bundleIdentifier = "com.apple.mail",
                                            .processActive = true,
                                            .processHidden = false,
                                            .processTerminated = false,
                                            .activationPolicy = "regular",
                                            .ordinaryWindowCount = 1,
                                            .onscreenWindowCount = 1};
  auto minimised = shown;
  minimised.onscreenWindowCount = 0;
  auto unreadable = shown;
  unreadable.onscreenWindowCount.reset();
  const std::optional<std::string> mail = "com.apple.mail";
  EXPECT_EQ(appleRemoteSwitcherProbeResult(mail, "com.apple.mail", shown), "visible");
  EXPECT_EQ(appleRemoteSwitcherProbeResult(mail, "com.apple.mail", minimised), "no_visible_window");
  EXPECT_EQ(appleRemoteSwitcherProbeResult(mail, "com.apple.mail", unreadable),
            "diagnostic_unknown");
  EXPECT_EQ(appleRemoteSwitcherProbeResult(mail, "com.apple.Notes", shown), "frontmost_mismatch");
  EXPECT_EQ(appleRemoteSwitcherProbeTerminalResult(true, mail, "com.apple.mail", shown),
            "visible_target_confirmed");
  EXPECT_EQ(appleRemoteSwitcherProbeTerminalResult(false, mail, "com.apple.mail", shown),
            "diagnostic_unknown");
  EXPECT_EQ(appleRemoteSwitcherProbeTerminalResult(true, mail, "com.apple.mail", unreadable),
            "diagnostic_unknown");
  EXPECT_EQ(appleRemoteSwitcherProbeFields(unreadable),
            "process_active=true process_hidden=false process_terminated=false "
            "activation_policy=regular ordinary_window_count=1 onscreen_window_count=unknown "
            "visible_window_area_positive=unknown user_visible=unknown");
  // A front that has not moved from a known origin, or an unknown one, is no target yet.
  EXPECT_EQ(appleRemoteSwitcherProbeTarget(std::nullopt, "com.apple.Notes", "com.apple.Notes"),
            std::nullopt);
  EXPECT_EQ(appleRemoteSwitcherProbeTarget(std::nullopt, "unknown", "com.apple.mail"),
            std::nullopt);
  EXPECT_EQ(appleRemoteSwitcherProbeTarget(std::nullopt, "com.apple.Notes", "unknown"),
            std::nullopt);
  EXPECT_EQ(appleRemoteSwitcherProbeTarget(std::nullopt, "com.apple.Notes", "com.apple.mail"),
            mail);
}

TEST_F(BridgeAppModelAppleRemoteSwitcherTest, aFinishWithoutAnOperationPostsNothingWhenIdle) {
  switcher().countTab();
  switcher().countTab();
  switcher().countTab();

  switcher().finish("common_phrases_opened", false);

  EXPECT_EQ(log.linesStartingWith("APPLE REMOTE APP SWITCHER "),
            SwitcherLines{"APPLE REMOTE APP SWITCHER operation_id=none phase=finish_ignored "
                          "result=no_active_operation reason=common_phrases_opened "
                          "is_active_before=false is_active_after=false command_release=true"});
  EXPECT_TRUE(bed.inputEvents().posts().empty());
  // The counters are zero again; without a start time the summary reports no elapsed time.
  EXPECT_EQ(switcher().summary(),
            "tab_count=0 touch_navigation_steps=0 button_left_count=0 button_right_count=0 "
            "touch_confirmation_count=0 button_confirmation_count=0 elapsed_ms=0");
}

TEST_F(BridgeAppModelAppleRemoteSwitcherTest, anUnconfirmedFinishDismissesAndIsCancelled) {
  bringToFront(kNotesProcess, "com.apple.Notes");
  openOperation("com.apple.Notes");
  ASSERT_TRUE(switcher().session().advance());
  log.clear();

  switcher().finish("common_phrases_opened", false);

  // The dismissal's own key lines aside.
  const SwitcherLines lines = log.linesStartingWith("APPLE REMOTE APP SWITCHER operation_id=");
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0],
            "APPLE REMOTE APP SWITCHER operation_id=7 phase=ended reason=common_phrases_opened "
            "confirmed=false origin=com.apple.Notes current=com.apple.Notes "
            "is_active_before=true is_active_after=false command_release=true tab_count=2 "
            "touch_navigation_steps=0 button_left_count=0 button_right_count=0 "
            "touch_confirmation_count=0 button_confirmation_count=0 elapsed_ms=1500");
  EXPECT_EQ(lines[1],
            "APPLE REMOTE APP SWITCHER operation_id=7 phase=terminal terminal_result=cancelled "
            "reason=common_phrases_opened tab_count=2 touch_navigation_steps=0 "
            "button_left_count=0 button_right_count=0 touch_confirmation_count=0 "
            "button_confirmation_count=0 elapsed_ms=1500");
  // The operation is forgotten; the count of operations stays, so the next one is the eighth.
  log.clear();
  switcher().finish("common_phrases_opened", false);
  EXPECT_EQ(log.linesStartingWith("APPLE REMOTE APP SWITCHER operation_id=none ").size(), 1u);
  switcher().open(std::nullopt, "com.apple.Notes");
  switcher().finish("timeout", false);
  EXPECT_EQ(log.linesStartingWith("APPLE REMOTE APP SWITCHER operation_id=8 ").size(), 2u);
}

TEST_F(BridgeAppModelAppleRemoteSwitcherTest, openingTheCommonPhrasesDropsEveryPendingStep) {
  // A phone's OK waits for a second click.
  bed.application().macroFeature().isEditorActive = false;
  ConfiguredButtonAction escape;
  escape.action = ButtonAction::escape;
  bed.settings().profiles().setBaseBinding(escape, RemoteButton::ok, ButtonTrigger::doubleClick,
                                           std::nullopt);
  CompanionRemotes& companions = bed.roles().companionRemotes;
  companions.handleMobileButtonEvent(RemoteButton::ok, RemoteButtonPhase::press,
                                     UsageEventSource::nearbyPhone, {});
  ASSERT_TRUE(companions.hasPendingGestures(UsageEventSource::nearbyPhone));
  log.clear();

  // With no switcher open, no switcher step runs.
  bed.roles().buttonRoad.cancelPendingCommonPhraseButtonActions();
  EXPECT_TRUE(log.linesStartingWith("APPLE REMOTE APP SWITCHER ").empty());
  EXPECT_FALSE(companions.hasPendingGestures(UsageEventSource::nearbyPhone));

  // An open switcher is finished, unconfirmed.
  bringToFront(kNotesProcess, "com.apple.Notes");
  openOperation("com.apple.Notes");
  ASSERT_TRUE(switcher().session().advance());
  bed.roles().buttonRoad.cancelPendingCommonPhraseButtonActions();
  const SwitcherLines lines = log.linesStartingWith("APPLE REMOTE APP SWITCHER operation_id=");
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_NE(lines[0].find("phase=ended reason=common_phrases_opened confirmed=false"),
            std::string::npos);
  EXPECT_NE(lines[1].find("phase=terminal terminal_result=cancelled"), std::string::npos);
  EXPECT_FALSE(switcher().session().isActive());
  bed.mainQueue().advance(std::chrono::seconds(2));
}

TEST_F(BridgeAppModelAppleRemoteSwitcherTest, aFrontThatNeverMovesAwaitsItsTargetFourTimes) {
  bringToFront(kNotesProcess, "com.apple.Notes");
  openOperation("com.apple.Notes");
  switcher().finish("confirmed", true);
  const std::string unknownFields =
      " process_active=unknown process_hidden=unknown process_terminated=unknown "
      "activation_policy=unknown ordinary_window_count=unknown onscreen_window_count=unknown "
      "visible_window_area_positive=unknown user_visible=unknown "
      "diagnostic_boundary=window_content_unavailable";
  auto awaiting = [&](const char* at, const char* delay) {
    return std::string(at) +
           " APPLE REMOTE APP SWITCHER operation_id=7 phase=visibility_probe "
           "result=awaiting_target probe_delay_ms=" +
           delay +
           " origin=com.apple.Notes target_bundle=unknown frontmost_bundle=com.apple.Notes" +
           unknownFields;
  };
  const std::string summary =
      "tab_count=2 touch_navigation_steps=0 button_left_count=0 button_right_count=0 "
      "touch_confirmation_count=0 button_confirmation_count=0 elapsed_ms=1500";

  EXPECT_EQ(switcherTimeline({0, 149, 150, 499, 500, 999, 1000}),
            (SwitcherLines{
                "0 APPLE REMOTE APP SWITCHER operation_id=7 phase=ended reason=confirmed "
                "confirmed=true origin=com.apple.Notes current=com.apple.Notes "
                "is_active_before=false is_active_after=false command_release=true " +
                    summary,
                awaiting("0", "0"),
                awaiting("150", "150"),
                awaiting("500", "500"),
                awaiting("1000", "1000"),
                "1000 APPLE REMOTE APP SWITCHER operation_id=7 phase=terminal "
                "terminal_result=frontmost_unchanged target_bundle=unknown "
                "frontmost_bundle=com.apple.Notes " +
                    summary,
            }));
}

TEST_F(BridgeAppModelAppleRemoteSwitcherTest, aMinimisedTargetIsRestoredFromTheThirdProbe) {
  bringToFront(kNotesProcess, "com.apple.Notes");
  openOperation("com.apple.Notes");
  // Mail comes forward with one minimised window, which stays off screen once restored.
  bringToFront(kMailProcess, "com.apple.mail");
  auto& accessibility = bed.accessibility();
  const auto window = accessibility.addElement(
      kMailProcess, {{"AXMinimized", {true}}, {"AXSubrole", {std::string("AXStandardWindow")}}});
  accessibility.setAttribute(accessibility.applicationElement(kMailProcess), "AXWindows",
                             {std::vector<lumaro::platform::AccessibilityValue>{{window}}});
  bed.windowList().addWindow(
      {.ownerProcessIdentifier = kMailProcess, .onScreen = false, .element = window});

  switcher().finish("confirmed", true);
  const SwitcherLines lines = switcherTimeline({0, 150, 499, 500, 1000});

  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines[0].substr(0, lines[0].find(" tab_count")),
            "0 APPLE REMOTE APP SWITCHER operation_id=7 phase=ended reason=confirmed "
            "confirmed=true origin=com.apple.Notes current=com.apple.mail "
            "is_active_before=false is_active_after=false command_release=true");
  SwitcherLines results;
  for (const std::string& line : std::vector(lines.begin() + 1, lines.end())) {
    const auto phase = line.find("phase=");
    results.push_back(line.substr(0, line.find(' ')) + " " +
                      line.substr(phase, line.find(' ', line.find("result=", phase)) - phase));
  }
  EXPECT_EQ(results, (SwitcherLines{
                         "0 phase=visibility_probe result=no_visible_window",
                         "150 phase=visibility_probe result=no_visible_window",
                         "500 phase=visibility_probe result=no_visible_window",
                         "500 phase=minimized_restore probe_delay_ms=500 "
                         "target_bundle=com.apple.mail result=restored",
                         "1000 phase=visibility_probe result=no_visible_window",
                         "1000 phase=minimized_restore probe_delay_ms=1000 "
                         "target_bundle=com.apple.mail result=noMinimizedWindow",
                         "1000 phase=terminal terminal_result=frontmost_changed_no_visible_window",
                     }));
  EXPECT_NE(lines[1].find("target_bundle=com.apple.mail frontmost_bundle=com.apple.mail "
                          "process_active=true process_hidden=false process_terminated=false "
                          "activation_policy=regular ordinary_window_count=1 "
                          "onscreen_window_count=0 visible_window_area_positive=false "
                          "user_visible=false"),
            std::string::npos)
      << lines[1];
}

TEST_F(BridgeAppModelAppleRemoteSwitcherTest, printsOtherApplicationsIdentifiersAsTokens) {
  bringToFront(kMailProcess, "com.example.mail app");
  openOperation("");
  switcher().finish("timeout", false);
  const SwitcherLines lines = log.linesStartingWith("APPLE REMOTE APP SWITCHER ");
  ASSERT_FALSE(lines.empty());
  EXPECT_NE(lines[0].find(" origin= current=com.example.mail_app "), std::string::npos) << lines[0];
}

TEST_F(BridgeAppModelAppleRemoteSwitcherTest, aProbeChainEndsWithTheCoordinator) {
  bringToFront(kNotesProcess, "com.apple.Notes");
  openOperation("com.apple.Notes");
  switcher().finish("confirmed", true);
  bed.mainQueue().runDue();
  log.clear();
  bed.destroyModel();
  bed.mainQueue().advance(std::chrono::seconds(2));
  EXPECT_TRUE(log.linesStartingWith("APPLE REMOTE APP SWITCHER ").empty());
}

}  // namespace
}  // namespace kestrune
