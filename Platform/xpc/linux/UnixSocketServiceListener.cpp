#include "Platform/xpc/linux/UnixSocketServiceListener.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <list>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "Foundation/files/Files.h"
#include "Platform/poll/PollThread.h"
#include "Platform/xpc/HandledServiceConnection.h"
#include "Platform/xpc/ServiceFrames.h"

namespace lumaro::platform {
namespace {

namespace fs = std::filesystem;

// The kernel's handle of the peer process (Linux 6.5); older kernels refuse the option.
#ifndef SO_PEERPIDFD
constexpr int SO_PEERPIDFD = 77;
#endif

constexpr int kListenBacklog = 16;
// Descriptors kept for the service's own work (its files, the programs it runs, its log), which
// connections never take; and the pause before accepting again when none, or no memory, is left.
constexpr rlim_t kReservedDescriptors = 32;
constexpr auto kOutOfResourcesPause = std::chrono::milliseconds(100);

using SteadyClock = std::chrono::steady_clock;

SystemError socketError(int code = errno) {
  return posixError(code);
}

// Owned by root and writable by no one else: what a file must be for root to trust it.
bool isRootsAlone(const struct stat& info) {
  return info.st_uid == 0 && (info.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

// The file and every folder above it, looked at without following a link at any step.
bool isTrustedPath(const fs::path& file) {
  std::error_code error;
  const fs::path resolved = fs::canonical(file, error);
  if (error) {
    return false;
  }
  for (fs::path at = resolved;; at = at.parent_path()) {
    struct stat info {};
    if (::lstat(at.c_str(), &info) != 0 || !isRootsAlone(info)) {
      return false;
    }
    if (at == at.root_path()) {
      return true;
    }
  }
}

// Whether the process the handle names still runs (so its pid was not reused meanwhile).
bool processStillRuns(int pidfd) {
  return ::syscall(SYS_pidfd_send_signal, pidfd, 0, nullptr, 0) == 0;
}

std::optional<struct ucred> peerCredentials(int socket) {
  struct ucred credentials {};
  socklen_t length = sizeof(credentials);
  if (::getsockopt(socket, SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0) {
    return std::nullopt;
  }
  return credentials;
}

// The peers the process can serve at once: the settings' cap, within the descriptors it may
// open beside those its own work keeps.
std::size_t connectionCap(std::size_t configured) {
  struct rlimit limit {};
  if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) {
    return std::max<std::size_t>(configured, 1);
  }
  const rlim_t available =
      limit.rlim_cur > kReservedDescriptors ? limit.rlim_cur - kReservedDescriptors : 1;
  return std::clamp<std::size_t>(configured, 1, static_cast<std::size_t>(available));
}

void setSendTimeout(int socket, std::chrono::milliseconds timeout) {
  const auto milliseconds = std::max<long long>(timeout.count(), 1);
  struct timeval value {};
  value.tv_sec = static_cast<time_t>(milliseconds / 1000);
  value.tv_usec = static_cast<suseconds_t>(milliseconds % 1000 * 1000);
  ::setsockopt(socket, SOL_SOCKET, SO_SNDTIMEO, &value, sizeof(value));
}

}  // namespace

fs::path serviceSocketPath(const fs::path& folder, std::string_view serviceName) {
  return folder / (std::string(serviceName) + ".sock");
}

bool peerIsRootOrMemberOf(int socket, gid_t group) {
  const auto credentials = peerCredentials(socket);
  if (!credentials) {
    return false;
  }
  if (credentials->uid == 0 || credentials->gid == group) {
    return true;
  }
  std::vector<gid_t> groups(32);
  for (;;) {
    auto length = static_cast<socklen_t>(groups.size() * sizeof(gid_t));
    if (::getsockopt(socket, SOL_SOCKET, SO_PEERGROUPS, groups.data(), &length) == 0) {
      groups.resize(length / sizeof(gid_t));
      return std::find(groups.begin(), groups.end(), group) != groups.end();
    }
    // Too small a list: the kernel said how long it must be.
    if (errno != ERANGE || length <= groups.size() * sizeof(gid_t)) {
      return false;
    }
    groups.resize(length / sizeof(gid_t));
  }
}

bool peerRunsClientExecutable(int socket, const fs::path& clientExecutable) {
  const auto credentials = peerCredentials(socket);
  if (!credentials || credentials->pid <= 0) {
    return false;
  }
  FileDescriptor pidfd;
  int handle = -1;
  socklen_t length = sizeof(handle);
  if (::getsockopt(socket, SOL_SOCKET, SO_PEERPIDFD, &handle, &length) == 0) {
    pidfd.reset(handle);
  }
  struct stat client {};
  if (!isTrustedPath(clientExecutable) || ::stat(clientExecutable.c_str(), &client) != 0) {
    return false;
  }
  const std::string exe = "/proc/" + std::to_string(credentials->pid) + "/exe";
  struct stat running {};
  if (::stat(exe.c_str(), &running) != 0 || running.st_dev != client.st_dev ||
      running.st_ino != client.st_ino) {
    return false;
  }
  // Without a handle, a peer that exited and whose pid was reused at once could pass for
  // another process; with one, that case is refused.
  return !pidfd.isValid() || processStillRuns(pidfd.get());
}

// One accepted peer: the service's side of it, read on a thread of its own, which closes the
// socket as soon as the connection ends and before its end handlers run (the lease they give
// back may need a descriptor).
// The requirement is kept only as the connection's record: Linux has no code signatures to
// evaluate it against, and the listener has already checked the peer's program.
class UnixSocketConnection final : public HandledServiceConnection,
                                   public std::enable_shared_from_this<UnixSocketConnection> {
 public:
  UnixSocketConnection(FileDescriptor socket, uid_t user, std::chrono::milliseconds idleTimeout)
      : socket_(std::move(socket)), user_(user), idleTimeout_(idleTimeout) {}
  ~UnixSocketConnection() override { joinThread(); }

  void resume() override {
    std::lock_guard lock(threadMutex_);
    if (!thread_.joinable()) {
      thread_ = std::thread([self = shared_from_this()] { self->serve(); });
    }
  }

  // Wakes the thread's read; it then ends the connection.
  void stop() {
    std::lock_guard lock(socketMutex_);
    if (socket_.isValid()) {
      ::shutdown(socket_.get(), SHUT_RDWR);
    }
  }
  bool isFinished() const { return finished_.load(); }
  uid_t user() const { return user_; }
  void joinThread() {
    std::thread thread;
    {
      std::lock_guard lock(threadMutex_);
      thread = std::move(thread_);
    }
    if (thread.joinable()) {
      if (thread.get_id() == std::this_thread::get_id()) {
        thread.detach();
      } else {
        thread.join();
      }
    }
  }

 private:
  void serve() {
    ServiceFrameReader reader;
    std::uint8_t buffer[kMaximumServiceFrameLength + 4];
    bool interrupted = false;
    // Between requests the peer may be silent for the idle time, counted from the last reply;
    // a request's frame must then be whole within the idle time of its first byte, so a peer
    // that sends it a byte at a time cannot hold its place for longer.
    auto deadline = SteadyClock::now() + idleTimeout_;
    for (bool open = true; open;) {
      // Only this thread closes the socket, so it is open here.
      const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - SteadyClock::now());
      if (left.count() <= 0) {
        break;
      }
      pollfd readable{socket_.get(), POLLIN, 0};
      const int ready = ::poll(&readable, 1, static_cast<int>(left.count()));
      if (ready < 0 && errno == EINTR) {
        continue;
      }
      if (ready <= 0) {
        break;
      }
      const auto arrival = SteadyClock::now();
      const ssize_t count = ::recv(socket_.get(), buffer, sizeof(buffer), MSG_DONTWAIT);
      if (count < 0 && (errno == EINTR || errno == EAGAIN)) {
        continue;
      }
      if (count <= 0) {
        interrupted = count < 0 && errno == ECONNRESET;
        break;
      }
      const bool continuing = reader.hasPartialFrame();
      if (!reader.append(std::span(buffer, static_cast<std::size_t>(count)))) {
        break;
      }
      bool handled = false;
      while (auto frame = reader.nextFrame()) {
        handled = true;
        if (!handle(std::string(frame->begin(), frame->end()))) {
          open = false;
          break;
        }
      }
      if (handled) {
        deadline = SteadyClock::now() + idleTimeout_;
      } else if (!continuing) {
        deadline = arrival + idleTimeout_;  // a frame began with these bytes
      }
    }
    {
      std::lock_guard writing(writeMutex_);
      std::lock_guard lock(socketMutex_);
      ::shutdown(socket_.get(), SHUT_RDWR);
      socket_.reset();
    }
    end(interrupted);
    finished_ = true;
  }

  bool handle(const std::string& selector) {
    ServiceRequestHandler exported = exportedObject();
    if (!exported) {
      return false;
    }
    std::weak_ptr<UnixSocketConnection> weak = weak_from_this();
    auto answered = std::make_shared<std::atomic<bool>>(false);
    return exported(selector, [weak, answered](bool ok, std::string detail) {
      auto self = weak.lock();
      if (self && !answered->exchange(true)) {
        self->send(serviceReplyFrame(ok, detail));
      }
    });
  }

  // A peer that takes no reply within the idle time, or a send that fails, ends the connection.
  void send(const Bytes& frame) {
    std::lock_guard lock(writeMutex_);
    if (!socket_.isValid()) {
      return;
    }
    std::size_t sent = 0;
    while (sent < frame.size()) {
      const ssize_t count =
          ::send(socket_.get(), frame.data() + sent, frame.size() - sent, MSG_NOSIGNAL);
      if (count < 0 && errno == EINTR) {
        continue;
      }
      if (count <= 0) {
        ::shutdown(socket_.get(), SHUT_RDWR);
        return;
      }
      sent += static_cast<std::size_t>(count);
    }
  }

  // Closing takes both locks; a send holds the first, a stop the second, so neither meets a
  // closed (and perhaps reused) descriptor number.
  FileDescriptor socket_;
  const uid_t user_;
  const std::chrono::milliseconds idleTimeout_;
  std::mutex threadMutex_;
  std::mutex writeMutex_;
  std::mutex socketMutex_;
  std::thread thread_;
  std::atomic<bool> finished_{false};
};

struct UnixSocketServiceListener::State final : PollThread::Body {
  UnixSocketServiceSettings settings;
  std::size_t maximumConnections = 1;
  FileDescriptor socket;
  // Given up for a moment to accept, and close, a peer when no other descriptor is left.
  FileDescriptor spare;
  std::mutex mutex;
  ServiceListenerDelegate* delegate = nullptr;
  // Holds this state while it runs.
  PollThread acceptor{"Lumaro.Accept"};
  // Where the socket lies until publish() moves it to its path.
  std::string freshPath;
  bool published = false;
  std::list<std::shared_ptr<UnixSocketConnection>> connections;

