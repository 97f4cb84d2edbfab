#include "tests/crash_safety/HelperProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

extern char** environ;

namespace lumaro::crash {

namespace {

constexpr int reportTimeoutMilliseconds = 60'000;

}  // namespace

HelperProcess::HelperProcess(pid_t pid, FileDescriptor reports, FileDescriptor goAhead)
    : pid_(pid), reports_(std::move(reports)), goAhead_(std::move(goAhead)) {}

std::unique_ptr<HelperProcess> HelperProcess::start(const std::vector<std::string>& arguments,
                                                    const std::filesystem::path& errors) {
  int toHelper[2];
  int fromHelper[2];
  if (::pipe2(toHelper, O_CLOEXEC) != 0) {
    return nullptr;
  }
  if (::pipe2(fromHelper, O_CLOEXEC) != 0) {
    ::close(toHelper[0]);
    ::close(toHelper[1]);
    return nullptr;
  }
  FileDescriptor helperInput(toHelper[0]);
  FileDescriptor goAhead(toHelper[1]);
  FileDescriptor reports(fromHelper[0]);
  FileDescriptor helperOutput(fromHelper[1]);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, helperInput.get(), STDIN_FILENO);
  posix_spawn_file_actions_adddup2(&actions, helperOutput.get(), STDOUT_FILENO);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errors.c_str(),
                                   O_WRONLY | O_CREAT | O_APPEND, 0600);
  std::vector<char*> argv;
  for (const auto& argument : arguments) {
    argv.push_back(const_cast<char*>(argument.c_str()));
  }
  argv.push_back(nullptr);
  pid_t pid = -1;
  const int spawned = ::posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) {
    return nullptr;
  }
  return std::unique_ptr<HelperProcess>(
      new HelperProcess(pid, std::move(reports), std::move(goAhead)));
}

HelperProcess::~HelperProcess() {
  if (!ended_) {
    kill();
    wait();
  }
}

std::optional<std::string> HelperProcess::nextReport() {
  while (true) {
    if (const auto end = buffer_.find('\n'); end != std::string::npos) {
      std::string line = buffer_.substr(0, end);
      buffer_.erase(0, end + 1);
      return line;
    }
    pollfd ready{reports_.get(), POLLIN, 0};
    const int polled = ::poll(&ready, 1, reportTimeoutMilliseconds);
    if (polled < 0 && errno == EINTR) {
      continue;
    }
    if (polled <= 0) {
      return std::nullopt;
    }
    char chunk[512];
    const ssize_t n = ::read(reports_.get(), chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) {
      continue;
    }
    if (n <= 0) {
      return std::nullopt;
    }
    buffer_.append(chunk, static_cast<std::size_t>(n));
  }
}

void HelperProcess::proceed() {
  // A helper that died meanwhile closed the pipe; the next report says so.
  const sighandler_t previous = ::signal(SIGPIPE, SIG_IGN);
  (void)::write(goAhead_.get(), "g", 1);
  ::signal(SIGPIPE, previous);
}

void HelperProcess::finish() {
  goAhead_.reset();
}

void HelperProcess::kill() {
  ::kill(pid_, SIGKILL);
}

int HelperProcess::wait() {
  int status = 0;
  while (::waitpid(pid_, &status, 0) < 0) {
    if (errno != EINTR) {
      return -1;
    }
  }
  ended_ = true;
  return status;
}

std::string describeStatus(int status) {
  if (WIFEXITED(status)) {
    return "exit " + std::to_string(WEXITSTATUS(status));
  }
  if (WIFSIGNALED(status)) {
    return "signal " + std::to_string(WTERMSIG(status));
  }
  return "status " + std::to_string(status);
}

}  // namespace lumaro::crash
