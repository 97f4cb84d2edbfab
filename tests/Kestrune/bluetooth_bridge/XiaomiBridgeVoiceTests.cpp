// The ATVV voice session of a ready bridge on the simulated remote: the microphone commands, the
// stream start, stop and sync, the cancelled-open and after-stop windows, the decoded PCM of a
// spoken fixture against Python's audioop, the model number, and voice refused from a peripheral
// the system has not bonded.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "Kestrune/bluetooth/IMAADPCMDecoder.h"
#include "Kestrune/bluetooth/PCMPostprocessor.h"
#include "Platform/bluetooth/sim/ImaAdpcmEncoder.h"
#include "tests/Kestrune/bluetooth_bridge/XiaomiBridgeFixture.h"
#include "tests/support/KnownAnswers.h"

namespace kestrune::test {
namespace {

using lumaro::Bytes;
using Samples = std::vector<std::int16_t>;

constexpr int kFrameBytes = 120;

// One frame of quiet voice.
Bytes someFrame() {
  Bytes frame(kFrameBytes);
  for (std::size_t i = 0; i < frame.size(); ++i) {
    frame[i] = static_cast<std::uint8_t>(0x17 + 31 * i);
  }
  return frame;
}

bool contains(const Lines& lines, std::string_view text) {
  return std::any_of(lines.begin(), lines.end(),
                     [&](const std::string& line) { return line == text; });
}

// Whether some stream's summary holds the text.
bool someSummaryHas(const BridgeTimeline& timeline, std::string_view text) {
  const Lines lines = timeline.texts("ATVV AUDIO diagnostic");
  return std::any_of(lines.begin(), lines.end(), [&](const std::string& line) {
    return line.find("phase=completed") != std::string::npos &&
           line.find(text) != std::string::npos;
  });
}

// The latest summary line.
std::string summaryOf(const BridgeTimeline& timeline) {
  const Lines lines = timeline.texts("ATVV AUDIO diagnostic");
  for (auto line = lines.rbegin(); line != lines.rend(); ++line) {
    if (line->find("phase=completed") != std::string::npos) {
      return *line;
    }
  }
  return {};
}

class XiaomiBridgeVoice : public XiaomiBridgeTest {
 protected:
  // A remote made ready on a profile bridge; the timeline starts afresh after.
  Remote& readyRemote(Remote::Setup setup = {}) {
    setup.identifier = kRemote;
    remote = std::make_unique<Remote>(bluetooth, setup);
    profileBridge(kRemote).start(false);
    at(1);
    EXPECT_TRUE(bridge->state().is<BluetoothBridgeState::Ready>()) << describe(bridge->state());
    timeline.clear();
    return *remote;
  }
  // Lets what was sent arrive.
  void settle() { at(now() + 0.001); }
  const Bytes& lastCommand() const { return remote->commandsReceived().back(); }

