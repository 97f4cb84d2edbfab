// The coordinator's voice-input helpers made on first use: the preferred input-source monitor,
// the destination coordinator, the
// Fn-tap session with what it does through the coordinator (the destination's readiness, the
// software Fn key, the audio hand-off and drain, the fallback when a tap fails) and the voice
// target monitor with its interruption of companion voice.

#include "Kestrune/model/BridgeAppModelDependencies.h"
#include "Kestrune/model/voice_road/VoiceRoad.h"
#include "Kestrune/model/voice_road/VoiceRoadPort.h"

#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "Foundation/EnumTable.h"
#include "Foundation/Log.h"
#include "Kestrune/audio/VirtualAudioOutput.h"
#include "Kestrune/audio/VirtualAudioPlayback.h"
#include "Kestrune/keyboard_output/KeyboardKeyPosters.h"
#include "Kestrune/localization/LocalizedMessage.h"
#include "Kestrune/model/MobileVoiceLifecycleState.h"
#include "Kestrune/model/state/BridgeAppModelPublished.h"
#include "Kestrune/model/voice_road/BluetoothVoiceState.h"
#include "Kestrune/model/voice_road/CompanionVoiceState.h"
#include "Kestrune/model/voice_road/VoiceKeySessionState.h"
#include "Kestrune/onboarding/OnboardingInputSourceSwitcher.h"
#include "Kestrune/onboarding/OnboardingVocabulary.h"
#include "Kestrune/settings/OnboardingSettingsStore.h"
#include "Kestrune/settings/VoiceAudioSettingsStore.h"
#include "Kestrune/voice_input_sources/PreferredInputSourceMonitor.h"
#include "Kestrune/voice_session/DesktopAccessibility.h"
#include "Kestrune/voice_session/TranscriptCaptureSnapshot.h"
#include "Kestrune/voice_session/VoiceFnTapSessionController.h"
#include "Kestrune/voice_session/VoiceInputDestinationCoordinator.h"
#include "Kestrune/voice_session/VoiceInputDestinationSnapshot.h"
#include "Kestrune/voice_session/VoiceTargetActivityMonitor.h"
#include "Platform/accessibility/Accessibility.h"
#include "Platform/environment/ProcessEnvironment.h"

