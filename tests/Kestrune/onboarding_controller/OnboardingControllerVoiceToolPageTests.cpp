// The voice-tool page's choices on a simulated Mac: choosing a tool (also the stored one), the
// gesture the chooser marks and stores, the guide's steps, the keyboard settings and making the
// chosen input method current.

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <set>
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

using Window = test::OnboardingControllerFixture;
using VoiceTool = OnboardingVoiceTool;
using Source = OnboardingControlSource;
using SwitchResult = OnboardingInputSourceSwitchResult;
using Usage = OnboardingSystemFunctionKeyUsage;
using Lines = std::vector<std::string>;

constexpr const char* kDoubaoSource = "com.bytedance.inputmethod.doubaoime.pinyin";
constexpr const char* kKeyboardSettings =
    "x-apple.systempreferences:com.apple.Keyboard-Settings.extension";

// What the system does with the Fn key, as its keyboard settings store it (0: nothing).
void storeFunctionKeyUsage(Window& window, std::int64_t usage) {
  window.domain.defaults.makeSuite("com.apple.HIToolbox")
      ->set("AppleFnUsageType", lumaro::platform::PropertyList(usage));
}

void arrangeGuide(Window& window, std::optional<int> selected, std::set<int> completed) {
  window.arrange([&](OnboardingControllerState& state) {
    state.selectedInputMethodGuideStep = selected;
    state.completedInputMethodGuideSteps = completed;
  });
}

// ---- Choosing the tool ----

TEST(OnboardingVoiceToolPage, choosingTheStoredToolLogsAndRestartsTheGuideButKeepsTheTrial) {
  Window window;
  AppSettings& settings = *window.settings;
  settings.onboarding().setOnboardingStep(OnboardingStep::voiceTool);
  settings.onboarding().setOnboardingControlSource(Source::webRemote);
  settings.onboarding().setOnboardingVoiceTool(VoiceTool::doubao);
  settings.onboarding().setOnboardingVoiceBindingPreference(
      OnboardingVoiceBindingPreference::learnCurrent);
  settings.onboarding().setOnboardingPreferredGesture(VoiceGestureMode::toggle);
  const auto plan = window.controller->proposedPairingPlan();
  ASSERT_TRUE(plan);
  settings.onboarding().beginOnboardingVoiceTrial(*plan);
  arrangeGuide(window, 2, {1, 3});

  lumaro::ScopedLogCapture log;
  window.controller->selectVoiceTool(VoiceTool::doubao);
  EXPECT_EQ(log.linesStartingWith("ONBOARDING VOICE_TOOL"),
            Lines{"ONBOARDING VOICE_TOOL selected=doubao binding_policy=function_key"});
  EXPECT_EQ(window.controller->state().selectedInputMethodGuideStep, std::nullopt);
  EXPECT_TRUE(window.controller->state().completedInputMethodGuideSteps.empty());
  EXPECT_TRUE(settings.onboarding().stagedVoiceToolBinding.get());
  EXPECT_EQ(settings.onboarding().onboardingVoiceBindingPreference.get(),
            OnboardingVoiceBindingPreference::learnCurrent);
  EXPECT_EQ(settings.onboarding().onboardingPreferredGesture.get(), VoiceGestureMode::toggle);

  // Another tool starts all three afresh.
  arrangeGuide(window, 0, {1});
  window.controller->selectVoiceTool(VoiceTool::weixin);
  EXPECT_EQ(settings.onboarding().onboardingVoiceTool.get(), VoiceTool::weixin);
  EXPECT_FALSE(settings.onboarding().stagedVoiceToolBinding.get());
  EXPECT_EQ(settings.onboarding().onboardingVoiceBindingPreference.get(),
            OnboardingVoiceBindingPreference::documentedDefault);
  EXPECT_EQ(settings.onboarding().onboardingPreferredGesture.get(), std::nullopt);
  EXPECT_EQ(window.controller->state().selectedInputMethodGuideStep, std::nullopt);
  EXPECT_TRUE(window.controller->state().completedInputMethodGuideSteps.empty());
}

