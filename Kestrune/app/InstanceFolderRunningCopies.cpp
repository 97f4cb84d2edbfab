#include "Kestrune/app/InstanceFolderRunningCopies.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <mutex>
#include <string_view>
#include <system_error>
#include <thread>

#include "Foundation/dispatch/MainQueue.h"
#include "Foundation/files/Files.h"
#include "Kestrune/app/Host.h"
#include "Platform/bundle/BundleInformation.h"
#include "Platform/paths/ApplicationPaths.h"
#include "Platform/poll/PollThread.h"

namespace kestrune {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kCensusFolder = "census";
constexpr std::string_view kSocketName = "instance.sock";
constexpr char kQueryRequest = 'Q';
constexpr char kActivationRequest = 'A';
constexpr std::string_view kFinishedAnswer = "finished\n";
constexpr std::string_view kLaunchingAnswer = "launching\n";
constexpr const char* kListenerThreadName = "Lumaro.Copies";
// How often an activation tries again while no copy listens.
constexpr auto kHandOverRetryInterval = std::chrono::milliseconds(20);
// What one activation may carry, and how long its sender may take to send it.
constexpr std::size_t kMaximumActivationBytes = 256 * 1024;
constexpr int kExchangeTimeoutMilliseconds = 2000;

// FNV-1a: a short name for the support folder's path, the same in every copy.
std::string shortHash(std::string_view text) {
  std::uint32_t hash = 2166136261U;
  for (const char character : text) {
    hash ^= static_cast<unsigned char>(character);
    hash *= 16777619U;
  }
  char digits[9];
  std::snprintf(digits, sizeof digits, "%08x", hash);
  return digits;
}

// A folder of this user's that no one else may enter, made when missing.
bool isPrivateFolder(const fs::path& folder) {
  ::mkdir(folder.c_str(), 0700);
  struct stat status {};
  return ::lstat(folder.c_str(), &status) == 0 && S_ISDIR(status.st_mode) &&
         status.st_uid == ::getuid() && (status.st_mode & 077) == 0;
}

std::optional<sockaddr_un> socketAddress(const fs::path& path) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string text = path.string();
  if (text.size() >= sizeof(address.sun_path)) {
    return std::nullopt;
  }
  std::memcpy(address.sun_path, text.c_str(), text.size() + 1);
  return address;
}

void setTimeouts(int fd) {
  timeval timeout{kExchangeTimeoutMilliseconds / 1000, 0};
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
  ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
}

// A connection to the socket at `path`; invalid when no one listens there.
lumaro::FileDescriptor connectTo(const fs::path& path) {
  const auto address = socketAddress(path);
  if (!address) {
    return {};
  }
  lumaro::FileDescriptor fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (!fd.isValid() ||
      ::connect(fd.get(), reinterpret_cast<const sockaddr*>(&*address), sizeof *address) != 0) {
    return {};
  }
  setTimeouts(fd.get());
  return fd;
}

std::optional<ucred> peerOf(int fd) {
  ucred credentials{};
  socklen_t length = sizeof credentials;
  if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0) {
    return std::nullopt;
  }
  return credentials;
}

bool sendAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t sent = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (sent < 0 && errno == EINTR) {
      continue;
    }
    if (sent <= 0) {
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(sent));
  }
  return true;
}

// Reads to the end of the stream, at most `limit` bytes; none on an error or past the limit.
std::optional<std::string> receiveAll(int fd, std::size_t limit) {
  std::string bytes;
  char buffer[4096];
  while (true) {
    const ssize_t received = ::recv(fd, buffer, sizeof buffer, 0);
    if (received < 0 && errno == EINTR) {
      continue;
    }
    if (received < 0) {
      return std::nullopt;
    }
    if (received == 0) {
      return bytes;
    }
    bytes.append(buffer, static_cast<std::size_t>(received));
    if (bytes.size() > limit) {
      return std::nullopt;
    }
  }
}

// The items of an activation: NUL-terminated texts after the request byte.
std::vector<std::string> activationItems(std::string_view payload) {
  std::vector<std::string> items;
  while (!payload.empty()) {
    const auto end = payload.find('\0');
    items.emplace_back(payload.substr(0, end));
    payload = end == std::string_view::npos ? std::string_view() : payload.substr(end + 1);
  }
  return items;
}

