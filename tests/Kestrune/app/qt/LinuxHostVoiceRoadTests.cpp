// The voice road end to end on the Linux host with only the remote mocked: the application
// executable on bluetoothd (python-dbusmock on a private system bus, with the remote of
// scenarios/first-remote.json advertising) and on the run's private PulseAudio server, with
// fresh XDG homes seeded with that scenario's settings but the fn voice key (while HID is
// simulated no key of the remote is mapped). It registers the remote, opens its microphone
// when the remote asks, and what the null sink's monitor hears of the spoken fixture matches
// the oracle's decoding in length and level.

#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "Foundation/files/Files.h"
#include "Kestrune/app/SimulationScenarioRunner.h"
#include "Kestrune/app/scenario/SimulationScenario.h"
#include "Platform/defaults/UserDefaults.h"
#include "Platform/defaults/linux/PlistFileDefaultsBackend.h"
#include "tests/Kestrune/app/qt/RunningApplication.h"
#include "tests/support/BluezMock.h"
#include "tests/support/PulseAudioTestServer.h"
#include "tests/support/SinkRecording.h"
#include "tests/support/SpokenStreamOracle.h"
#include "tests/support/TemporaryFolder.h"
#include "tests/support/WavFile.h"
#include "tests/support/model/PlayedVoice.h"

extern char** environ;

namespace kestrune {
namespace {

namespace fs = std::filesystem;
using Lines = std::vector<std::string>;
using lumaro::test::hasLine;
using lumaro::test::readText;
using lumaro::test::RunningApplication;
using namespace std::chrono_literals;

constexpr auto kVoiceBound = std::chrono::seconds(30);

// Silence played into the Dunsalo sink for as long as it lives: the sink's monitor gives a
// recorder nothing while the sink is idle, and the recorder would miss the start of what wakes
// it.
class SinkKeptAwake {
 public:
  explicit SinkKeptAwake(const std::string& server) {
    const std::vector<std::string> arguments{
        "pacat",        "--server=" + server, "--playback",     "--device=lumaro_dunsalo_2ch",
        "--rate=16000", "--channels=1",       "--format=s16le", "/dev/zero"};
    std::vector<char*> argv;
    for (const std::string& argument : arguments) {
      argv.push_back(const_cast<char*>(argument.c_str()));
    }
    argv.push_back(nullptr);
    if (::posix_spawnp(&pid_, "pacat", nullptr, nullptr, argv.data(), environ) != 0) {
      pid_ = 0;
    }
  }
  ~SinkKeptAwake() {
    if (pid_ != 0) {
      ::kill(pid_, SIGTERM);
      ::waitpid(pid_, nullptr, 0);
    }
  }
  SinkKeptAwake(const SinkKeptAwake&) = delete;
  SinkKeptAwake& operator=(const SinkKeptAwake&) = delete;

  bool started() const { return pid_ != 0; }

 private:
  pid_t pid_ = 0;
};

// The scenario's settings, with the fn key as the voice key, in the application's domain.
bool seedSettings(const SimulationScenario& scenario, const fs::path& preferences) {
  lumaro::AtomicFileWriter writer;
  lumaro::platform::PlistFileDefaultsBackend backend(preferences, writer);
  lumaro::platform::UserDefaults defaults(backend, "com.fernwick.k4t4t");
  writeScenarioDefaults(scenario, defaults);
  defaults.set("voiceKeyMode", std::string("fn"));
  return defaults.synchronize().has_value();
}

// The run's private PulseAudio server and bluetoothd mocked with the scenario's remote, the
// sink kept awake and recorded from before the application starts, and fresh XDG homes seeded
// with the scenario's settings; then the application on them, the remote's phrase, and what the
// recording heard of it against the oracle's decoding.
class VoiceRoadOnTheLinuxHost : public ::testing::Test {
 protected:
  // Why the test skips when a server cannot run here (a failure is added where it must run);
  // empty when they run.
  std::string startServers(bool remoteLinked) {
    server_.emplace();
    if (!server_->available()) {
      return server_->skipReason();
    }
    const auto scenario = parseSimulationScenario(
        readText(lumaro::test::sourceRoot() / "scenarios/first-remote.json"));
    EXPECT_TRUE(scenario.has_value() && scenario->remotes.size() == 1u);
    if (!scenario || scenario->remotes.size() != 1u) {
      return {};
    }
    bluez_.emplace(lumaro::test::BluezMock::Remote{.name = scenario->remotes[0].advertisedName,
                                                   .modelNumber = "RC003",
                                                   .connected = remoteLinked});
    if (!bluez_->available()) {
      if (lumaro::test::BluezMock::required()) {
        ADD_FAILURE() << bluez_->skipReason();
        return {};
      }
      return bluez_->skipReason();
    }
    stream_ = lumaro::test::spokenFixtureStream();
    EXPECT_TRUE(stream_.has_value());
    EXPECT_TRUE(seedSettings(*scenario, folder_.path() / "config"));
    awake_.emplace(server_->address());
    EXPECT_TRUE(awake_->started());
    recording_.emplace(server_->address(), folder_.path() / "recorded.wav");
    EXPECT_TRUE(recording_->started());
    EXPECT_TRUE(recording_->waitUntilRecording(20s)) << "parecord never recorded";
    return {};
  }