TEST(OnboardingVoiceToolPage, choosingAToolReadsTheInputMethodAndTheFnKeyUnlessFixed) {
  Window window;
  window.settings->onboarding().setOnboardingStep(OnboardingStep::voiceTool);
  const auto doubao = window.inputSources.install(kDoubaoSource);
  window.inputSources.makeCurrent(doubao);
  storeFunctionKeyUsage(window, 0);

  window.controller->selectVoiceTool(VoiceTool::doubao);
  EXPECT_EQ(window.controller->state().inputSourceSwitchResult, SwitchResult::selected);
  EXPECT_EQ(window.controller->state().systemFunctionKeyUsage, Usage::available);
  window.controller->selectVoiceTool(VoiceTool::melra);
  EXPECT_EQ(window.controller->state().inputSourceSwitchResult, SwitchResult::notApplicable);

  // With the reading fixed the value read when the window opened stays, whatever the system
  // says now.
  OnboardingController::Options fixed;
  fixed.systemFunctionKeyAvailableOverride = false;
  window.makeController(std::move(fixed));
  storeFunctionKeyUsage(window, 2);
  window.controller->selectVoiceTool(VoiceTool::doubao);
  EXPECT_EQ(window.controller->state().systemFunctionKeyUsage, Usage::available);
}

// ---- The gesture ----

TEST(OnboardingVoiceToolPage, theChooserMarksThePreferenceThenThePlanThenHold) {
  Window window;
  AppSettings& settings = *window.settings;
  EXPECT_EQ(window.controller->effectivePreferredGesture(), VoiceGestureMode::hold)
      << "no preference and no plan";
  // Typeless from a Xiaomi remote: the plan toggles with Fn taps.
  settings.onboarding().setOnboardingVoiceTool(VoiceTool::typeless);
  settings.onboarding().setOnboardingControlSource(Source::xiaomiRemote);
  ASSERT_TRUE(window.controller->proposedPairingPlan());
  EXPECT_EQ(window.controller->effectivePreferredGesture(), VoiceGestureMode::toggle);
  // The stored preference comes first here, while the plan still wins the resolved gesture.
  window.controller->selectPreferredGesture(VoiceGestureMode::hold);
  EXPECT_EQ(settings.onboarding().onboardingPreferredGesture.get(), VoiceGestureMode::hold);
  EXPECT_EQ(window.controller->effectivePreferredGesture(), VoiceGestureMode::hold);
  EXPECT_EQ(window.controller->resolvedVoiceGestureMode(), VoiceGestureMode::toggle);
}

TEST(OnboardingVoiceToolPage, choosingAnotherGestureEndsTheTrialAndTheSameOneChangesNothing) {
  Window window;
  AppSettings& settings = *window.settings;
  settings.onboarding().setOnboardingControlSource(Source::webRemote);
  settings.onboarding().setOnboardingVoiceTool(VoiceTool::melra);
  window.controller->selectPreferredGesture(VoiceGestureMode::toggle);
  settings.onboarding().beginOnboardingVoiceTrial(*window.controller->proposedPairingPlan());
  window.controller->selectPreferredGesture(VoiceGestureMode::toggle);
  EXPECT_TRUE(settings.onboarding().stagedVoiceToolBinding.get());
  window.controller->selectPreferredGesture(VoiceGestureMode::hold);
  EXPECT_FALSE(settings.onboarding().stagedVoiceToolBinding.get());
  EXPECT_EQ(settings.onboarding().onboardingPreferredGesture.get(), VoiceGestureMode::hold);
}

// ---- The guide ----

TEST(OnboardingVoiceToolPage, openingTheStepsInAnyOrderCompletesTheGuideAndOpensTheGate) {
  Window window;
  AppSettings& settings = *window.settings;
  settings.onboarding().setOnboardingStep(OnboardingStep::voiceTool);
  settings.onboarding().setOnboardingControlSource(Source::xiaomiRemote);
  window.controller->selectVoiceTool(VoiceTool::melra);
  ASSERT_TRUE(window.controller->proposedPairingPlan());

  lumaro::ScopedLogCapture log;
  window.controller->selectInputMethodGuideStep(2);
  EXPECT_EQ(window.controller->state().selectedInputMethodGuideStep, 2);
  EXPECT_EQ(window.controller->state().completedInputMethodGuideSteps, std::set{3});
  for (int position : {3, 0, 2, 1}) {
    EXPECT_FALSE(window.roles().voiceToolPage.inputMethodGuideStepsCompleted());
    window.controller->selectInputMethodGuideStep(position);
  }
  EXPECT_EQ(window.controller->state().completedInputMethodGuideSteps, (std::set{1, 2, 3, 4}));
  EXPECT_EQ(window.controller->state().selectedInputMethodGuideStep, 1);
  EXPECT_TRUE(window.roles().voiceToolPage.inputMethodGuideStepsCompleted());
  EXPECT_TRUE(window.controller->canContinue());
  EXPECT_TRUE(log.lines().empty()) << "opening a step logs nothing";

  // A position beyond the guide is kept as the selection and completes nothing.
  window.controller->selectVoiceTool(VoiceTool::typeless);
  window.controller->selectInputMethodGuideStep(7);
  EXPECT_TRUE(window.controller->state().completedInputMethodGuideSteps.empty());
}

