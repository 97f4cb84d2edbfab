// The start of a Xiaomi remote's voice stream: what the start finds, handed to the start decision,
// and the answer carried out (the refusals with their lines and events, the checks made once the
// start acted, then the voice key, the session, the warnings and the output, with the remote's
// first audio held in a pre-roll while the output or the voice tool gets ready); the end of a
// configuration a start waited for; and the wiring that lets the stream's diagnostics judge its
// playback later.

#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "Foundation/EnumTable.h"
#include "Foundation/Log.h"
#include "Kestrune/audio/MacMicrophoneSessionState.h"
#include "Kestrune/audio/VirtualAudioOutput.h"
#include "Kestrune/bluetooth_bridge/ATVVAudioDiagnostics.h"
#include "Kestrune/bluetooth_bridge/XiaomiBluetoothBridge.h"
#include "Kestrune/diagnostics/LogLineFormat.h"
#include "Kestrune/keyboard_output/KeyboardContext.h"
#include "Kestrune/keyboard_output/KeyboardEventTapSuppressor.h"
#include "Kestrune/keyboard_output/ShortcutHardwareModifierState.h"
#include "Kestrune/model/BridgeAppModelDependencies.h"
#include "Kestrune/model/CoordinatorDiagnosticEvent.h"
#include "Kestrune/model/state/BridgeAppModelPublished.h"
#include "Kestrune/model/voice_road/BluetoothVoiceState.h"
#include "Kestrune/model/voice_road/CompanionVoiceState.h"
#include "Kestrune/model/voice_road/VoiceKeySessionState.h"
#include "Kestrune/model/voice_road/VoicePreroll.h"
#include "Kestrune/model/voice_road/VoiceRoad.h"
#include "Kestrune/model/voice_road/VoiceRoadPort.h"
#include "Kestrune/model/voice_road/VoiceStartDecision.h"
#include "Kestrune/remote_buttons/RemoteVoiceFunctionMapper.h"
#include "Kestrune/remote_profiles/RemoteDeviceProfile.h"
#include "Kestrune/settings/ProfileBindingStore.h"
#include "Kestrune/settings/VoiceAudioSettingsStore.h"
#include "Kestrune/voice_session/VoiceFnTapSessionController.h"
#include "Kestrune/voice_session/VoiceKeyMode.h"
#include "Platform/crypto/RandomSource.h"

namespace kestrune {

namespace {

// The most delivery generations remembered as shared by two streams.
constexpr std::size_t kMaximumSharedStreamGenerations = 32;

// The first refusal is the stream's; every refusal ends its diagnostics' stream.
void rejectBluetoothStream(const std::shared_ptr<ATVVAudioDiagnostics>& diagnostics,
                           ATVVStartRejection reason) {
  if (!diagnostics) {
    return;
  }
  if (diagnostics->inputs().startRejectionReason == ATVVStartRejection::none) {
    diagnostics->inputs().startRejectionReason = reason;
  }
  diagnostics->stop(ATVVStopReason::startRejected);
}

// The Fn key of the remote itself is the voice key: its own mapping presses it.
bool usesHardwareVoiceKey(VoiceKeyMode mode, bool fnTapMode) {
  return mode == VoiceKeyMode::function && !fnTapMode;
}

}  // namespace

// The output's delivery of a stream's generation, read from the output and the road's record of
// which streams' audio each generation carried; and the hardware voice key's edges.
class VoiceRoad::StreamReadings final : public ATVVAudioDiagnostics::Readings {
 public:
  explicit StreamReadings(const VoiceRoad& road) : road_(road) {}

