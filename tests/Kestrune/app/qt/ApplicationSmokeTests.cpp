// The application executable end to end: started on the simulated host with Qt offscreen, it
// logs which backend each family uses; SIGTERM or SIGINT then ends it with status 0 and its
// last line on disk. Copies started in one folder leave one running: a later one hands its
// link to the first, however early, and a lock file another user left does not let two run.
// The executable's path comes from KESTRUNE_EXECUTABLE.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <map>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "tests/support/PlainTextLog.h"
#include "tests/support/TemporaryFolder.h"

extern char** environ;

namespace kestrune {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using Lines = std::vector<std::string>;

// Generous for a loaded two-core machine running the sanitizer build; each wait ends as soon
// as what it waits for is there.
constexpr auto kStartBound = std::chrono::seconds(90);
constexpr auto kExitBound = std::chrono::seconds(60);
constexpr auto kPollInterval = std::chrono::milliseconds(20);

const Lines kFamilies = {"paths",
                         "random",
                         "defaults",
                         "workspace",
                         "workspace_notices",
                         "hid_event_system",
                         "hid_devices",
                         "hid_manager",
                         "bluetooth_pairing",
                         "bluetooth",
                         "input_sources",
                         "events",
                         "accessibility",
                         "window_list",
                         "hot_keys",
                         "alerts",
                         "audio_hardware",
                         "audio_output_engine",
                         "audio_input_engine",
                         "audio_capture",
                         "microphone_authorization",
                         "audio_file",
                         "audio_player",
                         "system_log",
                         "trash",
                         "login_item",
                         "child_process",
                         "authorization",
                         "packet_logger",
                         "xpc",
                         "code_signing"};

std::string readText(const fs::path& path) {
  std::ifstream file(path);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

const char* applicationExecutable() {
  const char* executable = std::getenv("KESTRUNE_EXECUTABLE");
  EXPECT_NE(executable, nullptr) << "KESTRUNE_EXECUTABLE names the application to start";
  return executable == nullptr ? "" : executable;
}

bool hasLine(const Lines& messages, std::string_view prefix) {
  return std::any_of(messages.begin(), messages.end(),
                     [prefix](const std::string& message) { return message.starts_with(prefix); });
}

constexpr std::string_view kObserversStarted =
    "SYSTEM AUDIO observers_started events=screen_did_sleep,screen_did_wake,"
    "session_did_resign_active,session_did_become_active,system_will_sleep,system_did_wake";

constexpr uid_t kNobody = 65534;

// Gives the folder and everything in it to nobody.
void giveToNobody(const fs::path& folder) {
  ASSERT_EQ(::chown(folder.c_str(), kNobody, kNobody), 0);
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    ASSERT_EQ(::lchown(entry.path().c_str(), kNobody, kNobody), 0);
  }
}

// The application running in its own folder: a home, XDG folders and a runtime folder there,
// the simulated host, Qt offscreen and no log key (so the log is plain text). Killed if a test
// leaves it running. Copies started in one folder share its files; `output` names the file that
// takes what the copy prints. `asNobody` runs it as nobody, whose the home and runtime folders
// then are.
class RunningApplication {
 public:
  RunningApplication(const fs::path& executable, const fs::path& folder,
                     std::vector<std::string> extraArguments = {},
                     std::string outputName = "output.txt", bool asNobody = false)
      : folder_(folder), outputName_(std::move(outputName)) {
    fs::create_directories(folder / "runtime");
    fs::permissions(folder / "runtime", fs::perms::owner_all);
    fs::create_directories(folder / "home");
    if (asNobody) {
      giveToNobody(folder / "runtime");
      giveToNobody(folder / "home");
    }
    std::map<std::string, std::string> variables;
    for (char** entry = environ; *entry != nullptr; ++entry) {
      const std::string text(*entry);
      const auto equals = text.find('=');
      if (equals != std::string::npos) {
        variables.emplace(text.substr(0, equals), text.substr(equals + 1));
      }
    }
    for (const char* name :
         {"DISPLAY", "WAYLAND_DISPLAY", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_DATA_DIRS"}) {
      variables.erase(name);
    }
    variables["HOME"] = (folder / "home").string();
    variables["XDG_STATE_HOME"] = (folder / "state").string();
    variables["XDG_RUNTIME_DIR"] = (folder / "runtime").string();
    variables["KESTRUNE_HOST"] = "sim";
    variables["QT_QPA_PLATFORM"] = "offscreen";
    variables["LUMARO_DIAGNOSTIC_PUBLIC_KEY_BASE64"] = "";
    std::vector<std::string> texts;
    for (const auto& [name, value] : variables) {
      texts.push_back(name + "=" + value);
    }
    std::vector<char*> environment;
    for (auto& text : texts) {
      environment.push_back(text.data());
    }
    environment.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    const std::string output = (folder / outputName_).string();
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, output.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    std::string program = executable.string();
    std::vector<std::string> asUser{"/usr/bin/setpriv", "--reuid=65534", "--regid=65534",
                                    "--clear-groups", program};
    std::vector<char*> arguments;
    if (asNobody) {
      for (auto& argument : asUser) {
        arguments.push_back(argument.data());
      }
      program = asUser.front();
    } else {
      arguments.push_back(program.data());
    }
    for (auto& argument : extraArguments) {
      arguments.push_back(argument.data());
    }
    arguments.push_back(nullptr);
    const int spawned = ::posix_spawn(&pid_, program.c_str(), &actions, nullptr, arguments.data(),
                                      environment.data());
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
      pid_ = -1;
      ADD_FAILURE() << "cannot start " << program << ": error " << spawned;
    }
  }

