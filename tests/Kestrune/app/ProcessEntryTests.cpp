// The process entry and the application delegate on the simulated host, Qt-free: which mode a
// process runs, the census, the single-instance lock and the hand-over to a running copy, then
// the delegate's launch sequence and its termination order. The shell's surfaces and the
// running copies are recording fakes.

#include "Kestrune/app/ProcessEntry.h"

#include <gtest/gtest.h>
#include <sys/file.h>

#include <fcntl.h>
#include <array>
#include <chrono>
#include <csignal>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "Foundation/dispatch/EventLoopMainQueue.h"
#include "Foundation/dispatch/VirtualMainQueue.h"
#include "Foundation/files/Files.h"
#include "Kestrune/app/Application.h"
#include "Kestrune/app/ApplicationShell.h"
#include "Kestrune/app/Host.h"
#include "Kestrune/app/KestruneAppDelegate.h"
#include "Kestrune/app/LinuxHost.h"
#include "Kestrune/app/RunningCopies.h"
#include "Kestrune/app_links/ButtonProfileImportRequestStore.h"
#include "Kestrune/app_links/LumaroDeepLinkRequest.h"
#include "Kestrune/model/BridgeAppModel.h"
#include "Kestrune/model/audio_path/AudioPath.h"
#include "Kestrune/settings/AppSettings.h"
#include "Platform/audio/DunsaloDevice.h"
#include "Platform/dbus/linux/BusEventLoop.h"
#include "Platform/workspace/Workspace.h"
#include "Platform/workspace/linux/LogindWorkspaceNotices.h"
#include "tests/Kestrune/app/ProcessEntryDoubles.h"
#include "tests/support/LogindMock.h"
#include "tests/support/PlainTextLog.h"
#include "tests/support/PulseAudioTestServer.h"
#include "tests/support/TemporaryFolder.h"
#include "tests/support/VirtualWorkQueueSet.h"

namespace kestrune {
namespace {

namespace fs = std::filesystem;
using Lines = std::vector<std::string>;
using test::FakeRunningCopies;
using test::RecordingShell;

constexpr std::int32_t kOwnProcess = 4242;

// One toolkit option of each kind the process entry lets through.
constexpr std::array kToolkitOptions{ToolkitOption{.name = "-platform", .valueFollows = true},
                                     ToolkitOption{.name = "-reverse"}};

class RecordingDeveloperModes final : public DeveloperModes {
 public:
  int runAgentConfiguration(const std::vector<std::string>& arguments) override {
    std::string line = "agent";
    for (const auto& argument : arguments) {
      line += " " + argument;
    }
    runs.push_back(line);
    return 3;
  }
  lumaro::Expected<void, std::string> renderSettingsScreenshots(
      const fs::path& folder, std::optional<std::string> size,
      std::optional<std::string> appearance, std::optional<std::string> language) override {
    runs.push_back("settings " + folder.string() + " " + size.value_or("-") + " " +
                   appearance.value_or("-") + " " + language.value_or("-"));
    return outcome();
  }
  lumaro::Expected<void, std::string> renderOnboardingScreenshots(
      const fs::path& folder, std::optional<std::string> appearance) override {
    runs.push_back("onboarding " + folder.string() + " " + appearance.value_or("-"));
    return outcome();
  }

  bool fails = false;
  Lines runs;

 private:
  lumaro::Expected<void, std::string> outcome() const {
    if (fails) {
      return lumaro::unexpected(std::string("no fonts"));
    }
    return {};
  }
};

class ProcessEntryTest : public testing::Test {
 protected:
  lumaro::platform::ProcessEnvironment process(Lines arguments = {}) const {
    lumaro::platform::ProcessEnvironment process;
    process.arguments = {"/opt/k4t4t/Kestrune"};
    process.arguments.insert(process.arguments.end(), arguments.begin(), arguments.end());
    process.processId = kOwnProcess;
    process.variables = {{"KESTRUNE_HOST", "sim"},
                         {"XDG_STATE_HOME", (folder_ / "state").string()},
                         {"LUMARO_DIAGNOSTIC_PUBLIC_KEY_BASE64", ""}};
    return process;
  }
  fs::path root() const { return folder_ / "state/k4t4t/sim-host"; }
  fs::path log() const { return root() / "Logs/k4t4t/runtime.log"; }
  fs::path lockFile() const { return root() / "Application Support/k4t4t/.app-instance.lock"; }
  fs::path settingsFile() const { return root() / "Preferences/com.fernwick.k4t4t.plist"; }
  Lines messages() const { return lumaro::test::plainTextLogMessages(log()); }
  Lines linesStartingWith(std::string_view prefix) const {
    Lines found;
    for (auto& line : messages()) {
      if (line.starts_with(prefix)) {
        found.push_back(std::move(line));
      }
    }
    return found;
  }
  bool logged(const std::string& line) const {
    const Lines all = messages();
    return std::find(all.begin(), all.end(), line) != all.end();
  }