  std::optional<ATVVAudioDiagnostics::Playback> playback(
      const ATVVAudioDiagnostics& stream) const override {
    const ATVVAudioDiagnostics::Inputs& inputs = stream.inputs();
    const std::int64_t generation = inputs.audioGeneration;
    VirtualAudioOutput& output = road_.port_.output();
    const BluetoothVoiceState& state = *road_.bluetoothVoice_;
    ATVVAudioDiagnostics::Playback playback;
    playback.output = output.diagnosticSnapshot(generation);
    if (const auto timing = output.atvvPlaybackTiming(generation)) {
      playback.firstPlayedAt = timing->firstPlayedAt;
      playback.lastPlayedAt = timing->lastPlayedAt;
      playback.maxQueueWaitMilliseconds = timing->maxQueueWaitMilliseconds;
    }
    const auto& shared = state.sharedBluetoothAudioDiagnosticGenerations;
    const bool shares = std::find(shared.begin(), shared.end(), generation) != shared.end();
    playback.sessionIsolated =
        inputs.outputIdleAtStart && !shares &&
        (state.latestBluetoothAudioDiagnosticOperationID == stream.operationID() ||
         road_.voiceKey_->voiceAudioDeliveryDiagnostic.generation != generation);
    return playback;
  }

  ATVVAudioDiagnostics::KeyObservation voiceKeyEdges() const override {
    const ShortcutHardwareModifierState::FunctionKeyEdges edges =
        road_.dependencies_.keyboard.hardwareModifierState().functionKeyEdges();
    return {.down = edges.lastDown, .up = edges.lastUp};
  }

