#include "tests/support/x11/X11KeySink.h"

#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>

extern char** environ;

namespace lumaro::test {

X11KeySink::X11KeySink(const std::string& display) {
  const char* program = std::getenv("LUMARO_X11_KEY_SINK");
  int pipe[2] = {-1, -1};
  if (program == nullptr || ::pipe(pipe) != 0) {
    return;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipe[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, pipe[0]);
  std::string programCopy = program;
  std::string displayCopy = display;
  char* arguments[] = {programCopy.data(), displayCopy.data(), nullptr};
  const int spawned = posix_spawn(&process_, program, &actions, nullptr, arguments, environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(pipe[1]);
  output_ = pipe[0];
  if (spawned != 0) {
    process_ = -1;
    return;
  }
  std::string line;
  ready_ =
      readLine(line, std::chrono::steady_clock::now() + std::chrono::seconds(5)) && line == "ready";
}

X11KeySink::~X11KeySink() {
  if (process_ > 0) {
    ::kill(process_, SIGTERM);
    ::waitpid(process_, nullptr, 0);
  }
  if (output_ >= 0) {
    ::close(output_);
  }
}

bool X11KeySink::readLine(std::string& line, std::chrono::steady_clock::time_point deadline) {
  while (true) {
    if (const auto end = buffered_.find('\n'); end != std::string::npos) {
      line = buffered_.substr(0, end);
      buffered_.erase(0, end + 1);
      return true;
    }
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      return false;
    }
    pollfd wait{output_, POLLIN, 0};
    if (::poll(&wait, 1, static_cast<int>(left.count())) <= 0) {
      return false;
    }
    char chunk[512];
    const ssize_t read = ::read(output_, chunk, sizeof chunk);
    if (read <= 0) {
      return false;
    }
    buffered_.append(chunk, static_cast<std::size_t>(read));
  }
}

std::vector<std::string> X11KeySink::lines(std::size_t count, std::chrono::milliseconds bound) {
  std::vector<std::string> lines;
  const auto deadline = std::chrono::steady_clock::now() + bound;
  std::string line;
  while (lines.size() < count && readLine(line, deadline)) {
    lines.push_back(line);
  }
  // Whatever else already came is reported too, so an extra line shows.
  while (readLine(line, std::chrono::steady_clock::now() + std::chrono::milliseconds(50))) {
    lines.push_back(line);
  }
  return lines;
}

}  // namespace lumaro::test