  RunningApplication& launch() {
    application_.emplace(
        RunningApplication::executable(), folder_.path(),
        RunningApplication::Options{.host = "linux",
                                    .environment = {{"DBUS_SYSTEM_BUS_ADDRESS", bluez_->address()},
                                                    {"PULSE_SERVER", server_->address()}}});
    return *application_;
  }

  std::string logged() const { return readText(application_->log()); }

  // The remote asks for the microphone; once it is opened the remote speaks, and the application
  // plays the phrase to its end. False with the failure added when a step does not come.
  bool speak() {
    if (!bluez_->run("ask-microphone")) {
      ADD_FAILURE() << "the mock did not ask for the microphone";
      return false;
    }
    if (!lumaro::test::PulseAudioTestServer::eventually(
            [&] {
              const auto writes = bluez_->writes();
              return std::any_of(writes.begin(), writes.end(), [](const lumaro::Bytes& write) {
                return !write.empty() && write[0] == 0x0C;
              });
            },
            10s)) {
      ADD_FAILURE() << "no microphone open; log:\n" << logged();
      return false;
    }
    const fs::path adpcm = folder_.path() / "spoken.adpcm";
    std::ofstream(adpcm, std::ios::binary)
        .write(reinterpret_cast<const char*>(stream_->adpcm.data()),
               static_cast<std::streamsize>(stream_->adpcm.size()));
    if (!bluez_->run("stream " + adpcm.string())) {
      ADD_FAILURE() << "the mock did not stream";
      return false;
    }
    if (!application_->waitForLog(
            [](const Lines& messages) {
              return hasLine(messages, "ATVV STREAM START") &&
                     hasLine(messages, "ATVV STREAM STOP") &&
                     hasLine(messages, "VOICE KEY tail_release");
            },
            kVoiceBound)) {
      ADD_FAILURE() << "the phrase did not play to its end; log:\n" << logged();
      return false;
    }
    // What the sink played last reaches the recording.
    EXPECT_TRUE(recording_->waitForMoreAudio(600ms, 20s)) << "parecord stopped recording";
    return true;
  }

  // Ends the application and the recording; what the application logged until it was told to
  // end.
  Lines finish() {
    recording_->stop();
    const Lines untilTerminated = lumaro::test::plainTextLogMessages(application_->log());
    application_->signal(SIGTERM);
    const auto status = application_->waitForExit();
    EXPECT_TRUE(status.has_value()) << "still running; output:\n" << application_->output();
    if (status) {
      EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << application_->output();
    }
    return untilTerminated;
  }

  // The phrase is heard whole: as long as the oracle's decoding, as loud, with no gap.
  void expectWholePhraseHeard() {
    SCOPED_TRACE("oracle: " + stream_->oracle);
    const fs::path reference = folder_.path() / "reference.wav";
    ASSERT_TRUE(lumaro::test::writeWav(reference, 16000, test::smoothedFrames(stream_->decoded)));
    const lumaro::test::TrimmedAudioFigures meant = lumaro::test::trimmedAudioFigures(reference);
    const lumaro::test::TrimmedAudioFigures heard =
        lumaro::test::trimmedAudioFigures(folder_.path() / "recorded.wav");
    lumaro::test::expectSameVoice(heard, meant, 0.1, 1.0);
  }

