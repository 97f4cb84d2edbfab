#include "Kestrune/onboarding/OnboardingVocabulary.h"

#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <string>
#include <vector>

#include "Kestrune/onboarding/FirstUseDiagnosticContext.h"
#include "Kestrune/onboarding/FirstUseEvent.h"
#include "Kestrune/onboarding/FirstUseVoiceAttempt.h"
#include "Kestrune/onboarding/VoiceAudioDelivery.h"
#include "Platform/bundle/ResourceBundle.h"
#include "tests/support/GoldenFile.h"
#include "tests/support/RawValueTable.h"
#include "tests/support/TemporaryFolder.h"

namespace kestrune {
namespace {

template <class E>
class StoredOnboardingEnumeration : public ::testing::Test {};

using StoredEnumerations =
    ::testing::Types<OnboardingStep, OnboardingRemoteAvailability, OnboardingControlMethod,
                     OnboardingControlSource, OnboardingAppleRemoteGeneration, OnboardingVoiceTool,
                     OnboardingVoiceBindingPreference, VoiceGestureMode, VoiceToolBindingSource,
                     VoiceToolBindingValidationState, VoiceToolEvidenceState, FirstUseEventKind,
                     FirstUseFailureReason, FirstUseVoiceAttemptResult, VoiceAudioDeliveryRoute>;
TYPED_TEST_SUITE(StoredOnboardingEnumeration, StoredEnumerations);

TYPED_TEST(StoredOnboardingEnumeration, RawValueTableIsSound) {
  lumaro::test::expectSoundRawValueTable<TypeParam>();
}

// Not stored, but shown, logged and reported by their raw values.
template <class E>
class ReportedOnboardingEnumeration : public ::testing::Test {};

using ReportedEnumerations =
    ::testing::Types<OnboardingPhase, OnboardingVoiceToolAvailability,
                     OnboardingVoiceToolRuntimeState, VoiceAudioDeliveryResult,
                     FirstUseVoiceAttemptPhase, FirstUseRemoteInputKind>;
TYPED_TEST_SUITE(ReportedOnboardingEnumeration, ReportedEnumerations);

TYPED_TEST(ReportedOnboardingEnumeration, RawValueTableIsSound) {
  lumaro::test::expectSoundRawValueTable<TypeParam>();
}

TEST(OnboardingVocabulary, ReportedRawValuesMatchTheGoldenFile) {
  using lumaro::test::rawValueLines;
  const std::string lines =
      rawValueLines<OnboardingPhase>("OnboardingPhase") +
      rawValueLines<OnboardingVoiceToolAvailability>("OnboardingVoiceToolAvailability") +
      rawValueLines<OnboardingVoiceToolRuntimeState>("OnboardingVoiceToolRuntimeState") +
      rawValueLines<VoiceAudioDeliveryResult>("VoiceAudioDeliveryResult") +
      rawValueLines<FirstUseVoiceAttemptPhase>("FirstUseVoiceAttemptPhase") +
      rawValueLines<FirstUseRemoteInputKind>("FirstUseRemoteInputKind");
  lumaro::test::expectMatchesGoldenFile("tests/Kestrune/onboarding/ReportedRawValues.golden",
                                        lines);
}

TEST(OnboardingVocabulary, StoredRawValuesMatchTheGoldenFile) {
  using lumaro::test::rawValueLines;
  const std::string lines =
      rawValueLines<OnboardingStep>("OnboardingStep") +
      rawValueLines<OnboardingRemoteAvailability>("OnboardingRemoteAvailability") +
      rawValueLines<OnboardingControlMethod>("OnboardingControlMethod") +
      rawValueLines<OnboardingControlSource>("OnboardingControlSource") +
      rawValueLines<OnboardingAppleRemoteGeneration>("OnboardingAppleRemoteGeneration") +
      rawValueLines<OnboardingVoiceTool>("OnboardingVoiceTool") +
      rawValueLines<OnboardingVoiceBindingPreference>("OnboardingVoiceBindingPreference") +
      rawValueLines<VoiceGestureMode>("VoiceGestureMode") +
      rawValueLines<VoiceToolBindingSource>("VoiceToolBindingSource") +
      rawValueLines<VoiceToolBindingValidationState>("VoiceToolBindingValidationState") +
      rawValueLines<VoiceToolEvidenceState>("VoiceToolEvidenceState") +
      rawValueLines<FirstUseEventKind>("FirstUseEventKind") +
      rawValueLines<FirstUseFailureReason>("FirstUseFailureReason") +
      rawValueLines<FirstUseVoiceAttemptResult>("FirstUseVoiceAttemptResult") +
      rawValueLines<VoiceAudioDeliveryRoute>("VoiceAudioDeliveryRoute");
  lumaro::test::expectMatchesGoldenFile("tests/Kestrune/onboarding/StoredRawValues.golden", lines);
}

TEST(OnboardingVocabulary, LetterCaseMatters) {
  EXPECT_EQ(lumaro::fromRaw<OnboardingStep>("controlMethod"), OnboardingStep::controlMethod);
  EXPECT_EQ(lumaro::fromRaw<OnboardingStep>("controlmethod"), std::nullopt);
  EXPECT_EQ(lumaro::fromRaw<OnboardingStep>("ControlMethod"), std::nullopt);
  EXPECT_EQ(lumaro::fromRaw<OnboardingVoiceTool>("quillara"), std::nullopt);
}

// The walk through the steps: each step's neighbours, progress and phase. controlMethod, a
// sub-page of remoteAvailability, stands where it does; voiceTool, declared second, is walked
// between audio and voiceTest.
TEST(OnboardingStepWalk, NeighboursProgressAndPhaseOfEveryStep) {
  using enum OnboardingStep;
  using Phase = OnboardingPhase;
  struct Case {
    OnboardingStep step;
    std::optional<OnboardingStep> previous;
    std::optional<OnboardingStep> next;
    double progress;
    Phase phase;
  };
  const Case cases[] = {
      {welcome, std::nullopt, remoteAvailability, 0.0, Phase::prepare},
      {voiceTool, audio, voiceTest, 0.625, Phase::setup},
      {remoteAvailability, welcome, permissions, 0.125, Phase::prepare},
      {controlMethod, welcome, permissions, 0.125, Phase::prepare},
      {permissions, remoteAvailability, remote, 0.25, Phase::setup},
      {remote, permissions, audio, 0.375, Phase::setup},
      {audio, remote, voiceTool, 0.5, Phase::setup},
      {voiceTest, voiceTool, controls, 0.75, Phase::tryIt},
      {controls, voiceTest, complete, 0.875, Phase::tryIt},
      {complete, controls, std::nullopt, 1.0, Phase::tryIt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(lumaro::toRaw(c.step));
    EXPECT_EQ(previous(c.step), c.previous);
    EXPECT_EQ(next(c.step), c.next);
    EXPECT_EQ(progress(c.step), c.progress);
    EXPECT_EQ(phase(c.step), c.phase);
  }
  // Walking forward from the start visits each visible step once and never controlMethod.
  std::vector<OnboardingStep> walked{welcome};
  while (auto step = next(walked.back())) {
    walked.push_back(*step);
  }
  EXPECT_EQ(walked, std::vector<OnboardingStep>(kVisibleOnboardingSteps.begin(),
                                                kVisibleOnboardingSteps.end()));
}

TEST(OnboardingVocabulary, FormedKeys) {
  EXPECT_EQ(localizationKey(OnboardingPhase::tryIt), "onboarding.phase.try_it");
  EXPECT_EQ(titleKey(OnboardingControlMethod::iPhoneApp),
            "onboarding.control_method.iphone_app.title");
  EXPECT_EQ(detailKey(OnboardingControlMethod::unselected),
            "onboarding.control_method.unselected.detail");
  EXPECT_EQ(titleKey(OnboardingControlSource::chromecastRemote),
            "onboarding.control_source.chromecast_remote.title");
  EXPECT_EQ(detailKey(OnboardingControlSource::chromecastRemote),
            "onboarding.control_source.chromecast_remote.hold_detail");
  EXPECT_EQ(detailKey(OnboardingControlSource::webRemote),
            "onboarding.control_source.web_remote.detail");
  EXPECT_EQ(titleKey(OnboardingVoiceTool::doubao), "onboarding.voice_tool.doubao.title");
  EXPECT_EQ(detailKey(OnboardingVoiceTool::other), "onboarding.voice_tool.other.detail");
}

// Every key the vocabulary forms, for every case, has a text in both string tables.
TEST(OnboardingVocabulary, EveryFormedKeyIsInBothStringTables) {
  std::set<std::string> keys;
  for (auto phase : lumaro::allCases<OnboardingPhase>()) {
    keys.insert(localizationKey(phase));
  }
  for (auto method : lumaro::allCases<OnboardingControlMethod>()) {
    keys.insert(titleKey(method));
    keys.insert(detailKey(method));
  }
  for (auto source : lumaro::allCases<OnboardingControlSource>()) {
    keys.insert(titleKey(source));
    keys.insert(detailKey(source));
  }
  for (auto tool : lumaro::allCases<OnboardingVoiceTool>()) {
    keys.insert(titleKey(tool));
    keys.insert(detailKey(tool));
  }
  const auto resources =
      lumaro::platform::ResourceBundle::open(lumaro::test::sourceRoot() / "Kestrune/resources");
  ASSERT_TRUE(resources);
  for (const char* language : {"en.lproj", "zh-Hans.lproj"}) {
    SCOPED_TRACE(language);
    const auto table = resources->openBundle(resources->folder() / language);
    ASSERT_TRUE(table);
    for (const std::string& key : keys) {
      // A missing key reads back as the key itself.
      EXPECT_NE(table->localizedString(key, std::nullopt, "Localizable"), key) << key;
    }
  }
}

TEST(OnboardingVocabulary, GesturesAndOnDemandAudioOfTheChoices) {
  using enum VoiceGestureMode;
  using Source = OnboardingControlSource;
  EXPECT_TRUE(supportedGestureModes(Source::unselected).empty());
  for (Source source : {Source::xiaomiRemote, Source::siriRemote, Source::chromecastRemote}) {
    EXPECT_EQ(supportedGestureModes(source), std::set{hold}) << lumaro::toRaw(source);
  }
  for (Source source : {Source::appleCompanion, Source::webRemote}) {
    EXPECT_EQ(supportedGestureModes(source), (std::set{hold, toggle})) << lumaro::toRaw(source);
  }
  using Method = OnboardingControlMethod;
  EXPECT_FALSE(usesOnDemandAudioOutput(Method::unselected));
  EXPECT_FALSE(usesOnDemandAudioOutput(Method::physicalRemote));
  EXPECT_TRUE(usesOnDemandAudioOutput(Method::iPhoneApp));
  EXPECT_TRUE(usesOnDemandAudioOutput(Method::webRemote));
}

}  // namespace
}  // namespace kestrune