  // An entry whose event loop runs `script` on a loop over `queue`, then ends.
  ProcessEntry entry(lumaro::EventLoopMainQueue& queue, std::function<void()> script) {
    return ProcessEntry{
        .clock = queue.clock(),
        .developerModes = modes_,
        .makeRunningCopies =
            [this](const Host&) { return std::make_unique<FakeRunningCopies>(copies_); },
        .startEventLoop =
            [this, &queue, script = std::move(script)] {
              ++loopsStarted_;
              copies_.steps.push_back("event loop");
              return EventLoop{.mainQueue = queue,
                               .run =
                                   [&queue, script] {
                                     queue.post(script);
                                     queue.run();
                                     return 0;
                                   },
                               .quit = [&queue] { queue.quit(); },
                               .shell = shell_,
                               .observeActivation = [](std::function<void()>) {},
                               .alerts = nullptr,
                               .pasteboard = nullptr};
            },
        .workQueues = lumaro::threadWorkQueues(),
        .bootSession = std::string("boot"),
        .toolkitOptions = kToolkitOptions,
    };
  }

  lumaro::test::TemporaryFolder folder_;
  RecordingDeveloperModes modes_;
  RecordingShell shell_;
  FakeRunningCopies::Record copies_{.copies = {{kOwnProcess, false}}};
  int loopsStarted_ = 0;
};

TEST_F(ProcessEntryTest, theFirstModeThatAppliesRunsAloneAndNoHostIsMade) {
  struct Case {
    const char* name;
    Lines arguments;
    lumaro::platform::EnvironmentVariables variables;
    bool fails;
    int status;
    std::string run;
    std::string error;
  };
  const lumaro::platform::EnvironmentVariables both{
      {"KESTRUNE_SETTINGS_SCREENSHOT_DIR", "/shots/settings"},
      {"KESTRUNE_SETTINGS_SCREENSHOT_SIZE", "1200x800"},
      {"KESTRUNE_ONBOARDING_SCREENSHOT_DIR", "/shots/onboarding"},
      {"KESTRUNE_ONBOARDING_SCREENSHOT_APPEARANCE", "dark"}};
  const Case cases[] = {
      {"agent beside both screenshot folders",
       {"--json", "--agent-configure"},
       both,
       false,
       3,
       "agent --json --agent-configure",
       ""},
      {"both screenshot folders", {}, both, false, 0, "settings /shots/settings 1200x800 - -", ""},
      {"an empty settings folder is present",
       {},
       {{"KESTRUNE_SETTINGS_SCREENSHOT_DIR", ""}},
       false,
       0,
       "settings  - - -",
       ""},
      {"onboarding only",
       {},
       {{"KESTRUNE_ONBOARDING_SCREENSHOT_DIR", "/o"},
        {"KESTRUNE_ONBOARDING_SCREENSHOT_APPEARANCE", "dark"}},
       false,
       0,
       "onboarding /o dark",
       ""},
      {"settings failing",
       {},
       both,
       true,
       1,
       "settings /shots/settings 1200x800 - -",
       "Settings screenshot rendering failed: no fonts\n"},
      {"onboarding failing",
       {},
       {{"KESTRUNE_ONBOARDING_SCREENSHOT_DIR", "/o"}},
       true,
       1,
       "onboarding /o -",
       "Onboarding screenshot rendering failed: no fonts\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    modes_.runs.clear();
    modes_.fails = c.fails;
    auto environment = process(c.arguments);
    environment.variables.insert(c.variables.begin(), c.variables.end());
    lumaro::EventLoopMainQueue queue;
    testing::internal::CaptureStderr();
    EXPECT_EQ(runApplication(environment, {}, entry(queue, [] {})), c.status);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), c.error);
    EXPECT_EQ(modes_.runs, Lines{c.run});
    EXPECT_EQ(loopsStarted_, 0);
    EXPECT_FALSE(fs::exists(folder_ / "state"));
  }

  UnavailableDeveloperModes unavailable;
  testing::internal::CaptureStderr();
  EXPECT_EQ(unavailable.runAgentConfiguration({"--verify"}), 1);
  EXPECT_FALSE(testing::internal::GetCapturedStderr().empty());
}

// Asked for the usage or the version, or given an option nobody takes, the process answers and
// ends before any mode runs or any file is written, even with a screenshot folder named.
TEST_F(ProcessEntryTest, helpVersionAndARefusedOptionEndBeforeAnythingIsMade) {
  struct Case {
    const char* name;
    Lines arguments;
    int status;
    std::string output;
    std::string error;
  };
  const Case cases[] = {
      {"help", {"/home/u/remote.lumaro", "--help"}, 0, std::string(commandLineHelp()), ""},
      {"version", {"--version"}, 0, versionText({}), ""},
      {"an unknown option",
       {"--verbose", "/home/u/remote.lumaro"},
       2,
       "",
       "Kestrune: unknown option --verbose (Kestrune --help lists the options)\n"},
      {"a toolkit option without its value",
       {"-platform"},
       2,
       "",
       "Kestrune: -platform needs a value\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto environment = process(c.arguments);
    environment.variables["KESTRUNE_SETTINGS_SCREENSHOT_DIR"] = (folder_ / "shots").string();
    lumaro::EventLoopMainQueue queue;
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    EXPECT_EQ(runApplication(environment, {}, entry(queue, [] {})), c.status);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), c.output);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), c.error);
    EXPECT_TRUE(modes_.runs.empty());
    EXPECT_EQ(loopsStarted_, 0);
    EXPECT_FALSE(fs::exists(folder_ / "state"));
  }
}