// The process runs the executable (the link in /proc names it, unless it was replaced since).
bool runsExecutable(std::int32_t pid, const fs::path& executable) {
  if (pid <= 0 || (::kill(pid, 0) != 0 && errno != EPERM)) {
    return false;
  }
  std::error_code error;
  const fs::path running = fs::read_symlink("/proc/" + std::to_string(pid) + "/exe", error);
  return !error && running == executable;
}

}  // namespace

// The listening socket and the thread that accepts on it, until it is stopped; and where
// activations go: kept until the copy has finished launching, then to its main queue. The thread
// holds the listener while it runs.
struct InstanceFolderRunningCopies::Listener final : lumaro::platform::PollThread::Body {
  lumaro::FileDescriptor socket;
  fs::path path;
  lumaro::platform::PollThread thread{kListenerThreadName};

  std::mutex mutex;
  lumaro::MainQueue* mainQueue = nullptr;  // set once the copy has finished launching
  ActivationHandler handler;
  std::vector<std::vector<std::string>> kept;

  ~Listener() override {
    if (socket.isValid()) {
      ::unlink(path.c_str());
    }
  }

  void finishLaunching(lumaro::MainQueue& queue, ActivationHandler activations) {
    std::lock_guard lock(mutex);
    mainQueue = &queue;
    handler = std::move(activations);
    for (auto& items : kept) {
      deliver(std::move(items));
    }
    kept.clear();
  }

  // The mutex is held.
  void deliver(std::vector<std::string> items) {
    mainQueue->post([handler = handler, items = std::move(items)] { handler(items); });
  }

  bool prepare(std::vector<pollfd>& waits, std::optional<lumaro::Duration>&) override {
    waits.push_back({socket.get(), POLLIN, 0});
    return true;
  }

  // One waiting client: asked and answered, or handed over, before the next wait.
  bool dispatch(std::span<const pollfd> ready) override {
    if (ready[0].revents == 0) {
      return true;
    }
    lumaro::FileDescriptor client(::accept4(socket.get(), nullptr, nullptr, SOCK_CLOEXEC));
    if (!client.isValid()) {
      return true;
    }
    // Only this user's processes may ask or hand over.
    const auto peer = peerOf(client.get());
    if (!peer || peer->uid != ::getuid()) {
      return true;
    }
    setTimeouts(client.get());
    const auto request = receiveAll(client.get(), kMaximumActivationBytes);
    if (!request || request->empty()) {
      return true;
    }
    // An activation is kept or delivered before the answer tells its sender it arrived.
    std::string_view answer;
    {
      std::lock_guard lock(mutex);
      if ((*request)[0] == kActivationRequest) {
        auto items = activationItems(std::string_view(*request).substr(1));
        if (mainQueue) {
          deliver(std::move(items));
        } else {
          kept.push_back(std::move(items));
        }
      }
      answer = mainQueue ? kFinishedAnswer : kLaunchingAnswer;
    }
    sendAll(client.get(), answer);
    return true;
  }
};

std::optional<fs::path> InstanceFolderRunningCopies::instanceFolder(
    const lumaro::platform::ApplicationPaths& paths) {
  const auto support = paths.supportFolder();
  if (!support) {
    return std::nullopt;
  }
  fs::path base;
  if (paths.runtime) {
    base = *paths.runtime;
  } else {
    std::error_code error;
    const fs::path temporary = fs::temp_directory_path(error);
    base = (error ? fs::path("/tmp") : temporary) / ("k4t4t-" + std::to_string(::getuid()));
  }
  std::error_code error;
  fs::create_directories(base, error);
  if (!paths.runtime && !isPrivateFolder(base)) {
    return std::nullopt;
  }
  fs::path folder = base / ("k4t4t-" + shortHash(support->string()));
  if (!isPrivateFolder(folder) || !isPrivateFolder(folder / kCensusFolder)) {
    return std::nullopt;
  }
  return folder;
}

std::unique_ptr<RunningCopies> InstanceFolderRunningCopies::forHost(const Host& host) {
  return std::make_unique<InstanceFolderRunningCopies>(
      instanceFolder(host.paths), host.process.processId,
      lumaro::platform::BundleInformation::currentExecutable().value_or(fs::path()));
}

InstanceFolderRunningCopies::InstanceFolderRunningCopies(std::optional<fs::path> folder,
                                                         std::int32_t self, fs::path executable,
                                                         std::chrono::milliseconds handOverTimeout)
    : folder_(std::move(folder)),
      self_(self),
      executable_(std::move(executable)),
      handOverTimeout_(handOverTimeout) {}

