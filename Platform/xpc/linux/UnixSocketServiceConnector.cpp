#include "Platform/xpc/linux/UnixSocketServiceConnector.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <utility>

#include "Foundation/files/Files.h"
#include "Platform/xpc/ServiceFrames.h"
#include "Platform/xpc/linux/UnixSocketServiceListener.h"

namespace lumaro::platform {
namespace {

// Connects to the socket and checks who listens there; an invalid descriptor on any failure.
FileDescriptor connectToServiceSocket(const std::filesystem::path& path, uid_t serviceUser) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string text = path.string();
  if (text.size() >= sizeof(address.sun_path))
    return {};
  std::memcpy(address.sun_path, text.c_str(), text.size() + 1);
  FileDescriptor socket(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (!socket.isValid())
    return {};
  int result = 0;
  do {
    result = ::connect(socket.get(), reinterpret_cast<const sockaddr*>(&address), sizeof(address));
  } while (result != 0 && errno == EINTR);
  if (result != 0)
    return {};
  struct ucred credentials {};
  socklen_t length = sizeof(credentials);
  if (::getsockopt(socket.get(), SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0 ||
      credentials.uid != serviceUser) {
    return {};
  }
  return socket;
}

bool sendAll(int socket, const Bytes& frame) {
  std::size_t sent = 0;
  while (sent < frame.size()) {
    const ssize_t count = ::send(socket, frame.data() + sent, frame.size() - sent, MSG_NOSIGNAL);
    if (count < 0 && errno == EINTR)
      continue;
    if (count <= 0)
      return false;
    sent += static_cast<std::size_t>(count);
  }
  return true;
}

class UnixSocketClientConnection final
    : public ServiceClientConnection,
      public std::enable_shared_from_this<UnixSocketClientConnection> {
 public:
  UnixSocketClientConnection(std::filesystem::path path, uid_t serviceUser)
      : path_(std::move(path)), serviceUser_(serviceUser) {}

  // The requirement names a code signature, which a Unix socket cannot show; the peer's user is
  // what this backend checks instead.
  void setCodeSigningRequirement(std::string) override {}

  void setInvalidationHandler(std::function<void()> handler) override {
    std::lock_guard lock(mutex_);
    invalidation_ = std::move(handler);
  }

  void setInterruptionHandler(std::function<void()> handler) override {
    std::lock_guard lock(mutex_);
    interruption_ = std::move(handler);
  }

  void resume() override {
    std::lock_guard lock(mutex_);
    if (resumed_ || ended_)
      return;
    resumed_ = true;
    // The reader holds the connection until the socket ends.
    std::thread([self = shared_from_this()] { self->run(); }).detach();
  }

  void send(std::string_view selector, ServiceReply reply, std::function<void()> onError) override {
    std::unique_lock lock(mutex_);
    if (ended_) {
      lock.unlock();
      if (onError)
        onError();
      return;
    }
    pending_.push_back({std::move(reply), std::move(onError)});
    Bytes frame = serviceRequestFrame(selector);
    if (socket_.isValid()) {
      if (!sendAll(socket_.get(), frame))
        ::shutdown(socket_.get(), SHUT_RDWR);
    } else {
      unsent_.push_back(std::move(frame));
    }
  }

  void invalidate() override {
    std::unique_lock lock(mutex_);
    closing_ = true;
    if (socket_.isValid()) {
      ::shutdown(socket_.get(), SHUT_RDWR);
    } else if (!resumed_) {
      lock.unlock();
      finish(false);
    }
  }

 private:
  struct Pending {
    ServiceReply reply;
    std::function<void()> onError;
  };

  void run() {
    FileDescriptor socket = connectToServiceSocket(path_, serviceUser_);
    bool interrupted = false;
    if (socket.isValid() && attach(std::move(socket))) {
      interrupted = readReplies();
    }
    finish(interrupted);
  }

  // Stores the socket and sends what was asked meanwhile; false when the connection was
  // invalidated first.
  bool attach(FileDescriptor socket) {
    std::lock_guard lock(mutex_);
    if (closing_)
      return false;
    socket_ = std::move(socket);
    for (const auto& frame : unsent_) {
      if (!sendAll(socket_.get(), frame))
        break;
    }
    unsent_.clear();
    return true;
  }

  // Reads replies until the socket ends; true when the service went away rather than this side
  // closing it.
  bool readReplies() {
    ServiceFrameReader reader;
    std::uint8_t buffer[1024];
    for (;;) {
      const ssize_t count = ::recv(socket_.get(), buffer, sizeof(buffer), 0);
      if (count < 0 && errno == EINTR)
        continue;
      if (count <= 0 || !reader.append(std::span(buffer, static_cast<std::size_t>(count))))
        break;
      while (auto frame = reader.nextFrame()) {
        auto message = parseServiceReply(*frame);
        if (!message)
          return !isClosing();
        ServiceReply reply;
        {
          std::lock_guard lock(mutex_);
          if (pending_.empty())
            return !closing_;
          reply = std::move(pending_.front().reply);
          pending_.pop_front();
        }
        reply(message->ok, std::move(message->detail));
      }
    }
    return !isClosing();
  }

  bool isClosing() {
    std::lock_guard lock(mutex_);
    return closing_;
  }

  void finish(bool interrupted) {
    std::deque<Pending> failed;
    std::function<void()> handler;
    {
      std::lock_guard lock(mutex_);
      if (ended_)
        return;
      ended_ = true;
      failed.swap(pending_);
      unsent_.clear();
      handler = interrupted && interruption_ ? std::move(interruption_) : std::move(invalidation_);
      invalidation_ = nullptr;
      interruption_ = nullptr;
    }
    for (auto& request : failed) {
      if (request.onError)
        request.onError();
    }
    if (handler)
      handler();
  }

  const std::filesystem::path path_;
  const uid_t serviceUser_;
  std::mutex mutex_;
  FileDescriptor socket_;
  std::deque<Pending> pending_;
  std::deque<Bytes> unsent_;
  std::function<void()> invalidation_;
  std::function<void()> interruption_;
  bool resumed_ = false;
  bool closing_ = false;
  bool ended_ = false;
};

}  // namespace

std::shared_ptr<ServiceClientConnection> UnixSocketServiceConnector::connectToService(
    std::string_view name) {
  return std::make_shared<UnixSocketClientConnection>(serviceSocketPath(folder_, name),
                                                      serviceUser_);
}

}  // namespace lumaro::platform
