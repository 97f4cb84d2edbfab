#include "Kestrune/onboarding/FirstUseEvent.h"

#include <gtest/gtest.h>

#include <vector>

#include "Foundation/json/JsonText.h"

namespace kestrune {
namespace {

using lumaro::json::DecodeErrorKind;
using Kind = FirstUseEventKind;
using Reason = FirstUseFailureReason;
using AttemptResult = FirstUseVoiceAttemptResult;
using Step = OnboardingStep;

FirstUseEvent event(Kind kind, Step step, std::int64_t elapsed,
                    std::optional<Reason> reason = std::nullopt,
                    std::optional<std::int64_t> attempt = std::nullopt,
                    std::optional<AttemptResult> result = std::nullopt) {
  return {lumaro::Date{740000000.5}, kind, step, elapsed, reason, attempt, result};
}

TEST(FirstUseEvent, SignatureAndLogLine) {
  struct Case {
    const char* name;
    FirstUseEvent event;
    const char* signature;
    const char* line;
  };
  const Case cases[] = {
      {"entered", event(Kind::entered, Step::audio, 15220), "entered|audio|none|none|none",
       "ONBOARDING STEP entered=audio elapsed_ms=15220 failure=none"},
      {"blocked without an attempt",
       event(Kind::blocked, Step::audio, 0, Reason::audioOutputNotReady),
       "blocked|audio|audio.output_not_ready|none|none",
       "ONBOARDING EVENT kind=blocked step=audio elapsed_ms=0 failure=audio.output_not_ready"},
      {"failed attempt",
       event(Kind::blocked, Step::voiceTest, 8412, Reason::voiceNoSamples, 2,
             AttemptResult::noSamples),
       "blocked|voiceTest|voice.no_samples|2|no_samples",
       "ONBOARDING EVENT kind=blocked step=voiceTest elapsed_ms=8412 failure=voice.no_samples "
       "attempt=2 voice_result=no_samples"},
      {"a present voice result of none",
       event(Kind::passed, Step::voiceTest, 3, std::nullopt, std::nullopt, AttemptResult::none),
       "passed|voiceTest|none|none|none",
       "ONBOARDING EVENT kind=passed step=voiceTest elapsed_ms=3 failure=none voice_result=none"},
      {"an entered event with an attempt",
       event(Kind::entered, Step::voiceTest, 12, std::nullopt, 7), "entered|voiceTest|none|7|none",
       "ONBOARDING STEP entered=voiceTest elapsed_ms=12 failure=none attempt=7"},
      {"completed", event(Kind::completed, Step::complete, 250),
       "completed|complete|none|none|none",
       "ONBOARDING EVENT kind=completed step=complete elapsed_ms=250 failure=none"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.event.deduplicationSignature(), c.signature);
    EXPECT_EQ(c.event.runtimeLogMessage(), c.line);
  }
}

TEST(FirstUseEvent, CodedWithKeysInFieldOrderAndOptionalsLeftOut) {
  struct Case {
    const char* name;
    FirstUseEvent event;
    const char* json;
  };
  const Case cases[] = {
      {"plain", event(Kind::entered, Step::remoteAvailability, 0),
       R"({"timestamp":740000000.5,"kind":"entered","step":"remoteAvailability",)"
       R"("elapsedMilliseconds":0})"},
      {"every field",
       event(Kind::retry, Step::voiceTest, 9001, Reason::voiceExternalToolNoCommit, 3,
             AttemptResult::externalToolNoCommit),
       R"({"timestamp":740000000.5,"kind":"retry","step":"voiceTest","elapsedMilliseconds":9001,)"
       R"("failureReason":"voice.external_tool_no_commit","voiceAttemptID":3,)"
       R"("voiceResult":"external_tool_no_commit"})"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto encoded = lumaro::json::encodeText(c.event);
    ASSERT_TRUE(encoded);
    EXPECT_EQ(*encoded, c.json);
    auto decoded = lumaro::json::decodeText<FirstUseEvent>(c.json);
    ASSERT_TRUE(decoded) << decoded.error().description();
    EXPECT_EQ(*decoded, c.event);
  }
}

TEST(FirstUseEvent, AStoredListFailsWholeOnOneBadEvent) {
  struct Case {
    const char* name;
    const char* second;
    DecodeErrorKind kind;
    const char* path;
  };
  const Case cases[] = {
      {"unknown failure key",
       R"({"timestamp":1,"kind":"blocked","step":"audio","elapsedMilliseconds":5,)"
       R"("failureReason":"audio.too_quiet"})",
       DecodeErrorKind::dataCorrupted, "[1].failureReason"},
      {"unknown voice result",
       R"({"timestamp":1,"kind":"blocked","step":"voiceTest","elapsedMilliseconds":5,)"
       R"("voiceResult":"timed_out"})",
       DecodeErrorKind::dataCorrupted, "[1].voiceResult"},
      {"unknown step",
       R"({"timestamp":1,"kind":"entered","step":"pairing","elapsedMilliseconds":5})",
       DecodeErrorKind::dataCorrupted, "[1].step"},
      {"no elapsed time", R"({"timestamp":1,"kind":"entered","step":"audio"})",
       DecodeErrorKind::keyNotFound, "[1]"},
      {"fractional attempt",
       R"({"timestamp":1,"kind":"blocked","step":"voiceTest","elapsedMilliseconds":5,)"
       R"("voiceAttemptID":1.5})",
       DecodeErrorKind::dataCorrupted, "[1].voiceAttemptID"},
  };
  const std::string first =
      R"({"timestamp":0,"kind":"entered","step":"welcome","elapsedMilliseconds":0})";
  ASSERT_TRUE(lumaro::json::decodeText<std::vector<FirstUseEvent>>("[" + first + "]"));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto decoded =
        lumaro::json::decodeText<std::vector<FirstUseEvent>>("[" + first + "," + c.second + "]");
    ASSERT_FALSE(decoded);
    EXPECT_EQ(decoded.error().kind, c.kind) << decoded.error().description();
    EXPECT_EQ(decoded.error().codingPath, c.path);
  }
}

}  // namespace
}  // namespace kestrune
