#pragma once

// The public diagnostic events the coordinator records: what a caller gives, the event it
// becomes once the coordinator's two context fields are filled in, and the recorder every role
// of the coordinator hands its events to.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace lumaro::platform {
class RandomSource;
}  // namespace lumaro::platform

namespace kestrune {

class OnboardingSettingsStore;
class PublicDiagnosticEvent;
class PublicDiagnosticEventSink;
class VoiceAudioSettingsStore;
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

// Records the coordinator's events with the selected output's kind and the chosen voice tool
// read from the settings at the time; an event the record's rules or the event store refuse is
// dropped without a word. Owned by the coordinator, shared by its roles; main queue only.
class CoordinatorDiagnosticRecorder {
 public:
  // Each outlives the recorder; the stores give the selected output device and the voice tool.
  CoordinatorDiagnosticRecorder(const VoiceAudioSettingsStore& voiceAudio,
                                const OnboardingSettingsStore& onboarding,
                                lumaro::platform::RandomSource& random,
                                PublicDiagnosticEventSink& events)
      : voiceAudio_(voiceAudio), onboarding_(onboarding), random_(random), events_(events) {}

  void record(CoordinatorDiagnosticEventRequest request) const;

 private:
  const VoiceAudioSettingsStore& voiceAudio_;
  const OnboardingSettingsStore& onboarding_;
  lumaro::platform::RandomSource& random_;
  PublicDiagnosticEventSink& events_;
};

}  // namespace kestrune
