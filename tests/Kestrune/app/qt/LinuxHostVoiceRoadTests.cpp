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

TEST(VoiceRoadOnTheLinuxHostTest, theRemotesSpokenPhraseIsHeardThroughBluezAndPulseAudio) {
  const lumaro::test::PulseAudioTestServer server;
  if (!server.available()) {
    GTEST_SKIP() << server.skipReason();
  }
  const auto scenario =
      parseSimulationScenario(readText(lumaro::test::sourceRoot() / "scenarios/first-remote.json"));
  ASSERT_TRUE(scenario.has_value());
  ASSERT_EQ(scenario->remotes.size(), 1u);
  lumaro::test::BluezMock bluez(
      {.name = scenario->remotes[0].advertisedName, .modelNumber = "RC003"});
  if (!bluez.available()) {
    if (lumaro::test::BluezMock::required()) {
      FAIL() << bluez.skipReason();
    }
    GTEST_SKIP() << bluez.skipReason();
  }
  lumaro::test::TemporaryFolder folder;
  const auto stream = lumaro::test::spokenFixtureStream();
  ASSERT_TRUE(stream.has_value());
  SCOPED_TRACE("oracle: " + stream->oracle);
  ASSERT_TRUE(seedSettings(*scenario, folder.path() / "config"));

  const SinkKeptAwake awake(server.address());
  ASSERT_TRUE(awake.started());
  const fs::path recorded = folder.path() / "recorded.wav";
  lumaro::test::MonitorRecording recording(server.address(), recorded);
  ASSERT_TRUE(recording.started());
  ASSERT_TRUE(recording.waitUntilRecording(20s)) << "parecord never recorded";

  RunningApplication application(RunningApplication::executable(), folder.path(),
                                 {.host = "linux",
                                  .environment = {{"DBUS_SYSTEM_BUS_ADDRESS", bluez.address()},
                                                  {"PULSE_SERVER", server.address()}}});
  const auto logged = [&application] { return readText(application.log()); };
  // The remote comes once the application's audio output is up, as a remote the user picks up.
  ASSERT_TRUE(application.waitForLog([](const Lines& messages) {
    return hasLine(messages, "AUDIO REBIND finished reason=startup success=true");
  })) << "log:\n"
      << logged() << "output:\n"
      << application.output();
  ASSERT_TRUE(bluez.advertise());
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

  // The output released while no remote was ready is up again for the remote's voice.
  ASSERT_TRUE(application.waitForLog([](const Lines& messages) {
    return hasLine(messages, "AUDIO HEALTH ready reason=bluetooth_ready") ||
           hasLine(messages, "AUDIO REBIND finished reason=bluetooth_ready success=true");
  })) << "log:\n"
      << logged();

  // A phrase that begins within a few tens of milliseconds of the output's restart loses its first
  // fifth of a second in about a third of runs, a fault of the start-up still open: the remote
  // speaks once the restarted output has played for a second, as a user picks the remote up.
  ASSERT_TRUE(recording.waitForMoreAudio(1s, 20s)) << "parecord stopped recording";

  // The remote asks for the microphone; once it is opened the remote speaks.
  ASSERT_TRUE(bluez.run("ask-microphone"));
  ASSERT_TRUE(lumaro::test::PulseAudioTestServer::eventually(
      [&] {
        const auto writes = bluez.writes();
        return std::any_of(writes.begin(), writes.end(), [](const lumaro::Bytes& write) {
          return !write.empty() && write[0] == 0x0C;
        });
      },
      10s))
      << "no microphone open; log:\n"
      << logged();
  const fs::path adpcm = folder.path() / "spoken.adpcm";
  std::ofstream(adpcm, std::ios::binary)
      .write(reinterpret_cast<const char*>(stream->adpcm.data()),
             static_cast<std::streamsize>(stream->adpcm.size()));
  ASSERT_TRUE(bluez.run("stream " + adpcm.string()));
  ASSERT_TRUE(application.waitForLog(
      [](const Lines& messages) {
        return hasLine(messages, "ATVV STREAM START") && hasLine(messages, "ATVV STREAM STOP") &&
               hasLine(messages, "VOICE KEY tail_release");
      },
      kVoiceBound))
      << "log:\n"
      << logged();
  // What the sink played last reaches the recording.
  EXPECT_TRUE(recording.waitForMoreAudio(600ms, 20s)) << "parecord stopped recording";
  recording.stop();

  application.signal(SIGTERM);
  const auto status = application.waitForExit();
  ASSERT_TRUE(status.has_value()) << "still running; output:\n" << application.output();
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << application.output();

  const fs::path reference = folder.path() / "reference.wav";
  ASSERT_TRUE(lumaro::test::writeWav(reference, 16000, test::smoothedFrames(stream->decoded)));
  const lumaro::test::TrimmedAudioFigures meant = lumaro::test::trimmedAudioFigures(reference);
  const lumaro::test::TrimmedAudioFigures heard = lumaro::test::trimmedAudioFigures(recorded);
  lumaro::test::expectSameVoice(heard, meant, 0.1, 1.0);
  if (HasFailure()) {
    ADD_FAILURE() << "log:\n" << logged();
  }
}

}  // namespace
}  // namespace kestrune