  lumaro::test::BluezMock& bluez() { return *bluez_; }
  lumaro::test::MonitorRecording& recording() { return *recording_; }

 private:
  // Declared in the order they start; they end the other way round.
  std::optional<lumaro::test::PulseAudioTestServer> server_;
  std::optional<lumaro::test::BluezMock> bluez_;
  lumaro::test::TemporaryFolder folder_;
  std::optional<lumaro::test::SpokenStream> stream_;
  std::optional<SinkKeptAwake> awake_;
  std::optional<lumaro::test::MonitorRecording> recording_;
  std::optional<RunningApplication> application_;
};

TEST_F(VoiceRoadOnTheLinuxHost, theRemotesSpokenPhraseIsHeardThroughBluezAndPulseAudio) {
  if (const std::string skip = startServers(false); !skip.empty()) {
    GTEST_SKIP() << skip;
  }
  ASSERT_FALSE(HasFailure());
  RunningApplication& application = launch();
  // The remote comes once the application's audio output is up, as a remote the user picks up.
  ASSERT_TRUE(application.waitForLog([](const Lines& messages) {
    return hasLine(messages, "AUDIO REBIND finished reason=startup success=true");
  })) << "log:\n"
      << logged() << "output:\n"
      << application.output();
  ASSERT_TRUE(bluez().advertise());
  ASSERT_TRUE(application.waitForLog([](const Lines& messages) {
    return hasLine(messages,
                   "REMOTE PROFILE phase=completed result=persisted "
                   "reason=verified_remote_path created=true") &&
           hasLine(messages, "BLE MODEL identified=") && hasLine(messages, "BLE READY");
  })) << "log:\n"
      << logged() << "output:\n"
      << application.output();
  const Lines startup = lumaro::test::plainTextLogMessages(application.log());
  EXPECT_TRUE(hasLine(startup, "HOST BACKEND host=linux family=bluetooth backend=bluez"));
  EXPECT_TRUE(hasLine(startup, "HOST BACKEND host=linux family=bluetooth_pairing backend=bluez"));
  // The output the start-up configured waited for the remote.
  ASSERT_TRUE(application.waitForLog([](const Lines& messages) {
    return hasLine(messages, "AUDIO HEALTH ready reason=bluetooth_ready");
  })) << "log:\n"
      << logged();

  ASSERT_TRUE(speak());
  finish();
  expectWholePhraseHeard();
  if (HasFailure()) {
    ADD_FAILURE() << "log:\n" << logged();
  }
}

// A user starts the application with the remote at hand, linked by bluetoothd as a bonded remote
// is, and speaks as soon as it is connected: the first phrase after launch plays whole, on the
// output the start-up configured, which waited for the remote rather than being let go while
// Bluetooth came up and configured again for it.
TEST_F(VoiceRoadOnTheLinuxHost, theFirstPhraseAfterLaunchPlaysWhole) {
  if (const std::string skip = startServers(true); !skip.empty()) {
    GTEST_SKIP() << skip;
  }
  ASSERT_FALSE(HasFailure());
  ASSERT_TRUE(bluez().advertise());
  RunningApplication& application = launch();
  ASSERT_TRUE(application.waitForLog([](const Lines& messages) {
    return hasLine(messages, "BLE READY");
  })) << "log:\n"
      << logged() << "output:\n"
      << application.output();

  ASSERT_TRUE(speak());
  const Lines messages = finish();
  expectWholePhraseHeard();
  for (const char* unwanted : {"AUDIO RELEASE requested reason=bluetooth_not_ready",
                               "ATVV STREAM rejected_audio_output", "AUDIO HEALTH stale"}) {
    EXPECT_FALSE(hasLine(messages, unwanted)) << unwanted;
  }
  EXPECT_EQ(std::count_if(messages.begin(), messages.end(),
                          [](const std::string& message) {
                            return message.starts_with("AUDIO RECOVERY ignored ") &&
                                   message.ends_with(" no_selected_device");
                          }),
            0);
  EXPECT_EQ(std::count_if(messages.begin(), messages.end(),
                          [](const std::string& message) {
                            return message.starts_with("AUDIO REBIND begin ");
                          }),
            1)
      << "one configuration, the start-up's";
  if (HasFailure()) {
    ADD_FAILURE() << "log:\n" << logged();
  }
}

}  // namespace
}  // namespace kestrune
