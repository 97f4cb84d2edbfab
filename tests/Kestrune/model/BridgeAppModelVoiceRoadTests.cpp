// The voice road end to end on the simulated host: a Xiaomi remote streams the spoken fixture at
// a remote's pace, the coordinator presses the voice key, plays the decoded voice into the
// virtual device and lets the key go once it has played, a stand-in for the voice tool types the
// phrase into the editor in front, and the transcript capture keeps it. What was played is
// compared sample for sample with an independent decoding of the same stream.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <span>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "Foundation/Log.h"
#include "Kestrune/app/Host.h"
#include "Kestrune/audio/MacMicrophoneSessionState.h"
#include "Kestrune/keyboard_output/ApplicationEventMarker.h"
#include "Kestrune/model/state/BridgeAppModelPublished.h"
#include "Kestrune/model/voice_road/VoiceKeySessionState.h"
#include "Kestrune/voice_session/TranscriptArchiveStore.h"
#include "Platform/audio/DunsaloDevice.h"
#include "Platform/audio/MicrophoneAuthorization.h"
#include "Platform/audio/linux/PulseAudioHardware.h"
#include "Platform/audio/linux/PulseAudioOutputEngine.h"
#include "Platform/audio/sim/SimAudioCaptureSystem.h"
#include "Platform/audio/sim/SimAudioHardware.h"
#include "Platform/bluetooth/sim/WavAudio.h"
#include "Platform/events/InputEvent.h"
#include "tests/support/PulseAudioTestServer.h"
#include "tests/support/SinkRecording.h"
#include "tests/support/SpokenStreamOracle.h"
#include "tests/support/TemporaryFolder.h"
#include "tests/support/WallClockLoop.h"
#include "tests/support/WavFile.h"
#include "tests/support/model/PlayedVoice.h"
#include "tests/support/model/VoiceRoadScenario.h"

namespace kestrune {
namespace {

using RoadLines = std::vector<std::string>;
using lumaro::platform::EventType;
using lumaro::platform::InputEvent;
using test::smoothedFrames;
using test::VoiceRoadScenario;

constexpr std::uint16_t kRightOption = 61;
constexpr std::uint64_t kRightOptionDownFlags = 0x80040;

// The samples the simulated engine played into the virtual device, back as 16-bit values.
std::vector<std::int16_t> playedIntoDunsalo(test::BridgeAppModelTestbed& bed) {
  lumaro::platform::SimAudioHardware& hardware = bed.audioHardware();
  std::vector<std::int16_t> samples;
  for (const auto device :
       hardware.devices().value_or(std::vector<lumaro::platform::AudioObjectId>{})) {
    if (hardware.deviceUID(device).value_or("") != lumaro::platform::kDunsaloDeviceUID) {
      continue;
    }
    for (const float sample : bed.audioOutputEngines().played(device)) {
      samples.push_back(static_cast<std::int16_t>(std::lround(sample * 32767.0F)));
    }
  }
  return samples;
}

bool isRightOption(const InputEvent& event, std::uint64_t flags) {
  return event.type == EventType::flagsChanged && event.keyCode() == kRightOption &&
         event.flags == flags;
}

// The index of the first line that starts with `prefix`; the line count when there is none.
std::size_t indexOf(const RoadLines& lines, std::string_view prefix) {
  return static_cast<std::size_t>(
      std::find_if(lines.begin(), lines.end(),
                   [prefix](const std::string& line) { return line.starts_with(prefix); }) -
      lines.begin());
}

// Whether a captured line starts with the prefix, judged on one copy of the lines: the
// coordinator's queues may log between two reads of the capture.
bool hasLogged(const lumaro::ScopedLogCapture& log, std::string_view prefix) {
  const RoadLines lines = log.lines();
  return indexOf(lines, prefix) < lines.size();
}

// The files under the archive's root that hold the text.
std::vector<std::filesystem::path> archiveFilesHolding(const TranscriptArchiveStore& store,
                                                       std::string_view text) {
  std::vector<std::filesystem::path> files;
  const auto& root = store.rootDirectoryURL();
  if (!root || !std::filesystem::exists(*root)) {
    return files;
  }
  for (const auto& entry : std::filesystem::recursive_directory_iterator(*root)) {
    if (!entry.is_regular_file()) {
      continue;
    }
    std::ifstream file(entry.path());
    std::stringstream contents;
    contents << file.rdbuf();
    if (contents.str().find(text) != std::string::npos) {
      files.push_back(entry.path());
    }
  }
  return files;
}

class VoiceRoadTest : public ::testing::Test {
 protected:
  VoiceRoadTest() {
    EXPECT_TRUE(road.isReady());
    stream = lumaro::test::spokenFixtureStream();
  }