TEST_F(ProcessEntryTest, qtRunsOffscreenOnlyWithoutAPlatformOrDisplay) {
  EXPECT_EQ(qtPlatformOverride({}), "offscreen");
  EXPECT_EQ(qtPlatformOverride({{"DISPLAY", ""}}), "offscreen");
  EXPECT_EQ(qtPlatformOverride({{"DISPLAY", ":0"}}), std::nullopt);
  EXPECT_EQ(qtPlatformOverride({{"WAYLAND_DISPLAY", "wayland-0"}}), std::nullopt);
  EXPECT_EQ(qtPlatformOverride({{"QT_QPA_PLATFORM", "xcb"}}), std::nullopt);
}

TEST_F(ProcessEntryTest, aFirstLaunchCountsItselfRunsAndEndsInTheTerminationOrderOnASignal) {
  for (int signal : {SIGTERM, SIGINT}) {
    SCOPED_TRACE(signal);
    fs::remove_all(folder_ / "state");
    shell_.calls.clear();
    lumaro::EventLoopMainQueue queue;
    EXPECT_EQ(runApplication(process(), {}, entry(queue, [signal] { std::raise(signal); })), 0);

    const Lines all = messages();
    ASSERT_GE(all.size(), 3U);
    // After the logger's own line.
    EXPECT_EQ(all[1],
              "APP INSTANCE phase=launch bundle_id=com.fernwick.k4t4t pid=4242 "
              "existing_instances=1 other_instances=0");
    EXPECT_TRUE(
        logged("APP BUILD diagnostic_schema=3 phase=completed result=metadata_observed "
               "source_revision=unknown build_channel=unknown source_dirty=unknown "
               "private_platform_version=unknown"));
    EXPECT_TRUE(
        logged("SYSTEM AUDIO observers_started events=screen_did_sleep,screen_did_wake,"
               "session_did_resign_active,session_did_become_active,system_will_sleep,"
               "system_did_wake"));
    const auto terminate = std::find(
        all.begin(), all.end(),
        std::string("APP TERMINATE reason=") + (signal == SIGTERM ? "sigterm" : "sigint"));
    ASSERT_NE(terminate, all.end());
    EXPECT_EQ(all.back(), "SYSTEM AUDIO observers_stopped");
    EXPECT_TRUE(fs::exists(lockFile()));
    EXPECT_TRUE(copies_.registered);
    // Later launches reach it before the slow part of its start-up.
    EXPECT_EQ(copies_.steps, (Lines{"listening", "event loop", "finished launching"}));
    copies_.steps.clear();
    // A fresh install opens the window, on the loop's next turn, after the Dock policy.
    EXPECT_EQ(shell_.calls[0], "attach");
    EXPECT_EQ(shell_.calls[1], "dock launch");
    EXPECT_NE(std::find(shell_.calls.begin(), shell_.calls.end(), "settings window"),
              shell_.calls.end());
    EXPECT_EQ(shell_.calls.back(), "remove shortcuts");
    struct sigaction current {};
    ::sigaction(signal, nullptr, &current);
    EXPECT_EQ(current.sa_handler, SIG_DFL);
  }
}

// A log file that is a link elsewhere: its target is left alone, and the run is logged into a
// new file, which says so once, as standard error does.
TEST_F(ProcessEntryTest, aLinkedLogFileIsSetAsideSayingSoAndTheRunIsLogged) {
  const fs::path elsewhere = folder_ / "elsewhere.log";
  std::ofstream(elsewhere) << "kept\n";
  fs::create_directories(log().parent_path());
  fs::create_symlink(elsewhere, log());
  lumaro::EventLoopMainQueue queue;
  testing::internal::CaptureStderr();
  EXPECT_EQ(runApplication(process(), {}, entry(queue, [] { std::raise(SIGTERM); })), 0);
  const std::string said = testing::internal::GetCapturedStderr();

  const fs::path moved = log().parent_path() / "runtime.log.link-1";
  const std::string notice =
      "Kestrune: the log file was a symbolic link, which the log never writes through; the link "
      "was moved to " +
      moved.string() + " and the log goes to a new file\n";
  const auto at = said.find(notice);
  EXPECT_NE(at, std::string::npos) << said;
  EXPECT_EQ(said.find(notice, at + 1), std::string::npos) << said;
  EXPECT_EQ(fs::read_symlink(moved), elsewhere);
  std::ifstream target(elsewhere);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(target), {}), "kept\n");
  const Lines all = messages();
  ASSERT_GE(all.size(), 3U);
  EXPECT_EQ(all[0], "LOGGING mode=plaintext reason=encryption_public_key_missing");
  EXPECT_EQ(all[1], "LOG LINK phase=set_aside name=runtime.log moved_to=runtime.log.link-1");
  EXPECT_EQ(linesStartingWith("LOG LINK").size(), 1U);
  EXPECT_TRUE(logged("APP TERMINATE reason=sigterm"));
}

