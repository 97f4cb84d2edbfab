#include "Platform/child_process/linux/PosixSpawnChildProcesses.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <optional>

#include "Foundation/files/Files.h"

extern char** environ;

namespace lumaro::platform {

namespace {

using SteadyClock = std::chrono::steady_clock;

// How often a run looks whether its child has exited while the pipe stays quiet.
constexpr int kSpawnPollSliceMs = 5;
constexpr std::size_t kSpawnReadChunk = 64 * 1024;

// Reads what the pipe holds now into the output, keeping at most the limit and dropping the
// rest. Returns false once the pipe reached its end.
bool drainSpawnPipe(int fd, std::vector<std::uint8_t>& output) {
  std::array<std::uint8_t, kSpawnReadChunk> chunk;
  while (true) {
    const ssize_t count = ::read(fd, chunk.data(), chunk.size());
    if (count > 0) {
      const std::size_t room = ChildProcesses::kStandardOutputLimit - output.size();
      const std::size_t kept = std::min(room, static_cast<std::size_t>(count));
      output.insert(output.end(), chunk.begin(), chunk.begin() + static_cast<long>(kept));
      continue;
    }
    if (count == 0) {
      return false;
    }
    if (errno == EINTR) {
      continue;
    }
    // EAGAIN: nothing more for now. Any other error ends the reading as an end would.
    return errno == EAGAIN || errno == EWOULDBLOCK;
  }
}

// The child's status when it has exited and is reaped now; none while it runs. A child that is
// not ours any more (ECHILD) counts as ended without a status.
std::optional<int> reapIfExited(pid_t pid, bool& gone) {
  while (true) {
    int status = 0;
    const pid_t result = ::waitpid(pid, &status, WNOHANG);
    if (result == pid) {
      gone = true;
      return status;
    }
    if (result < 0 && errno == EINTR) {
      continue;
    }
    gone = result < 0;
    return std::nullopt;
  }
}

// Whether the child has exited, leaving it unreaped so that its process group id stays taken.
bool hasExited(pid_t pid) {
  siginfo_t info{};
  while (::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) < 0) {
    if (errno != EINTR) {
      return true;
    }
  }
  return info.si_pid == pid;
}

bool waitForExit(pid_t pid, Duration grace) {
  const auto deadline = SteadyClock::now() + grace;
  while (!hasExited(pid)) {
    if (SteadyClock::now() >= deadline) {
      return false;
    }
    ::poll(nullptr, 0, kSpawnPollSliceMs);
  }
  return true;
}

std::int32_t exitStatusOf(int status) {
  if (WIFEXITED(status)) {
    return WEXITSTATUS(status);
  }
  if (WIFSIGNALED(status)) {
    return WTERMSIG(status);
  }
  return -1;
}

// The attributes and file actions of one spawn, released when it is done.
class SpawnSetup {
 public:
  SpawnSetup() {
    ready_ = ::posix_spawn_file_actions_init(&actions_) == 0;
    if (ready_ && ::posix_spawnattr_init(&attributes_) != 0) {
      ::posix_spawn_file_actions_destroy(&actions_);
      ready_ = false;
    }
  }
  SpawnSetup(const SpawnSetup&) = delete;
  SpawnSetup& operator=(const SpawnSetup&) = delete;
  ~SpawnSetup() {
    if (ready_) {
      ::posix_spawnattr_destroy(&attributes_);
      ::posix_spawn_file_actions_destroy(&actions_);
    }
  }

  // Standard input and error on the null device, standard output on the pipe's write end, a
  // process group of its own, and the signals this process may have changed back to normal.
  bool configure(int outputFd) {
    if (!ready_) {
      return false;
    }
    sigset_t empty;
    sigset_t defaults;
    sigemptyset(&empty);
    sigemptyset(&defaults);
    for (int signal : {SIGPIPE, SIGTERM, SIGINT, SIGHUP, SIGQUIT, SIGCHLD}) {
      sigaddset(&defaults, signal);
    }
    return ::posix_spawn_file_actions_addopen(&actions_, STDIN_FILENO, "/dev/null", O_RDONLY, 0) ==
               0 &&
           ::posix_spawn_file_actions_adddup2(&actions_, outputFd, STDOUT_FILENO) == 0 &&
           ::posix_spawn_file_actions_addopen(&actions_, STDERR_FILENO, "/dev/null", O_WRONLY, 0) ==
               0 &&
           ::posix_spawnattr_setflags(&attributes_, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK |
                                                        POSIX_SPAWN_SETSIGDEF) == 0 &&
           ::posix_spawnattr_setpgroup(&attributes_, 0) == 0 &&
           ::posix_spawnattr_setsigmask(&attributes_, &empty) == 0 &&
           ::posix_spawnattr_setsigdefault(&attributes_, &defaults) == 0;
  }

