#pragma once

// The public diagnostic events the coordinator records: what a caller gives, and the event it
// becomes once the coordinator's two context fields are filled in. Plain values; any thread.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace lumaro::platform {
class RandomSource;
}  // namespace lumaro::platform

namespace kestrune {

class PublicDiagnosticEvent;
enum class OnboardingVoiceTool;

// One event as a caller of the coordinator describes it; without an operation identifier the
// event gets a new one.
struct CoordinatorDiagnosticEventRequest {
  std::optional<std::string> operationID;
  std::string component;
  std::string action;
  std::string phase;
  std::string result;
  std::string reason;
  std::optional<std::string> source{};
  std::optional<std::string> remoteModelFamily{};
  std::optional<std::int64_t> elapsedMS{};
  std::optional<std::int64_t> receivedSamples{};
  std::optional<std::int64_t> scheduledSamples{};
  std::optional<std::int64_t> playedSamples{};
  std::optional<std::int64_t> interruptedSamples{};
  std::optional<std::int64_t> pendingSamples{};
  std::optional<std::int64_t> failureCount{};
};

// The event to record: the request with the kind of the selected output device (components
// "environment", "audio", "voice", "onboarding") and the chosen voice tool ("environment",
// "voice", "onboarding"); nothing when a field breaks the event's rules or the event store would
// not keep it.
std::optional<PublicDiagnosticEvent> coordinatorDiagnosticEvent(
    CoordinatorDiagnosticEventRequest request, std::string_view selectedAudioDeviceUID,
    OnboardingVoiceTool voiceTool, lumaro::platform::RandomSource& random);

}  // namespace kestrune
