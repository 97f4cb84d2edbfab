#pragma once

// The application's owner of Siri Remote voice capture from the Bluetooth HCI trace: it reads the
// trace through the trace client under the helper's lease, turns trace packets into Opus voice
// packets and decodes them into batches of samples. What stands here is its stop path: the forced
// completion of a capture stop, the closing of the packet capture with its counts and lines, and
// the teardown of the audio helper's process, pipe and connection and of both trace clients.
// Nothing in the application starts one.
//
// Threads: stop() and release on the main queue; everything about packets, the parser, the
// decoder, the gate, the counters and the stop times runs on the packet queue, in a state block
// that the blocks posted there hold weakly; waiting completions are called on the main queue,
// also when the client has gone meanwhile.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "AppleRemoteAudioCore/AppleRemoteXPCVoiceParser.h"
#include "Foundation/Bytes.h"
#include "Foundation/Signal.h"
#include "Foundation/Time.h"
#include "Foundation/dispatch/MainQueueScope.h"

namespace lumaro {
class MainQueue;
class WorkQueue;
}  // namespace lumaro

namespace lumaro::remoteaudio {
class AppleRemoteOpusDecoder;
}  // namespace lumaro::remoteaudio

namespace lumaro::packetlogger {
class AppleRemotePacketLoggerClient;
}  // namespace lumaro::packetlogger

namespace kestrune {

class AppleRemoteHCIConfigurationClient;

// Which capture the samples belong to: the generation moves on each time the capture closes, so
// a delivery still under way belongs to an earlier one.
struct AppleRemoteAudioCaptureGenerationGate {
  enum class Phase { inactive, active, closing };

  std::uint64_t generation = 0;
  Phase phase = Phase::inactive;

  friend bool operator==(const AppleRemoteAudioCaptureGenerationGate&,
                         const AppleRemoteAudioCaptureGenerationGate&) = default;
};

// The running audio helper process, as far as stopping it goes.
class AppleRemoteAudioHelperProcess {
 public:
  virtual ~AppleRemoteAudioHelperProcess() = default;
  virtual bool isRunning() const = 0;
  virtual void terminate() = 0;
};

// The helper's output pipe, as far as stopping it goes.
class AppleRemoteAudioHelperPipe {
 public:
  virtual ~AppleRemoteAudioHelperPipe() = default;
  // No more readability notices for the reading end.
  virtual void clearReadabilityHandler() = 0;
};

// The network connection to the helper, as far as stopping it goes.
class AppleRemoteAudioHelperConnection {
 public:
  virtual ~AppleRemoteAudioHelperConnection() = default;
  virtual void cancel() = 0;
};

// The callers waiting for a capture stop to complete, in the order they asked.
class AppleRemoteCaptureStopWaiters {
 public:
  void add(std::function<void()> completion) { completions_.push_back(std::move(completion)); }
  bool empty() const { return completions_.empty(); }
  // Hands over every waiting completion, leaving none.
  std::vector<std::function<void()>> take() { return std::exchange(completions_, {}); }

 private:
  std::vector<std::function<void()>> completions_;
};

class AppleRemoteAudioClient final {
 public:
  // The queues and the clock outlive the client; the packet queue is serial.
  AppleRemoteAudioClient(std::function<std::optional<std::filesystem::path>()> helperURL,
                         lumaro::WorkQueue& packetQueue, lumaro::MainQueue& main,
                         const lumaro::Clock& clock);
  // Runs stop().
  ~AppleRemoteAudioClient();
  AppleRemoteAudioClient(const AppleRemoteAudioClient&) = delete;
  AppleRemoteAudioClient& operator=(const AppleRemoteAudioClient&) = delete;

  // What the client reports, on the main queue: each batch of decoded samples, and its status.
  lumaro::Signal<std::span<const std::int16_t>>& onSamples() { return onSamples_; }
  lumaro::Signal<std::string>& onStatus() { return onStatus_; }

