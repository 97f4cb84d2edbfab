// The application executable end to end: started on the simulated host with Qt offscreen, it
// logs which backend each family uses; SIGTERM or SIGINT then ends it with status 0 and its
// last line on disk. The executable's path comes from KESTRUNE_EXECUTABLE.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <map>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>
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

// The application running in its own folder: a home, XDG folders and a runtime folder there,
// the simulated host, Qt offscreen and no log key (so the log is plain text). Killed if a test
// leaves it running.
class RunningApplication {
 public:
  RunningApplication(const fs::path& executable, const fs::path& folder) : folder_(folder) {
    fs::create_directories(folder / "runtime");
    fs::permissions(folder / "runtime", fs::perms::owner_all);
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
    const std::string output = (folder / "output.txt").string();
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, output.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    std::string program = executable.string();
    char* arguments[] = {program.data(), nullptr};
    const int spawned =
        ::posix_spawn(&pid_, program.c_str(), &actions, nullptr, arguments, environment.data());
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
  std::string output() const { return readText(folder_ / "output.txt"); }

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
  const char* executable = std::getenv("KESTRUNE_EXECUTABLE");
  ASSERT_NE(executable, nullptr) << "KESTRUNE_EXECUTABLE names the application to start";
  lumaro::test::TemporaryFolder folder;
  RunningApplication application(executable, folder.path());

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
    return backendLines(messages) == expected;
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
  EXPECT_EQ(messages.back(), std::string("APP TERMINATE reason=") + GetParam().reason);
}

INSTANTIATE_TEST_SUITE_P(Signals, ApplicationSmokeTest,
                         testing::Values(StopCase{SIGTERM, "sigterm"}, StopCase{SIGINT, "sigint"}),
                         [](const auto& info) { return std::string(info.param.reason); });

}  // namespace
}  // namespace kestrune