  ~RunningApplication() {
    if (pid_ > 0 && !exitStatus_) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
  }

  fs::path log() const { return folder_ / "state/k4t4t/sim-host/Logs/k4t4t/runtime.log"; }
  fs::path supportFolder() const {
    return folder_ / "state/k4t4t/sim-host/Application Support/k4t4t";
  }
  fs::path settingsFile() const {
    return folder_ / "state/k4t4t/sim-host/Preferences/com.fernwick.k4t4t.plist";
  }
  std::string output() const { return readText(folder_ / outputName_); }

  // Polls the log until `enough` holds for its messages; false when the bound passes or the
  // application ends first.
  template <class Condition>
  bool waitForLog(Condition enough) {
    const auto deadline = Clock::now() + kStartBound;
    while (Clock::now() < deadline) {
      if (enough(lumaro::test::plainTextLogMessages(log()))) {
        return true;
      }
      if (reapIfExited()) {
        return false;
      }
      std::this_thread::sleep_for(kPollInterval);
    }
    return false;
  }

  void signal(int signal) const { ::kill(pid_, signal); }
  bool hasEnded() { return reapIfExited(); }
  std::optional<int> exitStatus() const { return exitStatus_; }

  // The wait status once the application has ended; none when it outlives the bound.
  std::optional<int> waitForExit() {
    const auto deadline = Clock::now() + kExitBound;
    while (!reapIfExited() && Clock::now() < deadline) {
      std::this_thread::sleep_for(kPollInterval);
    }
    return exitStatus_;
  }

 private:
  bool reapIfExited() {
    if (exitStatus_) {
      return true;
    }
    int status = 0;
    if (pid_ > 0 && ::waitpid(pid_, &status, WNOHANG) == pid_) {
      exitStatus_ = status;
    }
    return exitStatus_.has_value();
  }

