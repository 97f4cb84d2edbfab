#include "tests/support/BluezMock.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdlib>
#include <sstream>

#include "tests/support/TemporaryFolder.h"

extern char** environ;

namespace lumaro::test {

namespace {

// Debian's interpreter, which has python3-dbusmock (a python3 earlier on the path may not).
constexpr const char* kInterpreter = "/usr/bin/python3";

std::string lineFrom(std::FILE* stream) {
  std::string line;
  for (int c = std::fgetc(stream); c != EOF && c != '\n'; c = std::fgetc(stream)) {
    line.push_back(static_cast<char>(c));
  }
  return line;
}

}  // namespace

BluezMock::BluezMock(Remote remote) {
  const std::string script = (sourceRoot() / "tests/support/bluez_mock.py").string();
  std::vector<std::string> words{kInterpreter, script,    "--name",
                                 remote.name,  "--model", remote.modelNumber};
  if (remote.connected) {
    words.emplace_back("--connected");
  }
  std::vector<char*> arguments;
  for (auto& word : words) {
    arguments.push_back(word.data());
  }
  arguments.push_back(nullptr);
  std::array<int, 2> toMock{};
  std::array<int, 2> fromMock{};
  if (::pipe2(toMock.data(), O_CLOEXEC) != 0 || ::pipe2(fromMock.data(), O_CLOEXEC) != 0) {
    return;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, toMock[0], STDIN_FILENO);
  posix_spawn_file_actions_adddup2(&actions, fromMock[1], STDOUT_FILENO);
  const int spawned =
      ::posix_spawn(&process_, kInterpreter, &actions, nullptr, arguments.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(toMock[0]);
  ::close(fromMock[1]);
  input_ = ::fdopen(toMock[1], "w");
  output_ = ::fdopen(fromMock[0], "r");
  if (spawned != 0) {
    process_ = -1;
    return;
  }
  address_ = lineFrom(output_);
  if (!address_.starts_with("unix:")) {
    address_.clear();
  }
}

BluezMock::~BluezMock() {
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

std::string BluezMock::skipReason() const {
  return available() ? std::string()
                     : "python3-dbusmock's bluez5 mock did not start (python3-dbusmock and "
                       "dbus-daemon are needed)";
}

bool BluezMock::required() {
  const char* ci = std::getenv("CI");
  return ci != nullptr && *ci != '\0';
}

std::optional<std::string> BluezMock::command(const std::string& line) {
  if (!available() || std::fputs((line + "\n").c_str(), input_) < 0 || std::fflush(input_) != 0) {
    return std::nullopt;
  }
  const std::string answer = lineFrom(output_);
  if (answer == "ok") {
    return std::string();
  }
  if (answer.starts_with("ok ")) {
    return answer.substr(3);
  }
  return std::nullopt;
}

bool BluezMock::notify(const std::string& characteristic, const Bytes& value) {
  return run("notify " + characteristic + " " + toHex(value));
}

std::vector<Bytes> BluezMock::writes() {
  std::vector<Bytes> found;
  std::istringstream words(command("writes").value_or(""));
  for (std::string word; words >> word;) {
    if (auto bytes = fromHex(word)) {
      found.push_back(std::move(*bytes));
    }
  }
  return found;
}

int BluezMock::calls(const std::string& method) {
  const auto answer = command("calls " + method);
  return answer ? std::atoi(answer->c_str()) : -1;
}

}  // namespace lumaro::test
