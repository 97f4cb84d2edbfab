// A Xiaomi remote's decoded voice and its stop: where each batch goes (a pre-roll, the Fn-tap
// session or the virtual output) with the stream's counters, and the stop's fixed order of
// teardown, summary, drain and session end. The voice key stays down until the output has played
// the stream's audio.

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "Foundation/EnumTable.h"
#include "Foundation/Log.h"
#include "Kestrune/audio/VirtualAudioOutput.h"
#include "Kestrune/bluetooth/ATVVProtocol.h"
#include "Kestrune/bluetooth_bridge/ATVVAudioDiagnostics.h"
#include "Kestrune/bluetooth_bridge/XiaomiBluetoothBridge.h"
#include "Kestrune/diagnostics/LogLineFormat.h"
#include "Kestrune/model/CoordinatorDiagnosticEvent.h"
#include "Kestrune/model/VoiceSessionTiming.h"
#include "Kestrune/model/state/BridgeAppModelPublished.h"
#include "Kestrune/model/voice_road/BluetoothVoiceState.h"
#include "Kestrune/model/voice_road/CompanionVoiceState.h"
#include "Kestrune/model/voice_road/VoiceKeySessionState.h"
#include "Kestrune/model/voice_road/VoicePreroll.h"
#include "Kestrune/model/voice_road/VoiceRoad.h"
#include "Kestrune/model/voice_road/VoiceRoadPort.h"
#include "Kestrune/remote_profiles/RemoteDeviceProfile.h"
#include "Kestrune/settings/ProfileBindingStore.h"
#include "Kestrune/settings/VoiceAudioSettingsStore.h"
#include "Kestrune/voice_session/RecordingAssetCoordinator.h"
#include "Kestrune/voice_session/VoiceFnTapSessionController.h"
#include "Kestrune/voice_session/VoiceKeyMode.h"