  fs::path folder_;
  std::string outputName_;
  pid_t pid_ = -1;
  std::optional<int> exitStatus_;
};

struct StopCase {
  int signal;
  const char* reason;
  friend void PrintTo(const StopCase& stop, std::ostream* out) { *out << stop.reason; }
};

class ApplicationSmokeTest : public testing::TestWithParam<StopCase> {};

TEST_P(ApplicationSmokeTest, startsOnTheSimulatedHostAndStopsCleanlyOnASignal) {
  lumaro::test::TemporaryFolder folder;
  RunningApplication application(applicationExecutable(), folder.path());

  Lines expected;
  for (const auto& family : kFamilies) {
    expected.push_back("HOST BACKEND host=sim family=" + family);
  }
  auto backendLines = [](const Lines& messages) {
    Lines found;
    for (const auto& message : messages) {
      if (message.starts_with("HOST BACKEND ")) {
        found.push_back(message.substr(0, message.find(" backend=")));
      }
    }
    return found;
  };
  ASSERT_TRUE(application.waitForLog([&](const Lines& messages) {
    return backendLines(messages) == expected && hasLine(messages, kObserversStarted);
  })) << "log:\n"
      << readText(application.log()) << "output:\n"
      << application.output();

  application.signal(GetParam().signal);
  const auto status = application.waitForExit();
  ASSERT_TRUE(status.has_value()) << "still running; output:\n" << application.output();
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0)
      << "wait status " << *status << "; output:\n"
      << application.output();
  const Lines messages = lumaro::test::plainTextLogMessages(application.log());
  ASSERT_FALSE(messages.empty());
  EXPECT_TRUE(hasLine(messages, std::string("APP TERMINATE reason=") + GetParam().reason));
  // The termination order ran to its end, and the log was flushed after it.
  EXPECT_EQ(messages.back(), "SYSTEM AUDIO observers_stopped");
}

INSTANTIATE_TEST_SUITE_P(Signals, ApplicationSmokeTest,
                         testing::Values(StopCase{SIGTERM, "sigterm"}, StopCase{SIGINT, "sigint"}),
                         [](const auto& info) { return std::string(info.param.reason); });

TEST(ApplicationInstanceSmokeTest, aCopyFindingTheLockHeldEndsBeforeLoadingAnySetting) {
  lumaro::test::TemporaryFolder folder;
  const fs::path support = folder / "state/k4t4t/sim-host/Application Support/k4t4t";
  fs::create_directories(support);
  const std::string lock = (support / ".app-instance.lock").string();
  const int holder = ::open(lock.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  ASSERT_GE(holder, 0);
  ASSERT_EQ(::flock(holder, LOCK_EX | LOCK_NB), 0);

  RunningApplication blocked(applicationExecutable(), folder.path());
  const auto status = blocked.waitForExit();
  ::close(holder);
  ASSERT_TRUE(status.has_value()) << "still running; output:\n" << blocked.output();
  // No running copy took the launch: the holder of the lock is no copy of the application.
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 1) << blocked.output();
  EXPECT_NE(blocked.output().find(
                "Kestrune: the running copy could not be reached to take this launch\n"),
            std::string::npos)
      << blocked.output();
  const Lines messages = lumaro::test::plainTextLogMessages(blocked.log());
  EXPECT_TRUE(hasLine(messages, "APP INSTANCE phase=launch bundle_id=com.fernwick.k4t4t pid="));
  ASSERT_GE(messages.size(), 2U);
  EXPECT_EQ(messages[messages.size() - 2],
            "APP INSTANCE phase=blocked result=existing_instance reason=lock_held");
  EXPECT_EQ(messages.back(), "APP INSTANCE phase=handover result=failed");
  EXPECT_FALSE(fs::exists(blocked.settingsFile()));
}

TEST(ApplicationInstanceSmokeTest, copiesUnderDifferentDataHomesBothRun) {
  lumaro::test::TemporaryFolder first;
  lumaro::test::TemporaryFolder second;
  RunningApplication one(applicationExecutable(), first.path());
  RunningApplication two(applicationExecutable(), second.path());
  for (RunningApplication* application : {&one, &two}) {
    EXPECT_TRUE(application->waitForLog([](const Lines& messages) {
      return hasLine(messages, kObserversStarted);
    })) << application->output();
    EXPECT_TRUE(hasLine(lumaro::test::plainTextLogMessages(application->log()),
                        "APP INSTANCE phase=launch bundle_id=com.fernwick.k4t4t pid="));
    application->signal(SIGTERM);
  }
  for (RunningApplication* application : {&one, &two}) {
    const auto status = application->waitForExit();
    ASSERT_TRUE(status.has_value());
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << application->output();
  }
}

// Of two copies started in one folder, the one that ends first; the other is left running.
// None when neither ends within the bound.
RunningApplication* firstToEnd(RunningApplication& one, RunningApplication& two) {
  const auto deadline = Clock::now() + kStartBound;
  while (Clock::now() < deadline) {
    for (RunningApplication* application : {&one, &two}) {
      if (application->hasEnded()) {
        return application;
      }
    }
    std::this_thread::sleep_for(kPollInterval);
  }
  return nullptr;
}