  // Waits in poll, so no descriptor is held while no peer is waiting; the socket does not block.
  bool prepare(std::vector<pollfd>& waits, std::optional<Duration>&) override {
    waits.push_back({socket.get(), POLLIN, 0});
    return true;
  }

  // One waiting peer a pass.
  bool dispatch(std::span<const pollfd> ready) override {
    if (ready[0].revents == 0) {
      return true;
    }
    const int accepted = ::accept4(socket.get(), nullptr, nullptr, SOCK_CLOEXEC);
    if (accepted < 0) {
      return recoverFromAcceptError(errno);
    }
    FileDescriptor peer(accepted);
    reapFinished();
    admit(std::move(peer));
    return true;
  }

  // Whether accepting can go on after the error. Without descriptors the peer waiting first is
  // taken with the spare and closed at once, so it is not left waiting and the loop does not
  // spin on it; when even that fails, or memory is short, the loop pauses.
  bool recoverFromAcceptError(int error) {
    switch (error) {
      case EAGAIN:
      case EINTR:
      case ECONNABORTED:
        return true;
      case EMFILE:
      case ENFILE:
        reapFinished();
        if (!refuseWaitingPeer()) {
          std::this_thread::sleep_for(kOutOfResourcesPause);
        }
        return true;
      case ENOBUFS:
      case ENOMEM:
        std::this_thread::sleep_for(kOutOfResourcesPause);
        return true;
      default:
        return false;
    }
  }

