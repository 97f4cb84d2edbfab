// The Chromecast remote's ATVV voice session: streams begun by the remote, ended by its stop
// and tail, cut off by the host, the microphone commands it writes, the log lines it keeps, and
// the two identity rules. Every call gets an uptime in whole milliseconds, so the tail's limits
// compare exactly. Python's audioop is the independent check of the decoded speech.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include "Foundation/Bytes.h"
#include "Foundation/Log.h"
#include "Foundation/Time.h"
#include "Kestrune/chromecast_driver/K4T4TVoiceSession.h"
#include "tests/support/KnownAnswers.h"

namespace kestrune {
namespace {

using lumaro::Bytes;

lumaro::MonotonicTime atMilliseconds(std::int64_t milliseconds) {
  return lumaro::uptimeAt(lumaro::fromMilliseconds(milliseconds));
}

// A version 1.x capability response: version, codec mask, interaction 3 and the frame size.
Bytes capabilitiesResponse(std::uint16_t version, std::uint8_t codecs, int frameSize) {
  return {0x0B,
          static_cast<std::uint8_t>(version >> 8),
          static_cast<std::uint8_t>(version & 0xFF),
          codecs,
          0x03,
          static_cast<std::uint8_t>(frameSize >> 8),
          static_cast<std::uint8_t>(frameSize & 0xFF)};
}

Bytes audioBytes(std::size_t count) {
  Bytes bytes(count);
  for (std::size_t i = 0; i < count; ++i)
    bytes[i] = static_cast<std::uint8_t>(i * 37 + 11);
  return bytes;
}

const Bytes startSearch = {0x08};
const Bytes audioStop = {0x00};
const Bytes audioStartOfStream5 = {0x04, 0x00, 0x02, 0x05};

std::string spacedHex(const Bytes& bytes) {
  static constexpr char digits[] = "0123456789ABCDEF";
  std::string text;
  for (const std::uint8_t byte : bytes) {
    if (!text.empty())
      text += ' ';
    text += digits[byte >> 4];
    text += digits[byte & 0x0F];
  }
  return text;
}

// A session whose reports and log lines land, in order, on one list of events.
class VoiceSessionRecorder final : public lumaro::LogSink, public K4T4TVoiceSession::Listener {
 public:
  VoiceSessionRecorder() : session(*this) {}

  void writeVoiceMessage(const Bytes& bytes) override {
    events.push_back("write " + spacedHex(bytes));
  }
  void voiceDidStart() override { events.push_back("start"); }
  void voiceDidStop(const ChromecastVoiceEndReason& reason) override {
    events.push_back("stop " + reason.logText());
  }
  void voiceDidDecode(std::span<const std::int16_t> pcm, std::int64_t generation) override {
    events.push_back("samples generation=" + std::to_string(generation) +
                     " count=" + std::to_string(pcm.size()));
    samples.insert(samples.end(), pcm.begin(), pcm.end());
    if (afterSamples)
      afterSamples();
  }

  // The events since the last call.
  std::vector<std::string> take() { return std::exchange(events, {}); }

  // With frame size 20 and the 16 kHz codec, and a started stream 5 at 0 and 0.1 s.
  void openStream5() {
    ASSERT_TRUE(session.acceptCapabilities(capabilitiesResponse(0x0100, 0x02, 20)));
    session.control(startSearch, atMilliseconds(0));
    session.control(audioStartOfStream5, atMilliseconds(100));
    take();
  }

  void write(std::string line) override { events.push_back("log " + line); }