TEST_F(ProcessEntryTest, aHeldLockBlocksBeforeAnySettingIsLoadedAndBringsTheOtherCopyForward) {
  ASSERT_TRUE(lumaro::createDirectories(lockFile().parent_path()).has_value());
  lumaro::FileDescriptor holder(::open(lockFile().c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600));
  ASSERT_EQ(::flock(holder.get(), LOCK_EX | LOCK_NB), 0);
  copies_.copies = {{31, false}, {kOwnProcess, false}};

  lumaro::EventLoopMainQueue queue;
  EXPECT_EQ(runApplication(process({"k4t4t://launch?source=doubao"}), {}, entry(queue, [] {})), 0);
  EXPECT_EQ(messages(),
            (Lines{"LOGGING mode=plaintext reason=encryption_public_key_missing",
                   "APP INSTANCE phase=launch bundle_id=com.fernwick.k4t4t pid=4242 "
                   "existing_instances=2 other_instances=1",
                   "APP INSTANCE phase=blocked result=existing_instance reason=lock_held"}));
  EXPECT_EQ(copies_.activations, Lines{"31 k4t4t://launch?source=doubao"});
  EXPECT_EQ(loopsStarted_, 0);
  EXPECT_FALSE(fs::exists(settingsFile()));
  EXPECT_FALSE(fs::exists(root() / "Preferences"));
}

TEST_F(ProcessEntryTest, aFinishedRunningCopyGetsTheArgumentsAndTheLockIsLetGo) {
  copies_.copies = {{kOwnProcess, false}, {17, false}, {77, true}};
  lumaro::EventLoopMainQueue queue;
  EXPECT_EQ(runApplication(process({"-platform", "offscreen", "-reverse", "/home/u/remote.lumaro"}),
                           {}, entry(queue, [] {})),
            0);
  EXPECT_EQ(messages().back(),
            "APP INSTANCE phase=blocked result=existing_instance reason=finished_launch");
  EXPECT_EQ(copies_.activations, Lines{"77 /home/u/remote.lumaro"});
  EXPECT_EQ(loopsStarted_, 0);
  lumaro::FileDescriptor again(::open(lockFile().c_str(), O_RDWR | O_CLOEXEC));
  EXPECT_EQ(::flock(again.get(), LOCK_EX | LOCK_NB), 0);
}

TEST_F(ProcessEntryTest, aLockThatCannotBeTakenStopsTheLaunchSayingWhy) {
  fs::create_directories(lockFile());
  lumaro::EventLoopMainQueue queue;
  testing::internal::CaptureStderr();
  EXPECT_EQ(runApplication(process(), {}, entry(queue, [&queue] { queue.quit(); })), 1);
  const std::string said = testing::internal::GetCapturedStderr();
  EXPECT_TRUE(said.ends_with(
      "Single-instance lock unavailable: open errno=21\n"
      "Kestrune: not starting without it, so that no second copy runs beside this one\n"))
      << said;
  EXPECT_EQ(messages().back(),
            "APP INSTANCE phase=blocked result=lock_unavailable reason=open errno=21");
  EXPECT_EQ(loopsStarted_, 0);
  EXPECT_FALSE(fs::exists(settingsFile()));
}