InstanceFolderRunningCopies::~InstanceFolderRunningCopies() {
  if (listener_) {
    listener_->thread.stopAndWait();
  }
  listener_.reset();
  if (registered_) {
    ::unlink((*folder_ / kCensusFolder / std::to_string(self_)).c_str());
  }
}

void InstanceFolderRunningCopies::registerLaunch() {
  if (!folder_ || registered_) {
    return;
  }
  const std::string text = executable_.string();
  registered_ = lumaro::writeFileAtomically(
                    *folder_ / kCensusFolder / std::to_string(self_),
                    std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()))
                    .has_value();
}

std::vector<RunningCopy> InstanceFolderRunningCopies::runningCopies() {
  std::vector<RunningCopy> copies;
  if (!folder_) {
    copies.push_back({self_, listener_ != nullptr});
    return copies;
  }
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(*folder_ / kCensusFolder, error)) {
    const std::string name = entry.path().filename().string();
    std::int32_t pid = 0;
    if (name.empty() || !std::all_of(name.begin(), name.end(), ::isdigit) || name.size() > 9) {
      continue;
    }
    pid = static_cast<std::int32_t>(std::stol(name));
    std::ifstream file(entry.path());
    const std::string recorded((std::istreambuf_iterator<char>(file)),
                               std::istreambuf_iterator<char>());
    if (runsExecutable(pid, recorded)) {
      copies.push_back({pid, false});
    } else {
      fs::remove(entry.path(), error);
    }
  }
  std::sort(copies.begin(), copies.end(), [](const RunningCopy& a, const RunningCopy& b) {
    return a.processIdentifier < b.processIdentifier;
  });
  // The copy that answers on the socket has finished launching.
  if (auto connection = connectTo(*folder_ / kSocketName); connection.isValid()) {
    const auto peer = peerOf(connection.get());
    const bool answered = sendAll(connection.get(), std::string_view(&kQueryRequest, 1)) &&
                          ::shutdown(connection.get(), SHUT_WR) == 0 &&
                          receiveAll(connection.get(), 64) == std::string(kFinishedAnswer);
    for (auto& copy : copies) {
      copy.finishedLaunching = answered && peer && copy.processIdentifier == peer->pid;
    }
  }
  return copies;
}

bool InstanceFolderRunningCopies::activate(const RunningCopy& copy,
                                           const std::vector<std::string>& items) {
  if (!folder_) {
    return false;
  }
  // The copy that holds the lock listens a moment after taking it.
  const auto deadline = std::chrono::steady_clock::now() + handOverTimeout_;
  lumaro::FileDescriptor connection;
  while (!(connection = connectTo(*folder_ / kSocketName)).isValid()) {
    if (std::chrono::steady_clock::now() >= deadline) {
      return false;
    }
    std::this_thread::sleep_for(kHandOverRetryInterval);
  }
  const auto peer = peerOf(connection.get());
  if (!peer || peer->pid != copy.processIdentifier || peer->uid != ::getuid()) {
    return false;
  }
  std::string request(1, kActivationRequest);
  for (const auto& item : items) {
    request += item;
    request += '\0';
  }
  if (!sendAll(connection.get(), request) || ::shutdown(connection.get(), SHUT_WR) != 0) {
    return false;
  }
  const auto answer = receiveAll(connection.get(), 64);
  return answer == std::string(kFinishedAnswer) || answer == std::string(kLaunchingAnswer);
}

void InstanceFolderRunningCopies::startListening() {
  if (!folder_ || listener_) {
    return;
  }
  auto listener = std::make_shared<Listener>();
  listener->path = *folder_ / kSocketName;
  const auto address = socketAddress(listener->path);
  if (!address) {
    return;
  }
  // A socket file no one answers on was left by a copy that ended: it is replaced.
  if (!connectTo(listener->path).isValid()) {
    ::unlink(listener->path.c_str());
  }
  listener->socket.reset(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (!listener->socket.isValid() ||
      ::bind(listener->socket.get(), reinterpret_cast<const sockaddr*>(&*address),
             sizeof *address) != 0 ||
      ::listen(listener->socket.get(), 8) != 0 || !listener->thread.start(listener)) {
    listener->socket.reset();
    return;
  }
  listener_ = std::move(listener);
}

void InstanceFolderRunningCopies::announceFinishedLaunching(lumaro::MainQueue& mainQueue,
                                                            ActivationHandler handler) {
  startListening();
  if (listener_) {
    listener_->finishLaunching(mainQueue, std::move(handler));
  }
}

}  // namespace kestrune
