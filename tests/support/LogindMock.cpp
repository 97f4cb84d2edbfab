#include "tests/support/LogindMock.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>

#include <array>
#include <filesystem>

#include "tests/support/TemporaryFolder.h"

extern char** environ;

namespace lumaro::test {

namespace {

// Debian's interpreter, which has python3-dbusmock (a python3 earlier on the path may not).
constexpr const char* kSystemPython = "/usr/bin/python3";

std::string lineOf(std::FILE* stream) {
  std::string line;
  for (int c = std::fgetc(stream); c != EOF && c != '\n'; c = std::fgetc(stream)) {
    line.push_back(static_cast<char>(c));
  }
  return line;
}

}  // namespace

LogindMock::LogindMock() {
  const std::string script = (sourceRoot() / "tests/support/logind_mock.py").string();
  std::array<int, 2> toMock{};
  std::array<int, 2> fromMock{};
  if (::pipe2(toMock.data(), O_CLOEXEC) != 0 || ::pipe2(fromMock.data(), O_CLOEXEC) != 0) {
    return;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, toMock[0], STDIN_FILENO);
  posix_spawn_file_actions_adddup2(&actions, fromMock[1], STDOUT_FILENO);
  char* arguments[] = {const_cast<char*>(kSystemPython), const_cast<char*>(script.c_str()),
                       nullptr};
  const int spawned =
      ::posix_spawn(&process_, kSystemPython, &actions, nullptr, arguments, environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(toMock[0]);
  ::close(fromMock[1]);
  input_ = ::fdopen(toMock[1], "w");
  output_ = ::fdopen(fromMock[0], "r");
  if (spawned != 0) {
    process_ = -1;
    return;
  }
  address_ = lineOf(output_);
}

LogindMock::~LogindMock() {
  if (input_) {
    std::fclose(input_);
  }
  if (process_ > 0) {
    int status = 0;
    ::waitpid(process_, &status, 0);
  }
  if (output_) {
    std::fclose(output_);
  }
}

std::string LogindMock::skipReason() const {
  return available() ? std::string()
                     : "python3-dbusmock's logind did not start (python3-dbusmock and "
                       "dbus-daemon are needed)";
}

bool LogindMock::command(const std::string& line) {
  if (!available() || std::fputs((line + "\n").c_str(), input_) < 0 || std::fflush(input_) != 0) {
    return false;
  }
  return lineOf(output_) == "ok";
}

bool LogindMock::prepareForSleep(bool sleeping) {
  return command(std::string("sleep ") + (sleeping ? "true" : "false"));
}

bool LogindMock::setSessionActive(bool active) {
  return command(std::string("active ") + (active ? "true" : "false"));
}

}  // namespace lumaro::test