TEST_F(ProcessEntryTest, aHandOverThatNoRunningCopyTakesIsReported) {
  struct Case {
    const char* name;
    bool lockHeld;
    std::vector<RunningCopy> copies;
    std::vector<std::int32_t> unreachable;
    Lines activations;
    std::string blocked;
  };
  const Case cases[] = {
      {"the lock's holder and another copy cannot be reached",
       true,
       {{31, false}, {kOwnProcess, false}, {40, false}},
       {31, 40},
       {"31 /home/u/remote.lumaro (unreachable)", "40 /home/u/remote.lumaro (unreachable)"},
       "reason=lock_held"},
      {"no other copy is listed", true, {{kOwnProcess, false}}, {}, {}, "reason=lock_held"},
      {"the finished copy cannot be reached",
       false,
       {{kOwnProcess, false}, {77, true}},
       {77},
       {"77 /home/u/remote.lumaro (unreachable)"},
       "reason=finished_launch"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(folder_ / "state");
    ASSERT_TRUE(lumaro::createDirectories(lockFile().parent_path()).has_value());
    lumaro::FileDescriptor holder(::open(lockFile().c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600));
    if (c.lockHeld) {
      ASSERT_EQ(::flock(holder.get(), LOCK_EX | LOCK_NB), 0);
    }
    copies_.copies = c.copies;
    copies_.unreachable = c.unreachable;
    copies_.activations.clear();
    lumaro::EventLoopMainQueue queue;
    testing::internal::CaptureStderr();
    EXPECT_EQ(runApplication(process({"/home/u/remote.lumaro"}), {}, entry(queue, [] {})), 1);
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(
        said.ends_with("Kestrune: the running copy could not be reached to take this launch\n"))
        << said;
    const Lines all = messages();
    ASSERT_GE(all.size(), 2U);
    EXPECT_EQ(all[all.size() - 2],
              "APP INSTANCE phase=blocked result=existing_instance " + c.blocked);
    EXPECT_EQ(all.back(), "APP INSTANCE phase=handover result=failed");
    EXPECT_EQ(copies_.activations, c.activations);
    EXPECT_EQ(loopsStarted_, 0);
  }
}

TEST_F(ProcessEntryTest, anUnknownHostStopsTheProcessBeforeItsLoopRuns) {
  auto environment = process();
  environment.variables["KESTRUNE_HOST"] = "mac";
  lumaro::EventLoopMainQueue queue;
  testing::internal::CaptureStderr();
  EXPECT_EQ(runApplication(environment, {}, entry(queue, [] {})), 1);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "Kestrune: KESTRUNE_HOST must be \"sim\" or \"linux\", not \"mac\"\n");
  EXPECT_EQ(loopsStarted_, 0);
  EXPECT_FALSE(fs::exists(folder_ / "state"));
}

TEST_F(ProcessEntryTest, aScenarioThatCannotRunStopsTheProcessBeforeAHostIsMade) {
  const fs::path scenario = folder_ / "demo.json";
  std::ofstream(scenario) << R"({"remotes": [], "steps": [{"do": "quit"}]})";
  auto environment = process();
  environment.variables["KESTRUNE_SIM_SCENARIO"] = scenario.string();
  lumaro::EventLoopMainQueue queue;
  testing::internal::CaptureStderr();
  EXPECT_EQ(runApplication(environment, {}, entry(queue, [] {})), 1);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "Kestrune: " + scenario.string() + ": \"remotes\" must list at least one remote\n");
  EXPECT_EQ(loopsStarted_, 0);
  EXPECT_FALSE(fs::exists(folder_ / "state"));
}

// The run command has the application check a scenario before it writes anything for it.
TEST_F(ProcessEntryTest, aScenarioCheckReadsTheFileAloneAndNamesItWhenRefused) {
  const fs::path scenario = folder_ / "mine.json";
  auto check = [&](const std::string& text, Lines arguments) {
    std::ofstream(scenario) << text;
    lumaro::EventLoopMainQueue queue;
    testing::internal::CaptureStderr();
    const int status = runApplication(process(std::move(arguments)), {}, entry(queue, [] {}));
    return std::pair(status, testing::internal::GetCapturedStderr());
  };
  const std::string voice =
      R"({"remotes": [{"name": "a", "model": "rc003", "advertisedName": "XMRM-010",
          "bluetoothIdentifier": "0F0E0D0C-0B0A-4908-8706-050403020100", "serial": "s"}],
          "steps": [{"do": "attach", "remote": "a"},
                    {"do": "voice", "remote": "a", "wav": "WAV", "phrase": "-v"},
                    {"do": "quit"}]})";
  auto withWav = [&](std::string_view wav) {
    std::string text = voice;
    text.replace(text.find("WAV"), 3, wav);
    return text;
  };
  // The WAV files are spoken only once the check has passed: they need not exist yet.
  EXPECT_EQ(check(withWav("speech.wav"), {"--check-scenario", scenario.string()}),
            std::pair(0, std::string()));
  EXPECT_EQ(check(withWav("../../victim.wav"), {"--check-scenario", scenario.string()}),
            std::pair(1, "Kestrune: " + scenario.string() +
                             ": step 2: voice: \"wav\" must name a file in the scenario's "
                             "folder, without \"/\" or \"..\"\n"));
  EXPECT_EQ(
      check("", {"--check-scenario", (folder_ / "missing.json").string()}),
      std::pair(1, "Kestrune: " + (folder_ / "missing.json").string() + ": cannot be read\n"));
  EXPECT_EQ(check("", {"--check-scenario"}),
            std::pair(2, std::string("Kestrune: --check-scenario needs the scenario file\n")));
  EXPECT_EQ(loopsStarted_, 0);
  EXPECT_FALSE(fs::exists(folder_ / "state"));
}