  BridgeAppModelTestPeer peer() { return road.bed().peer(); }
  VoiceRoad& voiceRoad() { return road.bed().roles().voiceRoad; }

  // Presses the remote's voice key and waits for the start to settle.
  void pressVoiceKey() {
    road.remote().askToOpenMicrophone();
    road.runUntil([this] { return voiceRoad().bluetoothVoiceActive(); }, std::chrono::seconds(2));
  }

  std::optional<lumaro::test::SpokenStream> stream;
  VoiceRoadScenario road;
  // After the application, which installs its own sink.
  lumaro::ScopedLogCapture log;
};

TEST_F(VoiceRoadTest, aSpokenPhraseIsPlayedTypedAndKept) {
  ASSERT_TRUE(stream.has_value());
  SCOPED_TRACE("oracle: " + stream->oracle);
  const std::vector<std::int16_t> expected = smoothedFrames(stream->decoded);
  lumaro::platform::SimInputSession& session = road.bed().inputEvents();

  // The key goes down, marked as the application's own, before any audio is routed.
  pressVoiceKey();
  ASSERT_TRUE(voiceRoad().bluetoothVoiceActive()) << "the start was refused";
  std::vector<lumaro::platform::SimInputSession::PostedEvent> posts = session.posts();
  ASSERT_EQ(posts.size(), 1u);
  EXPECT_TRUE(isRightOption(posts[0].event, kRightOptionDownFlags));
  EXPECT_TRUE(isApplicationEvent(posts[0].event));
  EXPECT_EQ(indexOf(log.lines(), "ATVV AUDIO routed"), log.lines().size());

  // The remote streams the whole phrase at its pace and stops once it has gone out; the key
  // comes up only after the last buffer played.
  std::optional<std::size_t> playedAtKeyUp;
  road.voiceTool().whenKeyUp([&] { playedAtKeyUp = playedIntoDunsalo(road.bed()).size(); });
  road.remote().streamAudio(stream->adpcm);
  road.remote().finishStream();
  ASSERT_TRUE(road.runUntil([&] { return hasLogged(log, "TRANSCRIPT CAPTURE saved"); },
                            std::chrono::seconds(20)));

  EXPECT_EQ(playedIntoDunsalo(road.bed()), expected);
  EXPECT_EQ(playedAtKeyUp, expected.size());
  posts = session.posts();
  ASSERT_EQ(posts.size(), 2u);
  EXPECT_TRUE(isRightOption(posts[1].event, 0));
  // Nothing but the application's own events reached the session: the remote's voice key did
  // not type.
  for (const InputEvent& event : session.deliveredEvents()) {
    EXPECT_TRUE(isApplicationEvent(event)) << event.type << " " << event.keyCode();
  }

  const RoadLines lines = log.lines();
  const std::size_t summary = indexOf(lines, "ATVV STREAM summary trace=1 model=rc003 ");
  const std::size_t release = indexOf(lines, "VOICE KEY tail_release trace=1 completion=normal");
  const std::size_t saved = indexOf(lines, "TRANSCRIPT CAPTURE saved reason=stable ");
  EXPECT_LT(summary, release);
  EXPECT_LT(release, saved);
  EXPECT_LT(saved, lines.size());
  EXPECT_EQ(road.voiceTool().phrasesTyped(), 1u);
  EXPECT_EQ(road.fieldText(),
            std::string(VoiceRoadScenario::kFieldText) + VoiceRoadScenario::kPhrase);

  // The phrase is in the editor's day file and in the published history.
  road.model().refreshTranscriptRecords();
  road.runFor(std::chrono::milliseconds(100));
  EXPECT_EQ(
      archiveFilesHolding(road.model().transcriptArchiveStore(), VoiceRoadScenario::kPhrase).size(),
      1u);
  const std::vector<TranscriptRecord>& records = road.model().published().transcriptRecords.get();
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].originalTranscript, VoiceRoadScenario::kPhrase);
  EXPECT_EQ(records[0].bundleIdentifier, VoiceRoadScenario::kEditorBundle);
}

