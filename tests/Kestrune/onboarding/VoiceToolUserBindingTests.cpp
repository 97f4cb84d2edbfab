#include "Kestrune/onboarding/VoiceToolUserBinding.h"

#include <gtest/gtest.h>

#include "Foundation/json/JsonText.h"
#include "tests/support/DecodeFailures.h"

namespace kestrune {
namespace {

using lumaro::json::DecodeErrorKind;

VoiceToolUserBinding stagedDoubaoDefault() {
  return {OnboardingVoiceTool::doubao,
          VoiceKeyMode::function,
          VoiceGestureMode::hold,
          VoiceToolBindingSource::documentedDefault,
          VoiceToolBindingValidationState::staged,
          std::nullopt,
          std::nullopt};
}

VoiceToolUserBinding verifiedMelraToggle() {
  return {OnboardingVoiceTool::melra,
          VoiceKeyMode::rightCommand,
          VoiceGestureMode::toggle,
          VoiceToolBindingSource::deepLinkConfigured,
          VoiceToolBindingValidationState::verified,
          "2.4.1",
          lumaro::Date{790000000.25}};
}

TEST(VoiceToolUserBinding, CodedWithKeysInFieldOrderAndOptionalsLeftOut) {
  struct Case {
    const char* name;
    VoiceToolUserBinding binding;
    const char* json;
  };
  const Case cases[] = {
      {"without version and date", stagedDoubaoDefault(),
       R"({"tool":"doubao","shortcut":"fn","gestureMode":"hold","source":"documented_default",)"
       R"("validationState":"staged"})"},
      {"verified", verifiedMelraToggle(),
       R"({"tool":"melra","shortcut":"right_command","gestureMode":"toggle",)"
       R"("source":"deeplink_configured","validationState":"verified",)"
       R"("verifiedToolVersion":"2.4.1","verifiedAt":790000000.25})"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto encoded = lumaro::json::encodeText(c.binding);
    ASSERT_TRUE(encoded);
    EXPECT_EQ(*encoded, c.json);
    auto decoded = lumaro::json::decodeText<VoiceToolUserBinding>(c.json);
    ASSERT_TRUE(decoded) << decoded.error().description();
    EXPECT_EQ(*decoded, c.binding);
  }
}

TEST(VoiceToolUserBinding, ReadsNullOptionalsAsAbsentAndDatesFromTheReferenceDate) {
  auto decoded = lumaro::json::decodeText<VoiceToolUserBinding>(
      R"({"extra":[1],"tool":"doubao","shortcut":"fn","gestureMode":"hold",)"
      R"("source":"documented_default","validationState":"staged","verifiedToolVersion":null,)"
      R"("verifiedAt":0})");
  ASSERT_TRUE(decoded) << decoded.error().description();
  EXPECT_EQ(decoded->verifiedToolVersion, std::nullopt);
  // 0 is 1 January 2001, 00:00:00 UTC, not 1970.
  ASSERT_TRUE(decoded->verifiedAt);
  EXPECT_EQ(decoded->verifiedAt->unixSeconds(), 978307200.0);
}

TEST(VoiceToolUserBinding, DecodeFailures) {
  const lumaro::test::DecodeFailure cases[] = {
      {"unknown tool",
       R"({"tool":"quillara","shortcut":"fn","gestureMode":"hold","source":"documented_default",)"
       R"("validationState":"staged"})",
       DecodeErrorKind::dataCorrupted, "tool"},
      {"key mode in capitals",
       R"({"tool":"doubao","shortcut":"Fn","gestureMode":"hold","source":"documented_default",)"
       R"("validationState":"staged"})",
       DecodeErrorKind::dataCorrupted, "shortcut"},
      {"missing source",
       R"({"tool":"doubao","shortcut":"fn","gestureMode":"hold","validationState":"staged"})",
       DecodeErrorKind::keyNotFound, ""},
      {"null gesture",
       R"({"tool":"doubao","shortcut":"fn","gestureMode":null,"source":"documented_default",)"
       R"("validationState":"staged"})",
       DecodeErrorKind::valueNotFound, "gestureMode"},
      {"unknown validation state",
       R"({"tool":"doubao","shortcut":"fn","gestureMode":"hold","source":"documented_default",)"
       R"("validationState":"proven"})",
       DecodeErrorKind::dataCorrupted, "validationState"},
      {"date as text",
       R"({"tool":"doubao","shortcut":"fn","gestureMode":"hold","source":"documented_default",)"
       R"("validationState":"verified","verifiedAt":"2024-05-01"})",
       DecodeErrorKind::typeMismatch, "verifiedAt"},
      {"not an object", R"(["doubao"])", DecodeErrorKind::typeMismatch, ""},
  };
  lumaro::test::expectDecodeFailures<VoiceToolUserBinding>(cases);
}

}  // namespace
}  // namespace kestrune