 private:
  const VoiceRoad& road_;
};

VoiceStartInputs VoiceRoad::bluetoothStartInputs(
    const std::optional<lumaro::Uuid>& identifier) const {
  const BluetoothVoiceState& stream = *bluetoothVoice_;
  using MacPhase = MacMicrophoneSessionState::Phase;
  const MacPhase macPhase = published_.macMicrophoneState.get().phase();
  const bool pending = preroll_->waits(VoicePreroll::Road::bluetooth);
  const bool pendingForDevice =
      identifier && preroll_->waitsFor(VoicePreroll::Road::bluetooth, *identifier);
  const std::optional<lumaro::Uuid>& active = stream.activeBluetoothVoiceDeviceIdentifier;
  return {
      .source = VoiceStartSource::bluetooth,
      .macMicrophoneBusy = macPhase == MacPhase::preparing || macPhase == MacPhase::recording ||
                           macPhase == MacPhase::stopping,
      // Read once: the decisions and the choice of the output's wait rest on this value.
      .outputReady = port_.output().isReady(),
      .voiceKeyHeld = !voiceKey_->voiceKeyLatch.owners.empty(),
      .deviceKnown = identifier.has_value(),
      .startPending = pending,
      .otherDeviceStartPending = pending && !pendingForDevice,
      .sameDeviceActive = active == identifier && voiceKey_->bluetoothVoiceActive,
      .otherDeviceActive = active && active != identifier,
      .hardwareVoiceKey = usesHardwareVoiceKey(voiceSettings().voiceKeyMode.get(),
                                               voiceSettings().voiceFnTapModeEnabled.get()),
  };
}

void VoiceRoad::bluetoothBridgeDidStartVoice(XiaomiBluetoothBridge& bridge) {
  const std::shared_ptr<ATVVAudioDiagnostics> diagnostics = bridge.audioDiagnostics();
  const std::optional<lumaro::Uuid> identifier = port_.bluetoothIdentifier(bridge);
  VoiceStartInputs inputs = bluetoothStartInputs(identifier);
  const VoiceStartDecision decision = decideVoiceStart(inputs);
  const std::optional<lumaro::Uuid> profileID =
      prepareBluetoothStart(bridge, identifier, diagnostics, preparationOf(decision));
  // Asks again with what a check found; true when that refused the start.
  const auto refused = [&] {
    const VoiceStartDecision answer = decideVoiceStart(inputs);
    if (const VoiceStartRefusal* refusal = refusalOf(answer)) {
      refuseBluetoothStart(bridge, diagnostics, refusal->reason);
      return true;
    }
    return false;
  };
  if (refusalOf(decision)) {
    refused();
    return;
  }
  if (const auto* duplicate = std::get_if<VoiceStartDuplicate>(&decision)) {
    lumaro::writeLog("ATVV STREAM ignored_duplicate_start");
    recordBluetoothStartEvent("duplicate", "duplicate_start");
    if (duplicate->action == VoiceStartDuplicate::Action::settleArmedWait) {
      configureBluetoothStartOutput(bridge, *identifier);
    }
    return;
  }
  // The remote's profile may have brought other voice-key settings: the plan follows them.
  inputs.hardwareVoiceKey = usesHardwareVoiceKey(voiceSettings().voiceKeyMode.get(),
                                                 voiceSettings().voiceFnTapModeEnabled.get());
  const VoiceStartDecision accepted = decideVoiceStart(inputs);
  const VoiceStartPlan& plan = std::get<VoiceStartAcceptance>(accepted).plan;

  if (plan.reappliesHIDSettings) {
    port_.applyHIDSettings(false, true);
  }
  // The mode is read again: the settings just applied may have changed it.
  inputs.voiceKeyNeutralized = usesHardwareVoiceKey(voiceSettings().voiceKeyMode.get(),
                                                    voiceSettings().voiceFnTapModeEnabled.get()) ||
                               port_.voiceFunctionMapper().isVoiceKeyNeutralized();
  if (refused()) {
    return;
  }
  BluetoothVoiceState& stream = *bluetoothVoice_;
  std::vector<std::int16_t> earlyAudio;
  if (plan.confirmsOutput) {
    inputs.outputConfirmed = port_.ensureVirtualAudioOutputReady("bluetooth_voice_start");
    if (refused()) {
      return;
    }
    if (preroll_->waitsFor(VoicePreroll::Road::bluetooth, *identifier)) {
      earlyAudio = preroll_->settle(VoicePreroll::Road::bluetooth).samples;
    }
  }

  preroll_->cancel(VoicePreroll::Road::voiceKey, "new_stream");
  stream.activeBluetoothVoiceDeviceIdentifier = identifier;
  voiceKey_->loggedBluetoothVoiceAudioDeviceIdentifier.reset();
  voiceKey_->bluetoothVoiceActive = true;
  inputs.voiceKeyPressed =
      updateVoiceKeyState(true, false, VoiceFunctionKeyLatch::Owner::bluetooth, diagnostics);
  if (refused()) {
    return;
  }
  runAcceptedBluetoothStream(bridge, *identifier, diagnostics, profileID, plan.waitsForOutput,
                             std::move(earlyAudio));
}

std::optional<lumaro::Uuid> VoiceRoad::prepareBluetoothStart(
    XiaomiBluetoothBridge& bridge, const std::optional<lumaro::Uuid>& identifier,
    const std::shared_ptr<ATVVAudioDiagnostics>& diagnostics,
    const VoiceStartPreparation& preparation) {
  if (preparation.armsOutputWait) {
    // A start whose device is unknown is refused before it can arm a wait.
    preroll_->arm(VoicePreroll::Road::bluetooth, identifier.value_or(lumaro::Uuid{}), diagnostics);
  }
  if (preparation.releasesStaleVoiceKey) {
    if (!updateVoiceKeyState(false, false, VoiceFunctionKeyLatch::Owner::bluetooth, diagnostics)) {
      releaseVoiceKeyIfNeeded(diagnostics);
    }
    lumaro::writeLog("VOICE KEY stale_release reason=new_bluetooth_session");
  }
  if (preparation.activatesRemoteProfile) {
    return port_.activateRemoteProfile(bridge);
  }
  return std::nullopt;
}

void VoiceRoad::refuseBluetoothStart(XiaomiBluetoothBridge& bridge,
                                     const std::shared_ptr<ATVVAudioDiagnostics>& diagnostics,
                                     VoiceStartRefusalReason reason) {
  using Reason = VoiceStartRefusalReason;
  struct Refusal {
    ATVVStartRejection rejection;
    bool closesMicrophone;
    std::string_view logLine;
    // The public event's result; none for an empty one.
    std::string_view eventResult;
    // The log line ends with the voice key's mode.
    bool namesMode = false;
  };
  const Refusal refusal = [reason]() -> Refusal {
    switch (reason) {
      case Reason::macMicrophoneBusy:
        return {ATVVStartRejection::macMicrophoneBusy, true,
                "ATVV STREAM phase=rejected reason=mac_microphone_busy", ""};
      case Reason::deviceContextUnavailable:
        return {ATVVStartRejection::deviceContextUnavailable, false, "", ""};
      case Reason::pendingStartBusy:
        return {ATVVStartRejection::pendingStartBusy, true,
                "ATVV STREAM rejected_busy reason=pending_start", ""};
      case Reason::anotherSessionActive:
        return {ATVVStartRejection::anotherSessionActive, true, "ATVV STREAM rejected_busy",
                "busy"};
      case Reason::voiceKeyNotNeutralized:
        return {ATVVStartRejection::voiceKeyNotNeutralized, true,
                "ATVV STREAM rejected reason=voice_key_not_neutralized mode=", "failed", true};
      case Reason::audioOutputUnavailable:
        return {ATVVStartRejection::audioOutputUnavailable, true,
                "ATVV STREAM rejected_audio_output", "failed"};
      case Reason::voiceKeyPressFailed:
      case Reason::chromecastDisabled:
      case Reason::busy:
        break;
    }
    return {ATVVStartRejection::voiceKeyPressFailed, true,
            "ATVV STREAM rejected reason=voice_key mode=", "failed", true};
  }();
  if (refusal.closesMicrophone) {
    bridge.requestMicrophoneClose();
  }
  if (reason == Reason::voiceKeyPressFailed) {
    rollBackVoiceStart(VoiceStartSource::bluetooth, true, "voice_key_press_failed");
  }
  rejectBluetoothStream(diagnostics, refusal.rejection);
  if (!refusal.logLine.empty()) {
    std::string line(refusal.logLine);
    if (refusal.namesMode) {
      line += lumaro::toRaw(voiceSettings().voiceKeyMode.get());
    }
    lumaro::writeLog(line);
  }
  if (!refusal.eventResult.empty()) {
    recordBluetoothStartEvent(std::string(refusal.eventResult), std::string(logToken(reason)));
  }
}

void VoiceRoad::recordBluetoothStartEvent(std::string result, std::string reason) {
  recordPublicDiagnosticEvent({
      .operationID = lumaro::platform::randomUuid(dependencies_.random).uuidString(),
      .component = "voice",
      .action = "session",
      .phase = "rejected",
      .result = std::move(result),
      .reason = std::move(reason),
      .source = "bluetooth",
      .remoteModelFamily = "xiaomi",
  });
}

void VoiceRoad::configureBluetoothStartOutput(XiaomiBluetoothBridge& bridge,
                                              const lumaro::Uuid& identifier) {
  // Completes the waiting start now when the output has become ready, else once a
  // configuration has run.
  const std::uint64_t bridgeSerial = port_.bluetoothBridgeSerial(bridge).value_or(0);
  port_.configureOutputForWaitingVoiceStart(
      "bluetooth_voice_start", [this, bridgeSerial, identifier](bool ready) {
        finishPendingBluetoothVoiceConfiguration(bridgeSerial, identifier, ready);
      });
}

void VoiceRoad::runAcceptedBluetoothStream(XiaomiBluetoothBridge& bridge,
                                           const lumaro::Uuid& identifier,
                                           const std::shared_ptr<ATVVAudioDiagnostics>& diagnostics,
                                           const std::optional<lumaro::Uuid>& profileID,
                                           bool waitsForOutput,
                                           std::vector<std::int16_t> earlyAudio) {
  BluetoothVoiceState& stream = *bluetoothVoice_;
  VoiceKeySessionState& voiceKey = *voiceKey_;
  XiaomiRemoteModel model = XiaomiRemoteModel::unknown;
  if (profileID) {
    for (const RemoteDeviceProfile& profile : stores_.profiles.remoteDeviceProfiles.get()) {
      if (profile.id == *profileID) {
        model = profile.model;
        break;
      }
    }
  }
  startVoiceSessionWarningTracking(model);

  const std::uint64_t trace = ++stream.bluetoothVoiceTraceCounter;
  stream.activeBluetoothVoiceTraceID = trace;
  stream.bluetoothVoiceTraceStartedAt = clock_.now();
  stream.bluetoothVoiceTraceModel = model;
  stream.bluetoothVoiceDecodedBatchCount = 0;
  stream.bluetoothVoiceDecodedSampleCount = 0;
  if (published_.hasReceivedCurrentVoiceSamples.get()) {
    writes_.hasReceivedCurrentVoiceSamples = false;
  }
  stream.bluetoothVoiceEnqueueFailureCount = 0;
  stream.bluetoothVoiceIdentifierDropCount = 0;
  stream.loggedBluetoothVoiceIdentifierDrop = false;
  stream.bluetoothVoiceTraceRoute = "none";
  stream.bluetoothVoiceTailDiagnostics = BluetoothVoiceTailDiagnostics{};

  const std::string modelText(lumaro::toRaw(model));
  const std::uint64_t operationID = diagnostics ? diagnostics->operationID() : 0;
  lumaro::writeLog("ATVV STREAM accepted trace=" + std::to_string(trace) + " model=" + modelText +
                   " operation_id=" + std::to_string(operationID));
  recordPublicDiagnosticEvent({
      .operationID = "voice_bluetooth_" + std::to_string(trace),
      .component = "voice",
      .action = "session",
      .phase = "started",
      .result = "accepted",
      .reason = "trigger_observed",
      .source = "bluetooth",
      .remoteModelFamily = "xiaomi",
  });

  port_.cancelVirtualAudioReleaseIfPending("bluetooth_voice_start", "required_again");
  port_.longRecordingVoiceDidStart();
  voiceFnTapSession().startVoice();
  beginVoiceSessionIfNeeded(diagnostics ? std::optional(diagnostics->operationID()) : std::nullopt);

  if (waitsForOutput) {
    configureBluetoothStartOutput(bridge, identifier);
  }

  // Delivery bookkeeping: which stream's audio the session's generation carries.
  const int generation = voiceKey.voiceAudioDeliveryDiagnostic.generation;
  const std::optional<std::uint64_t> op =
      diagnostics ? std::optional(diagnostics->operationID()) : std::nullopt;
  if (stream.latestBluetoothAudioDiagnosticGeneration == generation) {
    auto& shared = stream.sharedBluetoothAudioDiagnosticGenerations;
    shared.push_back(generation);
    if (shared.size() > kMaximumSharedStreamGenerations) {
      shared.erase(shared.begin());
    }
  }
  const bool startedIdle = port_.output().diagnosticSnapshot(generation).pendingSamples == 0;
  stream.latestBluetoothAudioDiagnosticOperationID = op;
  stream.latestBluetoothAudioDiagnosticGeneration = generation;

  if (diagnostics) {
    ATVVAudioDiagnostics::Inputs& inputs = diagnostics->inputs();
    inputs.audioGeneration = generation;
    inputs.outputIdleAtStart = startedIdle;
    if (!streamReadings_) {
      streamReadings_ = std::make_shared<const StreamReadings>(*this);
    }
    inputs.readings = streamReadings_;
    inputs.fnObservationSource = "session_tap_unattributed";
    const std::optional<ATVVAudioDiagnostics::Playback> atStart = diagnostics->playback();
    inputs.countersAtStart = atStart ? atStart->output.counters : VirtualAudioPlaybackCounters{};

    if (!diagnostics->isFinalized()) {
      const VoiceKeyMode contextMode = voiceSettings().voiceKeyMode.get();
      const bool fnTap = voiceSettings().voiceFnTapModeEnabled.get();
      const RemoteVoiceFunctionMapper& mapper = port_.voiceFunctionMapper();
      const std::optional<bool> readback = mapper.voiceMappingReadbackMatched();
      inputs.voiceKeyContextFields =
          "voice_key_mode=" + std::string(lumaro::toRaw(contextMode)) +
          " voice_fn_tap=" + std::string(logtext::flag(fnTap)) + " trigger_path=" +
          (usesHardwareVoiceKey(contextMode, fnTap) ? "hardware_mapping" : "software_trigger") +
          " voice_mapping_operation_id=" + std::to_string(mapper.mappingOperationID()) +
          " voice_mapping_applied=" + std::string(logtext::flag(mapper.isApplied())) +
          " voice_mapping_readback=" +
          (!readback   ? "unknown"
           : *readback ? "matched"
                       : "mismatched") +
          " voice_mapping_services=" + std::to_string(mapper.matchedServiceCount()) +
          " fn_event_tap_running=" + std::string(logtext::flag(port_.nativeEventTapRunning()));
      diagnostics->log(
          "ATVV AUDIO diagnostic operation_id=" + std::to_string(diagnostics->operationID()) +
          " phase=trigger_context " + inputs.voiceKeyContextFields +
          " fn_source=" + inputs.fnObservationSource + " target_response=unknown");
    }
  }

  flushPendingCommandVoiceAudio(bridge);
  if (!earlyAudio.empty()) {
    lumaro::writeLog("ATVV AUDIO flush_after_configuration samples=" +
                     std::to_string(earlyAudio.size()));
    routeBluetoothVoiceSamples(earlyAudio, bridge, identifier);
  }
}

void VoiceRoad::finishPendingBluetoothVoiceConfiguration(std::uint64_t bridgeSerial,
                                                         const lumaro::Uuid& identifier,
                                                         bool configured) {
  XiaomiBluetoothBridge* bridge = port_.liveBluetoothBridge(bridgeSerial);
  if (!bridge || !preroll_->waitsFor(VoicePreroll::Road::bluetooth, identifier)) {
    return;
  }
  const auto [samples, stop] = preroll_->settle(VoicePreroll::Road::bluetooth);
  const std::shared_ptr<ATVVAudioDiagnostics> diagnostics = bridge->audioDiagnostics();

  if (!configured) {
    if (diagnostics) {
      diagnostics->bufferLost(static_cast<std::int64_t>(samples.size()),
                              ATVVBufferStage::configuration,
                              ATVVBufferLossReason::configurationFailed, std::nullopt);
    }
    bridge->requestMicrophoneClose();
    rejectBluetoothStream(diagnostics, ATVVStartRejection::audioOutputUnavailable);
    lumaro::writeLog("ATVV STREAM rejected_audio_output");
    bluetoothBridgeDidStopVoice(*bridge);
    return;
  }
  if (!samples.empty()) {
    lumaro::writeLog("ATVV AUDIO flush_after_configuration samples=" +
                     std::to_string(samples.size()));
    routeBluetoothVoiceSamples(samples, *bridge, identifier);
  }
  if (stop) {
    bluetoothBridgeDidStopVoice(*bridge);
  }
}

void VoiceRoad::flushPendingCommandVoiceAudio(XiaomiBluetoothBridge& bridge) {
  if (!preroll_->waits(VoicePreroll::Road::voiceKey)) {
    return;
  }
  const std::vector<std::int16_t> samples = preroll_->settle(VoicePreroll::Road::voiceKey).samples;
  if (samples.empty()) {
    return;
  }
  const std::optional<lumaro::Uuid> identifier = port_.bluetoothIdentifier(bridge);
  if (!identifier) {
    return;
  }
  lumaro::writeLog("ATVV AUDIO flush_before_command samples=" + std::to_string(samples.size()));
  routeBluetoothVoiceSamples(samples, bridge, *identifier);
}

}  // namespace kestrune