  bool refuseWaitingPeer() {
    if (!spare.isValid()) {
      spare.reset(::open("/dev/null", O_RDONLY | O_CLOEXEC));
      return false;
    }
    spare.reset();
    FileDescriptor refused(::accept4(socket.get(), nullptr, nullptr, SOCK_CLOEXEC));
    const bool taken = refused.isValid();
    refused.reset();
    spare.reset(::open("/dev/null", O_RDONLY | O_CLOEXEC));
    return taken;
  }

  // The checks, in order, before a byte is read: room in all, root or a member of the group,
  // room for the peer's user, the client program; then the delegate.
  void admit(FileDescriptor peer) {
    const auto credentials = peerCredentials(peer.get());
    if (!credentials || liveConnections(std::nullopt) >= maximumConnections ||
        !peerIsRootOrMemberOf(peer.get(), settings.clientGroup) ||
        liveConnections(credentials->uid) >= settings.maximumConnectionsPerUser ||
        !peerRunsClientExecutable(peer.get(), settings.clientExecutable)) {
      return;
    }
    setSendTimeout(peer.get(), settings.idleTimeout);
    auto connection = std::make_shared<UnixSocketConnection>(std::move(peer), credentials->uid,
                                                             settings.idleTimeout);
    ServiceListenerDelegate* current = nullptr;
    {
      std::lock_guard lock(mutex);
      current = delegate;
    }
    if (!current || !current->shouldAcceptNewConnection(*connection)) {
      return;
    }
    std::lock_guard lock(mutex);
    connections.push_back(std::move(connection));
  }

