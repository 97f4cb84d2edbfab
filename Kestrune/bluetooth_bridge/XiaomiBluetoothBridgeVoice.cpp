#include "Kestrune/bluetooth_bridge/XiaomiBluetoothBridge.h"

// The ATVV voice session of a ready link: the microphone commands, stream start, stop and sync,
// the decoding of audio notifications into PCM for the delegate, the remote's model number, and
// the diagnostics of every stream. Voice is taken only from a bonded peripheral: a device that
// merely calls itself a voice remote must not be able to dictate into the focused field.

#include <string>
#include <variant>

#include "Foundation/Log.h"
#include "Foundation/dispatch/MainQueue.h"
#include "Kestrune/bluetooth/PCMPostprocessor.h"
#include "Kestrune/bluetooth_bridge/BluetoothBridgeLogFields.h"
#include "Kestrune/diagnostics/LogLineFormat.h"
#include "Platform/text/TextServices.h"
#include "Platform/text/Unicode.h"

namespace kestrune {

using lumaro::writeLog;
using Drop = ATVVAudioDiagnostics::Drop;
using VoiceControl = ATVVAudioDiagnostics::Control;

namespace {

// A stream start or audio this soon after the host withdrew its microphone open is refused.
constexpr lumaro::Duration kCancelledOpenWindow = std::chrono::seconds(2);
// Audio this soon after a stream stop still belongs to the stopped stream.
constexpr lumaro::Duration kLateAudioWindow = std::chrono::milliseconds(300);

// Whether less than `window` of wall time has passed since `since`.
bool withinWallTime(const lumaro::Clock& clock, const std::optional<lumaro::Date>& since,
                    lumaro::Duration window) {
  return since && lumaro::fromSeconds(clock.now().secondsSince(*since)) < window;
}

}  // namespace

bool XiaomiBluetoothBridge::voiceReady() const {
  return lifecycle_.kind == Kind::ready && link_.capabilitiesConfirmed &&
         link_.capabilities.sampleRate == 16000;
}

bool XiaomiBluetoothBridge::withinCancelledOpenWindow() const {
  return withinWallTime(services_.queue.clock(), voice_.cancelledMicrophoneOpenAt,
                        kCancelledOpenWindow);
}

bool XiaomiBluetoothBridge::acceptsVoiceFromPeer(bool audio) {
  if (peripheral_ && peripheral_->isBonded()) {
    if (voice_.peerRefused) {
      // Bonded since the refusal: the link serves voice again.
      voice_.peerRefused = false;
      setState(BluetoothBridgeState::Ready{peripheral_->name().value_or("MI RC")});
    }
    return true;
  }
  if (!audio || !voice_.peerRefused) {
    writeLog("ATVV STREAM rejected reason=peer_not_bonded");
  }
  voice_.peerRefused = true;
  setState(BluetoothBridgeState::Failed{LocalizedMessage{"connection.error.peer_not_bonded", {}}});
  return false;
}

// ---- Microphone ----

bool XiaomiBluetoothBridge::requestMicrophoneOpen() {
  if (!voiceReady() || voice_.microphoneOpened || voice_.streaming) {
    writeLog("ATVV MIC_OPEN host_request_rejected");
    return false;
  }
  if (!acceptsVoiceFromPeer(false)) {
    return false;
  }
  if (!writeCommand(ATVVProtocol::microphoneOpenCommand(link_.capabilities))) {
    writeLog("ATVV MIC_OPEN host_request_write_failed");
    return false;
  }
  voice_.cancelledMicrophoneOpenAt.reset();
  voice_.microphoneOpened = true;
  writeLog("ATVV MIC_OPEN host_request");
  return true;
}

bool XiaomiBluetoothBridge::requestMicrophoneClose() {
  if (!voice_.microphoneOpened && !voice_.streaming) {
    return true;
  }
  std::optional<lumaro::Date> cancelled;
  if (voice_.microphoneOpened && !voice_.streaming) {
    cancelled = services_.queue.clock().now();  // withdrawn before the remote started
  }
  const bool written = writeCommand(
      ATVVProtocol::microphoneCloseCommand(link_.capabilities.version, voice_.sessionID));
  if (audioDiagnostics_) {
    auto& inputs = audioDiagnostics_->inputs();
    ++inputs.closeRequests;
    if (!written) {
      ++inputs.closeWriteFailures;
    }
    if (!inputs.firstCloseAt) {
      inputs.firstCloseAt = uptime();
    }
  }
  voice_.microphoneOpened = false;
  voice_.cancelledMicrophoneOpenAt = cancelled;
  writeLog("ATVV MIC_CLOSE request session=" + std::to_string(voice_.sessionID) +
           " written=" + std::string(bridge_log::flag(written)));
  return written;
}

// ---- Control messages ----

void XiaomiBluetoothBridge::handleVoiceControl(const ATVVControlMessage& message,
                                               lumaro::MonotonicTime at) {
  if (const auto* start = std::get_if<ATVVStreamStart>(&message)) {
    if (!voiceReady()) {
      recordStartRejection(ATVVStartRejection::protocolNotReady);
      writeLog("ATVV STREAM_START ignored_not_ready");
      return;
    }
    if (!acceptsVoiceFromPeer(false)) {
      recordStartRejection(ATVVStartRejection::peerNotBonded);
      return;
    }
    if (start->format) {
      link_.capabilities.interaction = start->format->interaction;
      link_.capabilities.selectedCodec = start->format->codec;
      link_.capabilities.sampleRate = start->format->sampleRate();
      if (start->format->sampleRate() != 16000) {
        rejectUnsupportedAudio(LocalizedMessage{"connection.error.unsupported_8khz_codec", {}});
        return;
      }
    }
    const std::uint8_t session = start->session;
    if (withinCancelledOpenWindow()) {
      // The host had already given this microphone up.
      writeCommand(ATVVProtocol::microphoneCloseCommand(link_.capabilities.version, session));
      recordStartRejection(ATVVStartRejection::cancelledOpen);
      writeLog("ATVV STREAM_START ignored_cancelled session=" + std::to_string(session));
      return;
    }
    voice_.cancelledMicrophoneOpenAt.reset();
    voice_.sessionID = session;
    startStreaming(false);
    if (audioDiagnostics_) {
      audioDiagnostics_->control(VoiceControl::start, at);
    }
  } else if (const auto* stop = std::get_if<ATVVStreamStop>(&message)) {
    if (lifecycle_.kind != Kind::ready) {
      return;
    }
    if (audioDiagnostics_) {
      audioDiagnostics_->control(VoiceControl::stop, at);
    }
    stopStreaming(stop->isTimeout() ? BluetoothVoiceStopReason::remoteTimeout
                                    : BluetoothVoiceStopReason::remoteRelease);
  } else if (std::holds_alternative<ATVVMicrophoneOpenRequest>(message)) {
    writeLog(requestMicrophoneOpen() ? "ATVV MIC_OPEN remote_request"
                                     : "ATVV MIC_OPEN remote_request_ignored");
  } else if (const auto* sync = std::get_if<ATVVAudioSync>(&message)) {
    if (lifecycle_.kind != Kind::ready) {
      return;
    }
    if (audioDiagnostics_) {
      audioDiagnostics_->control(VoiceControl::sync, at);
    }
    voice_.pendingSync = SyncPoint{sync->predictor, sync->stepIndex};
    const auto pending = static_cast<std::int64_t>(voice_.accumulator.pending.size());
    if (pending > 0) {
      writeLog("ATVV FRAME discarded session=" + std::to_string(voice_.sessionID) +
               " reason=sync partial_frame_bytes=" + std::to_string(pending));
    }
    if (audioDiagnostics_) {
      audioDiagnostics_->inputs().partialDiscardedBytes += pending;
    }
    voice_.accumulator.pending.clear();
  }
}

// ---- Streams ----

void XiaomiBluetoothBridge::startStreaming(bool implicit) {
  if (!audioDiagnostics_ || audioDiagnostics_->stoppedAt()) {
    const std::shared_ptr<ATVVAudioDiagnostics> previous = std::move(audioDiagnostics_);
    audioDiagnostics_ = makeDiagnostics(previous.get());
  }
  ATVVAudioDiagnostics& diagnostics = *audioDiagnostics_;
  const ATVVCapabilities& capabilities = link_.capabilities;
  diagnostics.inputs().streamConfiguration =
      "ble_generation=" +
      std::to_string(lifecycle_.kind == Kind::stopped ? 0 : lifecycle_.generation) +
      " protocol_version=" + std::to_string(capabilities.version) +
      " codec=" + std::to_string(capabilities.selectedCodec) +
      " frame_bytes=" + std::to_string(capabilities.frameSize) +
      " sample_rate=" + std::to_string(static_cast<int>(capabilities.sampleRate));
  diagnostics.start(2 * static_cast<std::int64_t>(capabilities.frameSize),
                    implicit                  ? ATVVStreamOrigin::implicitAudio
                    : voice_.microphoneOpened ? ATVVStreamOrigin::hostRequested
                                              : ATVVStreamOrigin::remoteInitiated);
  const auto pending = static_cast<std::int64_t>(voice_.accumulator.pending.size());
  if (pending > 0) {
    writeLog(
        "ATVV FRAME discarded session=" + std::to_string(voice_.sessionID) +
        " reason=stream_start streaming_before=" + std::string(bridge_log::flag(voice_.streaming)) +
        " partial_frame_bytes=" + std::to_string(pending));
    diagnostics.inputs().partialDiscardedBytes += pending;
  }
  resetDecoding();
  voice_.lastStopAt.reset();
  if (voice_.streaming) {
    return;  // a repeated start resets the decoding and reports nothing
  }
  voice_.streaming = true;
  delegate_.bluetoothBridgeDidStartVoice(*this);
  writeLog("ATVV STREAM START session=" + std::to_string(voice_.sessionID));
}

void XiaomiBluetoothBridge::stopStreaming(BluetoothVoiceStopReason reason) {
  if (!voice_.streaming) {
    return;
  }
  voice_.lastVoiceStopReason = reason;
  voice_.streaming = false;
  if (audioDiagnostics_) {
    audioDiagnostics_->stop(ATVVStopReason::remoteStop);
  }
  voice_.microphoneOpened = false;
  const auto pending = static_cast<std::int64_t>(voice_.accumulator.pending.size());
  if (audioDiagnostics_) {
    audioDiagnostics_->inputs().partialDiscardedBytes += pending;
  }
  voice_.accumulator.pending.clear();
  voice_.pendingSync.reset();
  voice_.lastStopAt = services_.queue.clock().now();
  writeLog("ATVV STREAM STOP session=" + std::to_string(voice_.sessionID) + " reason=" +
           std::string(lumaro::toRaw(reason)) + " partial_frame_bytes=" + std::to_string(pending));
  delegate_.bluetoothBridgeDidStopVoice(*this);
}

// ---- Audio ----

void XiaomiBluetoothBridge::handleAudioValue(Peripheral& peripheral, std::uint64_t generation,
                                             const Characteristic& characteristic,
                                             const Error& error) {
  const lumaro::MonotonicTime receivedAt = uptime();
  const std::shared_ptr<ATVVAudioDiagnostics> diagnostics = diagnosticForAudio();
  const std::size_t length = !error && characteristic.value ? characteristic.value->size() : 0;
  diagnostics->receive(static_cast<std::int64_t>(length), link_.capabilities.frameSize, receivedAt);
  if (!shouldRun_) {
    diagnostics->reject(Drop::stopped, 0, std::nullopt);
  } else if (&peripheral != peripheral_.get()) {
    diagnostics->reject(Drop::stalePeripheral, 0, std::nullopt);
  } else if (!lifecycle_.belongsTo(generation)) {
    diagnostics->reject(Drop::staleGeneration, 0, std::nullopt);
  } else if (error) {
    diagnostics->reject(Drop::callbackError, 0, bridge_log::errorFields(error));
  } else if (!characteristic.value) {
    diagnostics->reject(Drop::missingValue, 0, std::nullopt);
  } else if (!lifecycle_.is(Kind::ready, generation)) {
    diagnostics->reject(Drop::lifecycle, 0, std::nullopt);
  } else {
    handleAudio(*characteristic.value, *diagnostics);
  }
  diagnostics->handlerFinished(receivedAt);
}

void XiaomiBluetoothBridge::handleAudio(const lumaro::Bytes& value,
                                        ATVVAudioDiagnostics& received) {
  if (!voiceReady()) {
    received.reject(Drop::notReady, 0, std::nullopt);
    return;
  }
  if (withinCancelledOpenWindow()) {
    received.reject(Drop::cancelledOpen, 0, std::nullopt);
    return;
  }
  voice_.cancelledMicrophoneOpenAt.reset();
  if (!voice_.streaming) {
    if (withinWallTime(services_.queue.clock(), voice_.lastStopAt, kLateAudioWindow)) {
      received.reject(Drop::afterStop, 0, std::nullopt);
      return;
    }
    if (!acceptsVoiceFromPeer(true)) {
      received.reject(Drop::notReady, 0, std::nullopt);
      return;
    }
    startStreaming(true);
    writeLog("ATVV STREAM implicit_audio_race");
  }
  if (audioDiagnostics_) {
    ++audioDiagnostics_->inputs().acceptedNotifications;
    audioDiagnostics_->inputs().acceptedBytes += static_cast<std::int64_t>(value.size());
  }
  for (const lumaro::Bytes& frame :
       voice_.accumulator.append(value, link_.capabilities.frameSize)) {
    if (voice_.pendingSync) {
      voice_.decoder.applySync(voice_.pendingSync->predictor, voice_.pendingSync->stepIndex);
      voice_.pendingSync.reset();
    }
    const std::vector<std::int16_t> pcm =
        PCMPostprocessor::process(voice_.decoder.decode(frame), 0);
    if (audioDiagnostics_) {
      audioDiagnostics_->decoded(static_cast<std::int64_t>(frame.size()),
                                 static_cast<std::int64_t>(pcm.size()));
    }
    delegate_.bluetoothBridgeDidDecode(*this, pcm);
  }
}

// ---- Diagnostics ----

std::shared_ptr<ATVVAudioDiagnostics> XiaomiBluetoothBridge::makeDiagnostics(
    const ATVVAudioDiagnostics* previous) {
  auto made = ATVVAudioDiagnostics::make(services_.streams.next(), services_.queue);
  if (previous) {
    made->inputs().precedingOperationID = previous->operationID();
    made->inputs().precedingStopAt = previous->stoppedAt();
  }
  return made;
}

std::shared_ptr<ATVVAudioDiagnostics> XiaomiBluetoothBridge::diagnosticForAudio() {
  if (audioDiagnostics_ && !audioDiagnostics_->isFinalized()) {
    if (!audioDiagnostics_->stoppedAt()) {
      return audioDiagnostics_;
    }
    // Late notifications of a stream that stopped moments ago are counted there.
    if (withinWallTime(services_.queue.clock(), voice_.lastStopAt, kLateAudioWindow)) {
      return audioDiagnostics_;
    }
  }
  audioDiagnostics_ = makeDiagnostics(audioDiagnostics_.get());
  return audioDiagnostics_;
}

void XiaomiBluetoothBridge::recordStartRejection(ATVVStartRejection reason) {
  const std::shared_ptr<ATVVAudioDiagnostics> diagnostics = diagnosticForAudio();
  if (diagnostics->inputs().startRejectionReason == ATVVStartRejection::none) {
    diagnostics->inputs().startRejectionReason = reason;
  }
  diagnostics->stop(ATVVStopReason::startRejected);
}

void XiaomiBluetoothBridge::endStreamDiagnostics() {
  if (!audioDiagnostics_) {
    return;
  }
  audioDiagnostics_->inputs().partialDiscardedBytes +=
      static_cast<std::int64_t>(voice_.accumulator.pending.size());
  audioDiagnostics_->stop(ATVVStopReason::sessionReset);
}

// ---- Model number ----

void XiaomiBluetoothBridge::handleModelNumber(const lumaro::Bytes& value) {
  namespace text = lumaro::platform::text;
  const std::string decoded(value.begin(), value.end());
  if (text::repairedUtf8(decoded) != decoded) {
    writeLog("BLE MODEL unreadable");
    return;
  }
  const std::string normalized = text::uppercased(text::trimmingWhitespaceAndNewlines(decoded));
  // The remote's text enters the log only as a token, so it cannot forge lines or fields.
  const std::string logged = logtext::stableToken(normalized);
  if (normalized.find("ARN9") != std::string::npos) {
    voice_.decoder.setLowNibbleFirst(true);  // for the life of the bridge
    writeLog("BLE MODEL ARN9 adpcm=low-nibble-first");
  }
  if (const auto entry = VoiceRemoteCatalog::entry(decoded)) {
    writeLog("BLE MODEL identified=" + std::string(lumaro::toRaw(entry->model)) +
             " modelNumber=" + logged);
    delegate_.bluetoothBridgeDidIdentifyRemoteModel(*this, entry->model);
  } else {
    writeLog("BLE MODEL unrecognized modelNumber=" + logged);
  }
}

}  // namespace kestrune