TEST_F(VoiceRoadTest, aRemoteThatDropsOutMidPhraseStillLetsTheKeyGoAndEndsTheSession) {
  ASSERT_TRUE(stream.has_value());
  pressVoiceKey();
  ASSERT_TRUE(voiceRoad().bluetoothVoiceActive()) << "the start was refused";
  road.remote().streamAudio(stream->adpcm);
  road.runFor(std::chrono::milliseconds(600));
  ASSERT_FALSE(playedIntoDunsalo(road.bed()).empty());
  road.remote().dropConnection();
  road.runFor(std::chrono::seconds(3));

  EXPECT_FALSE(voiceRoad().bluetoothVoiceActive());
  EXPECT_FALSE(peer().voiceKey().heldVoiceKeyMode.has_value());
  EXPECT_FALSE(peer().model().published().isStreaming.get());
  const auto posts = road.bed().inputEvents().posts();
  ASSERT_FALSE(posts.empty());
  EXPECT_TRUE(isRightOption(posts.back().event, 0));
  EXPECT_EQ(road.voiceTool().keyUps(), 1u);
  EXPECT_LT(indexOf(log.lines(), "VOICE KEY tail_release trace=1 "), log.lines().size());
}

// ---- The Mac microphone ----

constexpr const char* kHeadsetUID = "AA-BB-CC-DD-EE-FF:input";

// A Bluetooth headset whose microphone the simulated capture session records.
void addHeadset(Host& host) {
  lumaro::platform::SimAudioDeviceSide input;
  input.streams = {1};
  static_cast<lumaro::platform::SimAudioHardware&>(*host.audioHardware)
      .addDevice({.uid = kHeadsetUID,
                  .name = "Voice Headset",
                  .transportType = lumaro::platform::AudioTransportType::bluetoothLE,
                  .input = input,
                  .output = {}});
  static_cast<lumaro::platform::SimAudioCaptureSystem&>(*host.audioCapture)
      .addDevice({kHeadsetUID, "Voice Headset"});
}

class MacMicrophoneRoadTest : public ::testing::Test {
 protected:
  MacMicrophoneRoadTest() {
    EXPECT_TRUE(road.isReady());
    road.bed().microphoneAuthorization().setStatus(
        lumaro::platform::MicrophoneAuthorizationStatus::authorized);
    road.bed().settings().voiceAudio().macMicrophoneInputUID = kHeadsetUID;
  }

  BridgeAppModelTestPeer peer() { return road.bed().peer(); }
  VoiceRoad& voiceRoad() { return road.bed().roles().voiceRoad; }
  lumaro::platform::SimAudioCaptureSystem& headsetCapture() {
    return static_cast<lumaro::platform::SimAudioCaptureSystem&>(
        *road.bed().application().host().audioCapture);
  }
  MacMicrophoneSessionState::Phase phase() {
    return peer().model().published().macMicrophoneState.get().phase();
  }
  // The user's own voice key, as the keyboard sends it.
  void voiceKey(bool down) {
    InputEvent event;
    event.type = EventType::flagsChanged;
    event.flags = down ? kRightOptionDownFlags : 0;
    event.setIntegerValue(lumaro::platform::EventField::keyboardKeycode, kRightOption);
    EXPECT_TRUE(road.bed().inputEvents().injectNativeEvent(event));
  }

  VoiceRoadScenario road{addHeadset};
  lumaro::ScopedLogCapture log;
};

TEST_F(MacMicrophoneRoadTest, aHoldPlaysTheMicrophoneIntoTheOutputAndDrainsItAtRelease) {
  const auto speech = lumaro::platform::readWav(lumaro::test::speechFixturePath());
  ASSERT_TRUE(speech.has_value());
  using Phase = MacMicrophoneSessionState::Phase;
  road.model().toggleMacMicrophone(MacMicrophoneEntry::statusMenu);
  ASSERT_TRUE(road.runUntil([&] { return phase() == Phase::armed; }, std::chrono::seconds(5)))
      << peer().model().published().macMicrophoneState.get().statusKey();

  voiceKey(true);
  ASSERT_TRUE(road.runUntil([&] { return phase() == Phase::recording; }, std::chrono::seconds(5)))
      << ::testing::PrintToString(log.linesStartingWith("MAC MICROPHONE"));
  // The headset delivers the phrase in 20 ms batches as it is spoken.
  const std::span<const std::int16_t> samples(speech->samples);
  for (std::size_t at = 0; at < samples.size(); at += 320) {
    const auto batch = samples.subspan(at, std::min<std::size_t>(320, samples.size() - at));
    headsetCapture().simulateSampleBuffer(lumaro::platform::SimAudioCaptureSystem::pcm16(
        std::vector<std::int16_t>(batch.begin(), batch.end())));
    road.runFor(std::chrono::milliseconds(20));
  }
  voiceKey(false);
  ASSERT_TRUE(road.runUntil(
      [&] {
        return indexOf(log.lines(), "MOBILE VOICE playback_stop phase=completed") <
               log.lines().size();
      },
      std::chrono::seconds(10)));

  EXPECT_EQ(log.linesStartingWith("MOBILE VOICE playback_stop phase=completed"),
            RoadLines{"MOBILE VOICE playback_stop phase=completed source=mac_microphone "
                      "completion=normal"});
  EXPECT_EQ(playedIntoDunsalo(road.bed()), speech->samples);
  EXPECT_TRUE(road.runUntil([&] { return phase() == Phase::armed; }, std::chrono::seconds(2)));
  // The Mac microphone presses no key of its own: the user's key reaches the voice tool.
  EXPECT_TRUE(road.bed().inputEvents().posts().empty());
}