  std::unique_ptr<Remote> remote;
};

// ---- Microphone commands ----

struct VersionCase {
  const char* name;
  std::uint16_t version;
  Bytes open;
  Bytes close;
};

class MicrophoneCommands : public XiaomiBridgeVoice,
                           public ::testing::WithParamInterface<VersionCase> {};

TEST_P(MicrophoneCommands, followTheNegotiatedVersion) {
  const VersionCase& c = GetParam();
  readyRemote({.capabilities = {.version = c.version}});
  ASSERT_TRUE(bridge->requestMicrophoneOpen());
  // A second open while the first is pending is refused.
  EXPECT_FALSE(bridge->requestMicrophoneOpen());
  settle();  // the remote answers the open with a stream start (session 1)
  EXPECT_EQ(lastCommand(), c.open);
  EXPECT_TRUE(contains(timeline.texts(), "report voice_started"));
  EXPECT_TRUE(contains(timeline.texts(), "ATVV STREAM START session=1"));
  ASSERT_TRUE(bridge->requestMicrophoneClose());
  settle();  // and the close with a stream stop
  EXPECT_EQ(lastCommand(), c.close);
  EXPECT_EQ(timeline.texts("ATVV MIC_"),
            (Lines{"ATVV MIC_OPEN host_request", "ATVV MIC_OPEN host_request_rejected",
                   "ATVV MIC_CLOSE request session=1 written=true"}));
  EXPECT_TRUE(contains(timeline.texts(), "report voice_stopped"));
  // Nothing open: a close writes nothing and succeeds.
  const auto written = remote->commandsReceived().size();
  EXPECT_TRUE(bridge->requestMicrophoneClose());
  EXPECT_EQ(remote->commandsReceived().size(), written);
}

INSTANTIATE_TEST_SUITE_P(
    XiaomiBridge, MicrophoneCommands,
    ::testing::Values(VersionCase{"version1", 0x0100, {0x0C, 0x00}, {0x0D, 0x01}},
                      VersionCase{"version0", 0x0004, {0x0C, 0x00, 0x02}, {0x0D}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(XiaomiBridgeVoice, theRemotesRequestOpensTheMicrophone) {
  Remote& r = readyRemote();
  r.askToOpenMicrophone();
  settle();
  EXPECT_EQ(r.commandsReceived().back(), (Bytes{0x0C, 0x00}));
  EXPECT_TRUE(contains(timeline.texts(), "ATVV MIC_OPEN remote_request"));
  EXPECT_TRUE(contains(timeline.texts(), "report voice_started"));
  // Asked again while streaming: ignored.
  r.askToOpenMicrophone();
  settle();
  EXPECT_TRUE(contains(timeline.texts(), "ATVV MIC_OPEN remote_request_ignored"));
}

// ---- The decoded voice ----

struct ModelCase {
  const char* name;
  std::string modelNumber;
  bool lowNibbleFirst;
};

class SpokenFixture : public XiaomiBridgeVoice, public ::testing::WithParamInterface<ModelCase> {};

// Audioop's decoding of the fixture, frame by frame with the state carried over, then smoothed
// within each frame: every interior sample (previous + 2 × current + next) >> 2 of the unsmoothed
// frame, the first and last kept. The trailing partial frame never reaches the delegate. The
// fixture's stream (audioop.lin2adpcm) and its decoding are the known answers that
// tests/Kestrune/bluetooth/audioop_reference.py committed.
Samples audioopReferenceSmoothedPerFrame(Bytes& stream) {
  const std::filesystem::path vectors = "tests/Kestrune/bluetooth/audioop_vectors";
  EXPECT_EQ(lumaro::test::readKnownAnswers(vectors / "parameters.json").value("frameSize", 0),
            kFrameBytes);
  stream = lumaro::test::readKnownAnswerBytes(vectors / "speech_fixture.adpcm");
  const Bytes pcm = lumaro::test::readKnownAnswerBytes(vectors / "speech_fixture.reference.pcm");
  const std::size_t frameSamples = 2 * kFrameBytes;
  const std::size_t whole = stream.size() / kFrameBytes * frameSamples;
  Samples reference;
  for (std::size_t i = 0; i + 1 < pcm.size() && reference.size() < whole; i += 2) {
    reference.push_back(static_cast<std::int16_t>(pcm[i] | pcm[i + 1] << 8));
  }
  Samples smoothed = reference;
  for (std::size_t frame = 0; frame < reference.size(); frame += frameSamples) {
    for (std::size_t i = frame + 1; i + 1 < frame + frameSamples; ++i) {
      smoothed[i] =
          static_cast<std::int16_t>((reference[i - 1] + 2 * reference[i] + reference[i + 1]) >> 2);
    }
  }
  return smoothed;
}

TEST_P(SpokenFixture, decodesToAudioopsDecodingSmoothedPerFrameAndResetsAtEachStart) {
  const ModelCase& c = GetParam();
  Bytes stream;
  const Samples expected = audioopReferenceSmoothedPerFrame(stream);
  ASSERT_GT(expected.size(), 16000u);
  if (c.lowNibbleFirst) {
    for (std::uint8_t& byte : stream) {
      byte = static_cast<std::uint8_t>(byte << 4 | byte >> 4);
    }
  }
  Remote& r = readyRemote({.modelNumber = c.modelNumber});
  // Two utterances: the second decodes exactly as the first, from a reset decoder.
  for (int utterance = 0; utterance < 2; ++utterance) {
    SCOPED_TRACE(utterance);
    timeline.decoded.clear();
    r.askToOpenMicrophone();
    settle();
    r.streamAudio(stream);
    r.finishStream();
    at(now() + 3);
    ASSERT_EQ(timeline.decoded.size(), expected.size());
    EXPECT_TRUE(timeline.decoded == expected)
        << "first difference at sample "
        << std::mismatch(expected.begin(), expected.end(), timeline.decoded.begin()).first -
               expected.begin();
  }
  EXPECT_EQ(timeline.texts("report voice_st").size(), 4u);
  EXPECT_EQ(timeline.texts("ATVV STREAM STOP").back(),
            "ATVV STREAM STOP session=2 reason=remote_release partial_frame_bytes=" +
                std::to_string(stream.size() % kFrameBytes));
}

INSTANTIATE_TEST_SUITE_P(XiaomiBridge, SpokenFixture,
                         ::testing::Values(ModelCase{"highNibbleFirst", "RC001", false},
                                           ModelCase{"arn9LowNibbleFirst", "  arn9-b \n", true}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- Stream start, stop and sync ----

TEST_F(XiaomiBridgeVoice, anUnsupported8kHzStartFailsTheLinkAndClosesTheMicrophone) {
  Remote& r = readyRemote();
  r.announceCodec(1);
  ASSERT_TRUE(bridge->requestMicrophoneOpen());
  settle();
  EXPECT_TRUE(contains(timeline.texts(), "state failed connection.error.unsupported_8khz_codec"));
  // Written; the link is torn down before it could reach the remote.
  EXPECT_TRUE(contains(timeline.texts(), "ATVV MIC_CLOSE request session=0 written=true"));
  EXPECT_FALSE(contains(timeline.texts(), "report voice_started"));
  EXPECT_TRUE(contains(timeline.texts(), "state reconnecting"));
  at(now() + 1);
  // The refused start's diagnostics are summarised as a session that never began.
  EXPECT_NE(summaryOf(timeline).find("completion=no_session"), std::string::npos);
  EXPECT_NE(summaryOf(timeline).find("start_rejection=unsupported_audio"), std::string::npos);
}

TEST_F(XiaomiBridgeVoice, aStartWithin2SecondsOfACancelledOpenIsRefused) {
  Remote& r = readyRemote();
  r.ignoreMicrophoneOpen();
  ASSERT_TRUE(bridge->requestMicrophoneOpen());
  EXPECT_TRUE(bridge->requestMicrophoneClose());
  const double cancelledAt = now();
  settle();
  EXPECT_EQ(r.commandsReceived().back(), (Bytes{0x0D, 0x00}));

  at(cancelledAt + 1.5);
  r.startStream();  // session 1
  settle();
  EXPECT_EQ(r.commandsReceived().back(), (Bytes{0x0D, 0x01}));
  EXPECT_TRUE(contains(timeline.texts(), "ATVV STREAM_START ignored_cancelled session=1"));
  r.sendAudio(someFrame());
  settle();
  EXPECT_TRUE(timeline.decoded.empty());

  at(cancelledAt + 2.5);
  r.startStream();  // session 2
  settle();
  EXPECT_TRUE(contains(timeline.texts(), "report voice_started"));
  EXPECT_TRUE(contains(timeline.texts(), "ATVV STREAM START session=2"));
  r.sendAudio(someFrame());
  r.stopStream();
  at(now() + 1);
  EXPECT_EQ(timeline.decoded.size(), 240u);
  const std::string summary = summaryOf(timeline);
  EXPECT_NE(summary.find("drop_cancelled_open=1"), std::string::npos) << summary;
  // Nothing tells what the output did with it (no playback observation installed).
  EXPECT_NE(summary.find("completion=unknown"), std::string::npos) << summary;
}

TEST_F(XiaomiBridgeVoice, audioJustAfterAStopIsDroppedAndLaterAudioStartsAnImplicitStream) {
  Remote& r = readyRemote();
  r.startStream();
  r.sendAudio(someFrame());
  r.sendControl({0x00, 0x00});
  settle();
  const double stoppedAt = now();
  ASSERT_EQ(timeline.texts("report voice_st"),
            (Lines{"report voice_started", "report voice_stopped"}));
  at(stoppedAt + 0.1);
  r.sendAudio(someFrame());
  settle();
  EXPECT_EQ(timeline.decoded.size(), 240u);
  EXPECT_FALSE(contains(timeline.texts(), "ATVV STREAM implicit_audio_race"));

  at(stoppedAt + 0.5);
  r.sendAudio(someFrame());
  settle();
  EXPECT_EQ(timeline.decoded.size(), 480u);
  EXPECT_TRUE(contains(timeline.texts(), "ATVV STREAM implicit_audio_race"));
  EXPECT_EQ(timeline.texts("report voice_st").back(), "report voice_started");
  // The first stream's summary counts the late notification as its own.
  const Lines summaries = timeline.texts("ATVV AUDIO diagnostic operation_id=1 phase=completed");
  ASSERT_EQ(summaries.size(), 1u);
  EXPECT_NE(summaries[0].find("drop_after_stop=1"), std::string::npos) << summaries[0];
  EXPECT_NE(summaries[0].find("callbacks_after_stop=1 bytes_after_stop=120"), std::string::npos);
  EXPECT_TRUE(contains(timeline.texts("ATVV AUDIO diagnostic operation_id=2 phase=started"),
                       "ATVV AUDIO diagnostic operation_id=2 phase=started callback_queue=main "
                       "callback_wait_ms=unknown transport_arrival=unknown "
                       "stream_origin=implicit_audio frame_samples=240"));
}

TEST_F(XiaomiBridgeVoice, aSyncDiscardsThePartialFrameAndClampsItsStepIndex) {
  Remote& r = readyRemote();
  r.startStream();
  r.sendAudio(Bytes(50, 0x11));
  r.sendSync(1000, 200);
  r.sendAudio(someFrame());
  settle();
  EXPECT_TRUE(contains(timeline.texts(),
                       "ATVV FRAME discarded session=1 reason=sync partial_frame_bytes=50"));
  IMAADPCMDecoder reference;
  reference.setPredictor(1000);
  reference.setStepIndex(88);
  EXPECT_EQ(timeline.decoded, PCMPostprocessor::process(reference.decode(someFrame()), 0));
}

TEST_F(XiaomiBridgeVoice, aSecondStartResetsTheDecodingAndReportsNothing) {
  Remote& r = readyRemote();
  r.startStream();
  r.sendAudio(someFrame());
  r.sendAudio(Bytes(50, 0x11));
  r.startStream();
  r.sendAudio(someFrame());
  r.stopStream();
  at(now() + 1);
  EXPECT_EQ(timeline.texts("report voice_st"),
            (Lines{"report voice_started", "report voice_stopped"}));
  EXPECT_EQ(timeline.texts("ATVV STREAM START"), (Lines{"ATVV STREAM START session=1"}));
  EXPECT_TRUE(contains(timeline.texts(),
                       "ATVV FRAME discarded session=2 reason=stream_start "
                       "streaming_before=true partial_frame_bytes=50"));
  // Both frames decode from a fresh decoder.
  const Samples frame = PCMPostprocessor::process(IMAADPCMDecoder().decode(someFrame()), 0);
  Samples twice = frame;
  twice.insert(twice.end(), frame.begin(), frame.end());
  EXPECT_EQ(timeline.decoded, twice);
  EXPECT_NE(summaryOf(timeline).find("duplicate_starts=1"), std::string::npos);
}

TEST_F(XiaomiBridgeVoice, theStopByteTellsATimeoutFromARelease) {
  struct StopCase {
    Bytes message;
    BluetoothVoiceStopReason reason;
  };
  Remote& r = readyRemote();
  for (const StopCase& c : {StopCase{{0x00, 0x08}, BluetoothVoiceStopReason::remoteTimeout},
                            StopCase{{0x00}, BluetoothVoiceStopReason::remoteRelease},
                            StopCase{{0x00, 0x01}, BluetoothVoiceStopReason::remoteRelease}}) {
    SCOPED_TRACE(lumaro::toRaw(c.reason));
    r.startStream();
    r.sendControl(c.message);
    at(now() + 1);
    EXPECT_EQ(bridge->lastVoiceStopReason(), c.reason);
    EXPECT_EQ(timeline.texts("ATVV STREAM STOP").back(),
              "ATVV STREAM STOP session=" + std::to_string(r.session()) +
                  " reason=" + std::string(lumaro::toRaw(c.reason)) + " partial_frame_bytes=0");
  }
}

TEST_F(XiaomiBridgeVoice, capabilitiesAfterTheRecoveryWindowEndedEndTheAttempt) {
  remote = std::make_unique<Remote>(bluetooth, Remote::Setup{.identifier = kRemote});
  remote->ignoreCapabilitiesRequests();
  profileBridge(kRemote).start(false);
  at(1);
  ASSERT_EQ(bridge->lifecycle().kind, BluetoothLifecyclePhase::Kind::awaitingCapabilities);
  recovery.finish(queue.clock().uptime(), false);
  remote->sendControl(Remote::capabilitiesAnswer({}));
  at(2);
  EXPECT_EQ(bridge->lifecycle().kind, BluetoothLifecyclePhase::Kind::stopped);
  EXPECT_FALSE(bridge->state().is<BluetoothBridgeState::Ready>());
  EXPECT_FALSE(contains(timeline.texts(), "state ready MI RC"));
  at(120);
  EXPECT_TRUE(timeline.matching("BLE RECOVERY_ATTEMPT").size() == 1u);
}

// ---- The model number ----

TEST_F(XiaomiBridgeVoice, theModelNumberIsMatchedAndLoggedOnlyAsAToken) {
  struct ModelNumberCase {
    std::string modelNumber;
    Lines logged;
  };
  const ModelNumberCase cases[] = {
      {"  arn9 remote\n",
       {"BLE MODEL ARN9 adpcm=low-nibble-first", "BLE MODEL unrecognized modelNumber=ARN9_REMOTE"}},
      {"RC001", {"BLE MODEL identified=rc001 modelNumber=RC001"}},
      // A crafted value cannot start a line or add a field.
      {"RC003\nATVV STREAM START session=9",
       {"BLE MODEL identified=rc003 modelNumber=RC003_ATVV_STREAM_START_SESSION_9"}},
      {"", {"BLE MODEL unrecognized modelNumber="}},
      {std::string("RC\xC3\x28", 4), {"BLE MODEL unreadable"}},
  };
  for (const ModelNumberCase& c : cases) {
    SCOPED_TRACE(c.modelNumber);
    Remote r(bluetooth, {.identifier = kRemote, .modelNumber = c.modelNumber});
    RemoteConnectionRecovery itsRecovery;
    profileBridge(kRemote, itsRecovery).start(false);
    at(now() + 1);
    EXPECT_EQ(timeline.texts("BLE MODEL"), c.logged);
    EXPECT_EQ(timeline.texts("report model").size(),
              c.logged.back().starts_with("BLE MODEL identified") ? 1u : 0u);
    bridge.reset();
    timeline.clear();
  }
}

// ---- Voice only from a bonded peer ----

TEST_F(XiaomiBridgeVoice, anUnbondedPeerGetsNoMicrophoneAndNoStreamAndNoReconnectLoop) {
  Remote& r = readyRemote({.bonded = false});
  const auto commandsAtReady = r.commandsReceived().size();

  r.askToOpenMicrophone();
  settle();
  EXPECT_FALSE(bridge->requestMicrophoneOpen());
  r.startStream();
  settle();
  for (int i = 0; i < 5; ++i) {
    r.sendAudio(someFrame());
  }
  settle();

  EXPECT_EQ(r.commandsReceived().size(), commandsAtReady);  // no microphone open written
  EXPECT_TRUE(timeline.decoded.empty());
  EXPECT_FALSE(contains(timeline.texts(), "report voice_started"));
  EXPECT_TRUE(contains(timeline.texts(), "ATVV MIC_OPEN remote_request_ignored"));
  // One line per refused request or start; audio refused after them adds none.
  EXPECT_EQ(timeline.texts("ATVV STREAM rejected"),
            Lines(3, "ATVV STREAM rejected reason=peer_not_bonded"));
  EXPECT_EQ(timeline.texts("state "), (Lines{"state failed connection.error.peer_not_bonded"}));

  // No reconnection: the link stays as it is.
  at(now() + 120);
  EXPECT_TRUE(timeline.matching("BLE RECONNECT").empty());
  EXPECT_TRUE(timeline.matching("BLE RECOVERY_ATTEMPT").empty());
  EXPECT_EQ(bridge->lifecycle().kind, BluetoothLifecyclePhase::Kind::ready);
  EXPECT_TRUE(someSummaryHas(timeline, "start_rejection=peer_not_bonded"));

  // Once the system has bonded it, its voice is taken.
  r.peripheral().setBonded(true);
  r.startStream();
  r.sendAudio(someFrame());
  settle();
  EXPECT_EQ(timeline.texts("state ").back(), "state ready MI RC");
  EXPECT_TRUE(contains(timeline.texts(), "report voice_started"));
  EXPECT_EQ(timeline.decoded.size(), 240u);
}

}  // namespace
}  // namespace kestrune::test
