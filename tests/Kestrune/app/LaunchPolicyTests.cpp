// The launch's pure decisions and the status item's presentation rule, as tables.

#include "Kestrune/app/LaunchPolicy.h"

#include <gtest/gtest.h>

#include "Kestrune/app/StatusItemPresentation.h"

namespace kestrune {
namespace {

TEST(LaunchPolicyTest, theCoordinatorStartsFromThePermissionsStepOnOrOnceOnboardingWasCompleted) {
  const std::pair<OnboardingStep, bool> steps[] = {
      {OnboardingStep::welcome, false},       {OnboardingStep::remoteAvailability, false},
      {OnboardingStep::controlMethod, false}, {OnboardingStep::permissions, true},
      {OnboardingStep::remote, true},         {OnboardingStep::audio, true},
      {OnboardingStep::voiceTool, true},      {OnboardingStep::voiceTest, true},
      {OnboardingStep::controls, true},       {OnboardingStep::complete, true},
  };
  for (const auto& [step, starts] : steps) {
    SCOPED_TRACE(static_cast<int>(step));
    EXPECT_EQ(startsCoordinatorAtLaunch(0, step), starts);
    EXPECT_TRUE(startsCoordinatorAtLaunch(1, step));
  }
}

TEST(LaunchPolicyTest, onlyACompletedOnboardingShowsTheSettings) {
  EXPECT_EQ(rootViewPage(-1), RootViewPage::onboarding);
  EXPECT_EQ(rootViewPage(0), RootViewPage::onboarding);
  EXPECT_EQ(rootViewPage(1), RootViewPage::settings);
  EXPECT_EQ(rootViewPage(7), RootViewPage::settings);
}

TEST(LaunchPolicyTest, theFirstConditionThatHoldsDefersThePromptsOnlyOnceOnboardingIsComplete) {
  const PermissionDeferralInputs everything{
      .onboardingCompletedVersion = 1,
      .customMappingEnabled = true,
      .voiceFnTapModeEnabled = true,
      .voiceKeyMode = VoiceKeyMode::rightCommand,
      .startupSoftwareVoiceRequired = true,
      .startupBluetoothPermissionRequired = true,
  };
  // Each row drops the conditions before it, so the next one decides.
  auto inputs = everything;
  EXPECT_EQ(permissionPromptDeferral(inputs), PermissionDeferralReason::customMapping);
  inputs.customMappingEnabled = false;
  EXPECT_EQ(permissionPromptDeferral(inputs), PermissionDeferralReason::voiceFnTapMode);
  inputs.voiceFnTapModeEnabled = false;
  EXPECT_EQ(permissionPromptDeferral(inputs), PermissionDeferralReason::voiceKeyNotFn);
  inputs.voiceKeyMode = VoiceKeyMode::function;
  EXPECT_EQ(permissionPromptDeferral(inputs), PermissionDeferralReason::softwareVoice);
  inputs.startupSoftwareVoiceRequired = false;
  EXPECT_EQ(permissionPromptDeferral(inputs), PermissionDeferralReason::bluetoothPermission);
  inputs.startupBluetoothPermissionRequired = false;
  EXPECT_EQ(permissionPromptDeferral(inputs), std::nullopt);

  auto incomplete = everything;
  incomplete.onboardingCompletedVersion = 0;
  EXPECT_EQ(permissionPromptDeferral(incomplete), std::nullopt);
}

TEST(LaunchPolicyTest, theSettingsWindowOpensWhenAskedForOrWhenNothingElseLeadsIntoTheApplication) {
  const std::string recovery =
      "UI ENTRY_POINT phase=decision result=required source=launch_recovery show_dock=false "
      "show_status_bar=false decision=open_settings";
  struct Case {
    const char* name;
    EntryWindowInputs inputs;
    EntryWindowDecision decision;
  };
  const Case cases[] = {
      {"fresh install, nothing shown", {0, false, false, false}, {true, std::nullopt}},
      {"complete, asked for", {1, true, false, false}, {true, std::nullopt}},
      {"complete, Dock icon", {1, false, true, false}, {false, std::nullopt}},
      {"complete, status item", {1, false, false, true}, {false, std::nullopt}},
      {"complete, no way in", {1, false, false, false}, {true, recovery}},
  };
  for (const auto& [name, inputs, decision] : cases) {
    SCOPED_TRACE(name);
    EXPECT_EQ(entryWindowDecision(inputs), decision);
  }
}

TEST(StatusItemPresentationTest, streamingWinsThenAnyConnectedRemote) {
  using Web = lumaro_mac_remote_core::WebRemoteSessionState;
  using P = StatusItemPresentation;
  struct Case {
    const char* name;
    StatusItemInputs inputs;
    P presentation;
  };
  const Web connectedWeb{Web::Connected{"Phone"}};
  const Web waitingWeb{Web::WaitingForPhone{"https://join", "1234", std::nullopt}};
  const Web approvalWeb{Web::AwaitingApproval{"https://join", "1234", "Phone"}};
  const Case cases[] = {
      {"nothing", {}, P::disconnected},
      {"bluetooth", {.physicalConnected = true}, P::connected},
      {"phone", {.phoneConnected = true}, P::connected},
      {"watch", {.watchConnected = true}, P::connected},
      {"web connected", {.webState = connectedWeb}, P::connected},
      {"web waiting", {.webState = waitingWeb}, P::disconnected},
      {"web awaiting approval", {.webState = approvalWeb}, P::disconnected},
      {"streaming, disconnected", {.isStreaming = true}, P::streaming},
      {"streaming warning",
       {.physicalConnected = true,
        .isStreaming = true,
        .voiceWarningLevel = VoiceSessionWarningLevel::warning},
       P::streamingWarning},
      {"streaming critical",
       {.isStreaming = true, .voiceWarningLevel = VoiceSessionWarningLevel::critical},
       P::streamingCritical},
      {"warning without streaming",
       {.physicalConnected = true, .voiceWarningLevel = VoiceSessionWarningLevel::critical},
       P::connected},
  };
  for (const auto& [name, inputs, presentation] : cases) {
    SCOPED_TRACE(name);
    EXPECT_EQ(statusItemPresentation(inputs), presentation);
  }
  EXPECT_EQ(descriptionKey(P::disconnected), "status_item.state.disconnected");
  EXPECT_EQ(descriptionKey(P::connected), "status_item.state.connected");
  for (P streaming : {P::streaming, P::streamingWarning, P::streamingCritical}) {
    EXPECT_EQ(descriptionKey(streaming), "status_item.state.streaming");
  }
}

}  // namespace
}  // namespace kestrune
