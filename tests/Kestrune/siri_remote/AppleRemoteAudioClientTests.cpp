#include "Kestrune/siri_remote/AppleRemoteAudioClient.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "AppleRemoteAudioCore/AppleRemoteOpusDecoder.h"
#include "AppleRemotePacketLogger/AppleRemotePacketLoggerClient.h"
#include "Foundation/dispatch/VirtualMainQueue.h"
#include "Foundation/dispatch/VirtualWorkQueue.h"
#include "Kestrune/siri_remote/AppleRemoteHCIConfigurationClient.h"
#include "Platform/authorization/sim/SimAuthorizationRights.h"
#include "Platform/code_signing/sim/SimCodeSigning.h"
#include "Platform/environment/ProcessEnvironment.h"
#include "Platform/packet_logger/sim/SimPacketLoggerService.h"
#include "Platform/xpc/sim/SimServiceConnector.h"
#include "tests/support/ScopedLogForwarding.h"
#include "tests/support/siri_remote/AppleRemoteAudioClientTestPeer.h"

namespace kestrune {
namespace {

using Phase = AppleRemoteAudioCaptureGenerationGate::Phase;
using std::chrono::milliseconds;

constexpr const char* kActiveCaptureLine =
    "APPLE REMOTE AUDIO packet_stream phase=capture_stopped reason=client_stop raw_packets=12 "
    "opus_packets=10 decoded_samples=3200 generation=5";

class RecordedHelperProcess final : public AppleRemoteAudioHelperProcess {
 public:
  RecordedHelperProcess(bool running, std::vector<std::string>& record)
      : running_(running), record_(record) {}
  bool isRunning() const override { return running_; }
  void terminate() override { record_.push_back("process terminated"); }

 private:
  bool running_;
  std::vector<std::string>& record_;
};

class RecordedHelperPipe final : public AppleRemoteAudioHelperPipe {
 public:
  explicit RecordedHelperPipe(std::vector<std::string>& record) : record_(record) {}
  void clearReadabilityHandler() override { record_.push_back("pipe readability cleared"); }

 private:
  std::vector<std::string>& record_;
};

class RecordedHelperConnection final : public AppleRemoteAudioHelperConnection {
 public:
  explicit RecordedHelperConnection(std::vector<std::string>& record) : record_(record) {}
  void cancel() override { record_.push_back("connection cancelled"); }

 private:
  std::vector<std::string>& record_;
};

class AppleRemoteAudioClientTest : public ::testing::Test {
 protected:
  // A capture under way as the capture side leaves it: 12 trace packets, 10 of them Opus,
  // 3200 samples decoded in generation 4; the stop was requested 250.9 ms ago, 320 samples were
  // decoded while closing and 2 batches of 640 samples wait for the main queue.
  void arrangeActiveCapture() {
    auto& state = peer.packetState();
    state.packetCapturing = true;
    state.captureGenerationGate = {.generation = 4, .phase = Phase::closing};
    state.rawPacketCount = 12;
    state.opusPacketCount = 10;
    state.decodedSampleCount = 3200;
    state.captureStopping = true;
    state.captureStopRequestedAt = clock.uptime() - std::chrono::microseconds(250900);
    state.closingDecodedSampleCount = 320;
    state.pendingMainDeliveryBatchCount = 2;
    state.pendingMainDeliverySampleCount = 640;
    peer.setCapturing(true);
  }

  // Callers waiting for the stop, as the packet queue adds them.
  void addWaitingCompletions() {
    for (const char* name : {"first", "second"}) {
      peer.packetState().captureStopCompletions.add(
          [this, name] { record.push_back(std::string("completion ") + name); });
    }
  }