namespace kestrune {

namespace {

// Reports what a full pre-roll dropped to make room, and counts the batch as buffered.
void reportPrerollBatch(const std::shared_ptr<ATVVAudioDiagnostics>& diagnostics,
                        ATVVBufferStage stage, std::size_t countBefore, std::size_t batch,
                        std::size_t countAfter) {
  if (!diagnostics) {
    return;
  }
  diagnostics->bufferLost(static_cast<std::int64_t>(countBefore + batch - countAfter), stage,
                          ATVVBufferLossReason::overflow, std::nullopt);
  diagnostics->inputs().bufferedSamples += static_cast<std::int64_t>(batch);
}

std::int64_t atLeastZero(std::int64_t value) {
  return std::max<std::int64_t>(value, 0);
}

}  // namespace

void VoiceRoad::bluetoothBridgeDidDecode(XiaomiBluetoothBridge& bridge,
                                         std::span<const std::int16_t> samples) {
  const std::shared_ptr<ATVVAudioDiagnostics> diagnostics = bridge.audioDiagnostics();
  const auto count = static_cast<std::int64_t>(samples.size());
  const std::optional<lumaro::Uuid> identifier = port_.bluetoothIdentifier(bridge);
  if (!identifier) {
    if (diagnostics) {
      diagnostics->reject(ATVVAudioDiagnostics::Drop::identifier, count, std::nullopt);
    }
    return;
  }
  BluetoothVoiceState& stream = *bluetoothVoice_;
  using Road = VoicePreroll::Road;
  if (preroll_->waitsFor(Road::bluetooth, *identifier)) {
    const std::size_t before = preroll_->heldSampleCount(Road::bluetooth);
    if (preroll_->hold(Road::bluetooth, samples)) {
      reportPrerollBatch(diagnostics, ATVVBufferStage::configuration, before, samples.size(),
                         preroll_->heldSampleCount(Road::bluetooth));
      return;
    }
  }
  if (stream.activeBluetoothVoiceDeviceIdentifier == identifier) {
    const std::size_t before = preroll_->heldSampleCount(Road::voiceKey);
    if (preroll_->hold(Road::voiceKey, samples)) {
      reportPrerollBatch(diagnostics, ATVVBufferStage::command, before, samples.size(),
                         preroll_->heldSampleCount(Road::voiceKey));
    } else {
      routeBluetoothVoiceSamples(samples, bridge, *identifier);
    }
    return;
  }
  ++stream.bluetoothVoiceIdentifierDropCount;
  if (diagnostics) {
    diagnostics->reject(ATVVAudioDiagnostics::Drop::identifier, count, std::nullopt);
  }
  if (!stream.loggedBluetoothVoiceIdentifierDrop) {
    stream.loggedBluetoothVoiceIdentifierDrop = true;
    lumaro::writeLog(
        "ATVV AUDIO dropped reason=identifier_mismatch active_session=" +
        std::string(logtext::flag(stream.activeBluetoothVoiceDeviceIdentifier.has_value())) +
        " samples=" + std::to_string(count));
  }
}

void VoiceRoad::routeBluetoothVoiceSamples(std::span<const std::int16_t> samples,
                                           XiaomiBluetoothBridge& bridge,
                                           const lumaro::Uuid& identifier) {
  BluetoothVoiceState& stream = *bluetoothVoice_;
  VoiceKeySessionState& voiceKey = *voiceKey_;
  const std::shared_ptr<ATVVAudioDiagnostics> diagnostics = bridge.audioDiagnostics();
  const auto count = static_cast<std::int64_t>(samples.size());
  if (stream.activeBluetoothVoiceDeviceIdentifier != identifier) {
    ++stream.bluetoothVoiceIdentifierDropCount;
    if (diagnostics) {
      diagnostics->reject(ATVVAudioDiagnostics::Drop::identifier, count, std::nullopt);
    }
    return;
  }
  port_.recording().append(samples);

  const int generation = voiceKey.voiceAudioDeliveryDiagnostic.generation;
  const bool keptByTapSession =
      voiceFnTapSession().receive(std::vector<std::int16_t>(samples.begin(), samples.end()));
  bool accepted = true;
  if (!keptByTapSession) {
    accepted = port_.output().enqueue(samples, generation);
    if (!accepted && generation > 0 &&
        voiceKey.voiceAudioDeliveryDiagnostic.generation == generation) {
      VoiceAudioDeliveryDiagnostic& delivery = voiceKey.voiceAudioDeliveryDiagnostic;
      ++delivery.enqueueFailures;
      delivery.outputAtObservation = port_.output().diagnosticSnapshot(generation);
    }
  }
  recordVoiceAudioReceipt(samples.size(), keptByTapSession
                                              ? VoiceAudioDeliveryRoute::virtualAudioViaFnTap
                                              : VoiceAudioDeliveryRoute::virtualAudioDirect);
  if (diagnostics) {
    diagnostics->inputs().routedSamples += count;
    if (!accepted) {
      ++diagnostics->inputs().enqueueFailures;
    }
  }
  ++stream.bluetoothVoiceDecodedBatchCount;
  stream.bluetoothVoiceDecodedSampleCount += static_cast<int>(count);
  stream.bluetoothVoiceTailDiagnostics.append(samples, clock_.uptime());
  if (!samples.empty() && !published_.hasReceivedCurrentVoiceSamples.get()) {
    writes_.hasReceivedCurrentVoiceSamples = true;
  }
  if (!accepted) {
    ++stream.bluetoothVoiceEnqueueFailureCount;
  }
  stream.bluetoothVoiceTraceRoute = keptByTapSession ? "fn_tap" : "virtual_audio";

  if (voiceKey.loggedBluetoothVoiceAudioDeviceIdentifier != identifier) {
    voiceKey.loggedBluetoothVoiceAudioDeviceIdentifier = identifier;
    std::string modelText = "unknown";
    if (const std::optional<lumaro::Uuid> profileID = stores_.profiles.profileID(identifier)) {
      for (const RemoteDeviceProfile& profile : stores_.profiles.remoteDeviceProfiles.get()) {
        if (profile.id == *profileID) {
          modelText = std::string(lumaro::toRaw(profile.model));
          break;
        }
      }
    }
    lumaro::writeLog("ATVV AUDIO routed trace=" +
                     std::to_string(stream.activeBluetoothVoiceTraceID.value_or(0)) +
                     " model=" + modelText + " route=" + stream.bluetoothVoiceTraceRoute +
                     " accepted=" + logtext::flag(accepted) +
                     " first_batch_samples=" + std::to_string(count) +
                     " pending_buffers=" + std::to_string(port_.output().pendingVoiceBuffers()));
  }
}

void VoiceRoad::bluetoothBridgeDidStopVoice(XiaomiBluetoothBridge& bridge) {
  const std::optional<lumaro::Uuid> identifier = port_.bluetoothIdentifier(bridge);
  if (!identifier) {
    return;
  }
  BluetoothVoiceState& stream = *bluetoothVoice_;
  VoiceKeySessionState& voiceKey = *voiceKey_;
  using Road = VoicePreroll::Road;
  if (preroll_->waitsFor(Road::bluetooth, *identifier) &&
      !stream.activeBluetoothVoiceDeviceIdentifier) {
    preroll_->cancel(Road::bluetooth, "stop_before_audio_ready");
    lumaro::writeLog("ATVV STREAM stop_before_audio_ready result=cancelled");
    return;
  }
  if (preroll_->waitsFor(Road::bluetooth, *identifier)) {
    preroll_->requestStop(Road::bluetooth);
    lumaro::writeLog(
        "ATVV STREAM stop_deferred_until_audio_ready result=pending_tail pending_samples=" +
        std::to_string(preroll_->heldSampleCount(Road::bluetooth)));
    return;
  }
  if (stream.activeBluetoothVoiceDeviceIdentifier != identifier) {
    return;
  }
  const std::shared_ptr<ATVVAudioDiagnostics> diagnostics = bridge.audioDiagnostics();

  // A remote that ended its stream by time-out may never send its Fn key's release.
  const VoiceKeyMode mode = voiceKey.heldVoiceKeyMode.value_or(
      voiceKey.pendingVoiceKeyMode.value_or(voiceSettings().voiceKeyMode.get()));
  if (!voiceSettings().voiceFnTapModeEnabled.get() && voiceKey.voiceKeyLatch.owners.empty() &&
      mode == VoiceKeyMode::function &&
      bridge.lastVoiceStopReason() == BluetoothVoiceStopReason::remoteTimeout) {
    forceHardwareVoiceKeyRelease(mode, diagnostics);
  }

  stream.activeBluetoothVoiceDeviceIdentifier.reset();
  voiceKey.loggedBluetoothVoiceAudioDeviceIdentifier.reset();
  cancelVoiceSessionWarningTracking();
  voiceKey.bluetoothVoiceActive = false;
  preroll_->cancel(Road::bluetooth, "remote_stop");
  preroll_->cancel(Road::voiceKey, "remote_stop");

  port_.longRecordingVoiceDidStop();
  voiceFnTapSession().stopVoice();

  const std::uint64_t trace = stream.activeBluetoothVoiceTraceID.value_or(0);
  const std::int64_t duration =
      stream.bluetoothVoiceTraceStartedAt
          ? voiceSessionElapsedMilliseconds(*stream.bluetoothVoiceTraceStartedAt, clock_.now())
          : 0;
  const BluetoothVoiceTailSnapshot tail =
      stream.bluetoothVoiceTailDiagnostics.snapshot(clock_.uptime());
  const std::int64_t expected = ATVVProtocol::expectedFrameCount(
      duration, static_cast<std::int64_t>(bridge.capabilities().frameSize) * 2);
  // Decoded audio at 16 samples a millisecond, against the time the stream ran.
  const double coverage =
      duration < 1 ? 0.0 : stream.bluetoothVoiceDecodedSampleCount * 0.0625 / duration * 100.0;
  char coverageText[32];
  std::snprintf(coverageText, sizeof coverageText, "%.1f", coverage);
  const std::string modelText(lumaro::toRaw(stream.bluetoothVoiceTraceModel));
  const std::string traceText = std::to_string(trace);
  lumaro::writeLog(
      "ATVV STREAM summary trace=" + traceText + " model=" + modelText +
      " duration_ms=" + std::to_string(duration) +
      " batches=" + std::to_string(stream.bluetoothVoiceDecodedBatchCount) +
      " samples=" + std::to_string(stream.bluetoothVoiceDecodedSampleCount) +
      " enqueue_failures=" + std::to_string(stream.bluetoothVoiceEnqueueFailureCount) +
      " route=" + stream.bluetoothVoiceTraceRoute +
      " pending_buffers=" + std::to_string(port_.output().pendingVoiceBuffers()) +
      " flush=false audio_ready=" + logtext::flag(port_.output().isReady()) +
      " expected_batches=" + std::to_string(expected) + " coverage_pct=" + coverageText +
      " operation_id=" + std::to_string(diagnostics ? diagnostics->operationID() : 0) +
      " summary_phase=stop_requested coverage_basis=main_callback_processing identifier_drops=" +
      std::to_string(stream.bluetoothVoiceIdentifierDropCount) + " audio_state={" +
      port_.output().diagnosticState() + "}");
  lumaro::writeLog(
      "ATVV STREAM tail trace=" + traceText + " model=" + modelText +
      " route=" + stream.bluetoothVoiceTraceRoute + " fn_pressed_at_stop=" +
      logtext::flag(voiceFnTapSession().functionKeyIsPressed()) + " last_audio_age_ms=" +
      (tail.lastAudioMissing ? std::string("none")
                             : std::to_string(tail.lastAudioAgeMilliseconds)) +
      " tail_ms=" + std::to_string(tail.tailMilliseconds) +
      " tail_samples=" + std::to_string(tail.tailSampleCount) +
      " tail_nonzero=" + std::to_string(tail.tailNonZeroSampleCount) +
      " tail_peak=" + std::to_string(tail.tailPeak) + " tail_rms=" + std::to_string(tail.tailRMS) +
      " final_window_ms=" + std::to_string(tail.finalWindowMilliseconds) +
      " final_window_samples=" + std::to_string(tail.finalWindowSampleCount) +
      " final_window_nonzero=" + std::to_string(tail.finalWindowNonZeroSampleCount) +
      " final_window_peak=" + std::to_string(tail.finalWindowPeak) +
      " final_window_rms=" + std::to_string(tail.finalWindowRMS));
  port_.output().logWhenPendingVoiceAudioDrains("trace=" + traceText + " model=" + modelText);

  const std::uint64_t bridgeSerial = port_.bluetoothBridgeSerial(bridge).value_or(0);
  port_.output().endSessionAfterDraining(
      "bluetooth_voice_stop", trace, std::nullopt,
      whenDrained([this, bridgeSerial, trace](VirtualAudioDrainOutcome outcome) {
        finishBluetoothVoiceDrain(bridgeSerial, trace, outcome);
      }));

  // The output's counters of the session's generation, since the session began.
  const VoiceAudioDeliveryDiagnostic& delivery = voiceKey.voiceAudioDeliveryDiagnostic;
  const VirtualAudioOutputDiagnosticSnapshot output =
      port_.output().diagnosticSnapshot(delivery.generation);
  std::string phase = "stopping";
  std::string result = "pending";
  std::string reason = "voice_stopped";
  if (stream.bluetoothVoiceDecodedSampleCount == 0) {
    phase = result = "failed";
    reason = "no_samples";
  } else if (stream.bluetoothVoiceEnqueueFailureCount > 0) {
    phase = result = "failed";
    reason = "audio_enqueue_failed";
  }
  recordPublicDiagnosticEvent({
      .operationID = "voice_bluetooth_" + traceText,
      .component = "voice",
      .action = "session",
      .phase = std::move(phase),
      .result = std::move(result),
      .reason = std::move(reason),
      .source = "bluetooth",
      .remoteModelFamily = "xiaomi",
      .elapsedMS = duration,
      .receivedSamples = delivery.receivedSamples,
      .scheduledSamples =
          atLeastZero(output.counters.scheduledSamples - delivery.countersAtStart.scheduledSamples),
      .playedSamples =
          atLeastZero(output.counters.playedSamples - delivery.countersAtStart.playedSamples),
      .interruptedSamples = atLeastZero(output.counters.interruptedSamples -
                                        delivery.countersAtStart.interruptedSamples),
      .pendingSamples = output.pendingSamples,
      .failureCount = delivery.enqueueFailures,
  });

  stream.activeBluetoothVoiceTraceID.reset();
  stream.bluetoothVoiceTraceStartedAt.reset();
  stream.bluetoothVoiceTailDiagnostics = BluetoothVoiceTailDiagnostics{};
  endVoiceSessionIfNeeded(false);
  if (port_.isSystemSuspended()) {
    port_.releaseVirtualAudioOutputIfUnused("system_suspended_after_bluetooth_voice", false);
  }
  port_.resumeDeferredHIDMonitorRebuild();
}

void VoiceRoad::finishBluetoothVoiceDrain(std::uint64_t bridgeSerial, std::uint64_t trace,
                                          VirtualAudioDrainOutcome outcome) {
  if (bluetoothVoice_->activeBluetoothVoiceDeviceIdentifier || voiceKey_->bluetoothVoiceActive) {
    return;
  }
  const XiaomiBluetoothBridge* bridge = port_.liveBluetoothBridge(bridgeSerial);
  const std::shared_ptr<ATVVAudioDiagnostics> diagnostics =
      bridge ? bridge->audioDiagnostics() : nullptr;
  if (!updateVoiceKeyState(false, false, VoiceFunctionKeyLatch::Owner::bluetooth, diagnostics)) {
    releaseVoiceKeyIfNeeded(diagnostics);
  }
  lumaro::writeLog("VOICE KEY tail_release trace=" + std::to_string(trace) +
                   " completion=" + std::string(lumaro::toRaw(outcome)));
}

// What a bridge that stopped being ready leaves of the voice of its remote.
void VoiceRoad::endBluetoothVoiceAfterBridgeNotReady() {
  cancelVoiceSessionWarningTracking();
  voiceKey_->bluetoothVoiceActive = false;
  bluetoothVoice_->activeBluetoothVoiceDeviceIdentifier.reset();
  if (!updateVoiceKeyState(false, false, VoiceFunctionKeyLatch::Owner::bluetooth, nullptr)) {
    releaseVoiceKeyIfNeeded(nullptr);
  }
  endVoiceSessionIfNeeded(false);

  port_.finishRequestedLongRecording("bluetooth_not_ready");
}

}  // namespace kestrune