namespace kestrune {

namespace {

constexpr double kDestinationPollInterval = 0.05;
constexpr double kDestinationMaximumWait = 5.0;
constexpr double kVoiceTargetPollInterval = 0.15;
constexpr double kVoiceFnTapDrainMaximumDelay = 0.75;
constexpr VoiceFnTapTiming kVoiceFnTapTiming{
    .startDelay = 0.15,
    .tapDuration = 0.12,
    .maximumPreRollSampleCount = 80000,
};

DesktopAccessibility desktopOf(const BridgeAppModelDependencies& dependencies) {
  return DesktopAccessibility{
      .accessibility = dependencies.platform.accessibility,
      .workspace = dependencies.platform.workspace,
      .ownProcessIdentifier = dependencies.process.processId,
  };
}

}  // namespace

PreferredInputSourceMonitor& VoiceRoad::preferredInputSourceMonitor() {
  if (!preferredInputSourceMonitor_) {
    preferredInputSourceMonitor_ = std::make_unique<PreferredInputSourceMonitor>(
        [this] { return onboardingSettings().onboardingVoiceTool.get(); },
        OnboardingInputSourceSwitcher(dependencies_.platform.inputSources),
        dependencies_.platform.globalEvents, mainQueue_, clock_);
  }
  return *preferredInputSourceMonitor_;
}

VoiceInputDestinationCoordinator& VoiceRoad::voiceInputDestinationCoordinator() {
  if (!voiceInputDestinationCoordinator_) {
    voiceInputDestinationCoordinator_ = std::make_unique<VoiceInputDestinationCoordinator>(
        kDestinationPollInterval, kDestinationMaximumWait, mainQueue_,
        [desktop = desktopOf(dependencies_)] {
          return VoiceInputDestinationSnapshot::system(desktop);
        });
    destinationStateChanges_ = voiceInputDestinationCoordinator_->stateChanged().connect(
        [this](const VoiceInputDestinationState& state) {
          handleVoiceInputDestinationState(state);
        });
  }
  return *voiceInputDestinationCoordinator_;
}

VoiceFnTapSessionController& VoiceRoad::voiceFnTapSession() {
  if (!voiceFnTapSession_) {
    voiceFnTapSession_ = std::make_unique<VoiceFnTapSessionController>(
        voiceFnTapOperations(), mainQueue_, clock_, kVoiceFnTapTiming);
  }
  return *voiceFnTapSession_;
}

VoiceTargetActivityMonitor& VoiceRoad::voiceTargetActivityMonitor() {
  if (!voiceTargetActivityMonitor_) {
    voiceTargetActivityMonitor_ = std::make_unique<VoiceTargetActivityMonitor>(
        kVoiceTargetPollInterval, mainQueue_,
        [desktop = desktopOf(dependencies_)] { return TranscriptCaptureSnapshot::system(desktop); },
        [this](VoiceTargetActivityInterruption interruption) {
          handleVoiceTargetInterruption(interruption);
        });
  }
  return *voiceTargetActivityMonitor_;
}

VoiceInputDestinationWait VoiceRoad::destinationReadiness(WaitCompletion completion) {
  return voiceInputDestinationCoordinator().waitUntilReady(std::move(completion));
}

// A wait was handed out, so the coordinator is there; the tap session goes before it.
void VoiceRoad::giveUpDestinationWait(std::uint64_t requestID) {
  voiceInputDestinationCoordinator_->giveUp(requestID);
}

// Needs nothing of the coordinator: only the process's trust and the event services.
bool VoiceRoad::setFunctionKeyPressed(bool pressed) {
  return dependencies_.platform.accessibility.isProcessTrusted() &&
         postFunctionKeyState(dependencies_.platform.inputEvents, pressed);
}

void VoiceRoad::tapSessionFailed(VoiceFnTapFailure failure) {
  handleVoiceFnTapFailure(failure);
}

void VoiceRoad::drainTapSessionAudio(std::uint64_t operationID, std::function<void()> completion) {
  port_.output().endSessionAfterDraining(
      "voice_fn_tap", operationID, kVoiceFnTapDrainMaximumDelay,
      whenDrained([operationID,
                   completion = std::move(completion)](VirtualAudioDrainOutcome outcome) {
        lumaro::writeLog("VOICE FN TAP playback_stop operation_id=" + std::to_string(operationID) +
                         " phase=completed result=" + std::string(lumaro::toRaw(outcome)));
        completion();
      }));
}

void VoiceRoad::handleVoiceInputDestinationState(const VoiceInputDestinationState& state) {
  if (!voiceSettings().voiceFnTapModeEnabled.get()) {
    return;
  }
  const char* key = std::visit(
      [](const auto& value) -> const char* {
        using S = std::decay_t<decltype(value)>;
        if constexpr (std::is_same_v<S, VoiceInputDestinationState::Ready>) {
          return "voice_button.status.input_ready";
        } else if constexpr (std::is_same_v<S, VoiceInputDestinationState::Waiting>) {
          return "voice_button.status.waiting_for_input";
        } else {
          return "voice_button.status.input_unavailable";
        }
      },
      state.value);
  writes_.voiceShortcutStatus = LocalizedMessage{key, {}};
}

void VoiceRoad::enqueueTapSessionAudio(std::vector<std::int16_t> samples) {
  VoiceAudioDeliveryDiagnostic& diagnostic = voiceKey_->voiceAudioDeliveryDiagnostic;
  const std::int64_t generation = diagnostic.generation;
  if (port_.output().enqueue(samples, generation)) {
    return;
  }
  if (generation > 0 && diagnostic.generation == generation) {
    diagnostic.enqueueFailures += 1;
    diagnostic.outputAtObservation = port_.output().diagnosticSnapshot(generation);
  }
  bluetoothVoice_->bluetoothVoiceEnqueueFailureCount += 1;
}

void VoiceRoad::handleVoiceFnTapFailure(VoiceFnTapFailure failure) {
  lumaro::writeLog("VOICE FN TAP failed reason=" + std::string(lumaro::toRaw(failure)) +
                   " fallback=hardware_fn");
  voiceSettings().voiceFnTapModeEnabled = false;
  VoiceFnTapSessionController& session = voiceFnTapSession();
  session.setEnabled(false);
  const bool remoteEnded = session.remoteEnded();
  const bool active = !std::holds_alternative<VoiceFnTapPhase::Idle>(session.phase().value);
  session.terminateCurrentSession(remoteEnded, !remoteEnded && active);
  port_.applyHIDSettings(true, false);
}

void VoiceRoad::handleVoiceTargetInterruption(VoiceTargetActivityInterruption interruption) {
  const std::optional<MobileVoiceSource> source = companion_->mobileVoiceLifecycle.activeSource;
  if (!source || *source == MobileVoiceSource::macMicrophone) {
    return;
  }
  const std::string reason(lumaro::toRaw(interruption));
  lumaro::writeLog("MOBILE VOICE target_interrupted source=" + std::string(logToken(source)) +
                   " reason=" + reason);
  stopPhoneVoice(*source, "target_" + reason);
}

void VoiceRoad::disableVoiceFnTapSession(std::function<void()> completion) {
  if (!voiceFnTapSession_) {
    // A session never made is neither enabled nor running.
    if (completion) {
      completion();
    }
    return;
  }
  VoiceFnTapSessionController& session = *voiceFnTapSession_;
  session.setEnabled(false);
  const bool remoteEnded = session.remoteEnded();
  session.terminateCurrentSession(
      remoteEnded,
      !std::holds_alternative<VoiceFnTapPhase::Idle>(session.phase().value) && !remoteEnded,
      std::move(completion));
}

}  // namespace kestrune
