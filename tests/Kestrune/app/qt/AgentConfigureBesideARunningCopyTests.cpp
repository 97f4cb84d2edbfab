// The agent configuration command run beside a copy of the application that holds the settings:
// the real executable configures the domain in a process of its own, and the running copy, quitting
// afterwards, discards the trial the command opened. Whoever holds the domain, the voice key the
// user had before the trial comes back with the trial's keys gone, so the command's verify then
// finds no staged configuration. The running copy is first a settings store in this process,
// writing behind its changes as the application does, then the application itself ended by
// SIGTERM, with the command run at several points of its start. The executable's path comes from
// KESTRUNE_EXECUTABLE.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "Foundation/dispatch/VirtualMainQueue.h"
#include "Foundation/dispatch/VirtualWorkQueue.h"
#include "Foundation/files/Files.h"
#include "Kestrune/settings/AppSettingsKeys.h"
#include "Platform/defaults/linux/PlistFileDefaultsBackend.h"
#include "tests/Kestrune/app/qt/RunningApplication.h"
#include "tests/support/TemporaryFolder.h"
#include "tests/support/settings/SettingsStoreFixture.h"

namespace kestrune {
namespace {

namespace fs = std::filesystem;
namespace key = settings_key;
using lumaro::platform::PlistFileDefaultsBackend;
using lumaro::platform::PropertyList;
using lumaro::platform::UserDefaults;
using lumaro::test::hasLine;
using lumaro::test::readText;
using lumaro::test::RunningApplication;

constexpr std::string_view kObserversStarted = "SYSTEM AUDIO observers_started";

// A folder for the application and its commands on the simulated host, with the services a
// settings store in this process needs.
class AgentConfigureBesideARunningCopy : public ::testing::Test {
 protected:
  // Where the simulated host keeps the preference files of the copies started in the folder.
  fs::path preferences() const { return root / "state/k4t4t/sim-host/Preferences"; }

  AppSettings::Services services(UserDefaults& defaults) {
    return {defaults, scrollRegions, events, random, clock, workspace};
  }
  // What the user had set up: one Xiaomi remote seen over HID, onboarding completed, and the
  // right Option key as the voice key.
  void setUp(AppSettings& settings) {
    auto remote = test::remoteProfile(1, XiaomiRemoteModel::rc001);
    remote.hidFingerprint = "vendor=0x2717 product=0x32b9";
    settings.profiles().remoteDeviceProfiles = std::vector{remote};
    settings.profiles().selectedRemoteProfileID = remote.id;
    settings.onboarding().onboardingStep = OnboardingStep::complete;
    settings.onboarding().onboardingCompletedVersion = 1;
    settings.voiceAudio().voiceKeyMode = VoiceKeyMode::rightOption;
  }
  // Runs the command to its end: its exit status and what it printed.
  std::pair<int, std::string> runCommand(std::vector<std::string> arguments,
                                         const std::string& outputName) {
    arguments.insert(arguments.begin(), "--agent-configure");
    RunningApplication command(RunningApplication::executable(), root,
                               {.arguments = arguments, .outputName = outputName});
    const auto status = command.waitForExit();
    EXPECT_TRUE(status && WIFEXITED(*status)) << command.output();
    return {status && WIFEXITED(*status) ? WEXITSTATUS(*status) : -1, command.output()};
  }
  void configure() {
    const auto [status, output] =
        runCommand({"--control-source", "xiaomi_remote", "--voice-tool", "other"}, "configure.txt");
    EXPECT_EQ(status, 0) << output;
    EXPECT_TRUE(output == "configured\n" || output == "permission_required: permissions\n")
        << output;
    // The trial the command staged, as it left the file.
    const auto stored = storedDomain();
    EXPECT_EQ(stored.at(std::string(key::onboardingAgentConfigurationPending)), PropertyList(true));
    EXPECT_EQ(stored.at(std::string(key::voiceKeyMode)), PropertyList("fn"));
    EXPECT_TRUE(stored.contains(std::string(key::onboardingTrialSnapshot)));
  }
  lumaro::platform::PropertyListDictionary storedDomain() {
    PlistFileDefaultsBackend reading(preferences(), writer);
    return UserDefaults(reading, test::SettingsDomain::kDomain).dictionaryRepresentation();
  }
  // The trial is gone and the voice key from before it is back; verify finds nothing staged.
  void expectTheTrialRolledBack() {
    const auto stored = storedDomain();
    EXPECT_EQ(stored.at(std::string(key::voiceKeyMode)), PropertyList("right_option"));
    for (auto trialKey : {key::stagedVoiceToolBinding, key::onboardingTrialSnapshot,
                          key::onboardingAgentConfigurationPending}) {
      EXPECT_FALSE(stored.contains(std::string(trialKey))) << trialKey;
    }
    EXPECT_EQ(stored.at(std::string(key::onboardingStep)), PropertyList("voiceTest"));
    const auto [status, output] = runCommand({"--verify"}, "verify.txt");
    EXPECT_EQ(status, 1);
    EXPECT_EQ(output, "failed: staged_configuration_missing\n");
  }

  // A copy held in this process writes behind its changes on the test's queues, as the
  // application does; settle() lets what it wrote go out, as its coalescing window ends.
  PlistFileDefaultsBackend heldCopysBackend() {
    return PlistFileDefaultsBackend(preferences(), writer,
                                    PlistFileDefaultsBackend::WriteBehind(queue, &writes));
  }
  void settle() {
    lumaro::VirtualWorkQueue::advanceAll(queue, {&writes},
                                         PlistFileDefaultsBackend::kCoalescingDelay);
  }
  // The seeded settings: a store of this process writes them and ends.
  void seed() {
    PlistFileDefaultsBackend backend(preferences(), writer);
    UserDefaults defaults(backend, test::SettingsDomain::kDomain);
    AppSettings seeded(services(defaults));
    setUp(seeded);
  }

