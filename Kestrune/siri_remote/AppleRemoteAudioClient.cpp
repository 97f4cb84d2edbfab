#include "Kestrune/siri_remote/AppleRemoteAudioClient.h"

#include <utility>

#include "AppleRemoteAudioCore/AppleRemoteOpusDecoder.h"
#include "AppleRemotePacketLogger/AppleRemotePacketLoggerClient.h"
#include "Foundation/Log.h"
#include "Foundation/dispatch/MainQueue.h"
#include "Foundation/dispatch/WorkQueue.h"
#include "Kestrune/siri_remote/AppleRemoteHCIConfigurationClient.h"

namespace kestrune {
namespace {

// Whole milliseconds from `from` to `to`, truncated; 0 when `to` lies before `from`.
std::int64_t wholeMillisecondsBetween(lumaro::MonotonicTime from, lumaro::MonotonicTime to) {
  if (to < from) {
    return 0;
  }
  return std::chrono::duration_cast<std::chrono::milliseconds>(to - from).count();
}

}  // namespace

AppleRemoteAudioClient::PacketState::PacketState(lumaro::MainQueue& main,
                                                 const lumaro::Clock& clock)
    : main(main), clock(clock) {}

AppleRemoteAudioClient::PacketState::~PacketState() {
  if (captureStopCompletions.empty()) {
    return;
  }
  main.post([completions = captureStopCompletions.take()] {
    for (const auto& completion : completions) {
      completion();
    }
  });
}

AppleRemoteAudioClient::AppleRemoteAudioClient(
    std::function<std::optional<std::filesystem::path>()> helperURL, lumaro::WorkQueue& packetQueue,
    lumaro::MainQueue& main, const lumaro::Clock& clock)
    : helperURL_(std::move(helperURL)),
      packetQueue_(packetQueue),
      main_(main),
      packet_(std::make_shared<PacketState>(main, clock)),
      mainScope_(main) {}

AppleRemoteAudioClient::~AppleRemoteAudioClient() {
  stop();
}

std::function<void()> AppleRemoteAudioClient::captureEndedOnMain() {
  return mainScope_.hop<>([this] { isCapturing_ = false; });
}

void AppleRemoteAudioClient::stop() {
  stopping_ = true;
  isCapturing_ = false;
  forceCompleteCaptureStop("client_stop");
  if (outputPipe_) {
    outputPipe_->clearReadabilityHandler();
    outputPipe_.reset();
  }
  if (connection_) {
    connection_->cancel();
    connection_.reset();
  }
  if (process_ && process_->isRunning()) {
    process_->terminate();
  }
  process_.reset();
  helperReady_ = false;
  packetStreamReady_ = false;
  if (packetLoggerClient_) {
    packetLoggerClient_->stop();
    packetLoggerClient_.reset();
  }
  if (hciConfigurationClient_) {
    hciConfigurationClient_->stop();
    hciConfigurationClient_.reset();
  }
}

void AppleRemoteAudioClient::forceCompleteCaptureStop(std::string reason) {
  // The block never touches the client itself: only its state, and the main queue's part
  // through the client's scope.
  packetQueue_.post([captureEnded = captureEndedOnMain(), weak = std::weak_ptr(packet_),
                     reason = std::move(reason)] {
    const std::shared_ptr<PacketState> state = weak.lock();
    if (!state) {
      return;
    }
    const bool leftToClose = state->packetCapturing || state->decoder ||
                             state->captureGenerationGate.phase !=
                                 AppleRemoteAudioCaptureGenerationGate::Phase::inactive ||
                             state->captureStopping;
    if (!leftToClose) {
      return;
    }
    state->captureStopping = true;
    state->captureStopAcknowledgedAt.reset();
    completeCaptureStopOnQueue(*state, reason, captureEnded);
  });
}

void AppleRemoteAudioClient::completeCaptureStopOnQueue(
    PacketState& state, const std::string& reason,
    const std::function<void()>& captureEndedOnMain) {
  if (!state.captureStopping) {
    return;
  }
  const lumaro::MonotonicTime now = state.clock.uptime();
  const std::int64_t elapsedMs = state.captureStopRequestedAt
                                     ? wholeMillisecondsBetween(*state.captureStopRequestedAt, now)
                                     : 0;
  std::optional<std::int64_t> ackMs;
  if (state.captureStopRequestedAt && state.captureStopAcknowledgedAt) {
    ackMs =
        wholeMillisecondsBetween(*state.captureStopRequestedAt, *state.captureStopAcknowledgedAt);
  }
  const bool forced = !state.captureStopAcknowledgedAt;
  const std::int64_t closingSamples = state.closingDecodedSampleCount;
  const std::int64_t pendingBatches = state.pendingMainDeliveryBatchCount;
  const std::int64_t pendingSamples = state.pendingMainDeliverySampleCount;

  stopPacketCaptureOnQueueAndLog(state, reason);

  state.captureStopping = false;
  state.captureStopRequestedAt.reset();
  state.captureStopAcknowledgedAt.reset();
  state.closingDecodedSampleCount = 0;
  state.pendingMainDeliveryBatchCount = 0;
  state.pendingMainDeliverySampleCount = 0;
  state.captureTailQuietReached = false;
  std::vector<std::function<void()>> completions = state.captureStopCompletions.take();

  lumaro::writeLog(
      "APPLE REMOTE AUDIO capture_stop phase=completed result=tail_settled completion=" +
      std::string(forced ? "forced" : "normal") + " reason=" + reason +
      " elapsed_ms=" + std::to_string(elapsedMs) +
      " ack_ms=" + (ackMs ? std::to_string(*ackMs) : std::string("unknown")) +
      " closing_samples=" + std::to_string(closingSamples) +
      " pending_main_delivery_batches=" + std::to_string(pendingBatches) +
      " pending_main_delivery_samples=" + std::to_string(pendingSamples));

  // The capture flag is cleared first, and only while the client lives; the waiting callers are
  // called in any case.
  captureEndedOnMain();
  state.main.post([completions = std::move(completions)] {
    for (const auto& completion : completions) {
      completion();
    }
  });
}

AppleRemoteAudioClient::ClosedCapture AppleRemoteAudioClient::stopPacketCaptureOnQueue(
    PacketState& state) {
  ClosedCapture closed;
  closed.wasActive =
      state.packetCapturing || state.decoder ||
      state.captureGenerationGate.phase != AppleRemoteAudioCaptureGenerationGate::Phase::inactive;
  closed.rawPackets = state.rawPacketCount;
  closed.opusPackets = state.opusPacketCount;
  closed.decodedSamples = state.decodedSampleCount;
  closed.generation = ++state.captureGenerationGate.generation;
  state.captureGenerationGate.phase = AppleRemoteAudioCaptureGenerationGate::Phase::inactive;
  state.packetCapturing = false;
  state.decoder.reset();
  state.parser.reset();
  state.rawPacketCount = 0;
  state.opusPacketCount = 0;
  state.decodedSampleCount = 0;
  return closed;
}

void AppleRemoteAudioClient::stopPacketCaptureOnQueueAndLog(PacketState& state,
                                                            const std::string& reason) {
  const ClosedCapture closed = stopPacketCaptureOnQueue(state);
  if (!closed.wasActive) {
    return;
  }
  lumaro::writeLog("APPLE REMOTE AUDIO packet_stream phase=capture_stopped reason=" + reason +
                   " raw_packets=" + std::to_string(closed.rawPackets) +
                   " opus_packets=" + std::to_string(closed.opusPackets) +
                   " decoded_samples=" + std::to_string(closed.decodedSamples) +
                   " generation=" + std::to_string(closed.generation));
}

}  // namespace kestrune