TEST(OnboardingVoiceToolPage, theKeyboardSettingsOpenOrAreRecordedWithAProbe) {
  Window window;
  window.controller->openKeyboardSettings();
  EXPECT_EQ(window.workspace.openedURLs(), Lines{kKeyboardSettings});

  OnboardingController::Options options;
  options.interactionProbe = std::make_shared<OnboardingInteractionProbe>();
  window.makeController(options);
  window.controller->openKeyboardSettings();
  EXPECT_EQ(options.interactionProbe->openedURLs, Lines{kKeyboardSettings});
  EXPECT_EQ(window.workspace.openedURLs(), Lines{kKeyboardSettings}) << "nothing opened again";
}

// ---- The input method ----

TEST(OnboardingVoiceToolPage, activatingEnablesAndSelectsADisabledDoubaoAndLogsTheOutcome) {
  Window window;
  window.settings->onboarding().setOnboardingStep(OnboardingStep::voiceTool);
  window.settings->onboarding().setOnboardingVoiceTool(VoiceTool::doubao);
  const auto doubao = window.inputSources.install(kDoubaoSource, false);
  lumaro::ScopedLogCapture log;
  window.controller->activateSelectedInputMethod();
  EXPECT_TRUE(window.inputSources.isEnabled(doubao));
  EXPECT_EQ(window.inputSources.current(), doubao);
  EXPECT_EQ(window.controller->state().inputSourceSwitchResult, SwitchResult::selected);
  EXPECT_EQ(log.linesStartingWith("ONBOARDING INPUT SOURCE"),
            Lines{"ONBOARDING INPUT SOURCE tool=doubao action=explicit_user result=selected"});

  // Not installed: unavailable, and each press tries and logs again.
  log.clear();
  window.settings->onboarding().setOnboardingVoiceTool(VoiceTool::weixin);
  window.controller->activateSelectedInputMethod();
  window.controller->activateSelectedInputMethod();
  EXPECT_EQ(window.controller->state().inputSourceSwitchResult, SwitchResult::unavailable);
  EXPECT_EQ(log.linesStartingWith("ONBOARDING INPUT SOURCE").size(), 2u);
}

TEST(OnboardingVoiceToolPage, activatingOutsideTheStepOrForAnotherToolDoesNothing) {
  struct StaleCase {
    const char* name;
    OnboardingStep step;
    VoiceTool tool;
  };
  const StaleCase cases[] = {
      {"typeless stored", OnboardingStep::voiceTool, VoiceTool::typeless},
      {"another step", OnboardingStep::voiceTest, VoiceTool::doubao},
  };
  for (const StaleCase& c : cases) {
    SCOPED_TRACE(c.name);
    Window window;
    window.settings->onboarding().setOnboardingStep(c.step);
    window.settings->onboarding().setOnboardingVoiceTool(c.tool);
    window.inputSources.install(kDoubaoSource, false);
    const OnboardingControllerState before = window.controller->state();
    lumaro::ScopedLogCapture log;
    window.controller->activateSelectedInputMethod();
    EXPECT_EQ(window.controller->state(), before);
    EXPECT_TRUE(window.inputSources.requests().empty());
    EXPECT_TRUE(log.lines().empty());
  }
}

TEST(OnboardingVoiceToolPage, withoutSwitchingTheRowTurnsSelectedAndNothingIsSwitched) {
  OnboardingController::Options options;
  options.allowsInputSourceSwitching = false;
  Window window(options);
  window.settings->onboarding().setOnboardingStep(OnboardingStep::voiceTool);
  window.settings->onboarding().setOnboardingVoiceTool(VoiceTool::weixin);
  lumaro::ScopedLogCapture log;
  window.controller->activateSelectedInputMethod();
  EXPECT_EQ(window.controller->state().inputSourceSwitchResult, SwitchResult::selected);
  EXPECT_TRUE(window.inputSources.requests().empty());
  EXPECT_TRUE(log.lines().empty());
}

}  // namespace
}  // namespace kestrune
