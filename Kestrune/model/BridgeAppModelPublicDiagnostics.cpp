// The coordinator's public diagnostic events: the context only it knows, filled into what its
// roles report, and handed to the diagnostic logger when the event store would keep it.

#include "Kestrune/model/CoordinatorDiagnosticEvent.h"

#include <algorithm>
#include <array>
#include <span>
#include <string>
#include <utility>

#include "Foundation/EnumTable.h"
#include "Kestrune/diagnostics/AppEnvironmentSnapshot.h"
#include "Kestrune/diagnostics/PublicDiagnosticEvent.h"
#include "Kestrune/model/VoiceSessionCompletion.h"
#include "Kestrune/onboarding/OnboardingVocabulary.h"
#include "Kestrune/settings/OnboardingSettingsStore.h"
#include "Kestrune/settings/VoiceAudioSettingsStore.h"

namespace kestrune {
namespace {

bool isOneOfComponents(std::string_view component, std::span<const std::string_view> components) {
  return std::find(components.begin(), components.end(), component) != components.end();
}

constexpr std::array<std::string_view, 4> componentsWithDeviceKind{"environment", "audio", "voice",
                                                                   "onboarding"};
constexpr std::array<std::string_view, 3> componentsWithVoiceTool{"environment", "voice",
                                                                  "onboarding"};

}  // namespace

std::optional<PublicDiagnosticEvent> coordinatorDiagnosticEvent(
    CoordinatorDiagnosticEventRequest request, std::string_view selectedAudioDeviceUID,
    OnboardingVoiceTool voiceTool, lumaro::platform::RandomSource& random) {
  PublicDiagnosticEvent::Fields fields;
  fields.operationID = request.operationID ? std::move(*request.operationID)
                                           : PublicDiagnosticEvent::newOperationID(random);
  if (isOneOfComponents(request.component, componentsWithDeviceKind)) {
    fields.audioDeviceKind = AppEnvironmentSnapshot::audioDeviceKindFor(selectedAudioDeviceUID);
  }
  if (isOneOfComponents(request.component, componentsWithVoiceTool)) {
    fields.voiceTool = std::string(lumaro::toRaw(voiceTool));
  }
  fields.component = std::move(request.component);
  fields.action = std::move(request.action);
  fields.phase = std::move(request.phase);
  fields.result = std::move(request.result);
  fields.reason = std::move(request.reason);
  fields.elapsedMS = request.elapsedMS;
  fields.receivedSamples = request.receivedSamples;
  fields.scheduledSamples = request.scheduledSamples;
  fields.playedSamples = request.playedSamples;
  fields.interruptedSamples = request.interruptedSamples;
  fields.pendingSamples = request.pendingSamples;
  fields.failureCount = request.failureCount;
  fields.source = std::move(request.source);
  fields.remoteModelFamily = std::move(request.remoteModelFamily);
  auto event = PublicDiagnosticEvent::create(std::move(fields));
  if (!event || !event->isApprovedForStorage()) {
    return std::nullopt;
  }
  return event;
}

void CoordinatorDiagnosticRecorder::record(CoordinatorDiagnosticEventRequest request) const {
  const auto event =
      coordinatorDiagnosticEvent(std::move(request), voiceAudio_.selectedAudioDeviceUID.get(),
                                 onboarding_.onboardingVoiceTool.get(), random_);
  if (event) {
    events_.record(*event);
  }
}

}  // namespace kestrune