  // The connections not yet ended, of one user or of all.
  std::size_t liveConnections(std::optional<uid_t> user) {
    std::lock_guard lock(mutex);
    return static_cast<std::size_t>(
        std::count_if(connections.begin(), connections.end(), [user](const auto& connection) {
          return !connection->isFinished() && (!user || connection->user() == *user);
        }));
  }

  void reapFinished() {
    std::list<std::shared_ptr<UnixSocketConnection>> finished;
    {
      std::lock_guard lock(mutex);
      for (auto at = connections.begin(); at != connections.end();) {
        auto next = std::next(at);
        if ((*at)->isFinished()) {
          finished.splice(finished.end(), connections, at);
        }
        at = next;
      }
    }
    for (auto& connection : finished) {
      connection->joinThread();
    }
  }
};

Expected<std::unique_ptr<UnixSocketServiceListener>, SystemError> UnixSocketServiceListener::open(
    UnixSocketServiceSettings settings) {
  const fs::path folder = settings.socketPath.parent_path();
  if (auto made = createDirectories(folder, 0755); !made) {
    return unexpected(socketError(made.error().code));
  }
  if (auto own = checkOwnFolder(folder); !own) {
    return unexpected(socketError(own.error().code));
  }
  // The socket is made under a name of its own and moved into place once the service serves, so
  // no peer meets it half made or waits on a service that is still starting.
  const std::string path = settings.socketPath.string();
  const std::string fresh = path + ".new";
  struct sockaddr_un address {};
  address.sun_family = AF_UNIX;
  if (fresh.size() >= sizeof(address.sun_path)) {
    return unexpected(socketError(ENAMETOOLONG));
  }
  std::memcpy(address.sun_path, fresh.c_str(), fresh.size() + 1);
  // A socket left by an earlier run is replaced; any other kind of file is not touched.
  struct stat info {};
  for (const std::string& name : {path, fresh}) {
    if (::lstat(name.c_str(), &info) == 0 && !S_ISSOCK(info.st_mode)) {
      return unexpected(socketError(EEXIST));
    }
  }
  ::unlink(fresh.c_str());
  FileDescriptor socket(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
  if (!socket.isValid()) {
    return unexpected(socketError());
  }
  if (::bind(socket.get(), reinterpret_cast<const struct sockaddr*>(&address), sizeof(address)) !=
      0) {
    return unexpected(socketError());
  }
  if (::chown(fresh.c_str(), ::geteuid(), settings.clientGroup) != 0 ||
      ::chmod(fresh.c_str(), settings.socketMode) != 0 ||
      ::listen(socket.get(), kListenBacklog) != 0) {
    const int code = errno;
    ::unlink(fresh.c_str());
    return unexpected(socketError(code));
  }
  auto state = std::make_shared<State>();
  state->freshPath = fresh;
  state->maximumConnections = connectionCap(settings.maximumConnections);
  state->settings = std::move(settings);
  state->socket = std::move(socket);
  state->spare.reset(::open("/dev/null", O_RDONLY | O_CLOEXEC));
  return std::unique_ptr<UnixSocketServiceListener>(new UnixSocketServiceListener(state));
}

UnixSocketServiceListener::~UnixSocketServiceListener() {
  ::shutdown(state_->socket.get(), SHUT_RDWR);
  state_->acceptor.stopAndWait();
  std::list<std::shared_ptr<UnixSocketConnection>> connections;
  {
    std::lock_guard lock(state_->mutex);
    connections.swap(state_->connections);
  }
  for (auto& connection : connections) {
    connection->stop();
    connection->joinThread();
  }
  ::unlink(state_->published ? state_->settings.socketPath.c_str() : state_->freshPath.c_str());
}

void UnixSocketServiceListener::setDelegate(ServiceListenerDelegate& delegate) {
  std::lock_guard lock(state_->mutex);
  state_->delegate = &delegate;
}

void UnixSocketServiceListener::resume() {
  state_->acceptor.start(state_);
}

Expected<void, SystemError> UnixSocketServiceListener::publish() {
  std::lock_guard lock(state_->mutex);
  if (!state_->published) {
    if (::rename(state_->freshPath.c_str(), state_->settings.socketPath.c_str()) != 0) {
      return unexpected(socketError());
    }
    state_->published = true;
  }
  return {};
}

}  // namespace lumaro::platform