// The delegate over the object graph on virtual time.
class KestruneAppDelegateTest : public ProcessEntryTest {
 protected:
  void SetUp() override {
    auto host = makeHost(queue_, process(), {});
    ASSERT_TRUE(host.has_value());
    application_ = std::make_unique<Application>(std::move(*host), lumaro::threadWorkQueues(),
                                                 [this] { ++quits_; });
  }
  void makeDelegate() {
    delegate_ = std::make_unique<KestruneAppDelegate>(*application_, shell_, workQueues_.factory(),
                                                      std::string("boot"));
  }
  AppSettings& settings() { return application_->settings(); }
  void flush() { application_->logger().flush(); }
  // Runs the main queue until the probe's answer, read on its own thread, has arrived.
  bool waitForCall(const std::string& call) {
    for (int turn = 0; turn < 5000; ++turn) {
      queue_.runDue();
      if (std::find(shell_.calls.begin(), shell_.calls.end(), call) != shell_.calls.end()) {
        return true;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
  }

  lumaro::VirtualMainQueue queue_;
  lumaro::test::VirtualWorkQueueSet workQueues_{queue_.virtualClock()};
  std::unique_ptr<Application> application_;
  std::unique_ptr<KestruneAppDelegate> delegate_;
  int quits_ = 0;
};

TEST_F(KestruneAppDelegateTest, aFreshInstallOpensOnboardingWithoutStartingTheCoordinator) {
  makeDelegate();
  delegate_->applicationDidFinishLaunching();
  EXPECT_EQ(std::count(shell_.calls.begin(), shell_.calls.end(), "settings window"), 0);
  queue_.runDue();
  EXPECT_EQ(shell_.calls,
            (Lines{"menu", "shortcuts", "status item shown launch", "settings window"}));
  EXPECT_FALSE(delegate_->model().automaticHIDPermissionRequestsDeferred());
  EXPECT_EQ(shell_.presentations, std::vector{StatusItemPresentation::disconnected});
  flush();
  EXPECT_FALSE(logged("APP STOP"));
  const Lines all = messages();
  EXPECT_EQ(std::count_if(all.begin(), all.end(),
                          [](const std::string& line) { return line.starts_with("APP START"); }),
            0);
}

TEST_F(KestruneAppDelegateTest, aCompletedOnboardingStartsAndTheRecoveryRowOpensTheWindow) {
  settings().onboarding().onboardingCompletedVersion = 1;
  settings().onboarding().onboardingStep = OnboardingStep::complete;
  settings().preferences().openMainWindowAtLaunch = false;
  settings().preferences().showDockIcon = false;
  settings().preferences().showStatusBarIcon = false;
  makeDelegate();
  delegate_->applicationDidFinishLaunching();
  queue_.runDue();
  EXPECT_EQ(shell_.calls.back(), "settings window");
  EXPECT_EQ(shell_.calls[2], "status item hidden launch");
  flush();
  const Lines all = messages();
  EXPECT_TRUE(std::any_of(all.begin(), all.end(),
                          [](const std::string& line) { return line.starts_with("APP START"); }));
  EXPECT_TRUE(
      logged("UI ENTRY_POINT phase=decision result=required source=launch_recovery show_dock=false "
             "show_status_bar=false decision=open_settings"));
}

TEST_F(KestruneAppDelegateTest, aDeferralWaitsForTheStartupPermissionCheck) {
  settings().onboarding().onboardingCompletedVersion = 1;
  settings().preferences().openMainWindowAtLaunch = false;
  shell_.softwareVoice = true;
  makeDelegate();
  delegate_->applicationDidFinishLaunching();
  EXPECT_TRUE(delegate_->model().automaticHIDPermissionRequestsDeferred());
  EXPECT_TRUE(waitForCall("startup permission check"));
  EXPECT_EQ(std::count(shell_.calls.begin(), shell_.calls.end(), "settings window"), 0);
}

TEST_F(KestruneAppDelegateTest, theDesktopsNoticesReachTheCoordinatorUntilTermination) {
  makeDelegate();
  delegate_->applicationDidFinishLaunching();
  auto& notices = application_->host().workspace->notificationCenter();
  notices.post(lumaro::platform::WorkspaceNotification::willSleep);
  queue_.runDue();
  flush();
  const auto sleeping = [](const Lines& lines) {
    return std::count_if(lines.begin(), lines.end(), [](const std::string& line) {
      return line.starts_with("SYSTEM AUDIO event=system_will_sleep ");
    });
  };
  EXPECT_EQ(sleeping(messages()), 1);

  int endNotices = 0;
  const auto endObserver = notices.addObserver(
      lumaro::platform::WorkspaceNotification::willTerminate, queue_, [&] { ++endNotices; });
  delegate_->terminate("quit_command");
  delegate_->terminate("sigterm");
  EXPECT_EQ(quits_, 1);
  queue_.runDue();
  EXPECT_EQ(endNotices, 1);
  const Lines afterTermination = messages();  // flushed before the loop was asked to quit
  ASSERT_FALSE(afterTermination.empty());
  EXPECT_EQ(afterTermination.back(), "SYSTEM AUDIO observers_stopped");
  EXPECT_EQ(std::count(afterTermination.begin(), afterTermination.end(),
                       "APP TERMINATE reason=quit_command"),
            1);
  notices.post(lumaro::platform::WorkspaceNotification::willSleep);
  queue_.runDue();
  flush();
  EXPECT_EQ(sleeping(messages()), 1);
}

// SIGTERM just after launch, while the audio start-up is on its way: what it would configure is
// called off, so however the queues run afterwards nothing configures, and the termination's last
// line stays last.
TEST_F(KestruneAppDelegateTest, aTerminationDuringTheAudioStartUpConfiguresNothingAfterIt) {
  const std::string requested =
      "AUDIO CONFIGURE operation_id=1 phase=requested result=pending queue=audio_output";
  const struct {
    const char* name;
    // The start-up has run on its queue and asked for the output's configuration.
    bool startupRan;
    Lines configureLines;
  } cases[] = {
      {"start-up not begun", false, {}},
      {"configuration not begun",
       true,
       {requested,
        "AUDIO CONFIGURE operation_id=1 phase=cancelled result=cancelled reason=output_stop "
        "queue=audio_output elapsed_ms=0"}},
  };
  settings().onboarding().onboardingCompletedVersion = 1;
  settings().onboarding().onboardingStep = OnboardingStep::complete;
  settings().voiceAudio().selectedAudioDeviceUID = std::string(lumaro::platform::kDunsaloDeviceUID);
  const auto settle = [this] {
    while (workQueues_.runDue() + queue_.runDue() > 0) {
    }
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    delegate_.reset();
    settle();
    fs::remove(log());
    makeDelegate();
    delegate_->applicationDidFinishLaunching();
    if (c.startupRan) {
      // The newest delegate's queue of that label.
      const Lines labels = workQueues_.labels();
      const auto preparation =
          std::find(labels.rbegin(), labels.rend(), std::string(AudioPath::kPreparationQueueLabel));
      ASSERT_NE(preparation, labels.rend());
      const auto index = static_cast<std::size_t>(labels.rend() - preparation) - 1;
      workQueues_.queues()[index]->runDue();
      flush();
      ASSERT_EQ(linesStartingWith("AUDIO CONFIGURE"), Lines{requested});
    }

    delegate_->terminate("sigterm");
    settle();
    flush();
    const Lines all = messages();
    ASSERT_GE(all.size(), 2U);
    EXPECT_EQ(all[all.size() - 2], "APP STOP");
    EXPECT_EQ(all.back(), "SYSTEM AUDIO observers_stopped");
    EXPECT_EQ(linesStartingWith("AUDIO CONFIGURE"), c.configureLines);
    // A start-up called off before it began never lists the devices.
    EXPECT_EQ(linesStartingWith("AUDIO DEVICES startup").size(), c.startupRan ? 1U : 0U);
  }
}

TEST_F(KestruneAppDelegateTest, logindsSleepAndSessionChangesReachTheCoordinator) {
  lumaro::test::LogindMock logind;
  ASSERT_TRUE(logind.available()) << logind.skipReason();
  makeDelegate();
  delegate_->applicationDidFinishLaunching();
  // As the Linux host follows logind, over this host's workspace.
  lumaro::platform::BusEventLoop systemBus;
  auto notices = lumaro::platform::LogindWorkspaceNotices::start(
      application_->host().workspace->notificationCenter(), systemBus, {logind.address(), "c1"});
  ASSERT_TRUE(notices.has_value()) << notices.error().text;
  ASSERT_TRUE(logind.prepareForSleep(true));
  ASSERT_TRUE(logind.prepareForSleep(false));
  ASSERT_TRUE(logind.setSessionActive(false));
  ASSERT_TRUE(logind.setSessionActive(true));
  const auto events = [this] {
    flush();
    Lines found;
    for (const auto& line : linesStartingWith("SYSTEM AUDIO event=")) {
      found.push_back(line.substr(0, line.find(' ', std::string_view("SYSTEM AUDIO ").size())));
    }
    return found;
  };
  const Lines expected{"SYSTEM AUDIO event=system_will_sleep", "SYSTEM AUDIO event=system_did_wake",
                       "SYSTEM AUDIO event=session_did_resign_active",
                       "SYSTEM AUDIO event=session_did_become_active"};
  EXPECT_TRUE(lumaro::test::PulseAudioTestServer::eventually(
      [&] {
        queue_.runDue();
        return events().size() >= expected.size();
      },
      std::chrono::seconds(5)));
  EXPECT_EQ(events(), expected);
}

TEST_F(KestruneAppDelegateTest, theChosenIconIsAppliedAtLaunchAndOnEachChange) {
  settings().preferences().appIconIdentifier = AppIconIdentifier::standard();
  makeDelegate();
  delegate_->applicationDidFinishLaunching();
  settings().preferences().appIconIdentifier = AppIconIdentifier::standard();
  settings().preferences().appIconIdentifier = AppIconIdentifier::facetedDuck();
  EXPECT_EQ(shell_.icons, (Lines{"standard preference", "faceted-duck preference"}));
}

TEST_F(KestruneAppDelegateTest, reopeningShowsTheWindowAndLogsTheIconSettings) {
  settings().preferences().showDockIcon = false;
  settings().preferences().showStatusBarIcon = true;
  makeDelegate();
  EXPECT_TRUE(delegate_->applicationShouldHandleReopen());
  // A later launch without arguments is the same request.
  settings().preferences().showDockIcon = true;
  delegate_->handleActivation({});
  EXPECT_EQ(shell_.calls, (Lines{"settings window", "settings window"}));
  flush();
  EXPECT_TRUE(
      logged("UI ENTRY_POINT phase=completed result=passed source=application_reopen "
             "show_dock=false show_status_bar=true decision=open_settings"));
  EXPECT_TRUE(
      logged("UI ENTRY_POINT phase=completed result=passed source=application_reopen "
             "show_dock=true show_status_bar=true decision=open_settings"));
}

// While onboarding is not completed the window shows it, not the settings content that takes the
// request: the log says the request waits.
TEST_F(KestruneAppDelegateTest, theFirstProfileFileOfAListBecomesThePendingImport) {
  const auto accepted = [](int operation) {
    return "BUTTON_PROFILE_IMPORT phase=requested result=accepted source=finder_file "
           "operation_id=button_profile_import_" +
           std::to_string(operation);
  };
  const auto waiting = [](int operation) {
    return "BUTTON_PROFILE_IMPORT phase=waiting reason=onboarding_incomplete source=finder_file "
           "operation_id=button_profile_import_" +
           std::to_string(operation);
  };
  const struct {
    std::int64_t completedVersion;
    Lines logged;
  } cases[] = {
      {0, {accepted(1), waiting(1), accepted(2), waiting(2)}},
      {-1, {accepted(1), waiting(1), accepted(2), waiting(2)}},
      {1, {accepted(1), accepted(2)}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.completedVersion);
    delegate_.reset();
    fs::remove(log());
    shell_.calls.clear();
    settings().onboarding().onboardingCompletedVersion = c.completedVersion;
    makeDelegate();
    auto& store = delegate_->buttonProfileImportRequests();
    delegate_->openURLs({"/tmp/notes.txt", "/tmp/X.LUMARO", "/tmp/second.lumaro"});
    EXPECT_EQ(store.pendingRequest.get(), (ButtonProfileImportRequest{"/tmp/X.LUMARO", 1}));
    EXPECT_EQ(shell_.calls, Lines{"settings window"});
    // A later file replaces the one not yet taken, with the next number.
    delegate_->handleActivation({"file:///tmp/later.lumaro"});
    EXPECT_EQ(store.pendingRequest.get(),
              (ButtonProfileImportRequest{"file:///tmp/later.lumaro", 2}));
    flush();
    EXPECT_EQ(linesStartingWith("BUTTON_PROFILE_IMPORT"), c.logged);
    EXPECT_TRUE(linesStartingWith("DEEPLINK").empty());
  }
}

TEST_F(KestruneAppDelegateTest, theFirstValidDeepLinkIsLoggedAnnouncedOnceAndBringsTheWindow) {
  makeDelegate();
  std::vector<LumaroDeepLinkRequest> announced;
  const auto listening = delegate_->deepLinkReceived().connect(
      [&announced](const LumaroDeepLinkRequest& request) { announced.push_back(request); });
  // Invalid links are dropped silently; after the first valid one nothing more is read.
  delegate_->openURLs({"k4t4t://launch?status=ready&status=ready", "k4t4t://launch:1/",
                       "k4t4t://launch?source=MELRA&status=ready&reason=Setup.Done-1",
                       "K4T4T://LAUNCH/"});
  EXPECT_EQ(
      announced,
      (std::vector{LumaroDeepLinkRequest{"melra", LumaroDeepLinkStatus::ready, "setup.done-1"}}));
  // The shell hears the link (for the onboarding window) before it brings the window.
  EXPECT_EQ(shell_.calls, (Lines{"deep link melra", "settings window", "activate"}));
  delegate_->openURLs({"k4t4t://launch/x", "k4t4t://launch#f", "k4t4t://user@launch"});
  EXPECT_EQ(announced.size(), 1U);
  flush();
  EXPECT_EQ(linesStartingWith("DEEPLINK"),
            Lines{"DEEPLINK LUMARO source=melra status=ready reason=setup.done-1"});
}

TEST_F(KestruneAppDelegateTest, aListWithAProfileFileAndADeepLinkHandlesBoth) {
  makeDelegate();
  int announced = 0;
  const auto listening = delegate_->deepLinkReceived().connect(
      [&announced](const LumaroDeepLinkRequest&) { ++announced; });
  delegate_->handleActivation({"k4t4t://launch/", "/home/u/remote.lumaro"});
  EXPECT_EQ(delegate_->buttonProfileImportRequests().pendingRequest.get(),
            (ButtonProfileImportRequest{"/home/u/remote.lumaro", 1}));
  EXPECT_EQ(announced, 1);
  EXPECT_EQ(shell_.calls,
            (Lines{"settings window", "deep link none", "settings window", "activate"}));
  flush();
  EXPECT_EQ(linesStartingWith("DEEPLINK"),
            Lines{"DEEPLINK LUMARO source=unknown status=none reason=none"});
}

}  // namespace
}  // namespace kestrune