  lumaro::VirtualClock clock;
  lumaro::VirtualMainQueue main{clock};
  lumaro::VirtualWorkQueue packetQueue{clock};
  std::vector<std::string> record;
  lumaro::test::ScopedLogForwarding log{[this](std::string line) { record.push_back(line); }};
  std::unique_ptr<AppleRemoteAudioClient> client = std::make_unique<AppleRemoteAudioClient>(
      [] { return std::nullopt; }, packetQueue, main, clock);
  AppleRemoteAudioClientTestPeer peer{*client};
};

TEST_F(AppleRemoteAudioClientTest, StoppingAnInactiveCaptureWritesNothingAndKeepsTheGeneration) {
  peer.packetState().captureGenerationGate.generation = 4;

  client->stop();
  lumaro::VirtualWorkQueue::settle(main, {&packetQueue});

  EXPECT_TRUE(record.empty());
  EXPECT_EQ(peer.packetState().captureGenerationGate,
            (AppleRemoteAudioCaptureGenerationGate{.generation = 4, .phase = Phase::inactive}));
  EXPECT_TRUE(peer.stopping());
}

TEST_F(AppleRemoteAudioClientTest, StoppingAnActiveCaptureForcesItsCompletionWithTwoLines) {
  arrangeActiveCapture();
  addWaitingCompletions();

  client->stop();
  EXPECT_FALSE(peer.isCapturing());
  EXPECT_TRUE(record.empty());
  packetQueue.runDue();
  EXPECT_EQ(record, (std::vector<std::string>{
                        kActiveCaptureLine,
                        "APPLE REMOTE AUDIO capture_stop phase=completed result=tail_settled "
                        "completion=forced reason=client_stop elapsed_ms=250 ack_ms=unknown "
                        "closing_samples=320 pending_main_delivery_batches=2 "
                        "pending_main_delivery_samples=640"}));
  main.runDue();
  EXPECT_EQ(std::vector(record.begin() + 2, record.end()),
            (std::vector<std::string>{"completion first", "completion second"}));

  const auto& state = peer.packetState();
  EXPECT_EQ(state.captureGenerationGate,
            (AppleRemoteAudioCaptureGenerationGate{.generation = 5, .phase = Phase::inactive}));
  EXPECT_FALSE(state.packetCapturing || state.captureStopping || state.captureTailQuietReached);
  EXPECT_FALSE(state.captureStopRequestedAt || state.captureStopAcknowledgedAt);
  EXPECT_EQ(state.closingDecodedSampleCount + state.pendingMainDeliveryBatchCount +
                state.pendingMainDeliverySampleCount + state.rawPacketCount +
                state.opusPacketCount + state.decodedSampleCount,
            0);
  EXPECT_TRUE(state.captureStopCompletions.empty());
}

TEST_F(AppleRemoteAudioClientTest, EachPartLeftOpenMakesTheCaptureActive) {
  struct Case {
    const char* name;
    std::function<void(AppleRemoteAudioClientTestPeer&)> arrange;
    bool active;
  };
  const Case cases[] = {
      {"capturing", [](auto& t) { t.packetState().packetCapturing = true; }, true},
      {"a decoder",
       [](auto& t) {
         t.packetState().decoder = lumaro::remoteaudio::AppleRemoteOpusDecoder::create(
             16000, std::nullopt, lumaro::platform::ProcessEnvironment{});
         ASSERT_NE(t.packetState().decoder, nullptr);
       },
       true},
      {"an active gate",
       [](auto& t) { t.packetState().captureGenerationGate.phase = Phase::active; }, true},
      {"only a stop pending", [](auto& t) { t.packetState().captureStopping = true; }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    record.clear();
    c.arrange(peer);
    const auto generation = peer.packetState().captureGenerationGate.generation;

    client->stop();
    packetQueue.runDue();

    ASSERT_EQ(record.size(), c.active ? 2u : 1u);
    if (c.active) {
      EXPECT_EQ(record[0],
                "APPLE REMOTE AUDIO packet_stream phase=capture_stopped reason=client_stop "
                "raw_packets=0 opus_packets=0 decoded_samples=0 generation=" +
                    std::to_string(generation + 1));
    }
    EXPECT_EQ(record.back(),
              "APPLE REMOTE AUDIO capture_stop phase=completed result=tail_settled "
              "completion=forced reason=client_stop elapsed_ms=0 ack_ms=unknown "
              "closing_samples=0 pending_main_delivery_batches=0 pending_main_delivery_samples=0");
    EXPECT_EQ(peer.packetState().captureGenerationGate.generation, generation + 1);
    EXPECT_EQ(peer.packetState().decoder, nullptr);
  }
}

TEST_F(AppleRemoteAudioClientTest, AnAcknowledgedStopCompletesNormallyWithTheAcknowledgementTime) {
  struct Case {
    const char* name;
    std::optional<lumaro::Duration> requestedAgo;
    std::optional<lumaro::Duration> acknowledgedAfterRequest;
    const char* expected;
  };
  const Case cases[] = {
      {"acknowledged 30 ms after the request", milliseconds(100), milliseconds(30),
       "completion=normal reason=capture_end elapsed_ms=100 ack_ms=30"},
      {"acknowledged before the request", milliseconds(100), milliseconds(-5),
       "completion=normal reason=capture_end elapsed_ms=100 ack_ms=0"},
      {"requested in the future", milliseconds(-10), milliseconds(5),
       "completion=normal reason=capture_end elapsed_ms=0 ack_ms=5"},
      {"acknowledged without a request", std::nullopt, std::nullopt,
       "completion=normal reason=capture_end elapsed_ms=0 ack_ms=unknown"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    record.clear();
    auto& state = peer.packetState();
    state.captureStopping = true;
    if (c.requestedAgo) {
      state.captureStopRequestedAt = clock.uptime() - *c.requestedAgo;
      state.captureStopAcknowledgedAt =
          *state.captureStopRequestedAt + c.acknowledgedAfterRequest.value();
    } else {
      state.captureStopAcknowledgedAt = clock.uptime();
    }

    peer.completeCaptureStopOnQueue("capture_end");

    ASSERT_EQ(record.size(), 1u);
    EXPECT_NE(record[0].find(c.expected), std::string::npos) << record[0];
  }

  // Without a stop under way a completion does nothing.
  record.clear();
  peer.completeCaptureStopOnQueue("capture_end");
  EXPECT_TRUE(record.empty());
}

TEST_F(AppleRemoteAudioClientTest, WaitingCallersAreCalledInOrderAlsoWhenTheClientGoesEarly) {
  struct Case {
    const char* name;
    bool runPacketQueueFirst;  // released between the two blocks, or before the packet block
    std::vector<std::string> expected;
  };
  const std::string completedLine =
      "APPLE REMOTE AUDIO capture_stop phase=completed result=tail_settled completion=forced "
      "reason=client_stop elapsed_ms=250 ack_ms=unknown closing_samples=320 "
      "pending_main_delivery_batches=2 pending_main_delivery_samples=640";
  const Case cases[] = {
      {"released between the blocks",
       true,
       {kActiveCaptureLine, completedLine, "completion first", "completion second"}},
      {"released before the packet block", false, {"completion first", "completion second"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    record.clear();
    client = std::make_unique<AppleRemoteAudioClient>([] { return std::nullopt; }, packetQueue,
                                                      main, clock);
    peer = AppleRemoteAudioClientTestPeer(*client);
    arrangeActiveCapture();
    addWaitingCompletions();

    client->stop();
    if (c.runPacketQueueFirst) {
      packetQueue.runDue();
    }
    client.reset();
    lumaro::VirtualWorkQueue::settle(main, {&packetQueue});

    EXPECT_EQ(record, c.expected);
  }
}

TEST_F(AppleRemoteAudioClientTest, TearsDownTheHelperAndStopsTheTraceClientsBeforeThePacketQueue) {
  std::vector<std::string> teardown;
  peer.setOutputPipe(std::make_unique<RecordedHelperPipe>(teardown));
  peer.setConnection(std::make_unique<RecordedHelperConnection>(teardown));
  peer.setProcess(std::make_unique<RecordedHelperProcess>(true, teardown));
  peer.setHelperReady();

  // A trace stream connected to the service, and a lease the helper prepared.
  lumaro::VirtualWorkQueue traceState{clock};
  lumaro::VirtualWorkQueue traceAuthorization{clock};
  lumaro::platform::SimAuthorizationRights rights;
  lumaro::platform::SimPacketLoggerService service{rights};
  auto trace = std::make_unique<lumaro::packetlogger::AppleRemotePacketLoggerClient>(
      lumaro::packetlogger::AppleRemotePacketLoggerClient::Queues{traceState, traceAuthorization,
                                                                  main, clock},
      service, rights,
      lumaro::packetlogger::AppleRemotePacketLoggerClient::ProcessIdentity{"com.fernwick.k4t4t",
                                                                           501},
      lumaro::packetlogger::AppleRemotePacketLoggerClient::Settings{},
      lumaro::packetlogger::AppleRemotePacketLoggerClient::Callbacks{});
  trace->start();
  traceState.runDue();
  ASSERT_TRUE(service.lastConnectionActive());
  peer.setPacketLoggerClient(std::move(trace));

  lumaro::VirtualWorkQueue utility{clock};
  lumaro::platform::SimServiceConnector connector;
  lumaro::platform::SimCodeSigning signing{lumaro::platform::CodeSigningIdentity{
      .identifier = "com.fernwick.k4t4t", .team = "AB12CD34EF"}};
  auto lease =
      std::make_unique<AppleRemoteHCIConfigurationClient>(connector, signing, utility, main);
  lease->prepare(true, [](const AppleRemoteHCIConfigurationClient::Result&) {});
  ASSERT_TRUE(
      connector.lastConnection()->answer("prepareButtonConfigurationWithReply:", true, "ready"));
  peer.setHCIConfigurationClient(std::move(lease));

  client->stop();

  EXPECT_EQ(teardown, (std::vector<std::string>{"pipe readability cleared", "connection cancelled",
                                                "process terminated"}));
  EXPECT_FALSE(peer.holdsHelper() || peer.holdsTraceClients() || peer.helperReady());
  const auto sent = connector.lastConnection()->sentSelectors();
  EXPECT_NE(std::find(sent.begin(), sent.end(), "releaseConfigurationWithReply:"), sent.end());
  traceState.runDue();
  EXPECT_TRUE(service.lastConnectionCancelled());
  EXPECT_EQ(packetQueue.pendingCount(), 1u);

  client.reset();
  lumaro::VirtualWorkQueue::advanceAll(main, {&packetQueue, &traceState, &utility},
                                       std::chrono::seconds(60));
}

TEST_F(AppleRemoteAudioClientTest, LeavesAHelperProcessThatHasEndedAlone) {
  std::vector<std::string> teardown;
  peer.setProcess(std::make_unique<RecordedHelperProcess>(false, teardown));

  client->stop();

  EXPECT_TRUE(teardown.empty());
  EXPECT_FALSE(peer.holdsHelper());
}

}  // namespace
}  // namespace kestrune
