#include "tests/Kestrune/app/qt/RunningApplication.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>

extern char** environ;

namespace lumaro::test {

namespace fs = std::filesystem;

fs::path RunningApplication::executable() {
  const char* executable = std::getenv("KESTRUNE_EXECUTABLE");
  EXPECT_NE(executable, nullptr) << "KESTRUNE_EXECUTABLE names the application to start";
  return executable == nullptr ? fs::path() : fs::path(executable);
}

RunningApplication::RunningApplication(const fs::path& executable, const fs::path& folder,
                                       Options options)
    : folder_(folder), options_(std::move(options)) {
  fs::create_directories(folder / "runtime");
  fs::permissions(folder / "runtime", fs::perms::owner_all);
  fs::create_directories(folder / "home");
  if (options_.asNobody) {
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
  if (options_.host == "linux") {
    variables["XDG_CONFIG_HOME"] = (folder / "config").string();
    variables["XDG_DATA_HOME"] = (folder / "data").string();
  }
  variables["KESTRUNE_HOST"] = options_.host;
  variables["QT_QPA_PLATFORM"] = "offscreen";
  variables["LUMARO_DIAGNOSTIC_PUBLIC_KEY_BASE64"] = "";
  for (const auto& [name, value] : options_.environment) {
    variables[name] = value;
  }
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
  const std::string output = (folder / options_.outputName).string();
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, output.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
  std::string program = executable.string();
  std::vector<std::string> asUser{"/usr/bin/setpriv", "--reuid=65534", "--regid=65534",
                                  "--clear-groups", program};
  std::vector<char*> arguments;
  if (options_.asNobody) {
    for (auto& argument : asUser) {
      arguments.push_back(argument.data());
    }
    program = asUser.front();
  } else {
    arguments.push_back(program.data());
  }
  for (auto& argument : options_.arguments) {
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

RunningApplication::~RunningApplication() {
  if (pid_ > 0 && !exitStatus_) {
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }
}

fs::path RunningApplication::hostRoot() const {
  return options_.host == "linux" ? folder_ : folder_ / "state/k4t4t/sim-host";
}

fs::path RunningApplication::log() const {
  return options_.host == "linux" ? folder_ / "state/k4t4t/runtime.log"
                                  : hostRoot() / "Logs/k4t4t/runtime.log";
}

fs::path RunningApplication::supportFolder() const {
  return options_.host == "linux" ? folder_ / "data/k4t4t"
                                  : hostRoot() / "Application Support/k4t4t";
}

fs::path RunningApplication::settingsFile() const {
  return (options_.host == "linux" ? folder_ / "config" : hostRoot() / "Preferences") /
         "com.fernwick.k4t4t.plist";
}

std::string RunningApplication::output() const {
  return readText(folder_ / options_.outputName);
}

void RunningApplication::signal(int signal) const {
  ::kill(pid_, signal);
}

std::optional<int> RunningApplication::waitForExit() {
  const auto deadline = std::chrono::steady_clock::now() + kExitBound;
  while (!reapIfExited() && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return exitStatus_;
}

bool RunningApplication::reapIfExited() {
  if (exitStatus_) {
    return true;
  }
  int status = 0;
  if (pid_ > 0 && ::waitpid(pid_, &status, WNOHANG) == pid_) {
    exitStatus_ = status;
  }
  return exitStatus_.has_value();
}

void giveToNobody(const fs::path& folder) {
  ASSERT_EQ(::chown(folder.c_str(), RunningApplication::kNobody, RunningApplication::kNobody), 0);
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    ASSERT_EQ(
        ::lchown(entry.path().c_str(), RunningApplication::kNobody, RunningApplication::kNobody),
        0);
  }
}

bool hasLine(const std::vector<std::string>& messages, std::string_view prefix) {
  return std::any_of(messages.begin(), messages.end(),
                     [prefix](const std::string& message) { return message.starts_with(prefix); });
}

std::string readText(const fs::path& path) {
  std::ifstream file(path);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

}  // namespace lumaro::test