// ---- On the run's private PulseAudio server, in real time ----

TEST(VoiceRoadOnPulseAudioTest, theSpokenPhraseIsHeardOnTheSinksMonitorAndKept) {
  const lumaro::test::PulseAudioTestServer server;
  if (!server.available()) {
    GTEST_SKIP() << server.skipReason();
  }
  lumaro::test::TemporaryFolder folder;
  const std::optional<lumaro::test::SpokenStream> stream = lumaro::test::spokenFixtureStream();
  ASSERT_TRUE(stream.has_value());
  SCOPED_TRACE("oracle: " + stream->oracle);
  const std::vector<std::int16_t> expected = smoothedFrames(stream->decoded);

  VoiceRoadScenario road([&server](Host& host) {
    using namespace std::chrono_literals;
    host.audioHardware.set(std::make_unique<lumaro::platform::PulseAudioHardware>(
                               lumaro::platform::PulseAudioHardware::Options{
                                   .server = server.address(), .timeout = 5s}),
                           "pulseaudio");
    host.audioOutputEngines.set(std::make_unique<lumaro::platform::PulseAudioOutputEngineFactory>(
                                    lumaro::platform::PulseAudioOutputEngineFactory::Options{
                                        .server = server.address(), .timeout = 5s}),
                                "pulseaudio");
  });
  ASSERT_TRUE(road.isReady());
  lumaro::ScopedLogCapture log;
  const auto runFor = [&](const std::function<bool()>& done, std::chrono::milliseconds bound) {
    return lumaro::test::runOnWallClock(
        road.bed().mainQueue(), [&] { road.bed().workQueues().runDue(); }, done, bound);
  };

  const std::filesystem::path recorded = folder.path() / "recorded.wav";
  lumaro::test::MonitorRecording recording(server.address(), recorded);
  ASSERT_TRUE(recording.started());
  ASSERT_TRUE(recording.waitUntilRecording(std::chrono::seconds(20))) << "parecord never recorded";
  // Half a second of silence first: the null sink's monitor gives the recorder nothing while
  // the sink is idle, and the recorder misses the start of what wakes it.
  ASSERT_TRUE(road.bed().roles().audioPath.output().enqueue(std::vector<std::int16_t>(8000, 0), 0));

  road.remote().askToOpenMicrophone();
  ASSERT_TRUE(runFor([&] { return road.bed().roles().voiceRoad.bluetoothVoiceActive(); },
                     std::chrono::seconds(2)))
      << "the start was refused";
  road.remote().streamAudio(stream->adpcm);
  road.remote().finishStream();
  EXPECT_TRUE(
      runFor([&] { return hasLogged(log, "TRANSCRIPT CAPTURE saved"); }, std::chrono::seconds(20)));
  // What the sink played last reaches the recording.
  runFor([] { return false; }, std::chrono::milliseconds(600));
  recording.stop();

  EXPECT_LT(indexOf(log.lines(), "VOICE KEY tail_release trace=1 completion=normal"),
            log.lines().size());
  EXPECT_EQ(log.linesStartingWith("TRANSCRIPT CAPTURE saved").size(), 1u);
  EXPECT_LT(indexOf(log.lines(), "TRANSCRIPT CAPTURE saved reason=stable "), log.lines().size());
  EXPECT_EQ(road.fieldText(),
            std::string(VoiceRoadScenario::kFieldText) + VoiceRoadScenario::kPhrase);

  const std::filesystem::path reference = folder.path() / "reference.wav";
  ASSERT_TRUE(lumaro::test::writeWav(reference, 16000, expected));
  const lumaro::test::TrimmedAudioFigures meant = lumaro::test::trimmedAudioFigures(reference);
  const lumaro::test::TrimmedAudioFigures heard = lumaro::test::trimmedAudioFigures(recorded);
  lumaro::test::expectSameVoice(heard, meant, 0.1, 1.0);
}

}  // namespace
}  // namespace kestrune
