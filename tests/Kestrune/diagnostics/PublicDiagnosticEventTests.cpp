// Validation, canonical line and strict parse of public diagnostic events.

#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <string>
#include <vector>

#include "Kestrune/diagnostics/PublicDiagnosticEvent.h"
#include "tests/support/doubles/SequenceRandomSource.h"

namespace kestrune {
namespace {

using Fields = PublicDiagnosticEvent::Fields;

Fields voiceStop() {
  return {.operationID = "0a1b2c3d4e5f",
          .component = "voice",
          .action = "session",
          .phase = "completed",
          .result = "passed",
          .reason = "voice_stop",
          .elapsedMS = 950,
          .source = "bluetooth"};
}

constexpr const char* voiceStopLine =
    "PUBLIC_EVENT schema_version=1 operation_id=0a1b2c3d4e5f component=voice action=session "
    "phase=completed result=passed reason=voice_stop elapsed_ms=950 source=bluetooth";

TEST(PublicDiagnosticEventTests, canonicalLineOfTheVoiceStopExample) {
  const auto event = PublicDiagnosticEvent::create(voiceStop());
  ASSERT_TRUE(event.has_value());
  EXPECT_EQ(event->canonicalLine(), voiceStopLine);
  EXPECT_EQ(PublicDiagnosticEvent::parse(voiceStopLine), event);
}

TEST(PublicDiagnosticEventTests, canonicalLineCarriesEveryFieldInOrder) {
  const Fields all{.operationID = "op",
                   .component = "c",
                   .action = "a",
                   .phase = "p",
                   .result = "r",
                   .reason = "why",
                   .errorDomain = "NSOSStatusErrorDomain",
                   .errorCode = 0,
                   .retryable = false,
                   .elapsedMS = 1,
                   .count = 2,
                   .bytes = 3,
                   .samples = 4,
                   .receivedSamples = 5,
                   .scheduledSamples = 6,
                   .playedSamples = 7,
                   .interruptedSamples = 8,
                   .pendingSamples = 9,
                   .failureCount = 10000000000,
                   .source = "s",
                   .remoteModelFamily = "f",
                   .audioDeviceKind = "k",
                   .voiceTool = "v",
                   .buildChannel = "b",
                   .capabilitySignature = std::string(64, 'a'),
                   .appVersion = "1.0",
                   .appBuild = "7",
                   .osMajor = "6",
                   .cpuArchitecture = "x86_64",
                   .appLanguage = "zh-Hans"};
  const auto event = PublicDiagnosticEvent::create(all);
  ASSERT_TRUE(event.has_value());
  EXPECT_EQ(event->canonicalLine(),
            "PUBLIC_EVENT schema_version=1 operation_id=op component=c action=a phase=p result=r "
            "reason=why error_domain=NSOSStatusErrorDomain error_code=0 retryable=false "
            "elapsed_ms=1 count=2 bytes=3 samples=4 received_samples=5 scheduled_samples=6 "
            "played_samples=7 interrupted_samples=8 pending_samples=9 "
            "failure_count=10000000000 source=s remote_model_family=f audio_device_kind=k "
            "voice_tool=v build_channel=b capability_signature=" +
                std::string(64, 'a') +
                " app_version=1.0 app_build=7 os_major=6 cpu_architecture=x86_64 "
                "app_language=zh-Hans");
  EXPECT_EQ(PublicDiagnosticEvent::parse(event->canonicalLine()), event);
}

struct ValidationCase {
  const char* name;
  std::function<void(Fields&)> change;
  bool valid;
};

TEST(PublicDiagnosticEventTests, validationRules) {
  const ValidationCase cases[] = {
      {"banned word inside", [](Fields& f) { f.reason = "reorder_failed"; }, false},
      {"banned word at the end", [](Fields& f) { f.reason = "user_path"; }, false},
      {"banned word in other case", [](Fields& f) { f.reason = "Token_refresh"; }, false},
      {"banned word in an optional text", [](Fields& f) { f.appVersion = "1.0-SERIAL"; }, false},
      {"localizedDescription", [](Fields& f) { f.errorDomain = "x.localizedDescription"; }, false},
      {"64 characters", [](Fields& f) { f.reason = std::string(64, 'r'); }, true},
      {"65 characters", [](Fields& f) { f.reason = std::string(65, 'r'); }, false},
      {"empty required", [](Fields& f) { f.component = ""; }, false},
      {"empty optional text", [](Fields& f) { f.source = ""; }, false},
      {"all token characters", [](Fields& f) { f.reason = "AZaz09-._"; }, true},
      {"slash", [](Fields& f) { f.reason = "a/b"; }, false},
      {"colon", [](Fields& f) { f.reason = "a:b"; }, false},
      {"bar", [](Fields& f) { f.reason = "a|b"; }, false},
      {"equals", [](Fields& f) { f.reason = "a=b"; }, false},
      {"space", [](Fields& f) { f.reason = "a b"; }, false},
      {"non-ASCII letter", [](Fields& f) { f.reason = "caf\xC3\xA9"; }, false},
      {"elapsed at the limit", [](Fields& f) { f.elapsedMS = 10'000'000'000; }, true},
      {"elapsed above the limit", [](Fields& f) { f.elapsedMS = 10'000'000'001; }, false},
      {"negative count", [](Fields& f) { f.count = -1; }, false},
      {"negative error code", [](Fields& f) { f.errorCode = -43; }, false},
      {"zero samples", [](Fields& f) { f.pendingSamples = 0; }, true},
      {"signature", [](Fields& f) { f.capabilitySignature = std::string(64, 'f'); }, true},
      {"signature in upper case",
       [](Fields& f) { f.capabilitySignature = std::string(63, 'f') + "A"; }, false},
      {"signature of 63", [](Fields& f) { f.capabilitySignature = std::string(63, '0'); }, false},
      {"signature with g", [](Fields& f) { f.capabilitySignature = std::string(64, 'g'); }, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Fields fields = voiceStop();
    c.change(fields);
    EXPECT_EQ(PublicDiagnosticEvent::create(fields).has_value(), c.valid);
  }
}

// Random valid events: every one must come back equal from its own line.
TEST(PublicDiagnosticEventTests, everyValidEventParsesBackFromItsLine) {
  std::mt19937_64 generator(20250131);
  const std::string alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-._";
  auto token = [&] {
    std::string text(1 + generator() % 64, ' ');
    for (char& c : text) {
      c = alphabet[generator() % alphabet.size()];
    }
    return text;
  };
  auto maybe = [&] { return generator() % 2 == 0; };
  auto count = [&]() -> std::optional<std::int64_t> {
    if (!maybe()) {
      return std::nullopt;
    }
    const std::int64_t edges[] = {0, 1, 9, 10, 10'000'000'000};
    return generator() % 3 == 0 ? edges[generator() % 5]
                                : static_cast<std::int64_t>(generator() % 10'000'000'001);
  };
  auto text = [&]() -> std::optional<std::string> {
    return maybe() ? std::optional<std::string>(token()) : std::nullopt;
  };
  int checked = 0;
  while (checked < 2000) {
    Fields fields{
        .operationID = token(),
        .component = token(),
        .action = token(),
        .phase = token(),
        .result = token(),
        .reason = token(),
        .errorDomain = text(),
        .errorCode = count(),
        .retryable = maybe() ? std::optional<bool>(maybe()) : std::nullopt,
        .elapsedMS = count(),
        .count = count(),
        .bytes = count(),
        .samples = count(),
        .receivedSamples = count(),
        .scheduledSamples = count(),
        .playedSamples = count(),
        .interruptedSamples = count(),
        .pendingSamples = count(),
        .failureCount = count(),
        .source = text(),
        .remoteModelFamily = text(),
        .audioDeviceKind = text(),
        .voiceTool = text(),
        .buildChannel = text(),
        .capabilitySignature = maybe() ? std::optional<std::string>(
                                             PublicDiagnosticEvent::capabilitySignature({token()}))
                                       : std::nullopt,
        .appVersion = text(),
        .appBuild = text(),
        .osMajor = text(),
        .cpuArchitecture = text(),
        .appLanguage = text()};
    const auto event = PublicDiagnosticEvent::create(fields);
    if (!event) {
      continue;  // a banned word came up by chance
    }
    ++checked;
    const auto line = event->canonicalLine();
    ASSERT_EQ(PublicDiagnosticEvent::parse(line), event) << line;
  }
}

TEST(PublicDiagnosticEventTests, parseRefusesEveryLineThatIsNotCanonical) {
  const std::string base =
      "PUBLIC_EVENT schema_version=1 operation_id=0a1b2c3d4e5f component=voice action=session "
      "phase=completed result=passed reason=voice_stop";
  struct Case {
    const char* name;
    std::string line;
  };
  const Case cases[] = {
      {"extra space between fields",
       "PUBLIC_EVENT schema_version=1 operation_id=0a1b2c3d4e5f component=voice  action=session "
       "phase=completed result=passed reason=voice_stop"},
      {"leading space", " " + base},
      {"trailing space", base + " "},
      {"trailing line feed", base + "\n"},
      {"leading zeros", base + " elapsed_ms=0042"},
      {"plus sign", base + " elapsed_ms=+42"},
      {"minus zero", base + " elapsed_ms=-0"},
      {"negative", base + " elapsed_ms=-1"},
      {"above the count range", base + " elapsed_ms=10000000001"},
      {"beyond 64 bits", base + " elapsed_ms=99999999999999999999"},
      {"empty integer", base + " elapsed_ms="},
      {"not a number", base + " count=12a"},
      {"unreadable flag", base + " retryable=yes"},
      {"flag in upper case", base + " retryable=TRUE"},
      {"fields out of order", base + " source=bluetooth elapsed_ms=950"},
      {"unknown key", base + " user=x"},
      {"reason twice", base + " reason=voice_stop"},
      {"schema version 2",
       "PUBLIC_EVENT schema_version=2 operation_id=0a1b2c3d4e5f component=voice action=session "
       "phase=completed result=passed reason=voice_stop"},
      {"no schema version",
       "PUBLIC_EVENT operation_id=0a1b2c3d4e5f component=voice action=session phase=completed "
       "result=passed reason=voice_stop source=app"},
      {"schema version last",
       "PUBLIC_EVENT operation_id=0a1b2c3d4e5f component=voice action=session phase=completed "
       "result=passed reason=voice_stop schema_version=1"},
      {"missing reason",
       "PUBLIC_EVENT schema_version=1 operation_id=0a1b2c3d4e5f component=voice action=session "
       "phase=completed result=passed source=app"},
      {"piece without equals", base + " source"},
      {"value with equals", base + " source=a=b"},
      {"empty value", base + " source="},
      {"unsafe value", base + " source=user_path"},
      {"too few pieces", "PUBLIC_EVENT schema_version=1 operation_id=a component=b"},
      {"other prefix", "PRIVATE_EVENT" + base.substr(12)},
      {"empty line", ""},
      {"only spaces", "   "},
  };
  ASSERT_TRUE(PublicDiagnosticEvent::parse(base).has_value());
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_FALSE(PublicDiagnosticEvent::parse(c.line).has_value()) << c.line;
  }
}

TEST(PublicDiagnosticEventTests, operationIdentifiersAreTwelveLowercaseHexDigits) {
  lumaro::test::SequenceRandomSource random;
  const auto first = PublicDiagnosticEvent::newOperationID(random);
  ASSERT_EQ(first.size(), 12u);
  EXPECT_EQ(first.find_first_not_of("0123456789abcdef"), std::string::npos) << first;
  EXPECT_NE(first, PublicDiagnosticEvent::newOperationID(random));
  lumaro::test::SequenceRandomSource sameSeed;
  EXPECT_EQ(PublicDiagnosticEvent::newOperationID(sameSeed), first);
}

TEST(PublicDiagnosticEventTests, capabilitySignatureIsTheDigestOfTheSortedNames) {
  // printf 'a,b' | sha256sum
  const std::string digestOfAB = "1eb7c54d52831bbfe8942af0b1c56b7409523a59ed6ca99c1174fef7eb32c1b5";
  EXPECT_EQ(PublicDiagnosticEvent::capabilitySignature({"b", "a"}), digestOfAB);
  EXPECT_EQ(PublicDiagnosticEvent::capabilitySignature({"a", "b"}), digestOfAB);
  // printf '' | sha256sum
  EXPECT_EQ(PublicDiagnosticEvent::capabilitySignature({}),
            "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
}

}  // namespace
}  // namespace kestrune
