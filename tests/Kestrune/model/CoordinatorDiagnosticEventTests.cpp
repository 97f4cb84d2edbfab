// The coordinator's public diagnostic events: which components carry the selected output's kind
// and the chosen voice tool, which events are dropped, and where operation identifiers come from.

#include "Kestrune/model/CoordinatorDiagnosticEvent.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>

#include "Kestrune/diagnostics/PublicDiagnosticEvent.h"
#include "Kestrune/onboarding/OnboardingVocabulary.h"
#include "tests/support/doubles/SequenceRandomSource.h"

namespace kestrune {
namespace {

constexpr std::string_view kVirtualOutputUID = "Dunsalo2ch_UID";

CoordinatorDiagnosticEventRequest audioStartupReady() {
  return {.operationID = std::nullopt,
          .component = "audio",
          .action = "configure",
          .phase = "completed",
          .result = "ready",
          .reason = "startup",
          .source = "app"};
}

CoordinatorDiagnosticEventRequest bluetoothVoiceAccepted() {
  return {.operationID = "a1b2c3d4e5f6",
          .component = "voice",
          .action = "session",
          .phase = "started",
          .result = "accepted",
          .reason = "voice_start",
          .source = "bluetooth",
          .remoteModelFamily = "xiaomi",
          .elapsedMS = 120};
}

CoordinatorDiagnosticEventRequest onboardingVoiceTestPassed() {
  return {.operationID = std::nullopt,
          .component = "onboarding",
          .action = "voice_test",
          .phase = "completed",
          .result = "passed",
          .reason = "passed",
          .source = "onboarding",
          .receivedSamples = 16000};
}

CoordinatorDiagnosticEventRequest inputMonitoringGranted() {
  return {.operationID = std::nullopt,
          .component = "permission",
          .action = "input_monitoring",
          .phase = "observed",
          .result = "granted",
          .reason = "status_changed",
          .source = "app"};
}

struct ContextCase {
  const char* name;
  CoordinatorDiagnosticEventRequest request;
  std::optional<std::string> audioDeviceKind;
  std::optional<std::string> voiceTool;
};

TEST(CoordinatorDiagnosticEventTest, FillsTheContextFieldsOnlyForTheirComponents) {
  const ContextCase cases[] = {
      {"audio", audioStartupReady(), "lumaro_virtual", std::nullopt},
      {"voice", bluetoothVoiceAccepted(), "lumaro_virtual", "doubao"},
      {"onboarding", onboardingVoiceTestPassed(), "lumaro_virtual", "doubao"},
      {"permission", inputMonitoringGranted(), std::nullopt, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    lumaro::test::SequenceRandomSource random;
    const auto event = coordinatorDiagnosticEvent(c.request, kVirtualOutputUID,
                                                  OnboardingVoiceTool::doubao, random);
    ASSERT_TRUE(event.has_value());
    EXPECT_EQ(event->fields().audioDeviceKind, c.audioDeviceKind);
    EXPECT_EQ(event->fields().voiceTool, c.voiceTool);
    EXPECT_EQ(event->fields().component, c.request.component);
    EXPECT_EQ(event->fields().source, c.request.source);
    EXPECT_EQ(event->fields().remoteModelFamily, c.request.remoteModelFamily);
    EXPECT_EQ(event->fields().elapsedMS, c.request.elapsedMS);
    EXPECT_EQ(event->fields().receivedSamples, c.request.receivedSamples);
  }
}

TEST(CoordinatorDiagnosticEventTest, NamesAnOutputThatIsNotChosenYet) {
  lumaro::test::SequenceRandomSource random;
  const auto event =
      coordinatorDiagnosticEvent(audioStartupReady(), "", OnboardingVoiceTool::other, random);
  ASSERT_TRUE(event.has_value());
  EXPECT_EQ(event->fields().audioDeviceKind, "not_configured");
}

TEST(CoordinatorDiagnosticEventTest, DropsAnEventThatBreaksARuleOrIsNotKept) {
  struct DropCase {
    const char* name;
    CoordinatorDiagnosticEventRequest request;
  };
  auto withElapsed = [](std::int64_t elapsed) {
    auto request = bluetoothVoiceAccepted();
    request.elapsedMS = elapsed;
    return request;
  };
  auto withReason = [](std::string reason) {
    auto request = audioStartupReady();
    request.reason = std::move(reason);
    return request;
  };
  auto withFailureCount = [](std::int64_t count) {
    auto request = onboardingVoiceTestPassed();
    request.failureCount = count;
    return request;
  };
  auto withAction = [](std::string action) {
    auto request = audioStartupReady();
    request.action = std::move(action);
    return request;
  };
  const DropCase cases[] = {
      {"negative count", withElapsed(-1)},
      {"count above the limit", withFailureCount(10'000'000'001)},
      {"empty reason", withReason("")},
      {"reason that is no token", withReason("startup now")},
      {"shape the store does not keep", withAction("reconfigure")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    lumaro::test::SequenceRandomSource random;
    EXPECT_FALSE(coordinatorDiagnosticEvent(c.request, kVirtualOutputUID,
                                            OnboardingVoiceTool::doubao, random)
                     .has_value());
  }
  lumaro::test::SequenceRandomSource random;
  EXPECT_TRUE(coordinatorDiagnosticEvent(withFailureCount(10'000'000'000), kVirtualOutputUID,
                                         OnboardingVoiceTool::doubao, random)
                  .has_value());
}

TEST(CoordinatorDiagnosticEventTest, KeepsAGivenOperationAndGivesEveryOtherCallANewOne) {
  lumaro::test::SequenceRandomSource random;
  const auto given = coordinatorDiagnosticEvent(bluetoothVoiceAccepted(), kVirtualOutputUID,
                                                OnboardingVoiceTool::doubao, random);
  const auto first = coordinatorDiagnosticEvent(audioStartupReady(), kVirtualOutputUID,
                                                OnboardingVoiceTool::doubao, random);
  const auto second = coordinatorDiagnosticEvent(audioStartupReady(), kVirtualOutputUID,
                                                 OnboardingVoiceTool::doubao, random);
  ASSERT_TRUE(given && first && second);
  EXPECT_EQ(given->fields().operationID, "a1b2c3d4e5f6");
  EXPECT_EQ(first->fields().operationID.size(), 12U);
  EXPECT_NE(first->fields().operationID, second->fields().operationID);
}

}  // namespace
}  // namespace kestrune