  std::vector<std::string> events;
  std::vector<std::int16_t> samples;
  std::function<void()> afterSamples;
  lumaro::ScopedLogSink logSink{*this};
  K4T4TVoiceSession session;
};

TEST(K4T4TVoiceSession, TailAudioAtTheLimitCancelsAndTheCancelledStreamCannotRestart) {
  VoiceSessionRecorder recorder;
  K4T4TVoiceSession& session = recorder.session;
  ASSERT_TRUE(session.acceptCapabilities(capabilitiesResponse(0x0100, 0x02, 20)));
  EXPECT_EQ(recorder.take(),
            std::vector<std::string>{"log K4T4T CAPS phase=ready codec=2 frame_bytes=20"});

  session.control(startSearch, atMilliseconds(0));
  EXPECT_EQ(recorder.take(), (std::vector<std::string>{"log K4T4T VOICE phase=started generation=1",
                                                       "start", "write 0C 00"}));
  session.control(audioStartOfStream5, atMilliseconds(100));
  EXPECT_TRUE(recorder.take().empty()) << "a start inside an open stream sends nothing";
  EXPECT_EQ(session.sessionID(), 5);

  session.audio(audioBytes(30), atMilliseconds(200));
  EXPECT_EQ(recorder.take(),
            (std::vector<std::string>{"log K4T4T AUDIO phase=first_pcm generation=1 "
                                      "trigger_down_to_first_pcm_ms=200",
                                      "samples generation=1 count=40"}));

  session.control(audioStop, atMilliseconds(1000));
  EXPECT_EQ(session.stopDeadline(), atMilliseconds(1120));
  EXPECT_TRUE(recorder.take().empty());

  // Exactly at the limit: not decoded, counted as interrupted with the 10 bytes left pending.
  session.audio(audioBytes(10), atMilliseconds(2000));
  EXPECT_EQ(recorder.take(),
            (std::vector<std::string>{
                "write 0D 05",
                "log K4T4T VOICE phase=completed generation=1 completion=forced "
                "reason=cancelled.tail_timeout frames=1 samples=40 audio_interrupted_samples=40 "
                "elapsed_ms=2000",
                "stop cancelled.tail_timeout"}));
  EXPECT_FALSE(session.active());
  EXPECT_EQ(session.cancelledSessionID(), 5);

  session.control(audioStartOfStream5, atMilliseconds(2500));
  EXPECT_EQ(recorder.take(),
            (std::vector<std::string>{"log K4T4T VOICE phase=ignored reason=cancelled_stream_start "
                                      "generation=1",
                                      "write 0D 05"}));
  EXPECT_FALSE(session.active());

  // The remote's next request forgets the cancelled stream: stream 5 may start again.
  session.control(startSearch, atMilliseconds(3000));
  EXPECT_EQ(session.cancelledSessionID(), std::nullopt);
  session.control(audioStartOfStream5, atMilliseconds(3100));
  EXPECT_EQ(recorder.take(), (std::vector<std::string>{"log K4T4T VOICE phase=started generation=2",
                                                       "start", "write 0C 00"}));
  EXPECT_TRUE(session.active());
}

TEST(K4T4TVoiceSession, DrainExactlyAtTheQuietDeadlineEndsNormallyWithThePartialFrame) {
  VoiceSessionRecorder recorder;
  K4T4TVoiceSession& session = recorder.session;
  recorder.openStream5();
  session.audio(audioBytes(30), atMilliseconds(200));
  session.control(audioStop, atMilliseconds(1000));
  session.control(audioStop, atMilliseconds(1050));  // a second stop changes nothing
  EXPECT_EQ(session.stopDeadline(), atMilliseconds(1120));
  // Tail audio moves the quiet deadline to 0.12 s after it.
  session.audio(audioBytes(5), atMilliseconds(1100));
  EXPECT_EQ(session.stopDeadline(), atMilliseconds(1220));
  recorder.take();

  session.drain(atMilliseconds(1219), std::nullopt);
  session.drain(atMilliseconds(1220), session.generation() - 1);
  EXPECT_TRUE(recorder.take().empty()) << "too early, or for an earlier stream";

  session.drain(atMilliseconds(1220), session.generation());
  EXPECT_EQ(recorder.take(),
            (std::vector<std::string>{
                "samples generation=1 count=30",
                "log K4T4T VOICE phase=completed generation=1 completion=normal "
                "reason=hold_release frames=2 samples=70 audio_interrupted_samples=0 "
                "elapsed_ms=1220",
                "stop hold_release"}));
  EXPECT_FALSE(session.active());
  EXPECT_EQ(session.stopDeadline(), std::nullopt);
  EXPECT_EQ(session.cancelledSessionID(), std::nullopt);
}

TEST(K4T4TVoiceSession, DrainAtTheLimitWhileAudioKeptComingIsCutOff) {
  VoiceSessionRecorder recorder;
  K4T4TVoiceSession& session = recorder.session;
  recorder.openStream5();
  session.control(audioStop, atMilliseconds(1000));
  for (std::int64_t at = 1000; at < 2000; at += 100)
    session.audio(audioBytes(20), atMilliseconds(at));
  session.audio(audioBytes(3), atMilliseconds(1990));
  // The quiet deadline (2.11 s) passed the limit, so the stop deadline stays at the limit.
  EXPECT_EQ(session.stopDeadline(), atMilliseconds(2000));
  recorder.take();

  session.drain(atMilliseconds(2000), std::nullopt);
  EXPECT_EQ(recorder.take(),
            (std::vector<std::string>{
                "write 0D 05",
                "log K4T4T VOICE phase=completed generation=1 completion=forced "
                "reason=cancelled.tail_timeout frames=10 samples=400 audio_interrupted_samples=6 "
                "elapsed_ms=2000",
                "stop cancelled.tail_timeout"}));
}

TEST(K4T4TVoiceSession, StartSearchIsIgnoredWhileOpenAndEndsAStoppingStream) {
  VoiceSessionRecorder recorder;
  K4T4TVoiceSession& session = recorder.session;
  recorder.openStream5();
  session.control(startSearch, atMilliseconds(500));
  EXPECT_TRUE(recorder.take().empty());
  EXPECT_EQ(session.generation(), 1);

  session.audio(audioBytes(7), atMilliseconds(600));
  session.control(audioStop, atMilliseconds(700));
  session.control(startSearch, atMilliseconds(750));
  EXPECT_EQ(recorder.take(),
            (std::vector<std::string>{
                "log K4T4T AUDIO phase=first_pcm generation=1 trigger_down_to_first_pcm_ms=750",
                "samples generation=1 count=14",
                "log K4T4T VOICE phase=completed generation=1 completion=normal "
                "reason=hold_release frames=1 samples=14 audio_interrupted_samples=0 "
                "elapsed_ms=750",
                "stop hold_release", "log K4T4T VOICE phase=started generation=2", "start",
                "write 0C 00"}));
  EXPECT_TRUE(session.active());
  EXPECT_EQ(session.stopDeadline(), std::nullopt);
}

TEST(K4T4TVoiceSession, AudioStartRenamesAnOpenStreamAndRestartsAStoppingOne) {
  VoiceSessionRecorder recorder;
  K4T4TVoiceSession& session = recorder.session;
  recorder.openStream5();
  session.control(Bytes{0x04, 0x00, 0x02, 0x07}, atMilliseconds(200));
  EXPECT_TRUE(recorder.take().empty());
  session.extend();
  EXPECT_EQ(recorder.take(), (std::vector<std::string>{
                                 "write 0E 07", "log K4T4T VOICE phase=sustained generation=1"}));

  session.control(audioStop, atMilliseconds(300));
  session.control(Bytes{0x04, 0x00, 0x02, 0x09}, atMilliseconds(350));
  EXPECT_EQ(recorder.take(),
            (std::vector<std::string>{
                "log K4T4T VOICE phase=completed generation=1 completion=normal "
                "reason=hold_release frames=0 samples=0 audio_interrupted_samples=0 "
                "elapsed_ms=350",
                "stop hold_release", "log K4T4T VOICE phase=started generation=2", "start"}));
  EXPECT_EQ(session.sessionID(), 9);

  // From idle, a new stream identifier opens a stream without MIC_OPEN.
  session.cancel("host_stop", atMilliseconds(400));
  recorder.take();
  session.control(Bytes{0x04, 0x00, 0x02, 0x0A}, atMilliseconds(500));
  EXPECT_EQ(recorder.take(),
            (std::vector<std::string>{"log K4T4T VOICE phase=started generation=3", "start"}));
}

TEST(K4T4TVoiceSession, ExtendWritesOnlyWhileOpen) {
  VoiceSessionRecorder recorder;
  K4T4TVoiceSession& session = recorder.session;
  session.extend();  // no capabilities
  recorder.openStream5();
  session.control(audioStop, atMilliseconds(200));
  session.extend();  // stopping
  session.drain(atMilliseconds(320), std::nullopt);
  recorder.take();
  session.extend();  // idle
  EXPECT_TRUE(recorder.take().empty());
}

TEST(K4T4TVoiceSession, InvalidAudioStartCancelsTheOpenStream) {
  const std::vector<Bytes> invalidStarts = {
      {0x04, 0x00, 0x02},        // too short for a stream identifier
      {0x04, 0x00, 0x01, 0x05},  // the 8 kHz codec, not the selected one
  };
  for (const Bytes& start : invalidStarts) {
    SCOPED_TRACE(spacedHex(start));
    VoiceSessionRecorder recorder;
    recorder.openStream5();
    recorder.session.audio(audioBytes(3), atMilliseconds(150));
    recorder.session.control(start, atMilliseconds(200));
    EXPECT_EQ(recorder.take(), (std::vector<std::string>{
                                   "write 0D 05",
                                   "log K4T4T VOICE phase=completed generation=1 completion=forced "
                                   "reason=cancelled.invalid_stream_start frames=0 samples=0 "
                                   "audio_interrupted_samples=6 elapsed_ms=200",
                                   "stop cancelled.invalid_stream_start"}));
    // Without an open stream the same message does nothing.
    recorder.session.control(start, atMilliseconds(300));
    EXPECT_TRUE(recorder.take().empty());
  }
}

TEST(K4T4TVoiceSession, HostCancelCountsGivenAndPendingSamplesAndIgnoresANegativeCount) {
  VoiceSessionRecorder recorder;
  recorder.openStream5();
  recorder.session.audio(audioBytes(3), atMilliseconds(150));
  recorder.session.cancel("host_stop", atMilliseconds(250), -5);
  EXPECT_EQ(recorder.take(), (std::vector<std::string>{
                                 "write 0D 05",
                                 "log K4T4T VOICE phase=completed generation=1 completion=forced "
                                 "reason=cancelled.host_stop frames=0 samples=0 "
                                 "audio_interrupted_samples=6 elapsed_ms=250",
                                 "stop cancelled.host_stop"}));
  recorder.session.cancel("host_stop", atMilliseconds(300), 10);
  EXPECT_TRUE(recorder.take().empty()) << "nothing to cancel";
}

TEST(K4T4TVoiceSession, IgnoresWhatComesBeforeCapabilitiesOrOutsideAStream) {
  VoiceSessionRecorder recorder;
  K4T4TVoiceSession& session = recorder.session;
  session.control(startSearch, atMilliseconds(0));
  session.control(audioStartOfStream5, atMilliseconds(0));
  session.audio(audioBytes(40), atMilliseconds(0));
  EXPECT_TRUE(recorder.take().empty());
  EXPECT_FALSE(session.active());

  ASSERT_TRUE(session.acceptCapabilities(capabilitiesResponse(0x0100, 0x02, 20)));
  recorder.take();
  session.audio(audioBytes(40), atMilliseconds(0));  // no stream
  session.control(Bytes{}, atMilliseconds(0));
  session.control(Bytes{0x0C, 0x00}, atMilliseconds(0));  // no message of the remote
  session.control(audioStop, atMilliseconds(0));
  EXPECT_TRUE(recorder.take().empty());

  // A notification over 4096 bytes is dropped whole; the stream goes on.
  session.control(startSearch, atMilliseconds(0));
  recorder.take();
  session.audio(audioBytes(4097), atMilliseconds(10));
  EXPECT_TRUE(recorder.take().empty());
  session.audio(audioBytes(4096), atMilliseconds(20));
  EXPECT_EQ(recorder.samples.size(), 4096u / 20 * 20 * 2) << "every whole frame of 20 bytes";
  EXPECT_TRUE(session.active());
}

TEST(K4T4TVoiceSession, AudioSyncDecodesThePartialFrameFirstAndOnlyWhenWellFormed) {
  struct Case {
    const char* name;
    Bytes sync;
    bool applies;
  };
  const std::vector<Case> cases = {
      {"valid", {0x0A, 0x00, 0x00, 0x00, 0x12, 0x34, 0}, true},
      {"step index 89", {0x0A, 0x00, 0x00, 0x00, 0x12, 0x34, 89}, false},
      {"six bytes", {0x0A, 0x00, 0x00, 0x00, 0x12, 0x34}, false},
  };
  for (const Case& sample : cases) {
    SCOPED_TRACE(sample.name);
    VoiceSessionRecorder recorder;
    recorder.openStream5();
    recorder.session.audio(audioBytes(10), atMilliseconds(200));
    recorder.session.control(sample.sync, atMilliseconds(300));
    const std::vector<std::string> flushed = recorder.take();
    if (!sample.applies) {
      EXPECT_TRUE(flushed.empty());
      continue;
    }
    ASSERT_EQ(flushed.size(), 2u);
    EXPECT_EQ(flushed[1], "samples generation=1 count=20");
    // The next frame starts from predictor 0x1234 at the smallest step, which zero codes keep.
    recorder.samples.clear();
    recorder.session.audio(Bytes(20, 0x00), atMilliseconds(400));
    EXPECT_EQ(recorder.samples, std::vector<std::int16_t>(40, 0x1234));
  }
}

TEST(K4T4TVoiceSession, NoSampleAfterTheOwnerEndsTheStreamFromASampleCallback) {
  VoiceSessionRecorder recorder;
  recorder.openStream5();
  recorder.afterSamples = [&] { recorder.session.cancel("host_stop", atMilliseconds(200)); };
  recorder.session.audio(audioBytes(65), atMilliseconds(200));
  const std::vector<std::string> events = recorder.take();
  EXPECT_EQ(std::count_if(events.begin(), events.end(),
                          [](const std::string& event) { return event.starts_with("samples"); }),
            1);
  EXPECT_EQ(events.back(), "stop cancelled.host_stop");
  EXPECT_EQ(recorder.samples.size(), 40u);
}

TEST(K4T4TVoiceSession, ForgettingTheConnectionDropsCapabilitiesAndStreamIdentifiers) {
  VoiceSessionRecorder recorder;
  K4T4TVoiceSession& session = recorder.session;
  recorder.openStream5();
  session.cancel("disconnect", atMilliseconds(200));
  session.forgetConnection();
  EXPECT_EQ(session.capabilities(), std::nullopt);
  EXPECT_EQ(session.sessionID(), 0);
  EXPECT_EQ(session.cancelledSessionID(), std::nullopt);
  recorder.take();
  session.control(startSearch, atMilliseconds(300));
  EXPECT_TRUE(recorder.take().empty());
  EXPECT_EQ(session.generation(), 1);
}

TEST(K4T4TVoiceSession, AcceptsOnlyVersion10At16kHzWithAFrameOf1To4096Bytes) {
  struct Case {
    const char* name;
    Bytes response;
    bool accepted;
  };
  const std::vector<Case> cases = {
      {"both codecs, largest frame", capabilitiesResponse(0x0100, 0x03, 4096), true},
      {"one-byte frame", capabilitiesResponse(0x0100, 0x02, 1), true},
      {"frame of 4097", capabilitiesResponse(0x0100, 0x02, 4097), false},
      {"frame of 0", capabilitiesResponse(0x0100, 0x02, 0), false},
      {"8 kHz only", capabilitiesResponse(0x0100, 0x01, 20), false},
      {"version 1.1", capabilitiesResponse(0x0101, 0x02, 20), false},
      {"version 0.4", {0x0B, 0x00, 0x04, 0x00, 0x02, 0x00, 0x14, 0x00, 0x00}, false},
      {"too short", {0x0B, 0x01, 0x00, 0x02, 0x03, 0x00}, false},
  };
  for (const Case& sample : cases) {
    SCOPED_TRACE(sample.name);
    VoiceSessionRecorder recorder;
    EXPECT_EQ(recorder.session.acceptCapabilities(sample.response), sample.accepted);
    EXPECT_EQ(recorder.session.capabilities().has_value(), sample.accepted);
    if (!sample.accepted) {
      EXPECT_TRUE(recorder.take().empty());
    }
  }
  VoiceSessionRecorder recorder;
  ASSERT_TRUE(recorder.session.acceptCapabilities(capabilitiesResponse(0x0100, 0x03, 4096)));
  EXPECT_EQ(recorder.session.capabilities()->frameSize, 4096);
  EXPECT_EQ(recorder.take(),
            std::vector<std::string>{"log K4T4T CAPS phase=ready codec=2 frame_bytes=4096"});
}

TEST(K4T4TVoiceSession, MatchesPnPOfTheChromecastRemoteOnly) {
  const std::vector<std::pair<Bytes, bool>> cases = {
      {{0x02, 0xD1, 0x18, 0x50, 0x94, 0x00, 0x01}, true},
      {{0x01, 0xD1, 0x18, 0x50, 0x94, 0xFF, 0xFF}, true},
      {{0x03, 0xD1, 0x18, 0x50, 0x94, 0x00, 0x01}, false},
      {{0x00, 0xD1, 0x18, 0x50, 0x94, 0x00, 0x01}, false},
      {{0x02, 0xD1, 0x18, 0x50, 0x94, 0x00}, false},
      {{0x02, 0xD1, 0x18, 0x50, 0x94, 0x00, 0x01, 0x00}, false},
      {{0x02, 0xD1, 0x18, 0x94, 0x50, 0x00, 0x01}, false},
      {{0x02, 0x18, 0xD1, 0x50, 0x94, 0x00, 0x01}, false},
      {{}, false},
  };
  for (const auto& [pnpID, expected] : cases) {
    SCOPED_TRACE(spacedHex(pnpID));
    EXPECT_EQ(K4T4TVoiceSession::matchesPnP(pnpID), expected);
  }
}

TEST(K4T4TVoiceSession, MatchesTheTwoModelAndManufacturerPairsInAnyCase) {
  using Text = std::optional<std::string_view>;
  const std::vector<std::tuple<Text, Text, bool>> cases = {
      {"a0", "Google Inc.", true},
      {" A0\n", "\tGOOGLE INC. \r\n", true},
      {"HID_MOUSE", "Zhuhai_Jieli", true},
      {"\u00A0hid_mouse\u2028", " zhuhai_jieli", true},
      {"a0", "google", false},
      {"a0", "zhuhai_jieli", false},
      {"hid_mouse", std::nullopt, false},
      {"a0", std::nullopt, false},
      {std::nullopt, "google inc.", false},
      {"a0 ", "google inc", false},
  };
  for (const auto& [model, manufacturer, expected] : cases) {
    SCOPED_TRACE(std::string(model.value_or("<none>")) + " / " +
                 std::string(manufacturer.value_or("<none>")));
    EXPECT_EQ(K4T4TVoiceSession::matches(model, manufacturer), expected);
  }
}

// Python's audioop decoded the committed speech stream frame by frame; smoothed per frame, that
// is what the session must deliver for the stream cut into notifications of uneven sizes, with an
// AUDIO_SYNC wherever a re-seeded frame begins and the incomplete final frame decoded at the end.
TEST(K4T4TVoiceSessionSpeech, DeliversAudioopDecodingSmoothedPerFrame) {
  const std::filesystem::path vectors = "tests/Kestrune/bluetooth/audioop_vectors";
  const auto parameters = lumaro::test::readKnownAnswers(vectors / "parameters.json");
  const int frameSize = parameters.value("frameSize", 0);
  ASSERT_GT(frameSize, 0);
  std::map<std::size_t, Bytes> syncBeforeFrame;
  for (const auto& sync : parameters.at("syncs")) {
    const auto predictor = static_cast<std::uint16_t>(sync.at("predictor").get<std::int16_t>());
    syncBeforeFrame[sync.at("frame").get<std::size_t>()] = {
        0x0A,
        0x00,
        0x00,
        0x00,
        static_cast<std::uint8_t>(predictor >> 8),
        static_cast<std::uint8_t>(predictor & 0xFF),
        sync.at("stepIndex").get<std::uint8_t>()};
  }
  const Bytes stream = lumaro::test::readKnownAnswerBytes(vectors / "espeak_speech.adpcm");
  const Bytes expectedBytes =
      lumaro::test::readKnownAnswerBytes(vectors / "espeak_speech.smoothed.pcm");
  ASSERT_EQ(expectedBytes.size(), stream.size() * 4);
  ASSERT_NE(stream.size() % static_cast<std::size_t>(frameSize), 0u);

  VoiceSessionRecorder recorder;
  K4T4TVoiceSession& session = recorder.session;
  ASSERT_TRUE(session.acceptCapabilities(capabilitiesResponse(0x0100, 0x02, frameSize)));
  session.control(startSearch, atMilliseconds(0));
  session.control(audioStartOfStream5, atMilliseconds(10));

  const std::size_t notificationSizes[] = {21, 57, 133, 1, 239, 119, 121, 63, 7};
  std::size_t offset = 0;
  for (std::size_t i = 0; offset < stream.size(); ++i) {
    std::size_t length =
        std::min(notificationSizes[i % std::size(notificationSizes)], stream.size() - offset);
    // End the notification where the next re-seeded frame begins.
    if (const auto nextSync = syncBeforeFrame.upper_bound(offset / frameSize);
        nextSync != syncBeforeFrame.end())
      length = std::min(length, nextSync->first * frameSize - offset);
    if (offset % frameSize == 0) {
      if (const auto sync = syncBeforeFrame.find(offset / frameSize); sync != syncBeforeFrame.end())
        session.control(sync->second, atMilliseconds(20));
    }
    session.audio(std::span(stream).subspan(offset, length), atMilliseconds(20));
    offset += length;
  }
  session.control(audioStop, atMilliseconds(30));
  session.drain(atMilliseconds(150), std::nullopt);
  ASSERT_FALSE(session.active());
  EXPECT_EQ(recorder.events.back(), "stop hold_release");

  std::vector<std::int16_t> expected(expectedBytes.size() / 2);
  for (std::size_t i = 0; i < expected.size(); ++i)
    expected[i] = static_cast<std::int16_t>(expectedBytes[2 * i] | expectedBytes[2 * i + 1] << 8);
  ASSERT_EQ(recorder.samples.size(), expected.size());
  const auto difference =
      std::mismatch(recorder.samples.begin(), recorder.samples.end(), expected.begin());
  EXPECT_TRUE(difference.first == recorder.samples.end())
      << "first difference at sample " << difference.first - recorder.samples.begin();
}

}  // namespace
}  // namespace kestrune
