#include "Kestrune/onboarding/OnboardingVocabulary.h"

#include <gtest/gtest.h>

#include "Kestrune/onboarding/FirstUseEvent.h"
#include "Kestrune/onboarding/VoiceAudioDelivery.h"
#include "tests/support/GoldenFile.h"
#include "tests/support/RawValueTable.h"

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
  EXPECT_EQ(lumaro::fromRaw<OnboardingVoiceTool>("quillara"), std::nullopt);
}

}  // namespace
}  // namespace kestrune