  const posix_spawn_file_actions_t* actions() const { return &actions_; }
  const posix_spawnattr_t* attributes() const { return &attributes_; }

 private:
  bool ready_ = false;
  posix_spawn_file_actions_t actions_{};
  posix_spawnattr_t attributes_{};
};

}  // namespace

PosixSpawnChildProcesses::~PosixSpawnChildProcesses() {
  reapLeftovers();
}

ChildProcessResult PosixSpawnChildProcesses::run(const std::filesystem::path& program,
                                                 const std::vector<std::string>& arguments,
                                                 Duration timeout) {
  reapLeftovers();
  const ChildProcessResult notStarted{};

  std::array<int, 2> pipeFds{};
  if (::pipe2(pipeFds.data(), O_CLOEXEC) != 0) {
    return notStarted;
  }
  FileDescriptor readEnd(pipeFds[0]);
  FileDescriptor writeEnd(pipeFds[1]);

  SpawnSetup setup;
  if (!setup.configure(writeEnd.get())) {
    return notStarted;
  }
  std::vector<std::string> argumentTexts;
  argumentTexts.reserve(arguments.size() + 1);
  argumentTexts.push_back(program.string());
  argumentTexts.insert(argumentTexts.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (std::string& text : argumentTexts) {
    argv.push_back(text.data());
  }
  argv.push_back(nullptr);

  pid_t pid = 0;
  const auto deadline = SteadyClock::now() + timeout;
  if (::posix_spawn(&pid, argumentTexts.front().c_str(), setup.actions(), setup.attributes(),
                    argv.data(), environ) != 0) {
    return notStarted;
  }
  writeEnd.reset();
  ::fcntl(readEnd.get(), F_SETFL, ::fcntl(readEnd.get(), F_GETFL) | O_NONBLOCK);

  // Reads while the program runs, so a reply larger than the pipe's buffer never stalls it.
  std::vector<std::uint8_t> output;
  bool pipeOpen = true;
  while (true) {
    bool gone = false;
    if (const std::optional<int> status = reapIfExited(pid, gone)) {
      if (pipeOpen) {
        drainSpawnPipe(readEnd.get(), output);
      }
      return {exitStatusOf(*status), std::move(output), false};
    }
    if (gone) {
      return {-1, std::move(output), false};
    }
    const auto now = SteadyClock::now();
    if (now >= deadline) {
      break;
    }
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - now).count();
    const int slice = static_cast<int>(std::min<long long>(left, kSpawnPollSliceMs));
    if (pipeOpen) {
      pollfd entry{readEnd.get(), POLLIN, 0};
      if (::poll(&entry, 1, slice) > 0) {
        pipeOpen = drainSpawnPipe(readEnd.get(), output);
      }
    } else {
      ::poll(nullptr, 0, slice);
    }
  }

  // Timed out: the whole group is asked to end, then killed. The child stays unreaped until
  // then, so its group id cannot name another group.
  ::kill(-pid, SIGTERM);
  waitForExit(pid, kTerminateGrace);
  ::kill(-pid, SIGKILL);
  waitForExit(pid, kKillGrace);
  bool gone = false;
  if (!reapIfExited(pid, gone) && !gone) {
    std::lock_guard lock(mutex_);
    unreaped_.push_back(pid);
  }
  return {-1, {}, true};
}

bool PosixSpawnChildProcesses::isExecutableFile(const std::filesystem::path& path) const {
  struct stat status {};
  return ::stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode) &&
         ::access(path.c_str(), X_OK) == 0;
}

std::size_t PosixSpawnChildProcesses::unreapedCount() const {
  std::lock_guard lock(mutex_);
  return unreaped_.size();
}

void PosixSpawnChildProcesses::reapLeftovers() {
  std::lock_guard lock(mutex_);
  std::erase_if(unreaped_, [](pid_t pid) {
    bool gone = false;
    return reapIfExited(pid, gone).has_value() || gone;
  });
}

}  // namespace lumaro::platform