void stop(RunningApplication& application) {
  application.signal(SIGTERM);
  const auto status = application.waitForExit();
  ASSERT_TRUE(status.has_value()) << application.output();
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << application.output();
}

// How long after the first copy the later one starts: at once (either may then take the lock,
// and the other hands over while the first still starts up), or once it has finished launching.
enum class Gap { none, finishedLaunching };

struct HandOverCase {
  Gap gap;
  const char* name;
  friend void PrintTo(const HandOverCase& c, std::ostream* out) { *out << c.name; }
};

class ApplicationHandOverSmokeTest : public testing::TestWithParam<HandOverCase> {};

TEST_P(ApplicationHandOverSmokeTest, aLinkOpenedWhileAnotherCopyRunsOrStartsArrives) {
  lumaro::test::TemporaryFolder folder;
  RunningApplication first(applicationExecutable(), folder.path());
  if (GetParam().gap == Gap::finishedLaunching) {
    ASSERT_TRUE(first.waitForLog([](const Lines& messages) {
      return hasLine(messages, kObserversStarted);
    })) << first.output();
  }
  RunningApplication later(applicationExecutable(), folder.path(),
                           {"k4t4t://launch?source=MELRA&status=ready&reason=Setup.Done-1"},
                           "later.txt");
  RunningApplication* ended = firstToEnd(first, later);
  ASSERT_NE(ended, nullptr) << "both still running; output:\n" << first.output() << later.output();
  RunningApplication& running = ended == &first ? later : first;
  if (GetParam().gap != Gap::none) {
    EXPECT_EQ(ended, &later);
  }
  EXPECT_TRUE(WIFEXITED(*ended->exitStatus()) && WEXITSTATUS(*ended->exitStatus()) == 0)
      << ended->output();
  // The copy that runs reads the link, whichever of the two was given it.
  EXPECT_TRUE(running.waitForLog([](const Lines& messages) {
    return hasLine(messages, "DEEPLINK LUMARO source=melra status=ready reason=setup.done-1");
  })) << readText(running.log());
  stop(running);
}

INSTANTIATE_TEST_SUITE_P(Gaps, ApplicationHandOverSmokeTest,
                         testing::Values(HandOverCase{Gap::none, "atOnce"},
                                         HandOverCase{Gap::finishedLaunching,
                                                      "onceTheFirstHasFinishedLaunching"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ApplicationInstanceSmokeTest, aLockFileLeftByAnotherUserIsReplacedAndOnlyOneCopyRuns) {
  lumaro::test::TemporaryFolder folder;
  ASSERT_EQ(::chmod(folder.path().c_str(), 0755), 0);
  const fs::path support = folder / "state/k4t4t/sim-host/Application Support/k4t4t";
  fs::create_directories(support);
  giveToNobody(folder / "state");
  // As a run of the application under sudo leaves it: root's, and private.
  const fs::path lock = support / ".app-instance.lock";
  const int left = ::open(lock.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  ASSERT_GE(left, 0);
  ::close(left);

  RunningApplication one(applicationExecutable(), folder.path(), {}, "one.txt", true);
  RunningApplication two(applicationExecutable(), folder.path(), {}, "two.txt", true);
  RunningApplication* ended = firstToEnd(one, two);
  ASSERT_NE(ended, nullptr) << "both still running; output:\n" << one.output() << two.output();
  EXPECT_TRUE(WIFEXITED(*ended->exitStatus()) && WEXITSTATUS(*ended->exitStatus()) == 0)
      << ended->output();
  RunningApplication& running = ended == &one ? two : one;
  EXPECT_TRUE(running.waitForLog([](const Lines& messages) {
    return hasLine(messages, kObserversStarted);
  })) << running.output();
  for (const auto& message : lumaro::test::plainTextLogMessages(running.log())) {
    EXPECT_EQ(message.find("result=lock_unavailable"), std::string::npos) << message;
  }
  struct stat status {};
  ASSERT_EQ(::stat(lock.c_str(), &status), 0);
  EXPECT_EQ(status.st_uid, kNobody);
  stop(running);
}

}  // namespace
}  // namespace kestrune