  // Forces any capture stop to complete on the packet queue, then tears down the helper's pipe,
  // connection and process and stops both trace clients, here and now.
  void stop();

 private:
  friend class AppleRemoteAudioClientTestPeer;

  // What the packet queue owns. When it goes with waiting completions left in it (the client
  // was released before its packet work ran), it hands them to the main queue, so no caller
  // waits forever.
  struct PacketState {
    PacketState(lumaro::MainQueue& main, const lumaro::Clock& clock);
    ~PacketState();
    PacketState(const PacketState&) = delete;
    PacketState& operator=(const PacketState&) = delete;

    lumaro::MainQueue& main;
    const lumaro::Clock& clock;

    lumaro::remoteaudio::AppleRemoteXPCVoiceParser parser;
    std::unique_ptr<lumaro::remoteaudio::AppleRemoteOpusDecoder> decoder;
    bool packetCapturing = false;
    AppleRemoteAudioCaptureGenerationGate captureGenerationGate;
    std::int64_t staleDeliveryBatchCount = 0;
    std::int64_t staleDeliverySampleCount = 0;
    std::int64_t staleDeliveryLogCount = 0;
    bool captureStopping = false;
    AppleRemoteCaptureStopWaiters captureStopCompletions;
    std::uint64_t captureStopSequence = 0;
    std::optional<lumaro::MonotonicTime> captureStopRequestedAt;
    std::optional<lumaro::MonotonicTime> captureStopAcknowledgedAt;
    std::int64_t closingDecodedSampleCount = 0;
    std::int64_t pendingMainDeliveryBatchCount = 0;
    std::int64_t pendingMainDeliverySampleCount = 0;
    bool captureTailQuietReached = false;
    std::int64_t rawPacketCount = 0;
    std::int64_t opusPacketCount = 0;
    std::int64_t decodedSampleCount = 0;
  };

  struct ClosedCapture {
    bool wasActive = false;
    std::int64_t rawPackets = 0;
    std::int64_t opusPackets = 0;
    std::int64_t decodedSamples = 0;
    std::uint64_t generation = 0;
  };

  void forceCompleteCaptureStop(std::string reason);
  // Clears the capture flag on the main queue, while the client lives. Any thread.
  std::function<void()> captureEndedOnMain();
  static void completeCaptureStopOnQueue(PacketState& state, const std::string& reason,
                                         const std::function<void()>& captureEndedOnMain);
  static ClosedCapture stopPacketCaptureOnQueue(PacketState& state);
  static void stopPacketCaptureOnQueueAndLog(PacketState& state, const std::string& reason);

  std::function<std::optional<std::filesystem::path>()> helperURL_;
  lumaro::WorkQueue& packetQueue_;
  lumaro::MainQueue& main_;

  std::unique_ptr<AppleRemoteAudioHelperProcess> process_;
  std::unique_ptr<AppleRemoteAudioHelperPipe> outputPipe_;
  std::unique_ptr<AppleRemoteAudioHelperConnection> connection_;
  lumaro::Bytes outputBuffer_;
  lumaro::Bytes inputBuffer_;
  std::string token_;
  std::unique_ptr<AppleRemoteHCIConfigurationClient> hciConfigurationClient_;
  std::unique_ptr<lumaro::packetlogger::AppleRemotePacketLoggerClient> packetLoggerClient_;
  bool helperReady_ = false;
  bool packetStreamReady_ = false;
  bool isCapturing_ = false;
  bool stopping_ = false;

  // Shared with the packet queue's work, which holds it weakly: it lives as long as the client,
  // or as long as a block already running on the packet queue.
  std::shared_ptr<PacketState> packet_;
  lumaro::Signal<std::span<const std::int16_t>> onSamples_;
  lumaro::Signal<std::string> onStatus_;
  // What the packet queue's work hands back to the client on the main queue; ends first, so
  // nothing of it finds the client gone.
  lumaro::MainQueueScope mainScope_;
};

}  // namespace kestrune
