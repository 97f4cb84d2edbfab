// The voice tool's binding and launch on a simulated Mac: which choice is valid, which binding
// the plan comes from, launching Typeless and Melra, and the installed and running states.

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Foundation/EnumTable.h"
#include "Foundation/Log.h"
#include "Kestrune/onboarding_controller/OnboardingController.h"
#include "Kestrune/onboarding_controller/OnboardingInteractionProbe.h"
#include "Kestrune/settings/OnboardingSettingsStore.h"
#include "tests/support/onboarding_controller/OnboardingControllerFixture.h"

namespace kestrune {
namespace {

using VoiceToolWindow = test::OnboardingControllerFixture;
using VoiceTool = OnboardingVoiceTool;
using Availability = OnboardingVoiceToolAvailability;
using RunState = OnboardingVoiceToolRuntimeState;
using LaunchLines = std::vector<std::string>;

void setAvailability(VoiceToolWindow& window, std::map<VoiceTool, Availability> availability) {
  window.arrange(
      [&](OnboardingControllerState& state) { state.voiceToolAvailability = availability; });
}

VoiceToolUserBinding binding(VoiceTool tool, VoiceGestureMode gesture,
                             VoiceToolBindingValidationState validation) {
  VoiceToolUserBinding binding;
  binding.tool = tool;
  binding.shortcut = VoiceKeyMode::rightCommand;
  binding.gestureMode = gesture;
  binding.source = VoiceToolBindingSource::userLearned;
  binding.validationState = validation;
  return binding;
}

TEST(OnboardingVoiceToolChoice, onlyATrulyInstalledToolIsValid) {
  struct ValidCase {
    VoiceTool tool;
    std::map<VoiceTool, Availability> availability;
    bool valid;
  };
  const ValidCase cases[] = {
      {VoiceTool::typeless, {{VoiceTool::typeless, Availability::unknown}}, false},
      {VoiceTool::typeless, {{VoiceTool::typeless, Availability::available}}, true},
      {VoiceTool::doubao, {}, false},
      {VoiceTool::weixin, {{VoiceTool::weixin, Availability::notInstalled}}, false},
      {VoiceTool::melra, {}, true},
      {VoiceTool::other, {{VoiceTool::other, Availability::notInstalled}}, true},
      {VoiceTool::unselected, {{VoiceTool::unselected, Availability::available}}, false},
  };
  for (const ValidCase& c : cases) {
    SCOPED_TRACE(lumaro::toRaw(c.tool));
    VoiceToolWindow window;
    window.settings->onboarding().setOnboardingVoiceTool(c.tool);
    setAvailability(window, c.availability);
    EXPECT_EQ(window.roles().voiceTool.voiceToolSelectionIsValid(), c.valid);
  }
}

TEST(OnboardingVoiceToolChoice, theToolsStagedBindingWinsOverItsVerifiedOne) {
  VoiceToolWindow window;
  window.settings->onboarding().setOnboardingControlSource(OnboardingControlSource::webRemote);
  window.settings->onboarding().setOnboardingVoiceTool(VoiceTool::doubao);
  using Validation = VoiceToolBindingValidationState;
  window.settings->onboarding().verifiedVoiceToolBinding =
      binding(VoiceTool::doubao, VoiceGestureMode::hold, Validation::verified);
  window.settings->onboarding().stagedVoiceToolBinding =
      binding(VoiceTool::doubao, VoiceGestureMode::toggle, Validation::staged);
  auto plan = window.controller->proposedPairingPlan();
  ASSERT_TRUE(plan);
  EXPECT_EQ(plan->binding.gestureMode, VoiceGestureMode::toggle);
  EXPECT_EQ(plan->binding.source, VoiceToolBindingSource::userLearned);
  EXPECT_EQ(plan->binding.shortcut, VoiceKeyMode::function) << "onboarding always uses Fn";

  window.settings->onboarding().stagedVoiceToolBinding = std::nullopt;
  plan = window.controller->proposedPairingPlan();
  ASSERT_TRUE(plan);
  EXPECT_EQ(plan->binding.gestureMode, VoiceGestureMode::hold);
  EXPECT_EQ(plan->binding.source, VoiceToolBindingSource::userLearned);

  // Another tool's binding, or one that failed, is no binding of this tool.
  for (const auto& other :
       {binding(VoiceTool::weixin, VoiceGestureMode::toggle, Validation::verified),
        binding(VoiceTool::doubao, VoiceGestureMode::toggle, Validation::failed)}) {
    window.settings->onboarding().verifiedVoiceToolBinding = other;
    plan = window.controller->proposedPairingPlan();
    ASSERT_TRUE(plan);
    EXPECT_EQ(plan->binding.source, VoiceToolBindingSource::documentedDefault);
  }
}

TEST(OnboardingVoiceToolChoice, theGestureShownFollowsThePlanThenThePreference) {
  VoiceToolWindow window;
  window.settings->onboarding().setOnboardingVoiceTool(VoiceTool::typeless);
  EXPECT_EQ(window.controller->resolvedVoiceGestureMode(), VoiceGestureMode::toggle)
      << "no source, no plan: the tool's default";
  window.settings->onboarding().setOnboardingPreferredGesture(VoiceGestureMode::hold);
  EXPECT_EQ(window.controller->resolvedVoiceGestureMode(), VoiceGestureMode::hold);
  window.settings->onboarding().setOnboardingControlSource(OnboardingControlSource::xiaomiRemote);
  EXPECT_EQ(window.controller->resolvedVoiceGestureMode(), VoiceGestureMode::toggle)
      << "Typeless is driven by Fn taps";
  window.settings->onboarding().setOnboardingVoiceTool(VoiceTool::unselected);
  window.settings->onboarding().setOnboardingPreferredGesture(std::nullopt);
  EXPECT_EQ(window.controller->resolvedVoiceGestureMode(), VoiceGestureMode::hold);
}

TEST(OnboardingVoiceToolChoice, allRecognizedToolsAreUnavailableOnlyWhenKnownNotInstalled) {
  const auto none = Availability::notInstalled;
  struct AbsentCase {
    const char* name;
    std::map<VoiceTool, Availability> availability;
    bool unavailable;
  };
  const AbsentCase cases[] = {
      {"all four not installed",
       {{VoiceTool::doubao, none},
        {VoiceTool::weixin, none},
        {VoiceTool::typeless, none},
        {VoiceTool::melra, none}},
       true},
      {"other does not count",
       {{VoiceTool::doubao, none},
        {VoiceTool::weixin, none},
        {VoiceTool::typeless, none},
        {VoiceTool::melra, none},
        {VoiceTool::other, Availability::available}},
       true},
      {"one unknown",
       {{VoiceTool::doubao, none},
        {VoiceTool::weixin, none},
        {VoiceTool::typeless, none},
        {VoiceTool::melra, Availability::unknown}},
       false},
      {"one without an entry",
       {{VoiceTool::doubao, none}, {VoiceTool::weixin, none}, {VoiceTool::typeless, none}},
       false},
  };
  for (const AbsentCase& c : cases) {
    SCOPED_TRACE(c.name);
    VoiceToolWindow window;
    setAvailability(window, c.availability);
    EXPECT_EQ(window.controller->allRecognizedVoiceToolsUnavailable(), c.unavailable);
  }
}

// ---- Launching ----

TEST(OnboardingVoiceToolLaunch, anInputMethodIsNeverLaunched) {
  VoiceToolWindow window;
  window.settings->onboarding().setOnboardingVoiceTool(VoiceTool::doubao);
  lumaro::ScopedLogCapture log;
  window.roles().voiceTool.ensureSelectedVoiceToolRunning();
  window.workspace.deliverCallbacks();
  window.queue.runDue();
  EXPECT_TRUE(window.workspace.openRequests().empty());
  EXPECT_TRUE(log.lines().empty());
}

TEST(OnboardingVoiceToolLaunch, typelessNotRunningIsLaunchedInTheBackgroundOncePerCall) {
  VoiceToolWindow window;
  window.installTypeless();
  window.settings->onboarding().setOnboardingVoiceTool(VoiceTool::typeless);
  lumaro::ScopedLogCapture log;
  window.roles().voiceTool.ensureSelectedVoiceToolRunning();
  window.roles().voiceTool.ensureSelectedVoiceToolRunning();
  ASSERT_EQ(window.workspace.openRequests().size(), 2U);
  EXPECT_FALSE(window.workspace.openRequests()[0].activates);
  // The completions come on the workspace's queue and are carried to the main queue.
  window.workspace.deliverCallbacks();
  EXPECT_TRUE(log.lines().empty());
  window.queue.runDue();
  EXPECT_EQ(log.lines(),
            (LaunchLines{"ONBOARDING VOICE_TOOL auto_launch tool=typeless success=true",
                         "ONBOARDING VOICE_TOOL auto_launch tool=typeless success=true"}));
  EXPECT_EQ(window.controller->state().voiceToolRuntimeState.at(VoiceTool::typeless),
            RunState::running);

  // Running now: nothing more is launched.
  window.roles().voiceTool.ensureSelectedVoiceToolRunning();
  EXPECT_EQ(window.workspace.openRequests().size(), 2U);
}

TEST(OnboardingVoiceToolLaunch, theUsersOpenBringsTheToolToTheFrontAndLogsItsOutcome) {
  VoiceToolWindow window;
  window.settings->onboarding().setOnboardingVoiceTool(VoiceTool::melra);
  lumaro::ScopedLogCapture log;
  window.controller->openSelectedVoiceTool();
  window.queue.runDue();
  EXPECT_EQ(log.lines(), LaunchLines{"ONBOARDING VOICE_TOOL open tool=melra success=false"})
      << "Melra is not installed";
  EXPECT_EQ(window.controller->state().voiceToolRuntimeState.at(VoiceTool::melra),
            RunState::unknown);

  window.installTypeless();
  window.settings->onboarding().setOnboardingVoiceTool(VoiceTool::typeless);
  window.controller->openSelectedVoiceTool();
  ASSERT_EQ(window.workspace.openRequests().size(), 1U);
  EXPECT_TRUE(window.workspace.openRequests()[0].activates);
}

TEST(OnboardingVoiceToolLaunch, aCompletionAfterTheWindowClosedDoesNothing) {
  VoiceToolWindow window;
  window.installTypeless();
  window.settings->onboarding().setOnboardingVoiceTool(VoiceTool::typeless);
  lumaro::ScopedLogCapture log;
  window.roles().voiceTool.ensureSelectedVoiceToolRunning();
  window.controller.reset();
  window.workspace.deliverCallbacks();
  window.queue.runDue();
  EXPECT_TRUE(log.lines().empty());
}

TEST(OnboardingVoiceToolLaunch, withAProbeLaunchesAndAddressesAreRecordedOnly) {
  VoiceToolWindow window;
  const auto probe = std::make_shared<OnboardingInteractionProbe>();
  std::vector<std::string> handedToHarness;
  probe->openURL = [&](const std::string& address) { handedToHarness.push_back(address); };
  OnboardingController::Options options;
  options.interactionProbe = probe;
  window.makeController(std::move(options));
  window.installTypeless();
  window.settings->onboarding().setOnboardingVoiceTool(VoiceTool::typeless);

  window.roles().voiceTool.ensureSelectedVoiceToolRunning();
  window.controller->openSelectedVoiceTool();
  window.roles().permissions.openBluetoothPrivacySettings();
  EXPECT_EQ(probe->launchedVoiceTools, (std::vector{VoiceTool::typeless, VoiceTool::typeless}));
  EXPECT_TRUE(window.workspace.openRequests().empty());
  const LaunchLines privacy{
      "x-apple.systempreferences:com.apple.preference.security?Privacy_Bluetooth"};
  EXPECT_EQ(probe->openedURLs, privacy);
  EXPECT_EQ(handedToHarness, privacy);
  EXPECT_TRUE(window.workspace.openedURLs().empty());
  // The open refreshes the run state at once.
  EXPECT_EQ(window.controller->state().voiceToolRuntimeState.at(VoiceTool::typeless),
            RunState::notRunning);

  window.makeController();
  window.roles().permissions.openBluetoothPrivacySettings();
  EXPECT_EQ(window.workspace.openedURLs(), privacy);
}

// ---- Installed and running states ----

TEST(OnboardingVoiceToolState, theRefreshesRewriteOnlyWhatTheyOwnAndAnnounceRealChanges) {
  VoiceToolWindow window;
  window.settings->onboarding().setOnboardingVoiceTool(VoiceTool::typeless);
  int changes = 0;
  const auto subscription = window.controller->stateChanged().connect([&] { ++changes; });
  window.arrange([](OnboardingControllerState& state) {
    state.voiceToolRuntimeState[VoiceTool::melra] = RunState::running;
  });
  changes = 0;

  window.roles().voiceTool.refreshVoiceToolAvailability();
  EXPECT_EQ(changes, 1) << "only the run state of Typeless is new";
  EXPECT_EQ(window.controller->state().voiceToolRuntimeState,
            (std::map<VoiceTool, RunState>{{VoiceTool::typeless, RunState::unknown},
                                           {VoiceTool::melra, RunState::running}}));
  window.roles().voiceTool.refreshVoiceToolAvailability();
  EXPECT_EQ(changes, 1) << "nothing changed";

  window.installTypeless();
  window.roles().voiceTool.refreshVoiceToolAvailability();
  EXPECT_EQ(changes, 3) << "the installed map, then the run state";
  EXPECT_EQ(window.controller->state().voiceToolRuntimeState.at(VoiceTool::typeless),
            RunState::notRunning);
}

TEST(OnboardingVoiceToolState, anAvailabilityOverrideReplacesDetection) {
  VoiceToolWindow window;
  window.installTypeless();
  const std::map<VoiceTool, Availability> fixed{{VoiceTool::weixin, Availability::available}};
  OnboardingController::Options options;
  options.voiceToolAvailabilityOverride = fixed;
  window.makeController(std::move(options));
  EXPECT_EQ(window.controller->state().voiceToolAvailability, fixed);
  window.roles().voiceTool.refreshVoiceToolAvailability();
  EXPECT_EQ(window.controller->state().voiceToolAvailability, fixed);
}

}  // namespace
}  // namespace kestrune
