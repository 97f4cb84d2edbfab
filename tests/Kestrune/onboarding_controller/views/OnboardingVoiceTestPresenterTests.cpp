// The voice-test page's decisions without Qt: the instruction in each language and gesture, the
// status row's rules, the audio-output row's text and the confirmation card's texts for each
// tool; and every format key of the onboarding pages held against both string tables by a Python
// checker that reads them with plistlib (format_key_arguments.py), with the number of text
// arguments each call passes.

#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "Foundation/EnumTable.h"
#include "Kestrune/onboarding/OnboardingInputSourceSwitcher.h"
#include "Kestrune/onboarding_controller/views/OnboardingAudioPresenter.h"
#include "Kestrune/onboarding_controller/views/OnboardingRecoveryPresenter.h"
#include "Kestrune/onboarding_controller/views/OnboardingRemoteStepPresenter.h"
#include "Kestrune/onboarding_controller/views/OnboardingVoiceTestPresenter.h"
#include "Kestrune/onboarding_controller/views/OnboardingVoiceToolPresenter.h"
#include "tests/support/TemporaryFolder.h"
#include "tests/support/TestTextTable.h"
#include "tests/support/ToolOutput.h"

namespace kestrune {
namespace {

using lumaro::viewkit::ColorSpec;
using lumaro::viewkit::SystemColor;
using Tool = OnboardingVoiceTool;
using Runtime = OnboardingVoiceToolRuntimeState;
using Reason = FirstUseFailureReason;

const test::TestTextTable kTexts{
    {"onboarding.voice_test.waiting_voice", "Waiting for the voice button"},
    {"onboarding.voice_tool.typeless.title", "Typeless"},
    {"onboarding.voice_tool.doubao.title", "Doubao"},
    {"onboarding.voice_tool.weixin.title", "WeChat"},
    {"onboarding.audio.select_required", "Choose an output"},
};

TEST(OnboardingVoiceTestPresenter, theInstructionFollowsThePlansGestureAndTheLanguage) {
  struct Case {
    std::optional<VoiceGestureMode> gesture;
    const char* locale;
    const char* expected;
  };
  const Case cases[] = {
      {VoiceGestureMode::hold, "zh-Hans", "按住语音键说话，说完松开。"},
      {VoiceGestureMode::toggle, "en",
       "Press the voice button once to start, then once more to finish."},
      {VoiceGestureMode::hold, "en_GB", "Hold the voice button while speaking, then release it."},
      {VoiceGestureMode::toggle, "ZH_TW", "按一下语音键开始说话，再按一下结束。"},
      // Without a plan: the waiting key's text in every language.
      {std::nullopt, "en", "Waiting for the voice button"},
      {std::nullopt, "zh-Hans", "Waiting for the voice button"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.locale);
    EXPECT_EQ(voiceGestureInstruction(c.gesture, c.locale, kTexts), c.expected);
  }
}

TEST(OnboardingVoiceTestPresenter, theStatusRowTakesTheFirstRuleThatHolds) {
  const ColorSpec orange = ColorSpec::system(SystemColor::orange);
  const ColorSpec accent = ColorSpec::system(SystemColor::accent);
  const ColorSpec grey = ColorSpec::system(SystemColor::secondary);
  struct Case {
    const char* name;
    OnboardingVoiceTestFacts facts;
    OnboardingVoiceTestStatus expected;
  };
  const Case cases[] = {
      {"no samples: a retry",
       {.failureReason = Reason::voiceNoSamples, .voiceSessionStarted = true},
       {"onboarding.recovery.voice.no_samples.title", "exclamationmark.triangle.fill", orange,
        Reason::voiceNoSamples}},
      {"a repairable failure outranks a tool that is not running",
       {.failureReason = Reason::voiceAudioDeliveryFailed,
        .selectedVoiceToolRuntimeReady = false,
        .voiceSamplesReceived = true},
       {"onboarding.recovery.voice.audio_delivery_failed.title", "exclamationmark.triangle.fill",
        orange, Reason::voiceAudioDeliveryFailed}},
      {"no transcript: no buttons, the other rules decide",
       {.failureReason = Reason::voiceNoTranscript,
        .voiceSessionStarted = true,
        .voiceSamplesReceived = true,
        .voiceSessionEnded = true},
       {"onboarding.voice_test.waiting_text", "waveform.circle.fill", accent, std::nullopt}},
      {"the tool not running while samples arrive",
       {.failureReason = std::nullopt,
        .selectedVoiceToolRuntimeReady = false,
        .voiceSessionStarted = true,
        .voiceSamplesReceived = true},
       {"onboarding.voice_test.tool_not_running", "waveform.circle.fill", accent, std::nullopt}},
      {"typed by hand",
       {.failureReason = std::nullopt,
        .manualTranscriptInputObserved = true,
        .transcriptionAppeared = true},
       {"onboarding.voice_test.manual_input", "waveform", grey, std::nullopt}},
      {"text after the session ended",
       {.failureReason = std::nullopt,
        .transcriptionAppeared = true,
        .voiceSessionStarted = true,
        .voiceSamplesReceived = true,
        .voiceSessionEnded = true},
       {"onboarding.voice_test.success", "waveform.circle.fill", accent, std::nullopt}},
      {"text while the session runs",
       {.failureReason = std::nullopt, .transcriptionAppeared = true, .voiceSessionStarted = true},
       {"onboarding.voice_test.receiving", "waveform", grey, std::nullopt}},
      {"nothing yet",
       {.failureReason = std::nullopt},
       {"onboarding.voice_test.waiting_voice", "waveform", grey, std::nullopt}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(voiceTestStatus(c.facts), c.expected);
  }
  for (const Reason reason : lumaro::allCases<Reason>()) {
    const bool retryable =
        reason == Reason::voiceComponentMissing || reason == Reason::voiceAuthorizationRequired ||
        reason == Reason::voiceNoSamples || reason == Reason::voiceAudioDeliveryFailed;
    EXPECT_EQ(isRetryableVoiceFailure(reason), retryable) << lumaro::toRaw(reason);
  }
  EXPECT_FALSE(isRetryableVoiceFailure(std::nullopt));
}

TEST(OnboardingVoiceTestPresenter, theAudioOutputRowAsksNamesOrWarns) {
  EXPECT_EQ(lumaroAudioOutputConfigurationText(std::nullopt, false),
            OnboardingText(LocalizedMessage{"onboarding.audio.select_required", {}}));
  EXPECT_EQ(lumaroAudioOutputConfigurationText("Dunsalo 2ch", true),
            OnboardingText(std::string("Dunsalo 2ch")));
  EXPECT_EQ(lumaroAudioOutputConfigurationText("Dunsalo 2ch", false),
            OnboardingText(LocalizedMessage{
                "onboarding.voice_test.configuration.audio_output_not_ready", {"Dunsalo 2ch"}}));
}

TEST(OnboardingVoiceTestPresenter, theRuntimeLineNamesOnlyAnApplicationThatIsNotKnownToRun) {
  struct Case {
    Tool tool;
    std::optional<Runtime> state;
    std::optional<LocalizedMessage> expected;
  };
  const LocalizedMessage typelessUnknown{"onboarding.voice_tool.runtime.unknown", {"Typeless"}};
  const Case cases[] = {
      {Tool::typeless, std::nullopt, typelessUnknown},
      {Tool::typeless, Runtime::unknown, typelessUnknown},
      {Tool::typeless, Runtime::notRunning,
       LocalizedMessage{"onboarding.voice_tool.runtime.not_running", {"Typeless"}}},
      {Tool::typeless, Runtime::running, std::nullopt},
      {Tool::melra, std::nullopt,
       LocalizedMessage{"onboarding.voice_tool.runtime.unknown",
                        {"onboarding.voice_tool.melra.title"}}},
      // The input methods have no run state of their own.
      {Tool::doubao, Runtime::notApplicable, std::nullopt},
      {Tool::weixin, std::nullopt, std::nullopt},
      {Tool::other, Runtime::unknown, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(lumaro::toRaw(c.tool)));
    EXPECT_EQ(selectedVoiceToolRuntimeStatusText(c.tool, c.state, kTexts), c.expected);
  }
}

TEST(OnboardingVoiceTestPresenter, theCardsLabelsFollowTheToolTheGestureAndTheDevice) {
  EXPECT_EQ(toolConfigurationTitle(Tool::doubao, kTexts),
            (LocalizedMessage{"onboarding.voice_test.configuration.title", {"Doubao"}}));
  EXPECT_EQ(voiceGestureConfirmationText(Tool::weixin, VoiceGestureMode::toggle, kTexts),
            (LocalizedMessage{"onboarding.voice_test.configuration.gesture_checkbox.toggle",
                              {"WeChat"}}));
  EXPECT_EQ(
      voiceGestureConfirmationText(Tool::weixin, VoiceGestureMode::hold, kTexts),
      (LocalizedMessage{"onboarding.voice_test.configuration.gesture_checkbox.hold", {"WeChat"}}));

  // Doubao alone has the global voice input; its no-commit hint names it.
  for (const Tool tool : lumaro::allCases<Tool>()) {
    EXPECT_EQ(showsGlobalVoiceConfirmation(tool), tool == Tool::doubao) << lumaro::toRaw(tool);
  }
  EXPECT_EQ(
      globalVoiceConfirmationText(Tool::doubao, kTexts),
      (LocalizedMessage{"onboarding.voice_test.configuration.global_voice_checkbox", {"Doubao"}}));
  EXPECT_EQ(noCommitHintText(Tool::doubao, "Dunsalo 2ch", kTexts),
            (LocalizedMessage{"onboarding.voice_test.configuration.no_commit",
                              {"Doubao", "Dunsalo 2ch"}}));
  EXPECT_EQ(noCommitHintText(Tool::weixin, std::nullopt, kTexts),
            (LocalizedMessage{"onboarding.voice_test.configuration.no_commit.no_global",
                              {"WeChat", "Choose an output"}}));
  EXPECT_EQ(microphoneConfirmationText(Tool::typeless, "Dunsalo 2ch", kTexts),
            (LocalizedMessage{"onboarding.voice_test.microphone_confirmation.checkbox",
                              {"Typeless", "Dunsalo 2ch"}}));
  EXPECT_EQ(microphoneConfirmationText(Tool::typeless, std::nullopt, kTexts).arguments,
            (std::vector<std::string>{"Typeless", "Choose an output"}));

  // The bridged-gesture hint needs a plan that taps Fn.
  EXPECT_TRUE(showsGestureBridgedHint(true, true));
  EXPECT_FALSE(showsGestureBridgedHint(true, false));
  EXPECT_FALSE(showsGestureBridgedHint(false, false));
}

// ---- The format keys against both string tables ----

// The format keys of the onboarding pages with the number of text arguments their calls pass,
// taken from the presenters where they form the message, and the plain keys of the voice test
// (which take none).
std::vector<std::pair<std::string, std::size_t>> onboardingFormatCalls() {
  std::vector<std::pair<std::string, std::size_t>> calls;
  const auto add = [&](const LocalizedMessage& message) {
    calls.emplace_back(message.key, message.arguments.size());
  };
  // The voice-tool page's input-source row and the controls page's slots: one text each.
  for (const auto result : lumaro::allCases<OnboardingInputSourceSwitchResult>()) {
    calls.emplace_back(std::string(inputSourceStatusRow(result).statusKey), 1);
  }
  calls.emplace_back(std::string(kControlsSlotFormatKey), 1);
  // The audio page's selected device.
  OnboardingAudioFacts facts;
  facts.supportedDevices = {{7, "BlackHole2ch_UID", "BlackHole 2ch"}};
  facts.selectedUID = "BlackHole2ch_UID";
  add(selectedAudioDeviceCard(facts).title);
  // The recovery details that take a text.
  for (const auto reason : lumaro::allCases<Reason>()) {
    for (const auto source : lumaro::allCases<OnboardingControlSource>()) {
      const OnboardingRecoveryDetail detail =
          recoveryDetail(reason, source, VoiceGestureMode::hold);
      calls.emplace_back(detail.key, detail.argumentKey ? 1 : 0);
    }
  }
  // The voice test.
  for (const Tool tool : {Tool::doubao, Tool::weixin, Tool::typeless}) {
    add(toolConfigurationTitle(tool, kTexts));
    for (const auto gesture : {VoiceGestureMode::hold, VoiceGestureMode::toggle}) {
      add(voiceGestureConfirmationText(tool, gesture, kTexts));
    }
    add(globalVoiceConfirmationText(tool, kTexts));
    add(microphoneConfirmationText(tool, "Dunsalo 2ch", kTexts));
    add(noCommitHintText(tool, std::nullopt, kTexts));
    for (const auto state : {Runtime::notRunning, Runtime::unknown}) {
      if (const auto runtime = selectedVoiceToolRuntimeStatusText(tool, state, kTexts)) {
        add(*runtime);
      }
    }
  }
  add(std::get<LocalizedMessage>(lumaroAudioOutputConfigurationText("Dunsalo 2ch", false)));
  add(std::get<LocalizedMessage>(lumaroAudioOutputConfigurationText(std::nullopt, false)));
  for (const Reason reason : {Reason::voiceComponentMissing, Reason::voiceAuthorizationRequired,
                              Reason::voiceNoSamples, Reason::voiceAudioDeliveryFailed}) {
    calls.emplace_back(recoveryTitleKey(reason), 0);
    calls.emplace_back(recoveryActionKey(reason), 0);
  }
  for (const OnboardingVoiceTestFacts& facts :
       {OnboardingVoiceTestFacts{.failureReason = std::nullopt,
       .selectedVoiceToolRuntimeReady = false},
        OnboardingVoiceTestFacts{.failureReason = std::nullopt,
        .manualTranscriptInputObserved = true},
        OnboardingVoiceTestFacts{.failureReason = std::nullopt,
        .transcriptionAppeared = true,
        .voiceSessionEnded = true},
        OnboardingVoiceTestFacts{.failureReason = std::nullopt, .voiceSamplesReceived = true},
        OnboardingVoiceTestFacts{.failureReason = std::nullopt, .voiceSessionStarted = true},
        OnboardingVoiceTestFacts{.failureReason = std::nullopt}}) {
    calls.emplace_back(voiceTestStatus(facts).textKey, 0);
  }
  for (const std::string_view key :
       {kVoiceTestTitleKey, kVoiceTestDetailKey, kVoiceTestPlaceholderKey, kAudioOutputRowTitleKey,
        kToolConfigurationDetailKey, kGestureBridgedHintKey, kReopenVoiceToolKey}) {
    calls.emplace_back(std::string(key), 0);
  }
  return calls;
}

TEST(OnboardingPresenterTexts, eachFormatKeyTakesAsManyTextsAsItsCallPassesInBothTables) {
  lumaro::test::TemporaryFolder folder;
  const auto path = folder / "calls.txt";
  {
    std::ofstream file(path);
    for (const auto& [key, count] : onboardingFormatCalls()) {
      file << key << '\t' << count << '\n';
    }
  }
  const auto checker = lumaro::test::sourceRoot() /
                       "tests/Kestrune/onboarding_controller/views/format_key_arguments.py";
  const std::string verdict = lumaro::test::commandOutput("python3 '" + checker.string() + "' '" +
                                                          path.string() + "' 2>&1");
  EXPECT_TRUE(verdict.starts_with("checked ")) << verdict;
}

}  // namespace
}  // namespace kestrune