  lumaro::test::TemporaryFolder folder;
  // The folder the copies and the command run in: each run of a test may take one of its own.
  fs::path root = folder.path();
  lumaro::AtomicFileWriter writer;
  ScrollRegionTargetStore scrollRegions;
  test::RecordingEventSink events;
  lumaro::test::SequenceRandomSource random;
  lumaro::VirtualClock clock;
  lumaro::platform::SimWorkspace workspace;
  lumaro::VirtualMainQueue queue;
  lumaro::VirtualWorkQueue writes{queue.virtualClock()};
};

TEST_F(AgentConfigureBesideARunningCopy, aStoreHeldHereDiscardsTheCommandsTrialAtQuit) {
  {
    PlistFileDefaultsBackend backend = heldCopysBackend();
    UserDefaults defaults(backend, test::SettingsDomain::kDomain);
    AppSettings application(services(defaults));
    setUp(application);
    settle();

    configure();

    std::vector<VoiceKeyMode> voiceKeys;
    auto watching = application.voiceAudio().voiceKeyMode.onDidChange(
        [&](VoiceKeyMode mode) { voiceKeys.push_back(mode); });
    // As the application does when it quits.
    application.onboarding().discardOnboardingVoiceTrial();
    // The store took the command's trial in before it decided, and undid it.
    EXPECT_EQ(voiceKeys, (std::vector{VoiceKeyMode::function, VoiceKeyMode::rightOption}));
    EXPECT_EQ(application.onboarding().stagedVoiceToolBinding.get(), std::nullopt);
    EXPECT_EQ(application.onboarding().onboardingStep.get(), OnboardingStep::voiceTest);
    settle();
  }
  expectTheTrialRolledBack();
}

// The store has just loaded, and the writes its loading made still wait for their window when the
// command replaces the domain: they go out over the command's file and take nothing of it, so the
// quit still finds the trial to discard. (Loading removes the trial's keys, which the store does
// not hold: such a removal takes nothing of the command's.)
TEST_F(AgentConfigureBesideARunningCopy, aStoreWhoseLoadingIsStillWritingKeepsTheCommandsTrial) {
  seed();
  {
    PlistFileDefaultsBackend backend = heldCopysBackend();
    UserDefaults defaults(backend, test::SettingsDomain::kDomain);
    AppSettings application(services(defaults));

    configure();
    settle();
    EXPECT_EQ(application.voiceAudio().voiceKeyMode.get(), VoiceKeyMode::function);
    ASSERT_TRUE(application.onboarding().stagedVoiceToolBinding.get().has_value());

    application.onboarding().discardOnboardingVoiceTrial();
    EXPECT_EQ(application.voiceAudio().voiceKeyMode.get(), VoiceKeyMode::rightOption);
    settle();
  }
  expectTheTrialRolledBack();
}

// Where in the application's start the command runs: as the application is launched (before or
// while it loads its settings), when its log says it has started, and once the writes of its
// start have reached the file.
enum class StartPoint { atLaunch, atTheObserversLine, afterItsFirstWrite };

TEST_F(AgentConfigureBesideARunningCopy, theApplicationEndedBySigtermDiscardsTheCommandsTrial) {
  // A few runs of each: the order of the two processes' reads and writes differs from run to run.
  constexpr int kRunsEach = 2;
  const auto inode = [this]() -> std::optional<ino_t> {
    struct stat info {};
    const auto file = preferences() / (std::string(test::SettingsDomain::kDomain) + ".plist");
    return ::stat(file.c_str(), &info) == 0 ? std::optional(info.st_ino) : std::nullopt;
  };
  for (const auto point :
       {StartPoint::atLaunch, StartPoint::atTheObserversLine, StartPoint::afterItsFirstWrite}) {
    for (int run = 0; run < kRunsEach; ++run) {
      SCOPED_TRACE(::testing::Message()
                   << "start point " << static_cast<int>(point) << " run " << run);
      root =
          folder / ("run-" + std::to_string(static_cast<int>(point)) + "-" + std::to_string(run));
      seed();
      const auto seeded = inode();
      RunningApplication application(RunningApplication::executable(), root);
      const auto started = [&] {
        return application.waitForLog([](const std::vector<std::string>& messages) {
          return hasLine(messages, kObserversStarted);
        });
      };
      if (point != StartPoint::atLaunch) {
        ASSERT_TRUE(started()) << "log:\n"
                               << readText(application.log()) << "output:\n"
                               << application.output();
      }
      if (point == StartPoint::afterItsFirstWrite) {
        // Each write replaces the file: a new inode says the start's writes are out.
        const auto deadline = std::chrono::steady_clock::now() + RunningApplication::kStartBound;
        while (inode() == seeded && std::chrono::steady_clock::now() < deadline) {
          std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        ASSERT_NE(inode(), seeded);
      }

      configure();

      if (point == StartPoint::atLaunch) {
        ASSERT_TRUE(started()) << "log:\n"
                               << readText(application.log()) << "output:\n"
                               << application.output();
      }
      application.signal(SIGTERM);
      const auto status = application.waitForExit();
      ASSERT_TRUE(status.has_value()) << "still running; output:\n" << application.output();
      EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << application.output();
      expectTheTrialRolledBack();
    }
  }
}

}  // namespace
}  // namespace kestrune
