#include "Platform/xpc/linux/UnixSocketServiceListener.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <list>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "Foundation/files/Files.h"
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

}  // namespace

fs::path serviceSocketPath(const fs::path& folder, std::string_view serviceName) {
  return folder / (std::string(serviceName) + ".sock");
}

bool peerRunsClientExecutable(int socket, const fs::path& clientExecutable) {
  struct ucred credentials {};
  socklen_t length = sizeof(credentials);
  if (::getsockopt(socket, SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0 ||
      credentials.pid <= 0) {
    return false;
  }
  FileDescriptor pidfd;
  int handle = -1;
  length = sizeof(handle);
  if (::getsockopt(socket, SOL_SOCKET, SO_PEERPIDFD, &handle, &length) == 0) {
    pidfd.reset(handle);
  }
  struct stat client {};
  if (!isTrustedPath(clientExecutable) || ::stat(clientExecutable.c_str(), &client) != 0) {
    return false;
  }
  const std::string exe = "/proc/" + std::to_string(credentials.pid) + "/exe";
  struct stat running {};
  if (::stat(exe.c_str(), &running) != 0 || running.st_dev != client.st_dev ||
      running.st_ino != client.st_ino) {
    return false;
  }
  // Without a handle, a peer that exited and whose pid was reused at once could pass for
  // another process; with one, that case is refused.
  return !pidfd.isValid() || processStillRuns(pidfd.get());
}

// One accepted peer: the service's side of it, read on a thread of its own.
// The requirement is kept only as the connection's record: Linux has no code signatures to
// evaluate it against, and the listener has already checked the peer's program.
class UnixSocketConnection final : public HandledServiceConnection,
                                   public std::enable_shared_from_this<UnixSocketConnection> {
 public:
  explicit UnixSocketConnection(FileDescriptor socket) : socket_(std::move(socket)) {}
  ~UnixSocketConnection() override { joinThread(); }

  void resume() override {
    std::lock_guard lock(threadMutex_);
    if (!thread_.joinable()) {
      thread_ = std::thread([self = shared_from_this()] { self->serve(); });
    }
  }

  // Wakes the thread's read; it then ends the connection.
  void stop() { ::shutdown(socket_.get(), SHUT_RDWR); }
  bool isFinished() const { return finished_.load(); }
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
    for (bool open = true; open;) {
      const ssize_t count = ::recv(socket_.get(), buffer, sizeof(buffer), 0);
      if (count < 0 && errno == EINTR) {
        continue;
      }
      if (count <= 0) {
        interrupted = count < 0 && errno == ECONNRESET;
        break;
      }
      if (!reader.append(std::span(buffer, static_cast<std::size_t>(count)))) {
        break;
      }
      while (auto frame = reader.nextFrame()) {
        if (!handle(std::string(frame->begin(), frame->end()))) {
          open = false;
          break;
        }
      }
    }
    ::shutdown(socket_.get(), SHUT_RDWR);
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

  void send(const Bytes& frame) {
    std::lock_guard lock(writeMutex_);
    std::size_t sent = 0;
    while (sent < frame.size()) {
      const ssize_t count =
          ::send(socket_.get(), frame.data() + sent, frame.size() - sent, MSG_NOSIGNAL);
      if (count < 0 && errno == EINTR) {
        continue;
      }
      if (count <= 0) {
        return;
      }
      sent += static_cast<std::size_t>(count);
    }
  }

  FileDescriptor socket_;
  std::mutex threadMutex_;
  std::mutex writeMutex_;
  std::thread thread_;
  std::atomic<bool> finished_{false};
};

struct UnixSocketServiceListener::State {
  UnixSocketServiceSettings settings;
  FileDescriptor socket;
  std::mutex mutex;
  ServiceListenerDelegate* delegate = nullptr;
  std::thread acceptor;
  std::atomic<bool> stopping{false};
  std::list<std::shared_ptr<UnixSocketConnection>> connections;

  void acceptLoop() {
    while (!stopping) {
      const int accepted = ::accept4(socket.get(), nullptr, nullptr, SOCK_CLOEXEC);
      if (accepted < 0) {
        if (errno == EINTR || errno == ECONNABORTED || errno == EMFILE || errno == ENFILE) {
          continue;
        }
        return;
      }
      FileDescriptor peer(accepted);
      reapFinished();
      if (stopping || !peerRunsClientExecutable(peer.get(), settings.clientExecutable)) {
        continue;
      }
      auto connection = std::make_shared<UnixSocketConnection>(std::move(peer));
      ServiceListenerDelegate* current = nullptr;
      {
        std::lock_guard lock(mutex);
        current = delegate;
      }
      if (!current || !current->shouldAcceptNewConnection(*connection)) {
        continue;
      }
      std::lock_guard lock(mutex);
      connections.push_back(std::move(connection));
    }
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
  struct stat info {};
  if (::lstat(folder.c_str(), &info) != 0) {
    return unexpected(socketError());
  }
  if (!S_ISDIR(info.st_mode) || info.st_uid != ::geteuid() ||
      (info.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
    return unexpected(socketError(EPERM));
  }
  struct sockaddr_un address {};
  address.sun_family = AF_UNIX;
  const std::string path = settings.socketPath.string();
  if (path.size() >= sizeof(address.sun_path)) {
    return unexpected(socketError(ENAMETOOLONG));
  }
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  // A socket left by an earlier run is replaced; any other kind of file is not touched.
  if (::lstat(path.c_str(), &info) == 0) {
    if (!S_ISSOCK(info.st_mode)) {
      return unexpected(socketError(EEXIST));
    }
    ::unlink(path.c_str());
  }
  FileDescriptor socket(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (!socket.isValid()) {
    return unexpected(socketError());
  }
  if (::bind(socket.get(), reinterpret_cast<const struct sockaddr*>(&address), sizeof(address)) !=
      0) {
    return unexpected(socketError());
  }
  if (::chmod(path.c_str(), settings.socketMode) != 0 ||
      ::listen(socket.get(), kListenBacklog) != 0) {
    const int code = errno;
    ::unlink(path.c_str());
    return unexpected(socketError(code));
  }
  auto state = std::make_shared<State>();
  state->settings = std::move(settings);
  state->socket = std::move(socket);
  return std::unique_ptr<UnixSocketServiceListener>(new UnixSocketServiceListener(state));
}

UnixSocketServiceListener::~UnixSocketServiceListener() {
  state_->stopping = true;
  ::shutdown(state_->socket.get(), SHUT_RDWR);
  if (state_->acceptor.joinable()) {
    state_->acceptor.join();
  }
  std::list<std::shared_ptr<UnixSocketConnection>> connections;
  {
    std::lock_guard lock(state_->mutex);
    connections.swap(state_->connections);
  }
  for (auto& connection : connections) {
    connection->stop();
    connection->joinThread();
  }
  ::unlink(state_->settings.socketPath.c_str());
}

void UnixSocketServiceListener::setDelegate(ServiceListenerDelegate& delegate) {
  std::lock_guard lock(state_->mutex);
  state_->delegate = &delegate;
}

void UnixSocketServiceListener::resume() {
  std::lock_guard lock(state_->mutex);
  if (!state_->acceptor.joinable()) {
    state_->acceptor = std::thread([state = state_.get()] { state->acceptLoop(); });
  }
}

}  // namespace lumaro::platform
